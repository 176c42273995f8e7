#!/usr/bin/env python3
"""Writes a deterministic planning model of any size, density and shape.

  genmodel.py OUTDIR --products N --techniques T [--density D] [--seed S]
              [--shape keyed|capacity|hopeless] [--fail nomaker] [--dense]

Writes OUTDIR/techniques.csv, targets.csv and resources.csv.  The same
arguments always give the same bytes.

The keyed shape (the default).  The last
N/20 products (at least one) are primary stocks such as labour: no technique
makes them and they have no target.  Every other product has a target of 10
and is made by at least one technique (when T >= their number); each
technique makes one product.  Every product has a stock: stocks are the only
source of inputs, and a product's stock grows with its number of users.

Technique t's output is worth a little more than technique t-1's (outputs of
1 + t/1000), and its inputs are its "key" product (product t, when there is
one) and, on average, D x N products drawn from those above its key.  So a
product's most valuable user is always the technique whose key it is, and
in the first attempt of the initial search every technique is raised once,
at its key: each raise takes at most half of what is left of an input, and
no product has so many users that halving leaves nothing, so every target
gets output and the search resolves at its first attempt.  A key input is
needed in larger amounts than the others, so the raises use up mostly keys.  --dense makes
every technique use every product from its key up (half the input
coefficients non-zero; a model in which every technique used every product
would resolve only on exact ties of value).

--fail nomaker gives the last made product a target but no maker: a model
whose initial search must fail.

The capacity shape.  Of the N products, the first N - T are made (technique
t makes product t mod (N - T), with an output between 0.5 and 2) and have
targets from 1 to 10 that differ between products; each of the last T is the
private capacity of one technique: only that technique uses it, so it is
always the most valuable user of it.  Stocks come from a reference plan
(intensities between 1 and 10): a capacity's stock is what the reference
plan uses of it, a made product's what all techniques use of it, each times
a slack between 1 and 1.5, so the reference plan fits in the stocks.  The
share of non-zero input coefficients is D (capacities included), spread
evenly over the made products; --dense makes every technique use every made
product but its own.

The hopeless shape.  N products, every one made (technique t makes product
t mod N) and with a target from 1 to 10, every one with a stock; each
technique uses a share D of the products, none of them valued by it more
than by others, so no technique is sure to be the most valuable user of
anything.  With as many techniques as products, every technique would have
to be the most valuable user of some product with stock at once, and the
initial search does not find multipliers under which that holds (status 231
at the sizes the benchmarks use).

The family shape (--shape family) is not one shape but a family of them,
each member set by six parameters, so that the method is measured on shapes
no one tuned it for:
  --density D      the share of the made products each technique uses
                   (0.01 to 1; 1 is every made product, its own included);
  --targetshare S  the share of the made products with a target (product 0
                   always has one);
  --targets equal|varied   every target 10, or targets from 1 to 10;
  --capacities     every technique has a private capacity product, of which
                   it is the only user (N - T made products); without it
                   every product is made (T = N is usual);
  --decades G      the spread of the input coefficients' sizes: each product
                   has a unit of 10^0 to 10^(G-1), and each coefficient is
                   one to ten of them;
  --hopeless       no technique is sure to be the most valuable user of
                   anything (no capacities, no keys): the initial search is
                   not expected to succeed.  Without it, and without
                   capacities, every technique has a key product, as in the
                   keyed shape, with outputs ranked by technique after the
                   targets scale them, so the first attempt succeeds.
Stocks come from a reference plan, as in the capacity shape (made products
that nothing uses get a stock of 1).  draw_family(seed) gives the parameters
of the family's member with that seed (bench/runsizes.py --family).
"""
import argparse
import os
import random


def fmt(x):
    s = "%.3f" % x if x >= 0.01 else "%.1g" % x
    s = s.rstrip("0").rstrip(".") if "." in s and "e" not in s else s
    return s if s else "0"


