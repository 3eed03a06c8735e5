#!/usr/bin/env python3
"""The help page check passes a sound tree and finds each fault of a tree made for it."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_help_pages  # noqa: E402

INDEX = "# Help\n\n[Start](start.html)\n[Keys](keys)\n[Site](https://example.invalid/)\n"
START = "# Start\n\n## First steps\nType 10 PRINT 2*3 and press Enter.\n"
KEYS = "# Keys\n\n## Function keys\nF1 runs the program.\n"


def make_tree(root, langs=("cs", "en"), changes=None):
    for lang in langs:
        folder = os.path.join(root, lang)
        os.makedirs(folder)
        files = {"index.md": INDEX, "start.md": START, "keys.md": KEYS}
        files.update((changes or {}).get(lang, {}))
        for name, text in files.items():
            if text is None:
                continue
            with open(os.path.join(folder, name), "wb") as f:
                f.write(text if isinstance(text, bytes) else text.encode("utf-8"))
    check_help_pages.check(root, write=True)


# (what is wrong, changes per language, a text the report must hold)
FAULTS = [
    ("link to a missing page", {"en": {"keys.md": None}}, "keys.md, which does not exist"),
    ("page not in the index", {"cs": {"extra.md": KEYS}, "en": {"extra.md": KEYS}},
     "not linked from index.md"),
    ("bytes that are not UTF-8", {"en": {"start.md": b"## A\n\xc5 broken\n"}}, "UTF-8"),
    ("a page that only one language has", {"cs": {"other.txt": "x"}}, "lacks other.txt"),
    ("asterisks the viewer strips", {"en": {"keys.md": KEYS + "PRINT A*B*C\n"}}, "'PRINT ABC'"),
    ("underscores the viewer strips", {"en": {"keys.md": KEYS + "after_run_action\n"}},
     "'afterrunaction'"),
    ("a page without a heading", {"en": {"keys.md": "# Keys\nKeys only\n"}}, "no '## ' heading"),
    ("a title unlike the label", {"en": {"keys.md": KEYS.replace("# Keys", "# Shortcuts")}},
     "its title 'Shortcuts' differs from its index label 'Keys'"),
    ("no index", {"en": {"index.md": None}}, "index.md: missing"),
    ("a heading that an earlier row repeats", {"en": {"keys.md": "# Keys\nKeys\n## Keys\nF1.\n"}},
     "open the heading 'Keys' at row 1"),
    ("two equal headings", {"en": {"keys.md": KEYS + "## Function keys\nF2.\n"}},
     "'Function keys' at row 3, not at its own row 5"),
]


def main():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        make_tree(root)
        problems = check_help_pages.check(root)
        if problems:
            failures.append(f"a sound tree was refused: {problems}")
        with open(os.path.join(root, "cs", "start.md"), "a", encoding="utf-8") as f:
            f.write("One more line.\n")
        if not any("out of date" in p for p in check_help_pages.check(root)):
            failures.append("a changed page with a stale index.html passed")
    for what, changes, expected in FAULTS:
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, changes=changes)
            problems = check_help_pages.check(root)
            if not any(expected in p for p in problems):
                failures.append(f"{what}: {expected!r} not reported in {problems}")
    pages = check_help_pages.index_pages("[a](a.html) [b](b.MD) [c](c) [d](d.txt) "
                                         "[e](http://x) [F](HTTPS://y)")
    if [name for _, name in pages] != ["a.md", "b.md", "c.md", "d.txt.md", "HTTPS://y.md"]:
        failures.append(f"links rewritten as {pages}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
