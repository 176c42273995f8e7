#!/usr/bin/env python3
"""The first-order optimiser on generated multi-regional economies (built in
memory by ostrel_pdhgscale, past the tables' size limit) against clp's
robust dual simplex on the same program, alternating.

  runpdhgscale.py PDHGSCALE REGIONS... [--sectors 200] [--runs 3] [--gap G]
                  [--noclp REGIONS...] [--models DIR] [--threads N]

PDHGSCALE is the built bench/pdhgscale.cpp.  Prints per model the products,
entries, iterations, proven gap, the median wall and CPU seconds of the
solve alone (CPU of all its threads; --threads N sets how many share the
products, else the program's default), clp's CPU seconds (reading the LP
file included), and the ratio of the CPU times.
"""
import argparse
import os
import statistics
import subprocess
import sys

import planlp

HERE = os.path.dirname(os.path.abspath(__file__))


def run(tool, regions, sectors, gap, lpfile=None, threads=None):
    args = [tool] + (["--threads=%d" % threads] if threads else []) + [
        str(regions), str(sectors), gap] + ([lpfile] if lpfile else [])
    out = subprocess.run(args, check=True, stdout=subprocess.PIPE, text=True).stdout
    return dict(line.split("=", 1) for line in out.split())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tool")
    ap.add_argument("regions", nargs="+", type=int)
    ap.add_argument("--sectors", type=int, default=200)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--gap", default="1e-6")
    ap.add_argument("--noclp", nargs="*", type=int, default=[])
    ap.add_argument("--models", default=os.path.join(HERE, "models"))
    ap.add_argument("--threads", type=int)
    a = ap.parse_args()
    planlp.ensure_tools(picture=False)
    os.makedirs(a.models, exist_ok=True)
    print("| regions x sectors | products | entries | iterations | gap | pdhg wall s | pdhg CPU s "
          "| clp robust CPU s | pdhg / clp (CPU) | bounds hold clp's optimum |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for regions in a.regions:
        withclp = regions not in a.noclp
        lp = os.path.join(a.models, "economy_%dx%d.lp" % (regions, a.sectors)) if withclp else None
        if lp and not os.path.exists(lp):
            run(a.tool, regions, a.sectors, "1", lp)
        runs, clp = [], []
        optimum = None
        for _ in range(a.runs):
            runs.append(run(a.tool, regions, a.sectors, a.gap, threads=a.threads))
            if withclp:
                word, value, secs, cpu = planlp.solve_lp(lp, robust=True)
                if word != "optimal":
                    raise SystemExit("clp (robust): %s on %s" % (word, lp))
                optimum = abs(value)
                clp.append(cpu)
        r = runs[-1]
        p = statistics.median(float(x["cpu"]) for x in runs)
        w = statistics.median(float(x["seconds"]) for x in runs)
        c = statistics.median(clp) if clp else None
        # clp prints its optimum to 8 digits.
        holds = "-" if optimum is None else (
            "yes" if float(r["lower"]) <= optimum * (1 + 1e-7) and float(r["upper"]) >= optimum * (1 - 1e-7)
            else "no (%.9g not in [%s, %s])" % (optimum, r["lower"], r["upper"]))
        print("| %d x %d | %s | %s | %s | %s | %.2f | %.2f | %s | %s | %s |" % (
            regions, a.sectors, r["products"], r["entries"], r["iterations"], r["gap"], w, p,
            "%.2f" % c if c else "-", "%.2f" % (p / c) if c else "-", holds))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
