#!/usr/bin/env python3
"""Fails when a folder of the tree includes what its layer must never see.

    check_includes.py SOURCE_ROOT

Every #include of the C++ files under the folders of RULES is followed through the
project's own headers, so a forbidden header reached through a header of another folder
counts as well (the chain is printed). Includes are read as written, whatever #if
surrounds them: a header behind a condition is still a dependency of the folder.
"""

import os
import re
import sys

# What an include names: a library by the start of its path, or a folder of this project.
LIBRARIES = {
    "wxWidgets": lambda name: name.startswith("wx/"),
    "SDL": lambda name: name.split("/", 1)[0].startswith("SDL"),
    "espeak-ng": lambda name: name.startswith(("espeak-ng/", "espeak/")),
    "curl": lambda name: name.startswith("curl/"),
}

WINDOW_AND_DEVICES = ("wxWidgets", "SDL", "espeak-ng", "curl", "app/")

# Headers internal to their folder, each a kind of its own besides its folder's: the
# interpreter's state is seen through basic/vornix_interpreter.h everywhere but in basic/.
INTERNAL_HEADERS = ("basic/interpreter_core.h",)
INTERPRETER_CORE = "basic/interpreter_core.h"

# folder -> what no file of it may include, directly or through the project's headers.
RULES = {
    "basic": WINDOW_AND_DEVICES,
    "common": WINDOW_AND_DEVICES,
    "audio": ("app/", "basic/", INTERPRETER_CORE),
    "input": ("app/", "basic/", INTERPRETER_CORE),
    # The window plays and speaks only through audio/: its workers and its cue service.
    "dialogs": ("app/", "SDL", INTERPRETER_CORE),
    "app": ("SDL", INTERPRETER_CORE),
    "tools": (INTERPRETER_CORE,),
    "net": ("wxWidgets", "SDL", "espeak-ng", "app/", "basic/", "dialogs/", "audio/", "input/"),
    "updates": ("wxWidgets", "SDL", "espeak-ng", "app/", "basic/", "dialogs/", "audio/", "input/"),
}

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_includes(path):
    """The (line number, quoted?, name) of each include of a file."""
    found = []
    with open(path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if match:
                found.append((number, match.group(1) == '"', match.group(2)))
    return found


def resolve(root, including_dir, quoted, name):
    """The project file an include reaches, relative to the root, or None for a library.

    A quoted include is looked up beside the including file first, then, like every
    include, from the source root (the one include folder of the project's targets)."""
    candidates = []
    if quoted:
        candidates.append(os.path.join(root, including_dir, name))
    candidates.append(os.path.join(root, name))
    for candidate in candidates:
        if os.path.isfile(candidate):
            return os.path.relpath(os.path.normpath(candidate), root).replace(os.sep, "/")
    return None


def kinds_of(name, project_file):
    """What an include is, in the words of RULES ("wxWidgets", "app/", ...): none, one, or
    an internal header's folder and the header itself."""
    if project_file is not None:
        if "/" not in project_file:
            return ()
        folder = project_file.split("/", 1)[0] + "/"
        return (folder, project_file) if project_file in INTERNAL_HEADERS else (folder,)
    for library, matches in LIBRARIES.items():
        if matches(name):
            return (library,)
    return ()


class Tree:
    def __init__(self, root):
        self.root = root
        self._edges = {}

    def edges(self, rel):
        """(line, include as written, its kinds, the project file it reaches or None)."""
        if rel not in self._edges:
            result = []
            including_dir = os.path.dirname(rel)
            for number, quoted, name in read_includes(os.path.join(self.root, rel)):
                target = resolve(self.root, including_dir, quoted, name)
                result.append((number, name, kinds_of(name, target), target))
            self._edges[rel] = result
        return self._edges[rel]

    def violations(self, rel, forbidden):
        """One (line, kind, chain) per forbidden kind the file reaches."""
        found = []
        for kind in forbidden:
            reached = self._shortest_chain(rel, kind)
            if reached is not None:
                found.append((reached[0], kind, reached[1]))
        return sorted(found)

    def _shortest_chain(self, rel, kind):
        """(line of the file's own include, includes as written down to one of the kind), or
        None. A header of a folder that is itself forbidden the kind is not followed: the
        check reports it where it stands, once, rather than at every file that includes it."""
        seen = {rel}
        frontier = [(rel, None, [])]  # breadth first, so the first chain found is shortest
        while frontier:
            following = []
            for current, first_line, chain in frontier:
                for number, name, what, target in self.edges(current):
                    line = number if first_line is None else first_line
                    if kind in what:
                        return line, chain + [name]
                    if target is None or target in seen:
                        continue
                    seen.add(target)
                    if kind not in RULES.get(target.split("/", 1)[0], ()):
                        following.append((target, line, chain + [name]))
            frontier = following
        return None


def source_files(root, folder):
    for directory, subdirs, files in os.walk(os.path.join(root, folder)):
        subdirs.sort()
        for file in sorted(files):
            if file.endswith(SOURCE_SUFFIXES):
                path = os.path.join(directory, file)
                yield os.path.relpath(path, root).replace(os.sep, "/")


def check(root):
    """Every broken rule as (file, line, kind, chain), and the number of files read."""
    tree = Tree(root)
    broken = []
    checked = 0
    for folder, forbidden in RULES.items():
        for rel in source_files(root, folder):
            checked += 1
            for line, kind, chain in tree.violations(rel, forbidden):
                broken.append((rel, line, kind, chain))
    return broken, checked


def describe(file, line, kind, chain):
    folder = file.split("/", 1)[0]
    text = f"{file}:{line}: {folder}/ must never include {kind}: #include {chain[0]}"
    if len(chain) > 1:
        text += " -> " + " -> ".join(chain[1:])
    return text


def main(argv):
    if len(argv) != 2:
        print("usage: check_includes.py SOURCE_ROOT", file=sys.stderr)
        return 2
    broken, checked = check(argv[1])
    for violation in broken:
        print(describe(*violation))
    if broken:
        print(f"{len(broken)} forbidden include(s) in {checked} files.")
        return 1
    print(f"The include rules hold in {checked} files.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