def keyed(a, rng):
    """-> (names, inputs, outputs, targets, stocks) of the keyed shape."""
    n, t_count = a.products, a.techniques
    nprimary = max(1, n // 20)
    nmade = n - nprimary
    if nmade < 1:
        raise SystemExit("need at least two products")

    makes = [t % nmade for t in range(t_count)]
    starved = None
    if a.fail == "nomaker" and nmade >= 2:
        starved = nmade - 1
        makes = [0 if m == starved else m for m in makes]

    # Each product above a technique's key is an input with this chance, so
    # technique t has about 2D(N - t) inputs (D x N on average) and product
    # j about 2D x j users.
    chance = min(1.0, 2 * a.density)
    # Per technique: {product: coefficient} of its inputs and outputs.
    inputs = [dict() for _ in range(t_count)]
    outputs = [dict() for _ in range(t_count)]
    for t in range(t_count):
        outputs[t][makes[t]] = 1 + (t + 1) / 1000.0
        key = min(t, n - 1)
        above = range(key + 1, n)
        if a.dense:
            chosen = list(above)
        else:
            chosen = [j for j in above if rng.random() < chance]
        # The key is the input a technique needs most of, so that each
        # raise mostly uses up its own key and takes little of the products
        # many other techniques share (halving a shared product at every
        # raise would leave nothing of it after some 150 raises).
        inputs[t][key] = float(fmt(rng.uniform(0.5, 1.0)))
        for j in chosen:
            # A dense model's products have many more users, each of whom
            # must take less.
            inputs[t][j] = float(fmt(rng.uniform(0.0001, 0.001) if a.dense
                                     else rng.uniform(0.001, 0.01)))

    names = ["p%d" % j for j in range(nmade)] + ["labour%d" % i for i in range(nprimary)]
    targets = [10 if j < nmade else 0 for j in range(n)]
    if starved is not None:
        targets[starved] = 10
    # A stock in proportion to the product's number of users, which each
    # take a little of it in the first attempt.
    users = [0] * n
    for t in range(t_count):
        for j in inputs[t]:
            users[j] += 1
    stocks = [fmt(rng.uniform(50, 500) * (1 + users[j])) for j in range(n)]
    return names, inputs, outputs, targets, stocks


def capacity(a, rng):
    """-> (names, inputs, outputs, targets, stocks) of the capacity shape."""
    n, t_count = a.products, a.techniques
    nmade = n - t_count
    if nmade < 1 or t_count < 1:
        raise SystemExit("the capacity shape needs more products than techniques")
    # Input coefficients that are not capacities, spread over the made
    # products so that the whole input half has the share D of non-zeros.
    chance = max(0.0, min(1.0, (a.density * n - 1) / max(1, nmade - 1)))
    inputs = [dict() for _ in range(t_count)]
    outputs = [dict() for _ in range(t_count)]
    reference = [float(fmt(rng.uniform(1, 10))) for _ in range(t_count)]
    for t in range(t_count):
        made = t % nmade
        outputs[t][made] = float(fmt(rng.uniform(0.5, 2.0)))
        for j in range(nmade):
            if j != made and (a.dense or rng.random() < chance):
                inputs[t][j] = float(fmt(rng.uniform(0.01, 0.1) if a.dense
                                         else rng.uniform(0.1, 1.0)))
        inputs[t][nmade + t] = float(fmt(rng.uniform(0.5, 1.0)))
    used = [0.0] * n
    for t in range(t_count):
        for j, c in inputs[t].items():
            used[j] += c * reference[t]
    stocks = [fmt(used[j] * rng.uniform(1.0, 1.5)) for j in range(n)]
    names = ["p%d" % j for j in range(nmade)] + ["cap%d" % (t + 1) for t in range(t_count)]
    targets = [rng.randint(1, 10) if j < nmade else 0 for j in range(n)]
    return names, inputs, outputs, targets, stocks


def hopeless(a, rng):
    """-> (names, inputs, outputs, targets, stocks) of the hopeless shape."""
    n, t_count = a.products, a.techniques
    inputs = [dict() for _ in range(t_count)]
    outputs = [dict() for _ in range(t_count)]
    for t in range(t_count):
        made = t % n
        outputs[t][made] = float(fmt(rng.uniform(0.5, 2.0)))
        for j in range(n):
            if j != made and rng.random() < a.density:
                inputs[t][j] = float(fmt(rng.uniform(0.001, 0.01)))
    users = [0] * n
    for t in range(t_count):
        for j in inputs[t]:
            users[j] += 1
    stocks = [fmt(rng.uniform(50, 500) * (1 + users[j])) for j in range(n)]
    names = ["p%d" % j for j in range(n)]
    targets = [rng.randint(1, 10) for _ in range(n)]
    return names, inputs, outputs, targets, stocks


def draw_family(seed):
    """-> the family parameters of member `seed`, drawn from its own
    generator: {density, targetshare, targets, capacities, decades,
    hopeless}.  A third of the members have no capacity products, and half
    of those cannot resolve."""
    rng = random.Random("family%d" % seed)
    shape = rng.choice(["capacity", "capacity", "keyed", "hopeless"])
    # Densities spread evenly in their logarithm, with every made product
    # (1.0) drawn as often as a decade.
    density = 1.0 if rng.random() < 0.2 else round(10 ** rng.uniform(-2, 0), 3)
    return {
        "density": density,
        "targetshare": round(rng.uniform(0.1, 1.0), 2),
        "targets": rng.choice(["equal", "varied"]),
        "capacities": shape == "capacity",
        "decades": rng.randint(1, 12),
        "hopeless": shape == "hopeless",
    }


def family_size(p, limit):
    """-> (products, techniques) of the largest member with parameters p
    whose technique table should stay under `limit` bytes (an estimate:
    check the tables written)."""
    # A zero cell is "0," and a non-zero one about eight bytes more; the
    # input half has the density's share of non-zeros among made products.
    ratio = 0.5 if p["capacities"] else 1.0  # techniques per product
    made = 0.5 if p["capacities"] else 1.0   # made products per product
    per = 2 * 2.0 + p["density"] * made * 7.0  # bytes per (product, technique) pair
    n = int((limit / (ratio * per)) ** 0.5)
    if p["capacities"]:
        # As many made products as techniques, each made by one.
        return 2 * (n // 2), n // 2
    return n, n


def fmtg(x):
    """Three significant digits, positional where short."""
    s = "%.3g" % x
    return s


def family(a, rng):
    """-> (names, inputs, outputs, targets, stocks) of a family member."""
    n, t_count = a.products, a.techniques
    caps = a.capacities
    nmade = n - t_count if caps else n
    if nmade < 1 or t_count < 1:
        raise SystemExit("the family needs a made product and a technique")
    if nmade > t_count:
        raise SystemExit("the family needs a technique for every made product")
    keyed = not caps and not a.hopeless
    unit = [10.0 ** rng.randint(0, a.decades - 1) for _ in range(n)]
    # Targets: product 0 always, then a share of the other made products.
    targets = [0] * n
    targets[0] = 10 if a.targets == "equal" else rng.randint(1, 10)
    for j in range(1, nmade):
        if rng.random() < a.targetshare:
            targets[j] = 10 if a.targets == "equal" else rng.randint(1, 10)
    inputs = [dict() for _ in range(t_count)]
    outputs = [dict() for _ in range(t_count)]
    reference = [rng.uniform(1, 10) for _ in range(t_count)]
    for t in range(t_count):
        made = t % nmade
        if keyed:
            # Values rise with t once the run divides each technique by the
            # relative target of its product, so the key's owner is its
            # most valuable user.
            scale = targets[made] / targets[0] if targets[made] else 1.0
            outputs[t][made] = float(fmtg((1 + (t + 1) / 1000.0) * scale))
            key = min(t, nmade - 1)
            inputs[t][key] = float(fmtg(unit[key] * rng.uniform(0.5, 1.0)))
            for j in range(key + 1, nmade):
                if rng.random() < a.density:
                    inputs[t][j] = float(fmtg(unit[j] * rng.uniform(0.001, 0.01)))
        else:
            outputs[t][made] = float(fmtg(rng.uniform(0.5, 2.0)))
            for j in range(nmade):
                if a.density >= 1.0 or rng.random() < a.density:
                    if not (a.hopeless and j == made):
                        inputs[t][j] = float(fmtg(unit[j] * rng.uniform(0.1, 1.0)))
            if caps:
                inputs[t][nmade + t] = float(fmtg(unit[nmade + t] * rng.uniform(0.5, 1.0)))
    used = [0.0] * n
    for t in range(t_count):
        for j, c in inputs[t].items():
            used[j] += c * reference[t]
    stocks = [fmtg(used[j] * rng.uniform(1.0, 1.5)) if used[j] else "1" for j in range(n)]
    names = ["p%d" % j for j in range(nmade)] + ["cap%d" % (t + 1) for t in range(n - nmade)]
    return names, inputs, outputs, targets, stocks


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir")
    ap.add_argument("--products", type=int, required=True)
    ap.add_argument("--techniques", type=int, required=True)
    ap.add_argument("--density", type=float, default=0.05)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--fail", choices=["nomaker"])
    ap.add_argument("--dense", action="store_true")
    ap.add_argument("--shape", choices=["keyed", "capacity", "hopeless", "family"],
                    default="keyed")
    ap.add_argument("--targetshare", type=float, default=1.0)
    ap.add_argument("--targets", choices=["equal", "varied"], default="varied")
    ap.add_argument("--capacities", action="store_true")
    ap.add_argument("--decades", type=int, default=1)
    ap.add_argument("--hopeless", action="store_true")
    a = ap.parse_args()
    if a.shape == "family" and (a.dense or a.fail):
        raise SystemExit("--dense and --fail are not for the family (see --density)")
    if a.shape == "family" and a.hopeless and a.capacities:
        raise SystemExit("a hopeless member has no capacities")
    if a.fail and a.shape != "keyed":
        raise SystemExit("--fail is for the keyed shape")
    if a.dense and a.shape == "hopeless":
        raise SystemExit("--dense is for the keyed and capacity shapes")

    rng = random.Random(a.seed)
    shape = {"keyed": keyed, "capacity": capacity, "hopeless": hopeless,
             "family": family}[a.shape]
    names, inputs, outputs, targets, stocks = shape(a, rng)
    n, t_count = len(names), len(inputs)


    form = fmtg if a.shape == "family" else fmt
    os.makedirs(a.outdir, exist_ok=True)
    with open(os.path.join(a.outdir, "techniques.csv"), "w") as f:
        f.write("techniques," + ",".join("t%d" % (t + 1) for t in range(t_count)) + "\n")
        for half in (inputs, outputs):
            for j in range(n):
                cells = (half[t].get(j) for t in range(t_count))
                f.write(names[j] + "," + ",".join(form(c) if c else "0" for c in cells) + "\n")
    with open(os.path.join(a.outdir, "targets.csv"), "w") as f:
        f.write("targets," + ",".join(names) + "\n")
        f.write("target," + ",".join(str(x) for x in targets) + "\n")
    with open(os.path.join(a.outdir, "resources.csv"), "w") as f:
        f.write("stocks," + ",".join(names) + "\n")
        f.write("stock," + ",".join(stocks) + "\n")


if __name__ == "__main__":
    main()
