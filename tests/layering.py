#!/usr/bin/env python3
"""Checks that the program's folders include only their own headers and
those of the folders below them, so that the layout reads as the data's
path through the program and has no cycles.

  layering.py SOURCE_DIR
"""
import os
import re
import sys

# Lowest first; a folder may include itself and any folder before it, except
# the method and the simplex optimiser, which stand side by side, and the
# method and the first-order optimiser (built on the simplex optimiser's form).
ORDER = ["common", "model", "csvfilereader", "longtables", "ostrel", "simplex", "pdhg", "setup",
         "warnings", "writers", "program"]
APART = {("ostrel", "simplex"), ("simplex", "ostrel"), ("ostrel", "pdhg"), ("pdhg", "ostrel")}


def main():
    root = sys.argv[1]
    bad = []
    for i, folder in enumerate(ORDER):
        for name in sorted(os.listdir(os.path.join(root, folder))):
            path = os.path.join(root, folder, name)
            with open(path, encoding="utf-8") as f:
                for n, line in enumerate(f, 1):
                    m = re.match(r'#include "([a-z]+)/', line)
                    if not m:
                        continue
                    target = m.group(1)
                    if target not in ORDER:
                        bad.append("%s:%d: includes %s, which is no folder of the program"
                                   % (path, n, target))
                    elif ORDER.index(target) > i or (folder, target) in APART:
                        bad.append("%s:%d: %s includes %s, which is above it or beside it"
                                   % (path, n, folder, target))
    for b in bad:
        print(b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
