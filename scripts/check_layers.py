#!/usr/bin/env python3
"""The include arrows between the project's folders, written down once, and their check.

Every target sees the whole source tree, so an include that points up the stack compiles; this
check is what keeps the layers. Usage: check_layers.py [--areas] [ROOT]  (ROOT defaults to the
project folder; --areas prints the console's lines as the CMake lists give them and checks
nothing). Prints each forbidden include as "file:line: ..." and exits 1 when there is one.

A unit is one folder (a few are two folders or one file); SITS_ON names the units each one may
include directly, and it may include everything those may include in turn. A new folder needs a
line here before its first file is checked in.

The console's lines come from its CMake lists, so that the link lines and the include arrows
cannot drift apart: every folder below console/ that holds a library's sources is a unit (one
line per area, and per room of an area with libraries of its own), and it sits on the units of
the libraries it links (target_link_libraries). An area includes another area's headers only
once its library links that area's library. An area's tests may include what their test program
links as well (tarvex_add_tests ... LIBS). A display-free core of an area lives in
`<area>/model/`, a library of its own, and includes no Qt Widgets.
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
    # The console's libraries give their own lines, read from its CMake lists (see below). An
    # area's launch header (<area>/.../<Area>Launch.h) belongs to the launch contract itself
    # (LAUNCH_HEADER). These two units are no library's folder: the program, which hands every
    # area to the shell, and the console's tests.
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

# Folders (and single files) that are units of their own beside the console's libraries. Longest
# match wins.
UNIT_OF_PATH = {
    "kernel": "core",
    "common": "core",
    "console/shell/main.cpp": "console/program",
    "console/tests": "console/tests",
}

# An area's launch header: the names of its windows and typed functions that open them over the
# console's launcher, header-only and on the launch contract and what lies below it, so that any
# area (and the shell) opens another area's window without linking that area.
LAUNCH_HEADER = re.compile(r"^console/(.+/)?[A-Z]\w*Launch\.h$")

# Whatever a unit may include, its tests (files under a tests/ folder) may also include another
# folder's test support (a file under tests/) and the simulated decoder: the real things a test
# runs.
TEST_EXTRA = ["tools/decodersim"]
# ...and these tests more: the end-to-end race reads the real server through its clients and
# decodes the scoreboard's records.
TEST_SITS_ON = {"tools/decodersim": ["client", "server/datafeed"]}

# The console's units come from the CMake lists below this folder; the link items that name no
# unit: compile options, Qt and the packages.
CMAKE_UNITS_BELOW = "console"
NOT_A_UNIT = re.compile(r"^(tarvex_options|Qt6::.*|PkgConfig::.*|CURL::.*|OpenSSL::.*|Threads::.*)$")
# The display-free cores: a model/ folder of an area, with a library of its own, and without the
# Qt Widgets (nor the printing on them).
MODEL_FOLDER = re.compile(r"^console/(.+/)?model$")
WIDGETS = re.compile(r"^(QtWidgets|QtPrintSupport)(/|$)")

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
CMAKE_COMMAND = re.compile(r"\b(add_library|target_link_libraries|tarvex_add_tests)\s*\(([^()]*)\)")
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE"}
LIBRARY_KINDS = {"STATIC", "SHARED", "MODULE", "OBJECT", "INTERFACE", "EXCLUDE_FROM_ALL"}


def cmake_lists(root):
    """Every CMakeLists.txt of the project as (folder relative to root, text without comments)."""
    for folder, dirs, files in os.walk(root):
        rel_folder = os.path.relpath(folder, root).replace(os.sep, "/")
        dirs[:] = sorted(d for d in dirs if not SKIP_DIRS.match(d)
                         and not SKIP_DIRS.match(d if rel_folder == "." else rel_folder + "/" + d))
        if "CMakeLists.txt" in files:
            with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8", errors="replace") as f:
                text = "\n".join(line.split("#", 1)[0] for line in f)
            yield ("" if rel_folder == "." else rel_folder), text


def project_path(folder, item):
    """A source named in a CMake list as a path from the project folder; None for a generated one."""
    for var in ("${PROJECT_SOURCE_DIR}/", "${CMAKE_SOURCE_DIR}/"):
        if item.startswith(var):
            return os.path.normpath(item[len(var):]).replace(os.sep, "/")
    if item.startswith("${CMAKE_CURRENT_SOURCE_DIR}/"):
        item = item[len("${CMAKE_CURRENT_SOURCE_DIR}/"):]
    if "$" in item:
        return None
    return os.path.normpath(os.path.join(folder, item)).replace(os.sep, "/")


class Layers:
    """The units of one project tree: SITS_ON with the console's lines read from its CMake lists."""

    def __init__(self, root):
        self.sits_on = {unit: list(on) for unit, on in SITS_ON.items()}
        self.problems = []
        libraries, links, tests = {}, {}, []
        for folder, text in cmake_lists(root):
            for command, body in CMAKE_COMMAND.findall(text):
                words = body.split()
                if not words:
                    continue
                if command == "add_library":
                    sources = [project_path(folder, w) for w in words[1:]
                               if w not in LIBRARY_KINDS and SOURCE.search(w)]
                    sources = [s for s in sources if s]
                    places = {os.path.dirname(s) for s in sources} or {folder}
                    libraries[words[0]] = os.path.commonpath(sorted(places)).replace(os.sep, "/")
                elif command == "target_link_libraries":
                    links.setdefault(words[0], []).extend(w for w in words[1:] if w not in LINK_KEYWORDS)
                elif "SOURCES" in words and "LIBS" in words:
                    at_libs = words.index("LIBS")
                    sources = [project_path(folder, w) for w in words[words.index("SOURCES") + 1:at_libs]]
                    tests.append(([s for s in sources if s], words[at_libs + 1:]))
        below_cmake = CMAKE_UNITS_BELOW + "/"
        # Each console folder that holds a library is a unit; a library elsewhere is of the unit
        # its folder belongs to.
        self.console_units = sorted({f for f in libraries.values() if f.startswith(below_cmake)},
                                    key=len, reverse=True)
        unit_of_target = {t: self.unit_of(f + "/x") for t, f in libraries.items()}
        for target, folder in libraries.items():
            if not folder.startswith(below_cmake):
                continue
            on = self.sits_on.setdefault(folder, [])
            for item in links.get(target, []):
                if NOT_A_UNIT.match(item):
                    continue
                unit = unit_of_target.get(item)
                if unit is None:
                    self.problems.append(f"{folder}/CMakeLists.txt: {target} links {item}, which is no "
                                         "library of the project nor named in scripts/check_layers.py")
                elif unit != folder and unit not in on:
                    on.append(unit)
        # What a test program links, its test folders may include.
        self.test_sits_on = {unit: list(on) for unit, on in TEST_SITS_ON.items()}
        for sources, libs in tests:
            units = {unit_of_target[lib] for lib in libs if lib in unit_of_target}
            for folder in {os.path.dirname(s) for s in sources if "/tests/" in "/" + s + "/"}:
                on = self.test_sits_on.setdefault(folder, [])
                on.extend(sorted(u for u in units if u not in on))

    def unit_of(self, path):
        """The unit of a project path (file or include), or None when no line names it."""
        if LAUNCH_HEADER.match(path):
            return "console/launch"
        for prefix in sorted(list(UNIT_OF_PATH) + self.console_units, key=len, reverse=True):
            if path == prefix or path.startswith(prefix + "/"):
                return UNIT_OF_PATH.get(prefix, prefix)
        parts = path.split("/")
        if parts[0] == CMAKE_UNITS_BELOW:
            return None
        for depth in (2, 1):
            name = "/".join(parts[:depth])
            if len(parts) > depth and name in self.sits_on:
                return name
        return None

    def below(self, unit):
        """Every unit `unit` may include, itself included."""
        seen, todo = {unit}, list(self.sits_on.get(unit, []))
        while todo:
            u = todo.pop()
            if u not in seen:
                seen.add(u)
                todo.extend(self.sits_on.get(u, []))
        return seen

    def allowed_for_test(self, unit, path):
        allowed = self.below(unit)
        for extra in TEST_EXTRA + self.test_sits_on.get(unit, []) \
                + self.test_sits_on.get(os.path.dirname(path), []):
            allowed |= self.below(extra)
        return allowed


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


