#!/usr/bin/env python3
"""The check that README.md and LEEME.md, and each document of doc/ and its
Spanish one, say the same: shown to find each kind of difference on small
documents, and none where they agree."""

import tempfile
import unittest
from importlib.machinery import SourceFileLoader
from pathlib import Path

translation = SourceFileLoader(
    "translation", str(Path(__file__).with_name("translation"))).load_module()

HEADINGS = {"game": "juego", "Install": "Instalación", "Play": "Jugar",
            "Host": "Publicar"}

README = """# game

A game: 42 first, then 468. The page fetches 59.5 KiB (114,577 bytes
as it is), for 64-bit PCs on Ubuntu 24.04, at 200% zoom; its SHA256SUMS
and x86_64 builds.

## Install

Build it (`cmake --build
build`), then look at `build/adivina`:

<!-- ci: run -->
```
cmake --workflow --preset dev
```

## Play

Type `? ` and a guess, or `sudo dnf remove adivina`.
"""

LEEME = """# juego

Un juego: primero el 42, luego el 468. La página descarga 59,5 KiB
(114.577 bytes sin comprimir), para PC de 64 bits con Ubuntu 24.04, con
el zoom al 200 %; sus SHA256SUMS y x86_64.

## Instalación

Se compila (`cmake --build build`) y se mira `build/adivina`, que dice
`Firma correcta`:

<!-- ci: run -->
```
cmake --workflow --preset dev
```

## Jugar

Escribe `? ` y un número, o `sudo dnf remove adivina`.
"""


def compare(readme=README, leeme=LEEME):
    return translation.compare(readme, leeme, HEADINGS)


class Agreeing(unittest.TestCase):
    def test_documents_that_say_the_same_in_their_languages_agree(self):
        self.assertEqual(compare(), [])

    def test_figures_are_read_in_each_language_s_notation(self):
        for english, spanish in (("59.5 KiB", "59,5 KiB"),
                                 ("114,577 bytes", "114.577 bytes"),
                                 ("100,000 characters", "100.000 caracteres"),
                                 ("64-bit", "64 bits"),
                                 ("64-bit", "64\nbits"),
                                 ("200%", "200 %"),
                                 ("CMake 3.25", "CMake 3.25"),
                                 ("Node.js 20.19.2", "Node.js 20.19.2")):
            with self.subTest(english=english):
                readme = README.replace("## Play", f"## Play\n\n{english}")
                leeme = LEEME.replace("## Jugar", f"## Jugar\n\n{spanish}")
                self.assertEqual(compare(readme, leeme), [])


