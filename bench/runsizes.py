#!/usr/bin/env python3
"""Runs the whole program on generated models of growing size.

  runsizes.py BINARY [--runs 5] [--sizes MODEL,...] [--ref OTHER_BINARY]
              [--models DIR] [--clp] [--optimisers elvards,ostrels]

MODEL is PRODUCTSxTECHNIQUES[@DENSITY][:FLAG...], for example 400x400@0.05,
1990x1990:dense or 3800x1900:capacity:seed2.  The flags are genmodel.py's
shapes (capacity, hopeless; keyed when neither is given), dense, nomaker,
and seedN.  For each model and each inner optimiser (--optimiser=NAME; the
runs of a model alternate between them) it prints the median wall
time over --runs runs, the peak resident memory (it cannot show less than
this script's own, about 16 MB), the input size and their
ratio, and the exit status, as a Markdown table.  The median CPU time
(user + system) is shown as well: on a busy machine it is the steadier
figure.  With --ref it also runs
OTHER_BINARY once with each optimiser and says whether the two outputs are
byte-identical.
Models are generated once into --models (default: bench/models) and reused.

A model mrioR[:capacity][:tight][:seedN] is a multi-regional economy of R regions
of 200 sectors written as long tables by genmultiregional (bench/, built
with -DOSTREL_BENCH=ON; --generator names it), with its linear program for
clp; the program reads it with --tables=long.  --sizes regions runs
mrio49, mrio214, mrio1000 and mrio5000 (1,000,000 sector products).

With --clp it also solves each model's planning problem as a linear program
with clp (planlp.py writes it, untimed, next to the model), running clp and
the program alternately (each round: every optimiser, then clp), and
prints clp's median wall and CPU times and the ratios of the program's
medians to clp's; each round also runs clp with the settings that reach the
optimum on real tables (planlp.ROBUST), whose median CPU time and ratio
follow.  With --optimisers simplex the program's own simplex optimiser is
timed against both.  clp is installed when missing.

  runsizes.py BINARY --family N [--family-seeds S,...] [--clp] ...

runs the members 1..N of genmodel.py's family of shapes (or the members
with the seeds given), each at the largest size whose technique table stays
under the input limit: a model is named familyS (familyS:PRODUCTSxTECHNIQUES
for another size), and the seed S fixes both its parameters and its
numbers, so a slow member is reproduced from its name alone.  After the
table it prints, per optimiser, the worst and the median ratio to clp (wall
and CPU), over the whole family and per range of each parameter: over the
models whose run ends with status 0, and over those that end otherwise (a
failed initial search) apart.

With --before OLD_BINARY, each round runs OLD_BINARY too, right after
BINARY with the same optimiser, and the table adds its median CPU time, its
peak memory, the ratio of BINARY's median CPU time to it and its ratio to
clp, so that two builds are compared under the same load.
"""
import argparse
import collections
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

import genmodel
import planlp

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_SIZES = ("100x100@0.05,200x200@0.05,400x400@0.05,1000x1000@0.05,2700x2700@0.05,"
                 "500x500:dense,1000x1000:dense,2100x2100:dense,1000x1000@0.05:nomaker")
# The largest model of each shape that stays under the 30 MiB input limit.
SHAPE_SIZES = ("3800x1900:capacity,3000x1500:capacity:dense,2700x2700@0.05,"
               "2700x2700:hopeless")
LIMIT = 31457280
# The multi-regional economies: 200 sectors in each of R regions.
REGION_SIZES = "mrio49,mrio214,mrio1000,mrio5000"
LONG_TABLES = ("techniques.csv", "targets.csv", "resources.csv")


def parse_sizes(sizes):
    parts = sizes.split(":")
    size = parts[0]
    flags = set(parts[1:])
    density = 0.05
    if "@" in size:
        size, d = size.split("@")
        density = float(d)
    k, t = (int(x) for x in size.split("x"))
    known = {"dense", "nomaker", "capacity", "hopeless"}
    if any(f not in known and not re.fullmatch(r"seed[0-9]+", f) for f in flags):
        raise SystemExit("unknown flag in model %s" % sizes)
    return k, t, density, flags


