#!/usr/bin/env python3
"""check_readme_links.py over a small tree: good links pass, each kind of dead one is named."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_readme_links.py")


def run(root):
    done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
    return done.returncode, done.stdout


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write(text)


GOOD = """# Top
See [the area](area/), [its page](area/README.md#tests), [a file](area/Thing.h),
[up and back](area/../area/Thing.h "titled"), [this page](#top), [a site](https://example.com),
![a picture](area/shot.png) and [a reference][ref].

[ref]: area/Thing.h
`[not a link](code/span.h)`
```
[inside a fence](fenced/nothing.h)
```
"""


class CheckReadmeLinks(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        write(self.root, "README.md", GOOD)
        write(self.root, "area/README.md", "Back to [the top](../README.md).\n")
        write(self.root, "area/Thing.h", "")
        write(self.root, "area/shot.png", "")

    def tearDown(self):
        self.tmp.cleanup()

    def test_good_links_pass(self):
        status, out = run(self.root)
        self.assertEqual(status, 0, out)
        self.assertIn("2 pages checked, 0 dead links", out)

    def test_dead_links_are_named(self):
        write(self.root, "area/README.md",
              "Back to [the top](../README.md).\n"
              "A [moved file](Moved.h#section), a [gone folder](../gone/) and [ref][r].\n\n"
              "[r]: ../nowhere.md\n")
        status, out = run(self.root)
        self.assertEqual(status, 1, out)
        self.assertEqual(out.splitlines(), [
            'area/README.md:2: link to "Moved.h#section" names nothing that exists',
            'area/README.md:2: link to "../gone/" names nothing that exists',
            'area/README.md:4: link to "../nowhere.md" names nothing that exists',
            "2 pages checked, 3 dead links",
        ])

    def test_pages_below_build_trees_are_not_checked(self):
        write(self.root, "build/asan/README.md", "[dead](nothing.h)\n")
        status, out = run(self.root)
        self.assertEqual(status, 0, out)


if __name__ == "__main__":
    unittest.main()
