"""The planning problem as a linear program, solved by clp, and the level of
a plan.

A model is read from its three tables the way the program reads them for
well-formed files: products are the technique table's data rows, the first
half inputs and the second outputs; one column per technique; a field is a
number when it starts with a digit (its longest valid beginning), otherwise
0; a short row is filled with 0; targets and stocks are the first data rows
of their tables.  A quoted number, which the program reads as text, is not
told apart here.  Every number is rounded to single precision, as the
program holds it.

The linear program, in the user's units:

    maximise L
    for every product j with a positive target:
        sum over t of out[t][j] x_t - target_j L >= 0
    for every product j that some technique uses:
        sum over t of in[t][j] x_t <= stock_j
    x_t >= 0, L >= 0

The level of a plan (intensities x) is the largest L it delivers:
min over products j with a positive target of sum_t out[t][j] x_t / target_j.
"""
import csv
import json
import os
import re
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TABLES = ("techniques.csv", "targets.csv", "resources.csv")

_NUMBER = re.compile(r"0[xX](?:[0-9a-fA-F]+(?:\.[0-9a-fA-F]*)?(?:[pP][+-]?[0-9]+)?)"
                     r"|[0-9]+(?:\.[0-9]*)?(?:[eE][+-]?[0-9]+)?")


def ensure_tools(picture=True):
    """Installs clp, and matplotlib when a picture is wanted, through the
    project's install script when missing."""
    missing = []
    if shutil.which("clp") is None:
        missing.append("coinor-clp")
    if picture and subprocess.run(["dpkg-query", "-W", "-f=${Status}", "python3-matplotlib"],
                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout \
            != b"install ok installed":
        missing.append("python3-matplotlib")
    if missing:
        subprocess.run([os.path.join(HERE, "..", "scripts", "install-deps.sh")] + missing,
                       check=True)


def with_matplotlib():
    """Makes sure matplotlib can be imported: Debian's package serves
    Debian's python, so a script started by another python is started
    again under that one."""
    try:
        import matplotlib  # noqa: F401
    except ImportError:
        debian = "/usr/bin/python3"
        if os.path.realpath(sys.executable) == os.path.realpath(debian):
            raise
        os.execv(debian, [debian] + sys.argv)


def single(x):
    """x rounded to single precision."""
    return struct.unpack("f", struct.pack("f", x))[0]


def number(field):
    """What a bare field reads as: its longest numeric beginning, or 0."""
    if field == "0":
        return 0.0
    m = _NUMBER.match(field)
    if m is None:
        return 0.0
    s = m.group(0)
    if s[:2] in ("0x", "0X"):
        if "p" not in s.lower():
            s += "p0"
        try:
            return single(float.fromhex(s))
        except (ValueError, OverflowError):
            return float("inf")
    try:
        return single(float(s))
    except OverflowError:
        return float("inf")


def _rows(path):
    with open(path, newline="", encoding="latin-1") as f:
        for row in csv.reader(f):
            yield row


class Model:
    """names[j], techniquenames[t], inputs[t] and outputs[t] as {j: value}
    (non-zero entries only), targets[j], stocks[j]."""

    def __init__(self, d=None, paths=None):
        paths = paths or [os.path.join(d, n) for n in TABLES]
        rows = _rows(paths[0])
        header = next(rows)
        self.techniquenames = header[1:]
        t_count = len(self.techniquenames)
        body = list(rows)
        n = len(body) // 2
        self.names = [r[0] if r else "" for r in body[:n]]
        self.inputs = [dict() for _ in range(t_count)]
        self.outputs = [dict() for _ in range(t_count)]
        for half, layer in ((body[:n], self.inputs), (body[n:2 * n], self.outputs)):
            for j, row in enumerate(half):
                for t, field in enumerate(row[1:t_count + 1]):
                    if field != "0":
                        v = number(field)
                        if v != 0:
                            layer[t][j] = v
        self.targets = self._firstrow(paths[1], n)
        self.stocks = self._firstrow(paths[2], n)

    @staticmethod
    def _firstrow(path, n):
        rows = _rows(path)
        next(rows)
        row = next(rows)[1:]
        return [number(f) for f in row[:n]] + [0.0] * (n - len(row))


def _lpnumber(x, cache={}):
    """The shortest text that reads back as the single x."""
    s = cache.get(x)
    if s is None:
        for digits in range(1, 10):
            s = "%.*g" % (digits, x)
            if single(float(s)) == x:
                break
        # Positional where that is short: 100 rather than 1e+02.
        r = repr(float(s))
        s = r[:-2] if r.endswith(".0") else r
        cache[x] = s
    return s


def write_lp(model, path):
    """Writes the linear program in CPLEX LP format: x1..xT in column order,
    L the level."""
    n, t_count = len(model.names), len(model.techniquenames)
    makers = [[] for _ in range(n)]
    users = [[] for _ in range(n)]
    for t in range(t_count):
        for j, v in model.outputs[t].items():
            makers[j].append((t, v))
        for j, v in model.inputs[t].items():
            users[j].append((t, v))

    def terms(pairs):
        # At most eight terms a line: some readers limit line length.
        parts = ["%s x%d" % (_lpnumber(v), t + 1) for t, v in sorted(pairs)]
        return "\n   + ".join(" + ".join(parts[i:i + 8]) for i in range(0, len(parts), 8))

    with open(path, "w") as f:
        f.write("\\ planning problem: %d products, %d techniques\n" % (n, t_count))
        f.write("Maximize\n obj: L\nSubject To\n")
        for j in range(n):
            if model.targets[j] > 0:
                lhs = terms(makers[j])
                f.write(" g%d: %s%s L >= 0\n" % (j, lhs + " - " if lhs else "- ",
                                                 _lpnumber(model.targets[j])))
        for j in range(n):
            # An infinite stock bounds nothing.
            if users[j] and model.stocks[j] != float("inf"):
                f.write(" s%d: %s <= %s\n" % (j, terms(users[j]), _lpnumber(model.stocks[j])))
        f.write("End\n")


def _childcpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


# clp's settings that reach the optimum on real tables, whose coefficients run
# from 1e-9 to 1e6 (its defaults stop short there and call it optimal).
ROBUST = ["-scaling", "equilibrium", "-primalT", "1e-9", "-dualT", "1e-9", "-presolve", "off",
          "-dualS"]


def solve_lp(path, timeout=None, robust=False):
    """Solves an LP file with clp, with its defaults or, when robust, the
    settings of ROBUST. -> (status word, optimum or None, seconds, CPU
    seconds)"""
    with tempfile.TemporaryDirectory() as tmp:
        sol = os.path.join(tmp, "solution")
        cpu0 = _childcpu()
        t0 = time.monotonic()
        try:
            p = subprocess.run(["clp", path] + (ROBUST if robust else ["-solve"]) +
                               ["-solution", sol],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               timeout=timeout)
        except subprocess.TimeoutExpired:
            return "timeout", None, time.monotonic() - t0, None
        secs = time.monotonic() - t0
        cpu = _childcpu() - cpu0
        if p.returncode != 0 or not os.path.exists(sol):
            return "clp failed", None, secs, cpu
        with open(sol) as f:
            first = f.readline()
    # "Optimal - objective value 0.25"
    m = re.match(r"(\w+).*objective value\s+(\S+)", first)
    if m is None:
        return first.strip(), None, secs, cpu
    return m.group(1).lower(), float(m.group(2)), secs, cpu


def plan_output(out):
    """The intensities and the program's own level from its output (bytes):
    from JSON (--format=json), in full single precision, or from the
    six-line report, rounded to its five decimals, which has no level.
    -> (intensities or None, level or None)"""
    if out.startswith(b"{"):
        try:
            doc = json.loads(out)
        except ValueError:
            return None, None
        if doc.get("status") != 0:
            return None, None

        def real(v):
            # The program writes a value that is not finite as null.
            return float("nan") if v is None else single(float(v))
        return ([real(t["intensity"]) for t in doc["techniques"]],
                real(doc["level"]) if "level" in doc else None)
    lines = out.split(b"\n")
    if len(lines) < 6 or lines[0] != b"intensities":
        return None, None
    return [float(x) for x in lines[2].split(b",")[1:]], None


def plan_level(model, x):
    """The largest L such that intensities x deliver L x target of every
    product with a positive target."""
    n = len(model.names)
    made = [0.0] * n
    for t, xt in enumerate(x):
        for j, v in model.outputs[t].items():
            made[j] += v * xt
    levels = [made[j] / model.targets[j] for j in range(n) if model.targets[j] > 0]
    return min(levels) if levels else float("nan")


if __name__ == "__main__":
    # planlp.py MODELDIR LPFILE: writes the model's linear program.
    write_lp(Model(sys.argv[1]), sys.argv[2])