def family_model(models, name):
    """-> (dir, parameters) of the family member `name` (familyS or
    familyS:KxT), generated when missing.  At the largest size the
    estimate is checked against the tables written, and the size lowered
    until they fit."""
    m = re.fullmatch(r"family([0-9]+)(?::([0-9]+)x([0-9]+))?", name)
    if not m:
        raise SystemExit("unknown family member %s" % name)
    seed = int(m.group(1))
    p = genmodel.draw_family(seed)
    d = os.path.join(models, name.replace(":", "_"))
    meta = os.path.join(d, "family.json")
    if os.path.exists(meta):
        with open(meta) as f:
            return d, json.load(f)
    if m.group(2):
        k, t = int(m.group(2)), int(m.group(3))
    else:
        k, t = genmodel.family_size(p, LIMIT * 0.97)
    while True:
        cmd = [sys.executable, os.path.join(HERE, "genmodel.py"), d, "--shape", "family",
               "--products", str(k), "--techniques", str(t), "--seed", str(seed),
               "--density", str(p["density"]), "--targetshare", str(p["targetshare"]),
               "--targets", p["targets"], "--decades", str(p["decades"])]
        cmd += ["--capacities"] if p["capacities"] else []
        cmd += ["--hopeless"] if p["hopeless"] else []
        subprocess.run(cmd, check=True)
        if all(os.path.getsize(os.path.join(d, n)) < LIMIT for n in planlp.TABLES):
            break
        if m.group(2):
            raise SystemExit("%s is over the input limit" % d)
        k, t = int(k * 0.97), int(t * 0.97)
    p = dict(p, seed=seed, products=k, techniques=t)
    with open(meta, "w") as f:
        json.dump(p, f)
    return d, p


def family_ranges(p):
    """-> the parameter ranges member p falls in, as (parameter, range)."""
    d = p["density"]
    shape = "capacities" if p["capacities"] else ("hopeless" if p["hopeless"] else "keyed")
    return [("density", "1 (every made product)" if d >= 1 else
             "0.01-0.05" if d < 0.05 else "0.05-0.3" if d < 0.3 else "0.3-0.99"),
            ("target share", "0.1-0.4" if p["targetshare"] < 0.4 else
             "0.4-0.7" if p["targetshare"] < 0.7 else "0.7-1.0"),
            ("targets", p["targets"]),
            ("shape", shape),
            ("decades", "1-3" if p["decades"] <= 3 else "4-8" if p["decades"] <= 8 else "9-12")]


def print_family_summary(results, optimisers):
    """results: [(parameters, optimiser, status, wall ratio, CPU ratio,
    CPU ratio of the build before or None)]."""
    before = any(r[5] is not None for r in results)
    print()
    print("| parameter | range | optimiser | models | worst / clp | median / clp "
          "| worst / clp, CPU | median / clp, CPU | worst seed |%s" %
          (" before: worst / clp, CPU | before: median / clp, CPU |" if before else ""))
    print("|---|---|---|---|---|---|---|---|---|%s" % ("---|---|" if before else ""))
    groups = collections.OrderedDict()
    for p, o, status, wall, cpu, old in results:
        ends = "status %s" % status
        for key in [("all", ends)] + [(k, v + ", " + ends) for k, v in family_ranges(p)]:
            groups.setdefault(key + (o,), []).append((wall, cpu, p["seed"], old))
    for key in sorted(groups, key=lambda g: (g[0] != "all", g[0], g[1],
                                             optimisers.index(g[2]))):
        rows = groups[key]
        walls = [r[0] for r in rows]
        cpus = [r[1] for r in rows]
        worst = max(rows, key=lambda r: r[1])
        olds = ""
        if before:
            old = [r[3] for r in rows]
            olds = " %.2f | %.2f |" % (max(old), statistics.median(old))
        print("| %s | %s | %s | %d | %.2f | %.2f | %.2f | %.2f | %d |%s" %
              (key[0], key[1], key[2], len(rows), max(walls), statistics.median(walls),
               max(cpus), statistics.median(cpus), worst[2], olds))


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
        for shape in ("capacity", "hopeless"):
            if shape in flags:
                cmd += ["--shape", shape]
        for f in flags:
            if f.startswith("seed"):
                cmd += ["--seed", f[4:]]
        subprocess.run(cmd, check=True)
        for n in planlp.TABLES:
            if os.path.getsize(os.path.join(d, n)) >= LIMIT:
                raise SystemExit("%s is over the input limit" % os.path.join(d, n))
    return d


