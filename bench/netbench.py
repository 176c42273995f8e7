#!/usr/bin/env python3
"""Times the net balance against clp on the same two programs.

  netbench.py BINARY [--runs 3] [--sizes MODEL,...] [--models DIR]

MODEL is as runsizes.py takes it; the default is the largest model of each
shape (runsizes.SHAPE_SIZES).  For each model the net program

    maximise L
    for every product j with a target or a technique's net output of it:
        sum over t of (out[t][j] - in[t][j]) x_t - target_j L >= -stock_j
    x >= 0, L >= 0

and its phase 2 (L held at clp's optimum less a relative 1e-8, since clp
prints it to about nine digits; the sum over the target products of net
output / target maximised) are written as LP files next to it, untimed; the coefficients are the tables' numbers in
single precision, each out - in in double.  Each round then runs the
program (--optimiser=simplex --balance=net), and clp's robust command
(planlp.ROBUST) on phase 1 and then on phase 2, alternately; where clp
finds the level unbounded (dual infeasible) there is no phase 2, and the
program must end with status 3.  It prints a
Markdown table: the median CPU times, their ratio, and the optima of the
program and of clp.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

import planlp
import runsizes


def netrows(model):
    """-> per product its net entries {t: out - in}, for the products with
    a target or an entry."""
    rows = [dict() for _ in model.names]
    for t in range(len(model.techniquenames)):
        for j, v in model.outputs[t].items():
            rows[j][t] = rows[j].get(t, 0.0) + v
        for j, v in model.inputs[t].items():
            rows[j][t] = rows[j].get(t, 0.0) - v
    return [{t: v for t, v in r.items() if v != 0.0} for r in rows]


def write_net_lp(model, rows, path, level=None):
    """Phase 1, or with `level` phase 2."""
    def terms(pairs):
        parts = ["%s x%d" % (repr(v), t + 1) for t, v in sorted(pairs.items())]
        return "\n   + ".join(" + ".join(parts[i:i + 8]) for i in range(0, len(parts), 8))

    with open(path + ".part", "w") as f:
        if level is None:
            f.write("Maximize\n obj: L\n")
        else:
            weight = {}
            for j, r in enumerate(rows):
                if model.targets[j] > 0:
                    for t, v in r.items():
                        weight[t] = weight.get(t, 0.0) + v / model.targets[j]
            f.write("Maximize\n obj: %s\n" % (terms(weight).replace("+ -", "- ") or "0 L"))
        f.write("Subject To\n")
        for j, r in enumerate(rows):
            target = model.targets[j]
            if not r and not target > 0:
                continue
            lhs = terms(r).replace("+ -", "- ")
            if target > 0:
                lhs += " - %s L" % repr(target) if lhs else "- %s L" % repr(target)
            f.write(" b%d: %s >= %s\n" % (j, lhs, repr(-model.stocks[j] + 0.0)))
        if level is not None:
            f.write("Bounds\n L >= %r\n" % (level * (1 - 1e-8)))
        f.write("End\n")
    os.replace(path + ".part", path)


def net_lps(d):
    """-> (phase 1 path, phase 2 path, clp's optimum), written once."""
    one, two = os.path.join(d, "net1.lp"), os.path.join(d, "net2.lp")
    meta = os.path.join(d, "net.json")
    if not os.path.exists(meta):
        model = planlp.Model(d)
        rows = netrows(model)
        write_net_lp(model, rows, one)
        status, level, _, _ = planlp.solve_lp(one, robust=True)
        if status not in ("optimal", "dual", "unbounded"):
            raise SystemExit("clp (robust): %s on %s" % (status, one))
        # An unbounded level has no phase 2.
        level = level if status == "optimal" else None
        if level is not None:
            write_net_lp(model, rows, two, level)
        with open(meta, "w") as f:
            json.dump({"level": level}, f)
    with open(meta) as f:
        return one, two, json.load(f)["level"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--sizes", default=runsizes.SHAPE_SIZES)
    ap.add_argument("--models", default=os.path.join(runsizes.HERE, "models"))
    a = ap.parse_args()
    planlp.ensure_tools(picture=False)
    print("| model | status | ostrel CPU s | clp robust CPU s (phase 1 + 2) | ostrel / clp | "
          "ostrel L* | clp L* |")
    print("|---|---|---|---|---|---|---|")
    for sizes in a.sizes.split(","):
        d = runsizes.ensure_model(a.models, sizes)
        one, two, level = net_lps(d)
        ours, theirs, status, optimum = [], [], None, None
        for _ in range(a.runs):
            _, cpu, _, status, out = runsizes.run_once(
                a.binary, d, ["--optimiser=simplex", "--balance=net", "--format=json"])
            ours.append(cpu)
            if status == 0:
                optimum = json.loads(out)["optimum"]
            s1, _, _, c1 = planlp.solve_lp(one, robust=True)
            s2, c2 = "optimal", 0.0
            if level is not None:
                s2, _, _, c2 = planlp.solve_lp(two, robust=True)
            if (s1 == "optimal") != (level is not None) or s2 != "optimal":
                raise SystemExit("clp (robust): %s, %s on %s" % (s1, s2, d))
            theirs.append(c1 + c2)
        print("| %s | %s | %.2f | %.2f | %.2f | %s | %s |" % (
            sizes, status, statistics.median(ours), statistics.median(theirs),
            statistics.median(ours) / statistics.median(theirs),
            "-" if optimum is None else "%.9g" % optimum,
            "unbounded" if level is None else "%.9g" % level))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
