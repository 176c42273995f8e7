#!/usr/bin/env python3
"""How far the program is from the least time its method could take.

  ceiling.py BINARY [--tool CEILING] [--models DIR] [--runs 5] [--sizes MODEL,...]

For each model (default: the largest of each shape, runsizes.py's
SHAPE_SIZES; MODEL as in runsizes.py) it states the ceiling, the least time
the method's own work could take on this machine:

  ceiling = scan + bytes / bandwidth

  scan      the time to read the three files once at the speed of a plain
            scan: each read whole into a buffer and its line feeds counted
            with memchr (the median of five scans into a buffer already
            touched, so that the first touch of fresh pages is not counted)
  bytes     attempts x (bytes per attempt) + steps x (bytes per step)
            + C, the final scaling's availability sum
  bandwidth the speed of summing a float array of the size of the stores
            the run reads again and again (C + R + 8 O; U + R + 8 O for a
            search that fails), from a cache when they fit

with, for a model of K + 1 products and T techniques, whose coefficient
stores read at least 8 bytes an entry (a 4-byte value and a 4-byte position)
or, where that is less, 4 bytes a slot over the span the entries lie in:

  C  one availability sum: every product's column of non-zero inputs; the
     same pass reads every product's users, so it also finds their best
  R  every technique's row of non-zero inputs once
  U  every product's users alone, 4 bytes an entry
  O  non-zero output coefficients, 8 bytes each: each technique's value
  S  the rows of the raised techniques, summed over the raises: each raise
     reads its technique's inputs to find the scarcest
  E  the input entries the rescales of the main loop summed, 4 bytes each
     (no store reads less): only the products that could be the scarcest
  bytes per step    = C + 4 E / steps + S_steps / steps + 8 O + 4 (4 (K + 1) + 2 T)
  bytes per attempt = U + S_search / attempts + 8 O + 4 (3 (K + 1) + 2 T)

A step sums the availability once before handing out, and to rescale only
the columns of the products that could be the scarcest; an attempt starts
from zero intensities, so its availability is the stocks and it reads only
the users.  The vector terms are the product vectors
(multipliers, equated flags, stocks, availability) and technique vectors
(intensities, products) a step reads; an attempt reads three product
vectors.  Attempts, steps, raises, S and E come from `ostrel_ceiling count`, a
counted run of the method (elvards) which must give the program's plan bit
for bit.

The program (its default optimiser, elvards), the scans and the bandwidths
are measured in --runs rounds, each round every model in turn; the tables
give the medians, the ratios are of wall times.  The second table splits
the program into its two parts, timed in one process by `ostrel_ceiling
time`: loading (reading, parsing, setting up) against the scan, and the
method against bytes / bandwidth; "first scan" is the scan into a fresh
buffer, whose pages are touched for the first time.  CEILING defaults to
bench/ostrel_ceiling in BINARY's build directory (cmake -DOSTREL_BENCH=ON,
target ostrel_ceiling).
"""
import argparse
import os
import statistics
import subprocess
import sys

import planlp
import runsizes

HERE = os.path.dirname(os.path.abspath(__file__))
DRAM_BYTES = 256 * 1024 * 1024


def tool(ceiling, *args):
    """-> the name=value lines of one ostrel_ceiling call, as a dict of floats."""
    out = subprocess.run([ceiling] + [str(a) for a in args], check=True,
                         capture_output=True, text=True).stdout
    return {k: float(v) for k, v in (line.split("=", 1) for line in out.split())}


