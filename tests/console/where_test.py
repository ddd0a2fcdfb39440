# SPDX-License-Identifier: GPL-2.0-or-later
"""scripts/where finds every source file of the tree by the address the console gives a call from
it: the console's checksum and the script's are the same. Each file is named as the compiler names
it, by its whole path, at its last line (most of them past 0xFF, so the line's hex counts too)."""

import os
import subprocess
import sys
import unittest

FORMAT_ADDRESS = os.environ.get("SLIVO_FORMAT_ADDRESS", "")
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WHERE = os.path.join(ROOT, "scripts", "where")


def sources():
    for folder in ("app", "console", "game", "platform"):
        for directory, _, files in os.walk(os.path.join(ROOT, folder)):
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    yield os.path.join(directory, name)


def line_count(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return max(1, len(f.read().split("\n")) - 1)


@unittest.skipUnless(FORMAT_ADDRESS, "SLIVO_FORMAT_ADDRESS names the built address printer")
class WhereTest(unittest.TestCase):
    def test_every_source_file_is_found_by_its_address(self):
        sites = [(path, line_count(path)) for path in sources()]
        self.assertGreater(len(sites), 20, "the tree's sources were not found")
        arguments = [str(part) for site in sites for part in site]
        printed = subprocess.run([FORMAT_ADDRESS] + arguments, capture_output=True, text=True,
                                 check=True, timeout=60).stdout.split()
        self.assertEqual(len(printed), len(sites))
        for (path, line), address in zip(sites, printed):
            relative = os.path.relpath(path, ROOT)
            with self.subTest(file=relative, address=address):
                found = subprocess.run([sys.executable, WHERE, address], capture_output=True,
                                       text=True, timeout=60)
                self.assertEqual(found.returncode, 0, found.stderr)
                named = [entry.split(": ", 1)[0] for entry in found.stdout.splitlines()]
                self.assertIn(f"{relative}:{line}", named)

    def test_an_address_of_no_file_is_refused(self):
        taken = set(subprocess.run([FORMAT_ADDRESS] + [str(part) for path in sources()
                                                       for part in (path, 1)],
                                   capture_output=True, text=True, check=True,
                                   timeout=60).stdout.split())
        free = next(f"{segment:04X}:0001" for segment in range(0x10000)
                    if f"{segment:04X}:0001" not in taken)
        found = subprocess.run([sys.executable, WHERE, free], capture_output=True, text=True,
                               timeout=60)
        self.assertEqual(found.returncode, 1)
        self.assertIn("no source file has checksum", found.stderr)


if __name__ == "__main__":
    unittest.main()
