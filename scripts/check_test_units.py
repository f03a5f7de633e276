#!/usr/bin/env python3
"""Test programs compile several of their test files as one unit (see cmake/Tarvex.cmake), so a
test file keeps its names to itself: after the includes, the whole file is one named namespace of
its own. Two files that each declare a helper of the same name in an anonymous namespace, or pull
a namespace in at file scope, compile alone and collide only once the build happens to put them
in one unit. Usage: check_test_units.py [ROOT]. Prints "file:line: ..." and exits 1 on a finding.
"""

import os
import re
import subprocess
import sys

TEST_MACRO = re.compile(r"^\s*(TEST|TEST_F|TEST_P|TYPED_TEST)\(", re.M)
NAMED = re.compile(r"^namespace [A-Za-z_][A-Za-z0-9_:]* \{")


def findings(path, text):
    if not TEST_MACRO.search(text):
        return
    inside = 0
    for number, line in enumerate(text.split("\n"), 1):
        if line.startswith("namespace {"):
            yield number, "anonymous namespace in a test file: give it the file's own name"
        elif NAMED.match(line):
            inside += 1
        elif line.startswith("}  // namespace"):
            inside -= 1
        elif inside == 0 and line.startswith("using namespace "):
            yield number, "file-scope using-directive: move it into the file's namespace"
        elif inside == 0 and line.startswith("static "):
            yield number, "file-scope static: put it in the file's namespace"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    files = subprocess.check_output(["git", "ls-files", "*/tests/*.cpp"], cwd=root, text=True).split()
    bad = 0
    for name in files:
        with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
            for number, why in findings(name, f.read()):
                print(f"{name}:{number}: {why}")
                bad += 1
    print(f"{len(files)} test files checked, {bad} findings")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
