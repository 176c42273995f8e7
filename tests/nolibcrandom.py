#!/usr/bin/env python3
"""Fails when the program BINARY refers to the C library's rand or srand.

  nolibcrandom.py BINARY
"""
import re
import subprocess
import sys

symbols = subprocess.run(["nm", sys.argv[1]], check=True, stdout=subprocess.PIPE,
                         text=True).stdout
found = [line for line in symbols.splitlines()
         if re.search(r"\s(rand|srand|rand_r|random|srandom)(@\S*)?$", line)]
for line in found:
    print("refers to the C library's generator:", line.strip())
print("%d passed, %d failed" % (0 if found else 1, 1 if found else 0))
sys.exit(1 if found else 0)
