#!/usr/bin/env python3
"""Holds the program's plan against the best plan the stocks allow.

  planlevel.py BINARY [--sizes MODEL,...] [--files TECHNIQUES TARGETS RESOURCES]
               [--timeout SECONDS] [--picture PNG] [--models DIR]
               [--save JSON | --load JSON]

For each model (generated as in runsizes.py, MODEL written the same way, or
the three given files) it runs BINARY once with each inner optimiser
(--optimiser=elvards and --optimiser=ostrels), solves the planning problem
as a linear program with clp, and prints a Markdown table: the optimum, and
for each optimiser the plan's level (the largest L such that the plan
delivers L x target of every product with a target), level / optimum and
the wall time.  A run still going after --timeout seconds is cut off and
the table says so.

The linear program is stated here, independently of the program
(planlp.py).  When the program writes its own (--lp=FILE), the first run
writes it too, clp solves it, and the column "own LP" says whether both
optima agree.

The level is computed here from the tables and the intensities the program
writes with --format=json, in full single precision; the column "own level"
says whether the level the program states in the same JSON agrees.  A plan
with a negative intensity (a technique run backwards) is no plan: the table
says how many techniques run backwards, and the summary and the picture
count it as level 0.

With --save it also writes the measurements to a JSON file, from which
--load prints the tables and draws the picture again without measuring.

With --picture it draws level / optimum by model size for both optimisers,
one line per shape through the median of its seeds.  clp and matplotlib are
installed when missing.
"""
import argparse
import json
import os
import statistics
import sys
import tempfile
import textwrap

import planlp
import runsizes

HERE = os.path.dirname(os.path.abspath(__file__))
OPTIMISERS = ("elvards", "ostrels")
SEEDS = (1, 2, 3)
SHAPES = (("capacity", ("40x20", "100x50", "200x100", "400x200", "800x400", "1600x800",
                        "3800x1900")),
          ("capacity:dense", ("100x50", "400x200", "1000x500", "3000x1500")),
          ("keyed", ("100x100", "400x400", "1000x1000", "2700x2700")))
DEFAULT_SIZES = ",".join("%s%s:seed%d" % (size, "" if shape == "keyed" else ":" + shape, seed)
                         for shape, sizes in SHAPES for size in sizes for seed in SEEDS)
HEADER = ("| model | optimum (clp) | clp s | %s | own LP | own level |\n" % " | ".join(
    "%s level | level / optimum | s" % o for o in OPTIMISERS) +
    "|---" * (5 + 3 * len(OPTIMISERS)) + "|")
# Optima that agree to this relative difference are the same optimum:
# clp's own tolerances are about 1e-7.
AGREE = 1e-5
# The program sums a product's output in single precision, this script in
# double from the same single-precision intensities: with positive terms
# the two levels differ by a few units in the last place of a float.
LEVEL_AGREE = 1e-5
# The picture's floor: lower ratios are drawn on it.
FLOOR = 1e-4


def level_agrees(a, b):
    return a == b or abs(a - b) <= LEVEL_AGREE * max(abs(a), abs(b))


def own_level(row):
    """Whether the level the program states (JSON "level") agrees with the
    one computed here from its intensities."""
    notes = []
    for optimiser in OPTIMISERS:
        entry = row[optimiser]
        if len(entry) < 4 or entry[2] is None:
            continue
        level, own = entry[2], entry[3]
        if own is None:
            notes.append("%s: not stated" % optimiser)
        elif not level_agrees(level, own):
            notes.append("%s DIFFERS: %.9g" % (optimiser, own))
    return "; ".join(notes) or "agrees"


def run_optimiser(binary, d, paths, optimiser, lp, timeout):
    """-> (status or 'cut off' or 'no option', seconds, intensities or None,
    the program's own level or None)"""
    options = ["--format=json", "--optimiser=" + optimiser] + (["--lp=" + lp] if lp else [])
    secs, _, _, status, out = runsizes.run_once(binary, d, options, timeout, paths)
    if status is None:
        return "cut off", secs, None, None
    # A program without the option says so with status 2 and no report, or,
    # older still, takes it for a path.
    if status == 2 and (out == b"" or out.startswith(b"error opening or parsing file --")):
        if optimiser != "elvards":
            return "no option", secs, None, None
        # A program without the option runs this optimiser anyway.
        secs, _, _, status, out = runsizes.run_once(binary, d, [], timeout, paths)
        if status is None:
            return "cut off", secs, None, None
    return (status, secs) + planlp.plan_output(out)


def supports_lp(binary):
    """Whether the program takes --lp (an older one reads it as a path)."""
    with tempfile.TemporaryDirectory() as tmp:
        ex = os.path.join(HERE, "..", "examples")
        _, _, _, status, _ = runsizes.run_once(
            binary, ex, ["--lp=" + os.path.join(tmp, "x.lp")])
        return status == 0


