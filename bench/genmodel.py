#!/usr/bin/env python3
"""Writes a deterministic planning model of any size and density.

  genmodel.py OUTDIR --products N --techniques T [--density D] [--seed S]
              [--fail nomaker] [--dense]

Writes OUTDIR/techniques.csv, targets.csv and resources.csv.  The last
N/20 products (at least one) are primary stocks such as labour: no technique
makes them, they have no target and a large stock.  Every other product is
made by at least one technique (when T >= their number); each technique
makes one main product, sometimes a by-product of lower index, from about
D x N inputs, always including the first primary stock, drawn so that the
initial search resolves at its first attempt (see below).  Targets are
positive for made products; stocks of made products are modest, so the plan
is limited by some stocks but every target can get output.

--fail nomaker gives the last made product a positive target but no maker:
a model whose initial search must fail.  --dense fills every input with a
non-zero coefficient (density 1).
"""
import argparse
import os
import random


def fmt(x):
    s = "%.3f" % x
    s = s.rstrip("0").rstrip(".")
    return s if s else "0"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir")
    ap.add_argument("--products", type=int, required=True)
    ap.add_argument("--techniques", type=int, required=True)
    ap.add_argument("--density", type=float, default=0.05)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--fail", choices=["nomaker"])
    ap.add_argument("--dense", action="store_true")
    a = ap.parse_args()

    rng = random.Random(a.seed)
    n, t_count = a.products, a.techniques
    nprimary = max(1, n // 20)
    nmade = n - nprimary
    if nmade < 1:
        raise SystemExit("need at least two products")
    primary = list(range(nmade, n))
    density = 1.0 if a.dense else a.density

    makes = [(t % nmade) for t in range(t_count)]
    starved = None
    if a.fail == "nomaker" and nmade >= 2:
        starved = nmade - 1
        makes = [0 if m == starved else m for m in makes]

    inputs = [[0.0] * n for _ in range(t_count)]   # inputs[t][j], positive quantities
    outputs = [[0.0] * n for _ in range(t_count)]
    per = max(1, int(round(density * n)))
    for t in range(t_count):
        main_product = makes[t]
        outputs[t][main_product] = rng.choice([1, 1, 1, 2, 0.5, 1.5, 3])
        if main_product > 0 and rng.random() < 0.1:
            outputs[t][rng.randrange(main_product)] = fmt_float(rng.uniform(0.05, 0.5))

    # The first attempt of the initial search hands each product's stock to
    # its users of highest output value (all multipliers 1, outputs in the
    # run's units).  So that every
    # made product gets output, its most valuable maker has a key input that
    # only techniques of no higher value use: inputs are drawn, in falling
    # order of value, from the primary stocks and the keys of the techniques
    # drawn before.  Large models can still fail: a product used by many
    # techniques may be halved to nothing by their raises within the attempt.  (--dense cannot have this: every technique uses every
    # product, and such a model fails its initial search.)
    names = ["p%d" % j for j in range(nmade)] + ["labour%d" % i for i in range(nprimary)]
    targets = [0] * n
    for j in range(nmade):
        targets[j] = rng.randint(1, 100)
    if starved is not None:
        targets[starved] = 50
    targets[0] = max(1, targets[0])
    # Values as the run sees them: every output is measured in units of its
    # product's target relative to the first product's.
    value = [sum(outputs[t][j] * targets[0] / targets[j] for j in range(n) if outputs[t][j])
             for t in range(t_count)]
    order = sorted(range(t_count), key=lambda t: (-value[t], t))
    designated = {}
    for t in order:
        designated.setdefault(makes[t], t)
    made_list = list(range(nmade))
    key = {}
    if nmade >= 2:
        shifted = made_list[:]
        rng.shuffle(shifted)
        # A derangement: no product is the key of its own maker.
        for j in range(nmade):
            if shifted[j] == j:
                other = (j + 1) % nmade
                shifted[j], shifted[other] = shifted[other], shifted[j]
        key = {j: shifted[j] for j in made_list}
    allowed = list(primary)
    for t in order:
        main_product = makes[t]
        if density >= 1.0:
            chosen = [j for j in range(n) if j != main_product]
        else:
            pool = [j for j in allowed if j != main_product]
            chosen = set(rng.sample(pool, min(len(pool), per)))
            chosen.add(primary[0])
            own = designated.get(main_product) == t and main_product in key
            if own:
                chosen.add(key[main_product])
        for j in chosen:
            inputs[t][j] = fmt_float(rng.uniform(0.01, 0.5))
        if density < 1.0 and designated.get(main_product) == t and main_product in key:
            allowed.append(key[main_product])

    stocks = [0.0] * n
    # A stock in proportion to the product's users: each raise of a user may
    # take half of what is left, so a small stock with many users would be
    # halved down to nothing within one attempt.
    user_count = [0] * n
    for t in range(t_count):
        for j in range(n):
            if inputs[t][j]:
                user_count[j] += 1
    for j in range(nmade):
        stocks[j] = fmt_float(rng.uniform(5, 50) * max(1, user_count[j]))
    for j in primary:
        stocks[j] = fmt_float(rng.uniform(500, 1000) * max(1.0, t_count / 10))

    os.makedirs(a.outdir, exist_ok=True)
    tech_names = ["t%d" % (t + 1) for t in range(t_count)]
    with open(os.path.join(a.outdir, "techniques.csv"), "w") as f:
        f.write("techniques," + ",".join(tech_names) + "\n")
        for j in range(n):
            f.write(names[j] + "," + ",".join(fmt(inputs[t][j]) for t in range(t_count)) + "\n")
        for j in range(n):
            f.write(names[j] + "," + ",".join(fmt(outputs[t][j]) for t in range(t_count)) + "\n")
    with open(os.path.join(a.outdir, "targets.csv"), "w") as f:
        f.write("targets," + ",".join(names) + "\n")
        f.write("target," + ",".join(str(x) for x in targets) + "\n")
    with open(os.path.join(a.outdir, "resources.csv"), "w") as f:
        f.write("stocks," + ",".join(names) + "\n")
        f.write("stock," + ",".join(fmt(x) for x in stocks) + "\n")


def fmt_float(x):
    return float(fmt(x))


if __name__ == "__main__":
    main()
