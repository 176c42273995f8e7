#!/usr/bin/env python3
"""Times the net balance against clp on the same two programs.

  netbench.py BINARY [--runs 3] [--sizes MODEL,...] [--models DIR]
              [--long DIR,... --work DIR] [--timeout S]

MODEL is as runsizes.py takes it; the default is the largest model of each
shape (runsizes.SHAPE_SIZES).  --long adds models in long tables (such as
the multi-regional economies), each a directory of the three tables: their
net program is the one the program writes with --lp, and phase 2 is made
from it; both go under --work, since such a directory may be read-only.
--sizes "" leaves out the generated models.  For each model the net program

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
import re
import statistics
import subprocess
import sys
import time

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


def phase2_from_lp(one, two, level):
    """Writes to `two` the phase 2 of the net program in LP file `one`: L
    held as net_lps holds it, the sum over the rows with a target of their
    net output / target maximised."""
    with open(one) as f:
        text = [l for l in f if not l.startswith("\\")]
    body = "".join(text)
    rows = body.split("Subject To\n", 1)[1].rsplit("End", 1)[0]
    weight = {}
    for con in re.split(r"\n(?= \S+:)", rows.strip("\n")):
        lhs = con.split(":", 1)[1].rsplit(">=", 1)[0]
        terms = re.findall(r"([+-])\s*(\S+)\s+(\w+)", lhs)
        coef = {v: (-1.0 if sign == "-" else 1.0) * float(c) for sign, c, v in terms}
        target = -coef.pop("L", 0.0)
        if target > 0:
            for v, c in coef.items():
                weight[v] = weight.get(v, 0.0) + c / target
    objective = " ".join("%s %r %s" % ("-" if w < 0 else "+", abs(w), v)
                         for v, w in sorted(weight.items()) if w != 0)
    # Split only between terms.
    parts, line = [], ""
    for term in re.findall(r"[+-] \S+ \w+", objective):
        line += " " + term
        if len(line) > 200:
            parts.append(line)
            line = ""
    parts.append(line)
    with open(two + ".part", "w") as f:
        f.write("Maximize\n obj:%s\n" % "\n  ".join(parts))
        f.write("Subject To\n" + rows.strip("\n") + "\nBounds\n L >= %r\nEnd\n" % (level * (1 - 1e-8)))
    os.replace(two + ".part", two)


def long_lps(binary, d, work):
    """-> (phase 1 path, phase 2 path, clp's optimum) of the long-table
    model in d, written once under work."""
    w = os.path.join(work, os.path.basename(os.path.normpath(d)))
    os.makedirs(w, exist_ok=True)
    one, two = os.path.join(w, "net1.lp"), os.path.join(w, "net2.lp")
    meta = os.path.join(w, "net.json")
    if not os.path.exists(meta):
        # The program writes the file before it solves; the solve is cut
        # short once the file is complete.
        p = subprocess.Popen([binary, "--optimiser=simplex", "--balance=net", "--tables=long",
                              "--lp=" + one] + [os.path.join(d, n) for n in planlp.TABLES],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        while p.poll() is None:
            if os.path.exists(one):
                with open(one, "rb") as f:
                    f.seek(max(0, os.path.getsize(one) - 8))
                    if f.read().rstrip().endswith(b"End"):
                        break
            time.sleep(0.2)
        if p.poll() is None:
            p.kill()
            p.wait()
        status, level, _, _ = planlp.solve_lp(one, robust=True)
        if status != "optimal":
            raise SystemExit("clp (robust): %s on %s" % (status, one))
        phase2_from_lp(one, two, level)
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
    ap.add_argument("--long", default="")
    ap.add_argument("--work", default=None)
    ap.add_argument("--timeout", type=float, default=None)
    a = ap.parse_args()
    if a.long and not a.work:
        raise SystemExit("--long needs --work")
    planlp.ensure_tools(picture=False)
    print("| model | status | ostrel CPU s | clp robust CPU s (phase 1 + 2) | of which phase 1 | "
          "ostrel / clp | ostrel L* | clp L* |")
    print("|---|---|---|---|---|---|---|---|")
    models = [(s, False) for s in a.sizes.split(",") if s]
    models += [(d, True) for d in a.long.split(",") if d]
    for sizes, long in models:
        if long:
            d = sizes
            one, two, level = long_lps(a.binary, d, a.work)
            sizes = os.path.basename(os.path.normpath(d))
        else:
            d = runsizes.ensure_model(a.models, sizes)
            one, two, level = net_lps(d)
        ours, theirs, firsts, status, optimum = [], [], [], None, None
        for _ in range(a.runs):
            _, cpu, _, status, out = runsizes.run_once(
                a.binary, d, ["--optimiser=simplex", "--balance=net", "--format=json"] +
                (["--tables=long"] if long else []), timeout=a.timeout)
            ours.append(cpu)
            if status == 0:
                optimum = json.loads(out)["optimum"]
            s1, _, _, c1 = planlp.solve_lp(one, timeout=a.timeout, robust=True)
            s2, c2 = "optimal", 0.0
            if level is not None:
                s2, _, _, c2 = planlp.solve_lp(two, timeout=a.timeout, robust=True)
            if (s1 == "optimal") != (level is not None) or s2 != "optimal":
                raise SystemExit("clp (robust): %s, %s on %s" % (s1, s2, d))
            theirs.append(c1 + c2)
            firsts.append(c1)
        print("| %s | %s | %.2f | %.2f | %.2f | %.2f | %s | %s |" % (
            sizes, status, statistics.median(ours), statistics.median(theirs),
            statistics.median(firsts),
            statistics.median(ours) / statistics.median(theirs),
            "-" if optimum is None else "%.9g" % optimum,
            "unbounded" if level is None else "%.9g" % level))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
