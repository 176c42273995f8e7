#!/usr/bin/env python3
"""Times --optimiser=simplex against clp on the same two programs.

  stockbench.py BINARY [--runs 3] [--sizes MODEL,...] [--models DIR]
                [--generator GEN] [--timeout SECONDS] [--only-clp]

MODEL is as runsizes.py takes it: mrioR is a multi-regional economy on long
tables; by default mrio49, mrio214 and the largest wide model of each shape.  For each model
the planning program (phase 1, the model's LP file) and its phase 2 are
given to clp's robust command (planlp.ROBUST): phase 2 holds L at clp's
optimum less a relative 1e-8 (clp prints it to about nine digits) and
maximises the sum over the target products of output / target.  Phase 2 is
written from phase 1's LP file, untimed, next to it.  Each round runs the
program (--optimiser=simplex --format=json), then clp on phase 1, then on
phase 2; it prints a Markdown table of the median CPU times (user + sys),
the program's peak memory, the ratios, the optima and the program's
iterations.  A clp run cut off by --timeout counts as the timeout.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys

import planlp
import runsizes

_ROW = re.compile(r"^ (\w+):(.*)$")
_TERM = re.compile(r"([+-])?\s*([0-9.eE+-]+)?\s*([A-Za-z_]\w*)")


def phase1_lp(d, sizes, generator):
    """-> the model's phase-1 LP file, written once."""
    if sizes.startswith("mrio"):
        runsizes.ensure_mrio(os.path.dirname(d), sizes, generator)
        return os.path.join(d, "model.lp")
    path = os.path.join(d, "model.lp")
    if not os.path.exists(path):
        planlp.write_lp(planlp.Model(d), path + ".part")
        os.replace(path + ".part", path)
    return path


def target_weights(path):
    """-> {column: sum over the target rows (g...) of entry / target}."""
    weight = {}
    rows, name, text = [], None, []
    with open(path) as f:
        for line in f:
            m = _ROW.match(line)
            if m or not line.startswith("   "):
                if name is not None:
                    rows.append((name, " ".join(text)))
                name, text = (m.group(1), [m.group(2)]) if m and m.group(1) != "obj" else (None, [])
            else:
                text.append(line)
    for name, body in rows:
        if not name.startswith("g"):
            continue
        lhs = body.split(">=")[0]
        terms = []
        for sign, value, column in _TERM.findall(lhs):
            v = float(value) if value else 1.0
            terms.append((column, -v if sign == "-" else v))
        target = -dict(terms)["L"]
        for column, v in terms:
            if column != "L":
                weight[column] = weight.get(column, 0.0) + v / target
    return weight


def phase2_lp(one, level):
    """-> phase 2's LP file, written from phase 1's once."""
    two = one[:-3] + ".phase2.lp"
    if os.path.exists(two):
        return two
    weight = target_weights(one)
    with open(one) as f:
        text = f.read()
    parts = ["%r %s" % (w, c) for c, w in sorted(weight.items(), key=lambda p: int(p[0][1:]))]
    objective = "\n   + ".join(" + ".join(parts[i:i + 8]) for i in range(0, len(parts), 8))
    body = text[text.index("Subject To"):text.rindex("End")]
    with open(two + ".part", "w") as f:
        f.write("Maximize\n obj: %s\n%sBounds\n L >= %r\nEnd\n" % (objective, body, level * (1 - 1e-8)))
    os.replace(two + ".part", two)
    return two


def clp_level(one):
    """-> clp's robust optimum of phase 1 to ten digits (its solution file
    has seven), found once and kept beside it."""
    meta = one[:-3] + ".level.json"
    if not os.path.exists(meta):
        p = subprocess.run(["clp", one] + planlp.ROBUST, stdout=subprocess.PIPE, text=True)
        m = re.search(r"Optimal objective\s+(\S+)", p.stdout)
        if m is None:
            raise SystemExit("clp (robust) finds no optimum on %s" % one)
        with open(meta, "w") as f:
            json.dump({"level": float(m.group(1))}, f)
    with open(meta) as f:
        return json.load(f)["level"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--sizes", default="mrio49,mrio214," + runsizes.SHAPE_SIZES)
    ap.add_argument("--models", default=os.path.join(runsizes.HERE, "models"))
    ap.add_argument("--generator", default=os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])),
                                                       "bench", "genmultiregional"))
    ap.add_argument("--timeout", type=float, default=600)
    ap.add_argument("--only-clp", action="store_true", help="phase 1 and 2 by clp, not the program")
    a = ap.parse_args()
    planlp.ensure_tools(picture=False)
    print("| model | ostrel CPU s | peak MB | iterations | clp phase 1 CPU s | clp phase 2 CPU s | "
          "ostrel / clp phase 1 | ostrel / clp both | ostrel L* | clp L* |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for sizes in a.sizes.split(","):
        mrio = sizes.startswith("mrio")
        d = (os.path.join(a.models, sizes.replace(":", "_")) if mrio
             else runsizes.ensure_model(a.models, sizes))
        one = phase1_lp(d, sizes, a.generator)
        level = clp_level(one)
        two = phase2_lp(one, level)
        ours, peaks, theirs1, theirs2, optimum, iterations = [], [], [], [], None, None
        options = ["--optimiser=simplex", "--format=json"] + (["--tables=long"] if mrio else [])
        paths = [os.path.join(d, n) for n in (runsizes.LONG_TABLES if mrio else planlp.TABLES)]
        for _ in range(a.runs):
            if not a.only_clp:
                _, cpu, peak, status, out = runsizes.run_once(a.binary, d, options, a.timeout, paths)
                if status != 0:
                    raise SystemExit("%s: status %s on %s" % (a.binary, status, d))
                doc = json.loads(out)
                optimum = doc.get("optimum")
                iterations = doc.get("steps", iterations)
                ours.append(cpu)
                peaks.append(peak / 1024)
            for path, into in ((one, theirs1), (two, theirs2)):
                status, _, secs, cpu = planlp.solve_lp(path, timeout=a.timeout, robust=True)
                into.append(a.timeout if status == "timeout" else cpu)
        o = statistics.median(ours) if ours else float("nan")
        c1, c2 = statistics.median(theirs1), statistics.median(theirs2)
        print("| %s | %.2f | %.0f | %s | %.2f | %.2f | %.2f | %.2f | %s | %.9g |" % (
            sizes, o, max(peaks) if peaks else float("nan"), iterations, c1, c2, o / c1,
            o / (c1 + c2), "-" if optimum is None else "%.9g" % optimum, level))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
