#!/usr/bin/env python3
"""Every relative link of the project's pages names a file or folder that exists.

The pages sit beside the code they describe and point at each other and at source files; a file
moved or renamed leaves a dead link that nobody notices until a newcomer follows it. Usage:
check_readme_links.py [ROOT]  (ROOT defaults to the project folder). The pages checked are the
README.md files and the pages of docs/ (docs/*.md) that git tracks under ROOT, or all of those
below it when ROOT is not a git work tree. Prints each dead link as "page:line: ..." and exits 1 when there is one.

Links with a scheme (https:, mailto:) and links to an anchor of the same page are not checked;
an anchor after a path is dropped, the path is checked. Code spans and fenced code blocks are
text, not links.
"""

import os
import re
import subprocess
import sys

# [text](target "title") and <target>; the text may hold one level of brackets (a picture).
INLINE = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*(<[^>]*>|[^()\s]*(?:\([^()\s]*\)[^()\s]*)*)"
                    r"(?:\s+\"[^\"]*\"|\s+'[^']*')?\s*\)")
# [label]: target
REFERENCE = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*(<[^>]*>|\S+)")
CODE_SPAN = re.compile(r"(`+)(?:(?!\1).)+?\1")
FENCE = re.compile(r"^\s{0,3}(```|~~~)")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")
SKIP_DIRS = re.compile(r"^(build[^/]*|\..*)$")


def pages(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "-z", "--", "README.md", "*/README.md", "docs/*.md"],
                             check=True, capture_output=True).stdout.decode()
        # A tracked page deleted in the work tree is no page to check.
        return sorted(p for p in out.split("\0") if p and os.path.isfile(os.path.join(root, p)))
    except (OSError, subprocess.CalledProcessError):
        pass
    found = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not SKIP_DIRS.match(d))
        if "README.md" in files:
            found.append(os.path.relpath(os.path.join(folder, "README.md"), root))
        if os.path.relpath(folder, root) == "docs":
            found.extend(os.path.join("docs", name) for name in files if name.endswith(".md") and name != "README.md")
    return sorted(p.replace(os.sep, "/") for p in found)


def links(text):
    """(line number, target) of every link outside code."""
    fenced = None
    for number, line in enumerate(text.splitlines(), 1):
        m = FENCE.match(line)
        if m:
            if fenced is None:
                fenced = m.group(1)
            elif m.group(1) == fenced:
                fenced = None
            continue
        if fenced is not None:
            continue
        line = CODE_SPAN.sub("", line)
        for m in INLINE.finditer(line):
            yield number, m.group(1)
        m = REFERENCE.match(line)
        if m:
            yield number, m.group(1)


def dead_links(root, page):
    with open(os.path.join(root, page), encoding="utf-8", errors="replace") as f:
        text = f.read()
    folder = os.path.dirname(os.path.join(root, page))
    for number, target in links(text):
        target = target.strip("<>")
        if not target or target.startswith("#") or SCHEME.match(target) or target.startswith("/"):
            continue
        path = target.split("#", 1)[0].split("?", 1)[0]
        if not os.path.exists(os.path.normpath(os.path.join(folder, path))):
            yield f"{page}:{number}: link to \"{target}\" names nothing that exists"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    checked = pages(root)
    problems = [p for page in checked for p in dead_links(root, page)]
    for problem in problems:
        print(problem)
    print(f"{len(checked)} pages checked, {len(problems)} dead links")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
