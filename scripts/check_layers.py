#!/usr/bin/env python3
"""The include arrows between the project's folders, written down once, and their check.

Every target sees the whole source tree, so an include that points up the stack compiles; this
check is what keeps the layers. Usage: check_layers.py [ROOT]  (ROOT defaults to the project
folder). Prints each forbidden include as "file:line: ..." and exits 1 when there is one.

A unit is one folder (a few are two folders or one file); SITS_ON names the units each one may
include directly, and it may include everything those may include in turn. A new folder needs a
line here before its first file is checked in.
"""

import os
import re
import sys

# The units from the bottom up; each line says what the unit sits on.
SITS_ON = {
    "platform": [],
    # kernel/ and common/ are one library: the kernel uses the package object and common's
    # classes travel in kernel messages.
    "core": ["platform"],
    "datamodel": ["core"],
    "client": ["datamodel"],
    # The feed packets: Qt-free, linked by the feed plug-in, the console's feed client and the
    # handheld viewer.
    "feed": ["client"],
    # The server's modules; the shared services first.
    "server/clientlist": ["datamodel"],
    "server/fileserver": ["datamodel"],
    "server/webserver": ["datamodel"],
    "server/decoder": ["server/clientlist", "server/webserver"],
    "server/datamanager": ["server/clientlist"],
    "server/results": ["server/clientlist"],
    "server/views": ["server/results"],
    # Named exception: the datafeed is a client of the result manager.
    "server/datafeed": ["server/clientlist", "client"],
    # The server program over its modules. Named exception: its desktop side (tray, dialogs)
    # uses the controls.
    "server/shell": [
        "server/fileserver",
        "server/webserver",
        "server/decoder",
        "server/datamanager",
        "server/views",
        "server/datafeed",
        "controls",
    ],
    "controls": ["client"],
    # The console: the shell library sits on the result controls and the print preview; every
    # other subfolder of console/ is an area above the shell (console/setup, console/lists,
    # console/timing, console/passings...), and the shell never includes an area.
    # The print area also prints championship standings, read off the Qt-free model; a table's
    # column editor is a result list, and the property dialogs pick runs in the event tree.
    "console/print": ["controls", "console/resultcontrols", "console/championship/model"],
    "console/resultcontrols": ["controls"],
    "console/shell": ["console/print", "console/resultcontrols"],
    # The championship model: Qt-free on the core, shared by the championship windows, the
    # print-out and the upload.
    "console/championship/model": ["core"],
    "console/<area>": ["console/shell", "feed", "console/championship/model"],
    # The one place that knows every area, and the program that hands it to the shell.
    "console/areas": ["console/<area>"],
    "console/program": ["console/areas"],
    "console/tests": ["console/areas"],
    # The remote console shares the console's code.
    "remote": ["console/areas"],
    "handheld": ["controls", "feed"],
    "autorun": ["controls"],
    "tools/decodersim": ["server/decoder"],
    # The template maker writes the shipped report templates through the print engine.
    "tools/templatemaker": ["console/print"],
    "bench": ["*"],
}

# Folders (and single files) that are units of their own; any other subfolder of console/ is an
# area. Longest match wins.
UNIT_OF_PATH = {
    "kernel": "core",
    "common": "core",
    "console/shell/main.cpp": "console/program",
    "console/championship/model": "console/championship/model",
}

NAMED_CONSOLE = {"print", "resultcontrols", "shell", "areas", "tests"}

# Whatever a unit may include, its tests (files under a tests/ folder) may also include another
# folder's test support (a file under tests/) and the simulated decoder: the real things a test
# runs.
TEST_EXTRA = ["tools/decodersim"]
# ...and these tests more: the end-to-end race reads the real server through its clients and
# decodes the scoreboard's records; an area's tests check how the program wires the area in (its
# registration and the page factory).
TEST_SITS_ON = {"tools/decodersim": ["client", "server/datafeed"], "console/<area>": ["console/areas"]}

