#!/usr/bin/env python3
"""The first-order optimiser against clp's robust dual simplex on the same
linear program.

  runpdhg.py BINARY [SIZES...] [--tables DIR...] [--runs N] [--gap G]
             [--models DIR] [--simplex]

SIZES are models as runsizes.py writes them (PRODUCTSxTECHNIQUES[@DENSITY]
[:FLAG...], generated once into bench/models); --tables adds folders that
hold the three tables already (the US 1997 models, say).  Each round runs,
one after the other, `BINARY --optimiser=pdhg --format=json --gap=G` and
clp with planlp.ROBUST on the program planlp.py writes (and, with
--simplex, `BINARY --optimiser=simplex`), so that load on the shared
machine falls on all alike.  It prints per model the iterations, the gap
proven, the medians of CPU time, the ratio to clp's and whether the bounds
hold the optimum: with --simplex the certified one (to a relative 1e-9),
else clp's, which it prints to 8 digits (to a relative 1e-7).
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

import planlp
import runsizes


def tableslp(models, name, d):
    """The program of the tables in d, written once into the models folder
    (never beside tables that are not the benchmark's own)."""
    path = os.path.join(models, "tables_%s.lp" % name)
    if not os.path.exists(path):
        os.makedirs(models, exist_ok=True)
        subprocess.run([sys.executable, os.path.join(runsizes.HERE, "planlp.py"), d, path + ".part"],
                       check=True)
        os.replace(path + ".part", path)
    return path


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("sizes", nargs="*")
    ap.add_argument("--tables", nargs="*", default=[])
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--gap", default="1e-6")
    ap.add_argument("--models", default=os.path.join(runsizes.HERE, "models"))
    ap.add_argument("--simplex", action="store_true")
    a = ap.parse_args()
    planlp.ensure_tools(picture=False)
    folders = [(s, runsizes.ensure_model(a.models, s)) for s in a.sizes]
    folders += [(os.path.basename(os.path.normpath(d)), d) for d in a.tables]
    print("| model | products | techniques | iterations | gap | pdhg CPU s | clp robust CPU s "
          "| pdhg / clp | bounds hold the optimum |%s" % (" simplex CPU s |" if a.simplex else ""))
    print("|---|---|---|---|---|---|---|---|---|%s" % ("---|" if a.simplex else ""))
    for name, d in folders:
        lp = runsizes.model_lp(d) if d.startswith(a.models) else tableslp(a.models, name, d)
        pdhg, clp, simplex = [], [], []
        doc = None
        optimum = None
        for _ in range(a.runs):
            secs, cpu, kib, status, out = runsizes.run_once(
                a.binary, d, ["--optimiser=pdhg", "--format=json", "--gap=" + a.gap])
            if status != 0:
                raise SystemExit("%s: status %s" % (name, status))
            doc = json.loads(out)
            pdhg.append(cpu)
            word, value, csecs, ccpu = planlp.solve_lp(lp, robust=True)
            if word != "optimal":
                raise SystemExit("clp (robust): %s on %s" % (word, lp))
            optimum = value
            clp.append(ccpu)
            if a.simplex:
                secs, cpu, kib, status, out = runsizes.run_once(
                    a.binary, d, ["--optimiser=simplex", "--format=json"])
                simplex.append(cpu)
                certified = json.loads(out)["optimum"]
        # clp minimises -L in planlp's program.
        best, tolerance = (certified, 1e-9) if a.simplex else (abs(optimum), 1e-7)
        lower, upper = doc["bounds"]
        holds = lower <= best * (1 + tolerance) and upper >= best * (1 - tolerance)
        products = len(doc["products"])
        techniques = len(doc["techniques"])
        p, c = statistics.median(pdhg), statistics.median(clp)
        print("| %s | %d | %d | %d | %.2g | %.3f | %.3f | %.2f | %s |%s" % (
            name, products, techniques, doc["steps"], doc["gap"], p, c, p / c,
            "yes" if holds else "no (%.9g not in [%.9g, %.9g])" % (best, lower, upper),
            " %.3f |" % statistics.median(simplex) if a.simplex else ""))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
