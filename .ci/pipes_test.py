#!/usr/bin/env python3
"""The check for pipes into readers that stop early: what it finds, and
what it leaves, each line a case."""

import unittest
from importlib.machinery import SourceFileLoader
from pathlib import Path

pipes = SourceFileLoader("pipes",
                         str(Path(__file__).with_name("pipes"))).load_module()

FOUND = [
    "rpm -qpL x | grep -qx /usr/share/licenses/adivina/LICENSE",
    "locale -a | grep -qix 'es_ES.utf-8' || localedef -i es_ES",
    "a | grep --quiet b",
    "a | grep -m1 b",
    "a | grep -c -m 1 b",
    "a | grep -l b",
    "x=$(a | head -n 1)",
    "a | head -1 | tr a b",
    "gpg --with-colons x | awk -F: '$1 == \"fpr\" { print $10; exit }'",
    "a | sed 1q",
    "a | sed -n '/x/{p;q}'",
    "a | read -r first",
    "a | cmp -s - b",
    "if ! file -L x | grep -q 'static-pie linked'; then",
    "a |& grep -q b",
    "a | LC_ALL=C grep -q b",
    "check='gpg --verify x | grep -q GOODSIG'",
]

LEFT = [
    "grep -qx b <<<\"$(a)\"",
    "a | grep -v b",
    "a | grep -c b",
    "a | grep -o 'q' | cut -c3-",
    "a | grep -v -- -q",
    "a | head -n -1",
    "a | awk -F: '$1 == \"fpr\" && !found++ { print $10 }'",
    "a | sed 's/q/x/'",
    "a | sed -n 1p",
    "a | while read -r line; do :; done",
    "a || grep -q b c",
    "grep -q b file | tr a b",
    "a  # | grep -q b",
]


class Findings(unittest.TestCase):
    def test_a_reader_that_stops_early_is_found(self):
        for line in FOUND:
            with self.subTest(line=line):
                self.assertEqual(len(pipes.findings(line)), 1)

    def test_a_reader_that_reads_to_the_end_is_left(self):
        for line in LEFT:
            with self.subTest(line=line):
                self.assertEqual(pipes.findings(line), [])

    def test_a_pipe_continued_on_the_next_line_is_found_at_its_first(self):
        text = "ok\nrpm -qpL x 2>/dev/null |\n  grep -qx y ||\n  fail z\n"
        self.assertEqual(pipes.findings(text), [(2, "grep -qx y")])
        text = "ok\nrpm -qpL x \\\n  | head -n 1\n"
        self.assertEqual(pipes.findings(text), [(2, "head -n 1")])


if __name__ == "__main__":
    unittest.main()