def measure(binary, name, d, paths, timeout, withlp):
    model = planlp.Model(d, paths)
    row = {"model": name, "products": len(model.names),
           "techniques": len(model.techniquenames)}
    with tempfile.TemporaryDirectory() as tmp:
        lp = os.path.join(tmp, "model.lp")
        planlp.write_lp(model, lp)
        status, optimum, secs, _ = planlp.solve_lp(lp)
        row["clp"] = (status, optimum, secs)
        ownlp = os.path.join(tmp, "own.lp") if withlp else None
        for optimiser in OPTIMISERS:
            status, secs, x, ownlevel = run_optimiser(binary, d, paths, optimiser, ownlp,
                                                      timeout)
            level = planlp.plan_level(model, x) if x is not None and status == 0 else None
            # A plan with a negative intensity runs a technique backwards:
            # no plan at all, whatever its level.
            backwards = sum(1 for v in x if v < 0) if level is not None else 0
            if backwards:
                status = "negative intensities"
            row[optimiser] = (status, secs, level, ownlevel, backwards)
            if ownlp and os.path.exists(ownlp):
                s, own, _, _ = planlp.solve_lp(ownlp)
                row["own"] = own if s == "optimal" else s
                ownlp = None
    return row


def cells(row):
    status, optimum, secs = row["clp"]
    out = [row["model"], "%.6g" % optimum if optimum is not None else status, "%.2f" % secs]
    for optimiser in OPTIMISERS:
        status, secs, level = row[optimiser][:3]
        if status == "cut off":
            out += ["cut off after %.0f s" % secs, "—", "—"]
        elif status == "negative intensities":
            out += ["%.6g" % level, "%s (%d of %d)" % (status, row[optimiser][4],
                                                      row["techniques"]), "%.2f" % secs]
        elif level is None:
            out += [status if isinstance(status, str) else "status %s" % status,
                    "—", "%.2f" % secs]
        else:
            ratio = level / optimum if optimum else float("nan")
            out += ["%.6g" % level, "%.3g" % ratio, "%.2f" % secs]
    own = row.get("own")
    if own is None:
        out.append("not written")
    elif isinstance(own, str):
        out.append("clp: " + own)
    else:
        agree = optimum is not None and abs(own - optimum) <= AGREE * max(abs(own), abs(optimum))
        out.append("agrees" if agree else "DIFFERS: %.9g" % own)
    out.append(own_level(row))
    return out


def summary(rows):
    """One line per model size and shape, over its seeds: the median ratio,
    a run with negative intensities counted as 0 (no plan), and the range
    of the plans' ratios; or why there is none."""
    groups = {}
    for r in rows:
        key = r["model"].split(":")[0] + "".join(
            ":" + f for f in r["model"].split(":")[1:] if not f.startswith("seed"))
        groups.setdefault(key, []).append(r)
    lines = ["| model | seeds | %s |" % " | ".join(
        "%s: level / optimum, median (range) | %s s, median" % (o, o) for o in OPTIMISERS),
        "|---" * (2 + 2 * len(OPTIMISERS)) + "|"]
    for key, group in groups.items():
        cells = [key, str(len(group))]
        for optimiser in OPTIMISERS:
            ratios, others, backwards = [], set(), 0
            for g in group:
                status, secs, level = g[optimiser][:3]
                if status == 0 and level is not None and g["clp"][1]:
                    ratios.append(level / g["clp"][1])
                elif status == "negative intensities":
                    backwards += 1
                    others.add(status)
                elif status == "cut off":
                    others.add("cut off after %.0f s" % secs)
                else:
                    others.add(status if isinstance(status, str) else "status %s" % status)
            text = ""
            if ratios:
                text = "%.3g" % statistics.median(ratios + [0.0] * backwards)
                if len(ratios) > 1:
                    text += " (%s%.3g to %.3g)" % ("plans " if backwards else "",
                                                  min(ratios), max(ratios))
                elif backwards:
                    text += " (plan %.3g)" % ratios[0]
            if others:
                text += ("; " if text else "") + "%s%s" % (
                    "%d of %d: " % (len(group) - len(ratios), len(group)) if ratios else "",
                    ", ".join(sorted(others)))
            cells += [text, "%.2f" % statistics.median(g[optimiser][1] for g in group)]
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


def shape_of(model):
    if ":" not in model and " " in model:
        return "given"
    flags = [f for f in model.split(":")[1:] if not f.startswith("seed")]
    return " ".join(flags) or "keyed"


SHAPE_LABELS = {"capacity": "capacity shape, P x P/2", "capacity dense": "capacity shape, dense",
                "keyed": "keyed shape, P x P"}


