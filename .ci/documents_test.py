#!/usr/bin/env python3
"""The documents lane's own checks: a checker that finds nothing passes
everything, so each is shown to find what it must on a small document."""

import tempfile
import unittest
from importlib.machinery import SourceFileLoader
from pathlib import Path

documents = SourceFileLoader(
    "documents", str(Path(__file__).with_name("documents"))).load_module()


SCRATCH = tempfile.TemporaryDirectory(prefix="adivina-documents-test-")


def document(text):
    path = Path(tempfile.mkdtemp(dir=SCRATCH.name)) / "README.md"
    path.write_text(text, encoding="utf-8")
    return path


class InstallLines(unittest.TestCase):
    def test_finds_each_install_in_blocks_and_text(self):
        path = document(
            "Needs Emscripten (`sudo apt-get install\nemscripten`).\n"
            "<!-- ci: run -->\n```\n"
            "sudo apt-get install -y file cmake  # the tools\n"
            "sudo apt-get install ./build/package/adivina_*_amd64.deb\n"
            "make && sudo apt-get install zip && true\n"
            "sudo apt-get update && sudo apt-get install adivina\n```\n")
        self.assertEqual(list(documents.install_lines(path)), [
            (1, ["emscripten"]), (5, ["file", "cmake"]), (6, []),
            (7, ["zip"]), (8, [])])

    def test_a_package_ci_does_not_install_is_named_with_its_line(self):
        path = document("<!-- ci: run -->\n```\n"
                        "sudo apt-get install g++-mingw-w64-x86-64\n```\n")
        with self.assertRaises(SystemExit) as failed:
            documents.check_install_lines({"lane": ["wine64"]},
                                          documents=[path])
        self.assertIn(f"{path}:3: installs g++-mingw-w64-x86-64",
                      str(failed.exception))


class Blocks(unittest.TestCase):
    def test_kinds_and_then_blocks_join_their_run(self):
        path = document("<!-- ci: run -->\n```\na\n```\n"
                        "<!-- ci: skip: what it prints -->\n```\nb\n```\n"
                        "<!-- ci: then -->\n```\nc\n```\n"
                        "<!-- ci: play -->\n```\nd\n```\n")
        units = documents.units(documents.blocks(path))
        self.assertEqual([[b.text for b in unit] for unit in units],
                         [["a\n", "c\n"], ["d\n"]])

    def test_an_unmarked_block_and_a_mark_without_a_block_fail(self):
        for text, where in (("text\n```\nls\n```\n", ":2: a fenced block "
                             "with no ci mark"),
                            ("<!-- ci: run -->\ntext\n", ":1: a ci mark "
                             "must stand")):
            with self.subTest(text=text):
                with self.assertRaises(SystemExit) as failed:
                    documents.blocks(document(text))
                self.assertIn(where, str(failed.exception))


class Links(unittest.TestCase):
    def test_links_to_what_is_there_pass_and_each_broken_one_is_named(self):
        root = Path(tempfile.mkdtemp(dir=SCRATCH.name))
        (root / "doc" / "es").mkdir(parents=True)
        (root / "doc" / "picture.png").write_bytes(b"")
        (root / "doc" / "install.md").write_text(
            "# Installing\n\n## The RPM\n\n## What it's for\n\n## The RPM\n\n"
            "Back to [README](../README.md#get-it-and-play), or [up](#the-rpm).\n",
            encoding="utf-8")
        good = ("# adivina\n\n## Get it and play\n\n![a picture](doc/picture.png)\n"
                "[the RPM](doc/install.md#the-rpm), [the second](doc/install.md#the-rpm-1), "
                "[why](doc/install.md#what-its-for), [the folder](doc/es), "
                "[the site](https://example.org/x.md#nowhere)\n"
                "`[not a link](nowhere.md)`\n<!-- ci: skip: an example -->\n```\n"
                "[nor this](nowhere.md)\n```\n")
        (root / "README.md").write_text(good, encoding="utf-8")
        documents.check_links(["README.md", "doc/install.md"], root)
        for broken, expected in (
                ("[gone](doc/es/install.md)", "README.md:12: the link "
                 "doc/es/install.md names doc/es/install.md, which is not there"),
                ("![gone](doc/es/picture.png)", "README.md:12: the link "
                 "doc/es/picture.png names doc/es/picture.png"),
                ("[a part](doc/install.md#the-deb)", "README.md:12: the link "
                 "doc/install.md#the-deb: doc/install.md has no heading "
                 "whose anchor is #the-deb"),
                ("[here](#the-page)", "README.md:12: the link #the-page: "
                 "README.md has no heading")):
            with self.subTest(broken):
                (root / "README.md").write_text(good + broken + "\n",
                                                encoding="utf-8")
                with self.assertRaises(SystemExit) as failed:
                    documents.check_links(["README.md", "doc/install.md"], root)
                self.assertIn(expected, str(failed.exception))


if __name__ == "__main__":
    unittest.main()
