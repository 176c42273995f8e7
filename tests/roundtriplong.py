#!/usr/bin/env python3
"""Converts models to long tables and checks that they plan to the same bytes.

  roundtriplong.py BINARY MODEL_DIR... [--jobs 2] [--timeout 120]

Each MODEL_DIR holding techniques.csv, targets.csv and resources.csv (and no
`args` file that names other arguments) is a model; a folder without them is
searched one level down for models (tests/golden holds one per case).  For
each model, `--write-tables=DIR` writes it as long tables; then, under every
set of options below, the program is run on the wide tables and on the long
ones (`--tables=long`), and the exit status, standard output and any LP file
must be the same bytes.  A model the program declines to write (exit status
5, nothing written) is counted, not failed: that is the program saying it
cannot key the model by name; so is a model whose run ends before it is set
up (a table that cannot be loaded, a range check).  The run with --write-tables must itself give
what the run without it gives.  Exit status 0 when at least one model was
converted and nothing differed.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

NAMES = ["techniques.csv", "targets.csv", "resources.csv"]
OPTIONS = [
    [],
    ["--optimiser=ostrels"],
    ["--optimiser=simplex", "--explain"],
    ["--explain", "--lp=model.lp"],
    ["--format=json", "--optimiser=simplex", "--lp=model.lp"],
    ["--optimiser=pdhg", "--explain"],
]


def models(dirs):
    found = []
    for d in dirs:
        if all(os.path.isfile(os.path.join(d, n)) for n in NAMES):
            found.append(d)
            continue
        for sub in sorted(os.listdir(d)):
            p = os.path.join(d, sub)
            if all(os.path.isfile(os.path.join(p, n)) for n in NAMES):
                found.append(p)
    kept = []
    for m in found:
        args = os.path.join(m, "args")
        if os.path.exists(args) and open(args, "rb").read() != b"\n".join(
                n.encode() for n in NAMES) + b"\n":
            continue
        kept.append(m)
    return kept


def run(binary, cwd, args, timeout):
    """-> (status, stdout, LP file bytes or None)"""
    lp = os.path.join(cwd, "model.lp")
    if os.path.exists(lp):
        os.remove(lp)
    try:
        r = subprocess.run([binary] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, b"", None
    text = open(lp, "rb").read() if os.path.exists(lp) else None
    return r.returncode, r.stdout, text


def check(binary, model, work, timeout):
    """-> (outcome, message): outcome is 'same', 'declined' or 'differs'."""
    wide = os.path.join(work, "wide")
    long_ = os.path.join(work, "long")
    shutil.copytree(model, wide, ignore=shutil.ignore_patterns("*.out", "*.status", "args"))
    plain = run(binary, wide, NAMES, timeout)
    written = run(binary, wide, ["--write-tables=" + long_] + NAMES, timeout)
    if written[0] == 5 and not os.path.exists(long_):
        return "declined", ""
    if written != plain:
        return "differs", "--write-tables changed the run (status %s, not %s)" % (written[0],
                                                                                 plain[0])
    if not os.path.exists(long_):
        return "unset", ""  # the run ended before the model was set up
    for options in OPTIONS:
        a = run(binary, wide, options + NAMES, timeout)
        b = run(binary, long_, ["--tables=long"] + options + NAMES, timeout)
        if a != b:
            what = "status %s, not %s" % (b[0], a[0]) if a[0] != b[0] else (
                "standard output" if a[1] != b[1] else "the LP file")
            return "differs", "%s: %s differs" % (" ".join(options) or "no options", what)
    return "same", ""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("dirs", nargs="+")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--timeout", type=float, default=120)
    a = ap.parse_args()
    binary = os.path.abspath(a.binary)
    found = models(a.dirs)
    with tempfile.TemporaryDirectory() as tmp:
        def one(i_model):
            i, model = i_model
            work = os.path.join(tmp, str(i))
            os.mkdir(work)
            return model, check(binary, model, work, a.timeout)
        with ThreadPoolExecutor(a.jobs) as pool:
            results = list(pool.map(one, enumerate(found)))
    counts = {"same": 0, "declined": 0, "unset": 0, "differs": 0}
    for model, (outcome, message) in results:
        counts[outcome] += 1
        if outcome == "differs":
            print("%s: %s" % (model, message))
        elif outcome == "declined":
            print("%s: declined (cannot be keyed by name)" % model)
        elif outcome == "unset":
            print("%s: ends before it is set up" % model)
    print("%d same, %d declined, %d not set up, %d differ" % (
        counts["same"], counts["declined"], counts["unset"], counts["differs"]))
    return 0 if counts["same"] > 0 and counts["differs"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
