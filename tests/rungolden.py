#!/usr/bin/env python3
"""Runs ostrel on the golden models and compares it with their expected output.

  rungolden.py BINARY CASES_DIR --optimiser elvards|ostrels [--jobs 2] [--timeout 60]
  rungolden.py BINARY CASES_DIR --optimiser elvards|ostrels --save CASE ...

Each case is a folder of CASES_DIR holding techniques.csv, targets.csv and
resources.csv, optionally `args`, and the expected output under each
optimiser: OPTIMISER.out (standard output) and OPTIMISER.status (the exit
status).  `args` holds the arguments to use instead of the three names, one
per line, the text split at line feeds, a final line feed ending the last
one.  Under ostrels the arguments are preceded by --optimiser=ostrels.  The
program runs with the case folder as its working directory and standard
input from /dev/null.

Compared: the exit status exactly; standard output byte for byte, except that
for exit statuses 3, 4 and 201 the last line is compared only by its prefix
("invalid model: ", "not enough memory", "range check error") and the output
before it exactly, since those lines give details that the code words freely.
Standard error is ignored.  A case without expected output for the optimiser
is not run.  One line is printed per failing case, then "N passed, M failed";
the exit status is 0 only when at least one case ran and none failed, so a
missing or empty CASES_DIR fails.

--save runs the named cases and writes their expected output for the
optimiser from BINARY: for adding a case, after checking its output by hand.
"""
import argparse
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

PREFIX = {3: b"invalid model: ", 4: b"not enough memory", 201: b"range check error"}
DEFAULT_ARGS = ["techniques.csv", "targets.csv", "resources.csv"]


def case_args(case, optimiser):
    p = os.path.join(case, "args")
    args = DEFAULT_ARGS
    if os.path.exists(p):
        text = open(p, "rb").read()
        parts = text.split(b"\n") if text else []
        if text.endswith(b"\n"):
            parts = parts[:-1]
        args = [os.fsdecode(x) for x in parts]
    return (["--optimiser=ostrels"] if optimiser == "ostrels" else []) + args


def run(binary, case, optimiser, timeout):
    """-> (status, stdout bytes); status None on timeout."""
    try:
        r = subprocess.run([binary] + case_args(case, optimiser), cwd=case,
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, timeout=timeout)
        return r.returncode, r.stdout
    except subprocess.TimeoutExpired as e:
        return None, e.stdout or b""


def split_last(out):
    """-> (everything before the last line, the last line without its line end)"""
    body = out[:-1] if out.endswith(b"\n") else out
    i = body.rfind(b"\n")
    return (out[:i + 1], body[i + 1:]) if i >= 0 else (b"", body)


def first_diff(a, b):
    """-> (line number from 1, a's line, b's line) of the first difference."""
    la, lb = a.split(b"\n"), b.split(b"\n")
    for i in range(max(len(la), len(lb))):
        x = la[i] if i < len(la) else b"<no line>"
        y = lb[i] if i < len(lb) else b"<no line>"
        if x != y:
            return i + 1, x[:100], y[:100]
    return 0, b"", b""


def compare(got, expected):
    """Both (status, stdout). -> None when they agree, else what differs."""
    gs, go = got
    es, eo = expected
    if gs is None:
        return "timed out (expected status %d)" % es
    if gs != es:
        return "status %d, expected %d; last line %r" % (gs, es, split_last(go)[1][:100])
    if es in PREFIX:
        ghead, glast = split_last(go)
        ehead, _ = split_last(eo)
        if ghead != ehead:
            return "line %d is %r, expected %r" % first_diff(ghead, ehead)
        if not glast.startswith(PREFIX[es]):
            return "last line %r lacks %r" % (glast[:100], PREFIX[es])
        return None
    if go != eo:
        return "line %d is %r, expected %r" % first_diff(go, eo)
    return None


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("binary")
    ap.add_argument("cases")
    ap.add_argument("--optimiser", choices=["elvards", "ostrels"], required=True)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--timeout", type=float, default=60)
    ap.add_argument("--save", nargs="+", metavar="CASE",
                    help="write the expected output of these cases from BINARY")
    a = ap.parse_args()
    binary = os.path.abspath(a.binary)
    out_name, status_name = a.optimiser + ".out", a.optimiser + ".status"

    if a.save:
        for name in a.save:
            case = os.path.join(a.cases, name)
            status, out = run(binary, case, a.optimiser, a.timeout)
            if status is None:
                sys.exit("%s: timed out" % name)
            open(os.path.join(case, out_name), "wb").write(out)
            open(os.path.join(case, status_name), "w").write("%d\n" % status)
            print("%s: status %d, %d bytes" % (name, status, len(out)))
        return

    if not os.path.isdir(a.cases):
        print("no golden cases: %s is not a folder" % a.cases)
        print("0 passed, 1 failed")
        sys.exit(1)
    cases = sorted(os.path.join(a.cases, n) for n in os.listdir(a.cases)
                   if os.path.exists(os.path.join(a.cases, n, status_name)))

    def one(case):
        expected = (int(open(os.path.join(case, status_name)).read().strip()),
                    open(os.path.join(case, out_name), "rb").read())
        return os.path.basename(case), compare(run(binary, case, a.optimiser, a.timeout),
                                               expected)

    with ThreadPoolExecutor(max_workers=max(1, a.jobs)) as ex:
        results = list(ex.map(one, cases))
    failed = [(name, msg) for name, msg in results if msg]
    for name, msg in failed:
        print("%s: %s" % (name, msg))
    if not results:
        print("no golden cases for %s in %s" % (a.optimiser, a.cases))
        print("0 passed, 1 failed")
        sys.exit(1)
    print("%d passed, %d failed" % (len(results) - len(failed), len(failed)))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
