#!/usr/bin/env python3
"""Runs the whole program on generated models of growing size.

  runsizes.py BINARY [--runs 5] [--sizes MODEL,...] [--ref OTHER_BINARY]
              [--models DIR]

MODEL is PRODUCTSxTECHNIQUES[@DENSITY][:dense][:nomaker], for example
400x400@0.05 or 1990x1990:dense.  For each model it prints the median wall
time over --runs runs, the peak resident memory, the input size and their
ratio, and the exit status, as a Markdown table.  The median CPU time
(user + system) is shown as well: on a busy machine it is the steadier
figure.  With --ref it also runs
OTHER_BINARY once and says whether the two outputs are byte-identical.
Models are generated once into --models (default: bench/models) and reused.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_SIZES = ("100x100@0.05,200x200@0.05,400x400@0.05,1000x1000@0.05,2700x2700@0.05,"
                 "500x500:dense,1000x1000:dense,2100x2100:dense,1000x1000@0.05:nomaker")


def parse_sizes(sizes):
    parts = sizes.split(":")
    size = parts[0]
    flags = set(parts[1:])
    density = 0.05
    if "@" in size:
        size, d = size.split("@")
        density = float(d)
    k, t = (int(x) for x in size.split("x"))
    return k, t, density, flags


def model_dir(models, sizes):
    return os.path.join(models, sizes.replace(":", "_").replace("@", "_d"))


def ensure_model(models, sizes):
    k, t, density, flags = parse_sizes(sizes)
    d = model_dir(models, sizes)
    if not os.path.exists(os.path.join(d, "resources.csv")):
        cmd = [sys.executable, os.path.join(HERE, "genmodel.py"), d, "--products", str(k),
               "--techniques", str(t), "--density", str(density)]
        if "dense" in flags:
            cmd.append("--dense")
        if "nomaker" in flags:
            cmd += ["--fail", "nomaker"]
        subprocess.run(cmd, check=True)
    return d


def run_once(binary, d):
    """-> (seconds, cpu seconds, peak KiB, status, stdout)"""
    args = [binary] + [os.path.join(d, n) for n in ("techniques.csv", "targets.csv", "resources.csv")]
    t0 = time.monotonic()
    p = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = p.stdout.read()
    _, status, usage = os.wait4(p.pid, 0)
    secs = time.monotonic() - t0
    cpu = usage.ru_utime + usage.ru_stime
    return secs, cpu, usage.ru_maxrss, os.waitstatus_to_exitcode(status), out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--sizes", default=DEFAULT_SIZES)
    ap.add_argument("--ref")
    ap.add_argument("--models", default=os.path.join(HERE, "models"))
    a = ap.parse_args()

    print("| model | input MB | median s | median CPU s | peak MB | peak / input | status |%s" %
          (" same as ref |" if a.ref else ""))
    print("|---|---|---|---|---|---|---|%s" % ("---|" if a.ref else ""))
    for model in a.sizes.split(","):
        d = ensure_model(a.models, model)
        size = sum(os.path.getsize(os.path.join(d, n))
                   for n in ("techniques.csv", "targets.csv", "resources.csv"))
        runs = [run_once(a.binary, d) for _ in range(a.runs)]
        secs = statistics.median(r[0] for r in runs)
        cpu = statistics.median(r[1] for r in runs)
        peak = max(r[2] for r in runs) / 1024.0
        status = runs[0][3]
        same = ""
        if a.ref:
            ref = run_once(a.ref, d)
            same = " %s |" % ("yes" if (ref[3], ref[4]) == (status, runs[0][4]) else "NO")
        print("| %s | %.1f | %.3f | %.3f | %.0f | %.1f | %d |%s" %
              (model, size / 1e6, secs, cpu, peak, peak * 1024 * 1024 / size, status, same))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