def picture(rows, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import matplotlib.ticker as ticker

    fig, ax = plt.subplots(figsize=(10, 5.5))
    styles = {"capacity": "-", "capacity dense": "--", "keyed": ":"}
    notes, below, backwards = [], [], False
    for optimiser, colour in zip(OPTIMISERS, ("tab:blue", "tab:orange")):
        for shape in sorted({shape_of(r["model"]) for r in rows}):
            # A run with negative intensities is no plan: it counts as 0,
            # below every plan, and is drawn as a cross on the floor.
            points, crosses, unplanned = {}, {}, set()
            for r in rows:
                if shape_of(r["model"]) != shape:
                    continue
                status, secs, level = r[optimiser][:3]
                optimum = r["clp"][1]
                if status == 0 and level is not None and optimum:
                    points.setdefault(r["products"], []).append(level / optimum)
                elif status == "negative intensities":
                    points.setdefault(r["products"], []).append(0.0)
                    crosses[r["products"]] = crosses.get(r["products"], 0) + 1
                elif status != "no option":
                    unplanned.add(status if isinstance(status, str) else "status %s" % status)
            label = "%s, %s" % (optimiser, SHAPE_LABELS.get(shape, shape))
            if unplanned:
                notes.append("%s: not drawn: %s" % (label, "; ".join(sorted(unplanned))))
            if not points:
                continue
            xs = sorted(points)
            medians = [statistics.median(points[x]) for x in xs]
            below += ["%s at %d: %s" % (label, x, ", ".join("%.2g" % v for v in low))
                      for x in xs for low in [[v for v in points[x] if 0 < v < FLOOR]] if low]
            ax.plot(xs, [max(m, FLOOR) for m in medians], color=colour, label=label,
                    linestyle=styles.get(shape, "-."))
            ax.scatter(xs, [max(m, FLOOR) for m in medians], color=colour,
                       marker="o", s=30, zorder=3)
            for x in xs:
                seen = [v for v in points[x] if v > 0]
                ax.scatter([x] * len(seen), [max(v, FLOOR) for v in seen], color=colour,
                           s=10, alpha=0.5, marker="o")
                low = [v for v in seen if v < FLOOR]
                if low:
                    ax.scatter([x] * len(low), [FLOOR] * len(low), color=colour, s=40,
                               marker="v", zorder=3)
                if x in crosses:
                    backwards = True
                    ax.scatter([x], [FLOOR], color=colour, s=60, marker="x", zorder=3)
                    if crosses[x] > 1:
                        ax.annotate("%d" % crosses[x], (x, FLOOR), xytext=(4, 4),
                                    textcoords="offset points", color=colour,
                                    fontsize="x-small")
    if backwards:
        notes.append("x on the floor: runs with negative intensities (a technique run "
                     "backwards: no plan), counted as 0 in the medians; a number beside it: "
                     "how many seeds")
    if below:
        notes.append("v on the floor: below %g (%s)" % (FLOOR, "; ".join(below)))
    ax.set_ylim(FLOOR / 2, 2)
    ax.set_xscale("log")
    ax.set_yscale("log")
    plain = ticker.FuncFormatter(lambda v, _: "%g" % v)
    for axis in (ax.xaxis, ax.yaxis):
        axis.set_major_formatter(plain)
        axis.set_minor_formatter(ticker.NullFormatter())
    ax.set_xlabel("products P")
    ax.set_ylabel("plan level / optimum (line: median of the seeds)")
    ax.set_title("What the plan delivers, against the best the stocks allow")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize="small", loc="upper left", bbox_to_anchor=(1.01, 1))
    if notes:
        notes = [textwrap.fill(n, 190) for n in notes]
        fig.text(0.01, 0.01, "\n".join(notes), fontsize="x-small", va="bottom")
    lines = sum(n.count("\n") + 1 for n in notes)
    fig.tight_layout(rect=(0, 0.025 * lines, 1, 1))
    fig.savefig(path, dpi=100)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?")
    ap.add_argument("--sizes", default=DEFAULT_SIZES)
    ap.add_argument("--files", nargs=3, metavar=("TECHNIQUES", "TARGETS", "RESOURCES"))
    ap.add_argument("--timeout", type=float, default=300)
    ap.add_argument("--picture")
    ap.add_argument("--models", default=os.path.join(HERE, "models"))
    ap.add_argument("--save", metavar="JSON", help="also write the measurements to JSON")
    ap.add_argument("--load", metavar="JSON",
                    help="print and draw the measurements saved in JSON, measuring nothing")
    a = ap.parse_args()
    if a.load:
        if a.picture:
            planlp.with_matplotlib()
        with open(a.load) as f:
            report(json.load(f), a.picture)
        return
    if a.binary is None:
        ap.error("the program to measure is needed, unless --load is given")
    planlp.ensure_tools(picture=bool(a.picture))
    if a.picture:
        planlp.with_matplotlib()
    withlp = supports_lp(a.binary)

    print(HEADER)
    if a.files:
        models = [(" ".join(a.files), a.files)]
    else:
        models = [(m, None) for m in a.sizes.split(",")]
    rows = []
    for name, paths in models:
        d = None if paths else runsizes.ensure_model(a.models, name)
        row = measure(a.binary, name, d, paths, a.timeout, withlp)
        rows.append(row)
        print("| " + " | ".join(cells(row)) + " |")
        sys.stdout.flush()
    if a.save:
        with open(a.save, "w") as f:
            json.dump(rows, f, indent=1)
    report(rows, a.picture, table=False)


def report(rows, picturepath, table=True):
    if table:
        print(HEADER)
        for row in rows:
            print("| " + " | ".join(cells(row)) + " |")
    if len(rows) > 1:
        print()
        print(summary(rows))
    if picturepath:
        picture(rows, picturepath)


if __name__ == "__main__":
    main()
