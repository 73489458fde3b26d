#!/usr/bin/env python3
"""tools/text-places on a small repository of its own: the places of a
text it must list, the ones it must leave, and a name the table lacks."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().with_name("text-places")

TABLE = r'''# a table
text greeting "Hola, buen amigo. Vuelve\tpronto\x21\n? "
text prompt "? "
text quote "Dice \"si\" y se va\n"
'''

# Each file of the repository, and the lines text-places must list of it
# for the text "greeting" (none: it must list none of the file).
FILES = {
    # As a program's source spells it, escapes and all.
    "src/texts.h": ('inline constexpr char greeting[] =\n'
                    '    "Hola, buen amigo. Vuelve\\tpronto!\\n? ";\n', [2]),
    # A session in a document: the line as the game shows it.
    "README.md": ("# a session\n\n? 5\nHola, buen amigo. Vuelve\tpronto!\n"
                  "? 6\n", [4]),
    # A manual page quoting one sentence, its full stop outside.
    "doc/game.6": ('.RI ( "Hola, buen amigo" ).\n.PP\n', [1]),
    # A description naming the text by a quoted part, the quote running on
    # to the next line, and one quote inside another.
    "LEEME.md": ("Te saluda con un\n«buen\namigo» y se calla.\n", [2]),
    "page.html": ('<meta content="con un «buen amigo» al empezar">\n', [1]),
    # Quoted words that are not the text's, or only part of one of its
    # words, or too short to tell.
    "other.md": ('Un "buen amig" y un «Hola» o "buenos amigos" de más.\n'
                 'Hola, buen\namigo. Vuelve\n', []),
}


def git(folder, *args):
    subprocess.run(["git", *args], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL)


def run(folder, *names):
    return subprocess.run([sys.executable, str(SCRIPT), *names], cwd=folder,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True)


class TextPlaces(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="text-places-")
        self.folder = Path(self.work.name)
        (self.folder / "tests").mkdir()
        (self.folder / "tests" / "dialogues.txt").write_text(TABLE)
        for name, (content, _) in FILES.items():
            (self.folder / name).parent.mkdir(parents=True, exist_ok=True)
            (self.folder / name).write_text(content, encoding="utf-8")
        # A picture that carries the text's line among other bytes.
        (self.folder / "doc" / "picture.png").write_bytes(
            b"\x89PNG\0\0iTXt Hola, buen amigo. Vuelve\tpronto!\0\x01")
        git(self.folder, "init", "-q")
        git(self.folder, "add", ".")
        # Not tracked, so not a place: a build's copy, say.
        (self.folder / "copy.txt").write_text("Hola, buen amigo. Vuelve\tpronto!\n")

    def tearDown(self):
        self.work.cleanup()

    def test_every_place_of_a_text_and_no_other(self):
        result = run(self.folder, "greeting")
        self.assertEqual(result.returncode, 0, result.stderr)
        listed = result.stdout.split("\n")
        self.assertEqual(listed[0], "greeting " +
                         repr("Hola, buen amigo. Vuelve\tpronto!\n? ") + ":")
        places = {line.strip().split(": ", 1)[0] for line in listed[1:] if line}
        want = {f"{name}:{number}" for name, (_, numbers) in FILES.items()
                for number in numbers}
        want |= {"doc/picture.png", "tests/dialogues.txt:2"}
        self.assertEqual(places, want, result.stdout)

    def test_a_quoted_text_is_read_with_its_escapes(self):
        (self.folder / "src" / "quote.h").write_text('"Dice \\"si\\" y se va\\n"\n')
        (self.folder / "quote.md").write_text('Dice "si" y se va\n')
        git(self.folder, "add", ".")
        result = run(self.folder, "quote")
        self.assertIn("  quote.md:1: ", result.stdout)
        self.assertIn("  src/quote.h:1: ", result.stdout)

    def test_the_prompt_alone_is_not_looked_for(self):
        result = run(self.folder, "prompt")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout,
                         "prompt '? ': stands in every session; not looked for\n")

    def test_every_text_without_a_name(self):
        result = run(self.folder)
        self.assertEqual([line.split(" ")[0] for line in
                          result.stdout.split("\n") if line and line[0] != " "],
                         ["greeting", "prompt", "quote"])

    def test_a_name_the_table_lacks(self):
        result = run(self.folder, "greeting", "farewell")
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, "")
        self.assertIn("names no text farewell; it names greeting, prompt, quote",
                      result.stderr)


if __name__ == "__main__":
    unittest.main()