class Differences(unittest.TestCase):
    def test_each_kind_of_difference_is_found_with_its_line(self):
        cases = (
            ("a figure", README.replace("59.5 KiB", "59.4 KiB"), LEEME,
             ["only in README.md:3: the figure 59.4 KiB",
              "only in LEEME.md:3: the figure 59.5 KiB"]),
            ("a unit", README, LEEME.replace("59,5 KiB", "59,5 MiB"),
             ["only in LEEME.md:3: the figure 59.5 MiB"]),
            ("a number written out", README,
             LEEME.replace("el 468", "el cuatrocientos sesenta y ocho"),
             ["only in README.md:3: the figure 468"]),
            ("a command broken by a line end",
             README.replace("`cmake --build\nbuild`", "`cmake --build\nbuild/dev`"),
             LEEME, ["only in README.md:9: the command "
                     "`cmake --build build/dev`",
                     "only in LEEME.md:9: the command `cmake --build build`"]),
            ("a command in another section", README,
             LEEME.replace(", o `sudo dnf remove adivina`", "").replace(
                 "que dice\n", "que dice `sudo dnf remove adivina` y\n"),
             ["only in README.md:19: the command `sudo dnf remove adivina`",
              "only in LEEME.md:9: the command `sudo dnf remove adivina`"]),
            ("a figure after a block, with its own line",
             README.replace("## Play", "Then 7 more.\n\n## Play"),
             LEEME.replace("## Jugar", "Luego 8 más.\n\n## Jugar"),
             ["only in README.md:17: the figure 7",
              "only in LEEME.md:17: the figure 8"]),
            ("a block's text", README,
             LEEME.replace("--preset dev", "--preset release"),
             ["only in LEEME.md:13: the fenced block <!-- ci: run --> "
              "cmake --workflow --preset release"]),
            ("a block's mark", README,
             LEEME.replace("ci: run", "ci: skip: slow"),
             ["only in LEEME.md:13: the fenced block "
              "<!-- ci: skip: slow --> cmake"]),
            ("a missing section", README + "\n### Host\n\nServe it.\n", LEEME,
             ["LEEME.md has no section \"Publicar\" for README.md:21 "
              "\"Host\""]),
            ("a heading with no title in the table",
             README.replace("## Play", "## Playing"), LEEME,
             ["README.md:17: the heading \"Playing\" has no Spanish title",
              "README.md has no section \"Play\" for LEEME.md:17"]),
            ("a level", README, LEEME.replace("## Jugar", "### Jugar"),
             ["README.md:17 \"Play\" is a level 2 heading, LEEME.md:17 "
              "\"Jugar\" a level 3 one"]),
            ("an order",
             README.replace("## Install", "## Play\n\nPlay.\n\n## Install")
             .rsplit("## Play", 1)[0] + "Type `? ` and a guess, or "
             "`sudo dnf remove adivina`.\n", LEEME,
             ["the sections both have stand in another order:\n"
              "  README.md: game, Play, Install\n"
              "  LEEME.md: game, Install, Play"]),
        )
        for name, readme, leeme, expected in cases:
            with self.subTest(name):
                found = "\n".join(compare(readme, leeme))
                for text in expected:
                    self.assertIn(text, found)


class Pairs(unittest.TestCase):
    """The documents of doc/ are checked as README and LEEME are: each
    against its Spanish one in doc/es/, which must be there."""

    def tree(self, files):
        root = Path(self.enterContext(tempfile.TemporaryDirectory()))
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text, encoding="utf-8")
        return root

    def check(self, files):
        headings = {"README.md": HEADINGS, "doc/play.md": HEADINGS}
        return translation.check(self.tree(files), headings)

    def test_a_pair_of_doc_agreeing_passes_and_one_drifting_is_named(self):
        agreeing = {"README.md": README, "LEEME.md": LEEME,
                    "doc/play.md": README, "doc/es/play.md": LEEME}
        found, differences = self.check(agreeing)
        self.assertEqual(found, [("README.md", "LEEME.md"),
                                 ("doc/play.md", "doc/es/play.md")])
        self.assertEqual(differences, [])
        drifting = {**agreeing, "doc/es/play.md":
                    LEEME.replace("59,5 KiB", "60,1 KiB")}
        _, differences = self.check(drifting)
        found = "\n".join(differences)
        self.assertIn("(doc/play.md:1), \"juego\" (doc/es/play.md:1)", found)
        self.assertIn("only in doc/play.md:3: the figure 59.5 KiB", found)
        self.assertIn("only in doc/es/play.md:3: the figure 60.1 KiB", found)

    def test_a_document_without_its_other_language_is_named(self):
        for files, expected in (
                ({"doc/play.md": README},
                 "doc/play.md has no Spanish document doc/es/play.md"),
                ({"doc/es/play.md": LEEME},
                 "doc/es/play.md has no English document doc/play.md"),
                ({"doc/host.md": README, "doc/es/host.md": LEEME},
                 "doc/host.md has no table of Spanish titles")):
            with self.subTest(expected):
                _, differences = self.check(
                    {"README.md": README, "LEEME.md": LEEME, **files})
                self.assertIn(expected, "\n".join(differences))


if __name__ == "__main__":
    unittest.main()
