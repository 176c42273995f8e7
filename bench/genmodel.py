#!/usr/bin/env python3
"""Writes a deterministic planning model of any size and density.

  genmodel.py OUTDIR --products N --techniques T [--density D] [--seed S]
              [--fail nomaker] [--dense]

Writes OUTDIR/techniques.csv, targets.csv and resources.csv.  The last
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
"""
import argparse
import os
import random


def fmt(x):
    s = "%.3f" % x if x >= 0.01 else "%.1g" % x
    s = s.rstrip("0").rstrip(".") if "." in s and "e" not in s else s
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

    os.makedirs(a.outdir, exist_ok=True)
    with open(os.path.join(a.outdir, "techniques.csv"), "w") as f:
        f.write("techniques," + ",".join("t%d" % (t + 1) for t in range(t_count)) + "\n")
        for half in (inputs, outputs):
            for j in range(n):
                cells = (half[t].get(j) for t in range(t_count))
                f.write(names[j] + "," + ",".join(fmt(c) if c else "0" for c in cells) + "\n")
    with open(os.path.join(a.outdir, "targets.csv"), "w") as f:
        f.write("targets," + ",".join(names) + "\n")
        f.write("target," + ",".join(str(x) for x in targets) + "\n")
    with open(os.path.join(a.outdir, "resources.csv"), "w") as f:
        f.write("stocks," + ",".join(names) + "\n")
        f.write("stock," + ",".join(stocks) + "\n")


if __name__ == "__main__":
    main()