def ensure_mrio(models, name, generator):
    """The long tables (and linear program) of model mrioR[:capacity][:tight][:seedN],
    generated once."""
    parts = name.split(":")
    regions = int(parts[0][4:])
    d = os.path.join(models, name.replace(":", "_"))
    if not os.path.exists(os.path.join(d, "model.lp")):
        cmd = [generator, d, "--regions", str(regions), "--lp", os.path.join(d, "model.lp.part")]
        for f in parts[1:]:
            if f == "capacity":
                cmd.append("--capacity")
            elif f == "tight":
                cmd.append("--tight")
            elif re.fullmatch(r"seed[0-9]+", f):
                cmd += ["--seed", f[4:]]
            else:
                raise SystemExit("unknown flag in model %s" % name)
        subprocess.run(cmd, check=True)
        os.replace(os.path.join(d, "model.lp.part"), os.path.join(d, "model.lp"))
    return d


def model_lp(d):
    """The model's linear program, written once next to it, by another
    process: a child's peak memory as wait4 reports it includes this
    process's, which reading a large model would raise."""
    path = os.path.join(d, "model.lp")
    if not os.path.exists(path):
        subprocess.run([sys.executable, os.path.join(HERE, "planlp.py"), d, path + ".part"],
                       check=True)
        os.replace(path + ".part", path)
    return path