# Units that never include Qt (the server runs headless); the server's desktop side is named.
QT_FREE = {
    "platform", "core", "datamodel", "client", "feed", "server/clientlist", "server/fileserver",
    "server/webserver", "server/decoder", "server/datamanager", "server/results", "server/views",
    "server/datafeed", "server/shell", "tools/decodersim", "console/championship/model",
}
QT_ALLOWED_FILES = re.compile(r"^server/shell/(tests/)?ServerDesktop\w*\.(cpp|h)$")

# Not checked: build trees and the samples of the scripts' own checks.
SKIP_DIRS = re.compile(r"^(build[^/]*|\.[^/]*|scripts/tests)$")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCE = re.compile(r"\.(cpp|h|hpp|cc|cxx|c|inl)$")


def unit_of(path):
    """The unit of a project path (file or include), or None when no line names it."""
    for prefix in sorted(UNIT_OF_PATH, key=len, reverse=True):
        if path == prefix or path.startswith(prefix + "/"):
            return UNIT_OF_PATH[prefix]
    parts = path.split("/")
    if parts[0] == "console" and len(parts) > 2:
        return "console/" + parts[1] if parts[1] in NAMED_CONSOLE else "console/<area>"
    for depth in (2, 1):
        name = "/".join(parts[:depth])
        if len(parts) > depth and name in SITS_ON:
            return name
    return None


def below(unit):
    """Every unit `unit` may include, itself included."""
    seen, todo = {unit}, list(SITS_ON.get(unit, []))
    while todo:
        u = todo.pop()
        if u not in seen:
            seen.add(u)
            todo.extend(SITS_ON.get(u, []))
    return seen


def sources(root):
    for folder, dirs, files in os.walk(root):
        rel_folder = os.path.relpath(folder, root).replace(os.sep, "/")
        dirs[:] = sorted(
            d for d in dirs
            if not SKIP_DIRS.match(d if rel_folder == "." else rel_folder + "/" + d)
            and not SKIP_DIRS.match(d))
        for name in sorted(files):
            if SOURCE.search(name):
                yield name if rel_folder == "." else rel_folder + "/" + name


def check(root):
    top_folders = {d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d))}
    problems, checked = [], 0
    for path in sources(root):
        if "/" not in path:
            continue
        unit = unit_of(path)
        if unit is None:
            problems.append(f"{path}: its folder has no line in scripts/check_layers.py; "
                            "say there what it sits on")
            continue
        checked += 1
        is_test = "/tests/" in "/" + path
        allowed = below(unit)
        if is_test:
            for extra in TEST_EXTRA + TEST_SITS_ON.get(unit, []):
                allowed |= below(extra)
        try:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                lines = f.readlines()
        except OSError as e:
            problems.append(f"{path}: cannot read: {e}")
            continue
        for number, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            bracket, target = m.groups()
            where = f"{path}:{number}"
            if bracket == "<":
                if unit in QT_FREE and re.match(r"Q[A-Za-z]", target) \
                        and not QT_ALLOWED_FILES.match(path):
                    problems.append(f"{where}: {unit} is Qt-free but includes <{target}>")
                continue
            if target.split("/")[0] not in top_folders or "/" not in target:
                continue  # beside the file, generated, or from a package
            target_unit = unit_of(target)
            if target_unit is None:
                problems.append(f"{where}: includes \"{target}\", whose folder has no line in "
                                "scripts/check_layers.py")
                continue
            if "*" in allowed or target_unit in allowed:
                continue
            if is_test and "/tests/" in target:
                continue
            who = unit + (" tests" if is_test else "")
            shown = target_unit
            if target_unit == "console/<area>":
                shown = "/".join(target.split("/")[:2]) + ", an area of the console,"
            may = ", ".join(sorted(allowed - {unit})) or "nothing"
            problems.append(f"{where}: {who} may not include \"{target}\" ({shown} is not "
                            f"below it; {who} may include {may})")
    return problems, checked


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems, checked = check(os.path.abspath(root))
    for p in problems:
        print(p)
    print(f"{checked} files checked, {len(problems)} forbidden includes")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