def model_folder(path):
    """The model/ folder a path lies in, or None."""
    parts = path.split("/")
    for depth in range(len(parts) - 1, 1, -1):
        folder = "/".join(parts[:depth])
        if MODEL_FOLDER.match(folder):
            return folder
    return None


def check(root):
    layers = Layers(root)
    top_folders = {d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d))}
    problems, checked = list(layers.problems), 0
    for path in sources(root):
        if "/" not in path:
            continue
        unit = layers.unit_of(path)
        if unit is None:
            if path.startswith(CMAKE_UNITS_BELOW + "/"):
                problems.append(f"{path}: its folder holds no library of a CMake list; add its "
                                "sources to a library, whose link line says what it sits on")
            else:
                problems.append(f"{path}: its folder has no line in scripts/check_layers.py; "
                                "say there what it sits on")
            continue
        checked += 1
        is_test = "/tests/" in "/" + path
        model = model_folder(path)
        if model is not None and unit != model:
            problems.append(f"{path}: {model} is a display-free core but no library of its own; "
                            "give it one in its CMake list")
        allowed = layers.allowed_for_test(unit, path) if is_test else layers.below(unit)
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
                elif model is not None and WIDGETS.match(target):
                    problems.append(f"{where}: {model} is display-free but includes <{target}>")
                continue
            if target.split("/")[0] not in top_folders or "/" not in target:
                continue  # beside the file, generated, or from a package
            # A test's fixtures hold the tests' own keys and fakes: the programs never see them,
            # whichever unit the fixture lies in (the benchmarks build on them as tests do).
            if "/tests/" in "/" + target and not is_test and not path.startswith("bench/"):
                problems.append(f"{where}: includes \"{target}\", a test's file, from code the "
                                "programs are built of")
                continue
            target_unit = layers.unit_of(target)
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
            if target_unit in layers.console_units and target_unit != "console/shell":
                shown = target_unit + ", an area of the console,"
            may = ", ".join(sorted(allowed - {unit})) or "nothing"
            problems.append(f"{where}: {who} may not include \"{target}\" ({shown} is not "
                            f"below it; {who} may include {may})")
    return problems, checked


def print_areas(root):
    layers = Layers(root)
    for p in layers.problems:
        print(p)
    for unit in sorted(layers.console_units):
        print(f'"{unit}": {sorted(layers.sits_on.get(unit, []))},')
    return 1 if layers.problems else 0


def main():
    args = sys.argv[1:]
    areas = "--areas" in args
    args = [a for a in args if a != "--areas"]
    root = args[0] if args else os.path.join(os.path.dirname(__file__), "..")
    if areas:
        return print_areas(os.path.abspath(root))
    problems, checked = check(os.path.abspath(root))
    for p in problems:
        print(p)
    print(f"{checked} files checked, {len(problems)} forbidden includes")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