def work_bytes(w):
    """-> (bytes per attempt, bytes per step, all bytes, store bytes) of a
    counted run."""
    k1, t = w["products"], w["techniques"]
    outputs = 8 * w["outputs"]
    attempt = (w["userbytes"] + w["searchraisebytes"] / w["attempts"] + outputs
               + 4 * (3 * k1 + 2 * t))
    step = 0.0
    if w["steps"]:
        step = (w["columnbytes"] + 4 * w["rescaleentries"] / w["steps"]
                + w["stepraisebytes"] / w["steps"] + outputs + 4 * (4 * k1 + 2 * t))
    total = w["attempts"] * attempt + w["steps"] * step
    if w["resolved"]:
        total += w["columnbytes"]
    stores = (w["columnbytes"] if w["resolved"] else w["userbytes"]) + w["rowbytes"] + outputs
    return attempt, step, total, stores


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--tool")
    ap.add_argument("--models", default=os.path.join(HERE, "models"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--sizes", default=runsizes.SHAPE_SIZES)
    a = ap.parse_args()
    ceiling = a.tool or os.path.join(os.path.dirname(os.path.abspath(a.binary)), "bench",
                                     "ostrel_ceiling")
    if not os.path.exists(ceiling):
        raise SystemExit("%s is missing: build it with cmake -DOSTREL_BENCH=ON "
                         "--target ostrel_ceiling, or name it with --tool" % ceiling)

    models = []
    for model in a.sizes.split(","):
        d = runsizes.ensure_model(a.models, model)
        paths = [os.path.join(d, n) for n in planlp.TABLES]
        w = tool(ceiling, "count", *paths)
        if not w["agrees"]:
            raise SystemExit("the counted run of %s does not give the program's plan" % model)
        models.append((model, d, paths, w) + work_bytes(w))

    names = [m[0] for m in models]
    got = {n: {k: [] for k in ("program", "cpu", "scan", "first", "bandwidth", "load",
                               "method")} for n in names}
    dram = []
    for _ in range(a.runs):
        dram.append(tool(ceiling, "bandwidth", DRAM_BYTES)["bytespersecond"])
        for model, d, paths, w, attempt, step, total, stores in models:
            g = got[model]
            secs, cpusecs, _, status, _ = runsizes.run_once(a.binary, d)
            if status != (0 if w["resolved"] else 231):
                raise SystemExit("%s: status %s" % (model, status))
            g["program"].append(secs)
            g["cpu"].append(cpusecs)
            t = tool(ceiling, "time", *paths)
            g["load"].append(t["load"])
            g["method"].append(t["method"])
            s = tool(ceiling, "scan", *paths)
            g["scan"].append(s["seconds"])
            g["first"].append(s["first"])
            g["bandwidth"].append(tool(ceiling, "bandwidth", int(stores))["bytespersecond"])
    med = {n: {k: statistics.median(v) for k, v in got[n].items()} for n in names}

    print("Read bandwidth of a %d MB array: %.1f GB/s (median of %d)." %
          (DRAM_BYTES // 2**20, statistics.median(dram) / 1e9, a.runs))
    sizes = {m[0]: sum(os.path.getsize(p) for p in m[2]) for m in models}
    print("Plain scan: %.1f GB/s (all models' bytes over all their scan medians)." %
          (sum(sizes.values()) / sum(med[n]["scan"] for n in names) / 1e9))
    print()
    print("| model | input MB | scan s | attempts | MB per attempt | steps | MB per step "
          "| bandwidth GB/s | ceiling s | program s | program / ceiling |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for model, d, paths, w, attempt, step, total, stores in models:
        m = med[model]
        size = sizes[model]
        limit = m["scan"] + total / m["bandwidth"]
        steps = ("%d | %.2f" % (w["steps"], step / 1e6)) if w["steps"] else "- | -"
        print("| %s | %.1f | %.4f | %d | %.2f | %s | %.1f | %.3f | %.3f | %.1f |" %
              (model, size / 1e6, m["scan"], w["attempts"], attempt / 1e6, steps,
               m["bandwidth"] / 1e9, limit, m["program"], m["program"] / limit))
    print()
    print("| model | stores MB | program CPU s | first scan s | load s | load / scan "
          "| bytes / bandwidth s | method s | method / (bytes / bandwidth) |")
    print("|---|---|---|---|---|---|---|---|---|")
    for model, d, paths, w, attempt, step, total, stores in models:
        m = med[model]
        work = total / m["bandwidth"]
        print("| %s | %.1f | %.3f | %.3f | %.3f | %.0f | %.3f | %.3f | %.1f |" %
              (model, stores / 1e6, m["cpu"], m["first"], m["load"], m["load"] / m["scan"],
               work, m["method"], m["method"] / work))


if __name__ == "__main__":
    main()