def run_once(binary, d, options=(), timeout=None, paths=None):
    """-> (seconds, cpu seconds, peak KiB, status, stdout); status None when
    the run was cut off after timeout seconds.  The model is the three tables
    in d, or the three paths."""
    args = [binary] + list(options) + list(paths or (os.path.join(d, n) for n in planlp.TABLES))
    with tempfile.TemporaryFile() as out:
        t0 = time.monotonic()
        p = subprocess.Popen(args, stdout=out, stderr=subprocess.DEVNULL)
        deadline = None if timeout is None else t0 + timeout
        while True:
            # wait4 rather than Popen.wait, for the child's resource usage.
            pid, status, usage = os.wait4(p.pid, 0 if deadline is None else os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                p.kill()
                _, _, usage = os.wait4(p.pid, 0)
                status = None
                break
            time.sleep(0.01)
        p.returncode = 0  # reaped here; keeps Popen from waiting again
        secs = time.monotonic() - t0
        out.seek(0)
        text = out.read()
    cpu = usage.ru_utime + usage.ru_stime
    code = None if status is None else os.waitstatus_to_exitcode(status)
    return secs, cpu, usage.ru_maxrss, code, text


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--sizes", default=DEFAULT_SIZES,
                    help="models, comma-separated; 'shapes' for the largest model of each shape")
    ap.add_argument("--ref")
    ap.add_argument("--models", default=os.path.join(HERE, "models"))
    ap.add_argument("--clp", action="store_true")
    ap.add_argument("--optimisers", default="elvards,ostrels",
                    help="comma-separated; 'none' runs the program without the option")
    ap.add_argument("--family", type=int, metavar="N",
                    help="members 1..N of genmodel.py's family, at the largest size")
    ap.add_argument("--family-seeds", metavar="S,...",
                    help="the family members with these seeds")
    ap.add_argument("--before", metavar="OLD_BINARY",
                    help="another build, run alternately with BINARY")
    ap.add_argument("--generator",
                    default=os.path.join(HERE, "..", "build-bench", "bench", "genmultiregional"),
                    help="genmultiregional, for the models mrioR")
    a = ap.parse_args()
    optimisers = a.optimisers.split(",")
    if a.sizes == "shapes":
        a.sizes = SHAPE_SIZES
    if a.sizes == "regions":
        a.sizes = REGION_SIZES
    family = {}
    if a.family or a.family_seeds:
        seeds = ([int(x) for x in a.family_seeds.split(",")] if a.family_seeds
                 else range(1, a.family + 1))
        a.sizes = ",".join("family%d" % s for s in seeds)
    familyresults = []
    if a.clp:
        planlp.ensure_tools(picture=False)

    beforecols = ""
    if a.before:
        beforecols = (" before median CPU s | before peak MB | CPU / before |" +
                      (" before / clp, CPU |" if a.clp else ""))
    print("| model | optimiser | input MB | median s | median CPU s | peak MB | peak / input "
          "| status |%s%s%s" %
          (" clp median s | clp median CPU s | ostrel / clp | ostrel / clp, CPU |"
           " clp robust CPU s | ostrel / clp robust, CPU |" if a.clp else "",
           " same as ref |" if a.ref else "", beforecols))
    print("|---|---|---|---|---|---|---|---|%s%s%s" %
          ("---|" * 6 if a.clp else "", "---|" if a.ref else "", "---|" * beforecols.count("|")))
    for model in a.sizes.split(","):
        long_ = model.startswith("mrio")
        if model.startswith("family"):
            d, family[model] = family_model(a.models, model)
        elif long_:
            d = ensure_mrio(a.models, model, a.generator)
        else:
            d = ensure_model(a.models, model)
        size = sum(os.path.getsize(os.path.join(d, n)) for n in planlp.TABLES)
        if long_:
            lp = os.path.join(d, "model.lp") if a.clp else None
        else:
            lp = model_lp(d) if a.clp else None
        tables = ["--tables=long"] if long_ else []
        options = {o: tables + ([] if o == "none" else ["--optimiser=" + o]) for o in optimisers}
        runs = {o: [] for o in optimisers}
        beforeruns = {o: [] for o in optimisers}
        clpruns = []
        robustruns = []
        for _ in range(a.runs):
            for o in optimisers:
                runs[o].append(run_once(a.binary, d, options[o]))
                if a.before:
                    beforeruns[o].append(run_once(a.before, d, options[o]))
            if lp:
                status, _, secs, cpu = planlp.solve_lp(lp)
                if status != "optimal":
                    raise SystemExit("clp: %s on %s" % (status, lp))
                clpruns.append((secs, cpu))
                status, _, secs, cpu = planlp.solve_lp(lp, robust=True)
                if status != "optimal":
                    raise SystemExit("clp (robust): %s on %s" % (status, lp))
                robustruns.append(cpu)
        if lp:
            clpsecs = statistics.median(r[0] for r in clpruns)
            clpcpu = statistics.median(r[1] for r in clpruns)
            robustcpu = statistics.median(robustruns)
        for o in optimisers:
            secs = statistics.median(r[0] for r in runs[o])
            cpu = statistics.median(r[1] for r in runs[o])
            peak = max(r[2] for r in runs[o]) / 1024.0
            status = runs[o][0][3]
            clp = ""
            if lp:
                clp = " %.3f | %.3f | %.2f | %.2f | %.3f | %.2f |" % (
                    clpsecs, clpcpu, secs / clpsecs, cpu / clpcpu, robustcpu, cpu / robustcpu)
            same = ""
            if a.ref:
                ref = run_once(a.ref, d, options[o])
                same = " %s |" % ("yes" if (ref[3], ref[4]) == (status, runs[o][0][4]) else "NO")
            before = ""
            beforecpu = None
            if a.before:
                beforecpu = statistics.median(r[1] for r in beforeruns[o])
                beforepeak = max(r[2] for r in beforeruns[o]) / 1024.0
                before = " %.3f | %.0f | %.2f |" % (beforecpu, beforepeak, cpu / beforecpu)
                if lp:
                    before += " %.2f |" % (beforecpu / clpcpu)
            if model in family:
                p = family[model]
                name = "%s (%dx%d)" % (model, p["products"], p["techniques"])
            else:
                name = model
            print("| %s | %s | %.1f | %.3f | %.3f | %.0f | %.1f | %d |%s%s%s" %
                  (name, o, size / 1e6, secs, cpu, peak, peak * 1024 * 1024 / size, status,
                   clp, same, before))
            if lp and model in family:
                familyresults.append((family[model], o, status, secs / clpsecs, cpu / clpcpu,
                                      None if beforecpu is None else beforecpu / clpcpu))
        sys.stdout.flush()
    if familyresults:
        print_family_summary(familyresults, optimisers)

if __name__ == "__main__":
    main()
