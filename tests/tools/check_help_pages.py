#!/usr/bin/env python3
"""Checks the help pages of every language, or writes their browser pages.

    check_help_pages.py HELP_ROOT            check every language folder of HELP_ROOT
    check_help_pages.py --write HELP_ROOT    rewrite each language's index.html from its pages

The check fails when
  - a file is not valid UTF-8;
  - index.md is missing, or one of its links names a page that does not exist (the links are
    found and rewritten exactly as the spoken help browser does), or a page is not linked;
  - a page's "# " title differs from its label in the index;
  - a "## " heading would not open the viewer at its own row (an earlier row reads the same);
  - a topic page holds inline markup that the spoken viewer would strip (two asterisks or
    underscores on one line, backquotes, links, images), so it would read "A*B*C" as "ABC";
  - the language folders do not hold the same set of files;
  - index.html is not the page this script makes from index.md and the topic pages.
"""

import html
import os
import re
import sys

LINK = re.compile(r"\[([^\]]+)\]\(([^\)]+)\)")
INLINE_RULES = [
    re.compile(r"!\[([^\]]*)\]\([^\)]*\)"),
    re.compile(r"\[([^\]]+)\]\([^\)]*\)"),
    re.compile(r"\*{3}([^*\n]+)\*{3}"),
    re.compile(r"\*{2}([^*\n]+)\*{2}"),
    re.compile(r"\*([^*\n]+)\*"),
    re.compile(r"_{3}([^_\n]+)_{3}"),
    re.compile(r"_{2}([^_\n]+)_{2}"),
    re.compile(r"_([^_\n]+)_"),
    re.compile(r"`+([^`\n]+)`+"),
]
H2 = re.compile(r"^##\s+(.+)$")
OTHER_HEADING = re.compile(r"^#{1,6}\s+")


def inline_to_plain(text):
    for rule in INLINE_RULES:
        text = rule.sub(r"\1", text)
    return text


LINK_DEFINITION = re.compile(r"^\[[^\]]+\]:\s+\S")
TABLE_SEPARATOR = re.compile(r"^[|\-:\s]*$")


def viewer_rows(text):
    """The rows the viewer shows for a page, and its ("## " heading, row) pairs."""
    rows, headings = [], []
    for line in text.splitlines():
        if LINK_DEFINITION.match(line) or ("|" in line and TABLE_SEPARATOR.match(line)):
            continue
        h2 = H2.match(line)
        if h2:
            headings.append((inline_to_plain(h2.group(1).strip()), len(rows)))
            rows.append(headings[-1][0])
        elif OTHER_HEADING.match(line):
            rows.append(inline_to_plain(OTHER_HEADING.sub("", line, count=1).strip()))
        else:
            rows.append(inline_to_plain(line))
    return rows, headings


def read_text(path, problems):
    try:
        with open(path, "rb") as f:
            data = f.read()
        return data.decode("utf-8")
    except (OSError, UnicodeDecodeError) as error:
        problems.append(f"{path}: cannot be read as UTF-8 ({error})")
        return None


def index_pages(index_text):
    """The (label, page file name) pairs the spoken browser makes of the index's links."""
    pages = []
    for match in LINK.finditer(index_text):
        label, href = match.group(1), match.group(2)
        if href.startswith("http://") or href.startswith("https://"):
            continue
        name = re.sub(r"\.(html|md)$", ".md", href, flags=re.IGNORECASE)
        if not name.lower().endswith(".md"):
            name += ".md"
        pages.append((label, name))
    return pages


def page_title(index_text):
    for line in index_text.splitlines():
        if line.startswith("# "):
            return line[2:].strip()
    return ""


def lang_of(folder):
    return os.path.basename(os.path.normpath(folder))


def make_html(folder, index_text, pages, problems):
    """One self-contained page holding every topic, in the index's order."""
    lang = lang_of(folder)
    title = page_title(index_text)
    out = ["<!DOCTYPE html>", f'<html lang="{lang}">', "<head>", '<meta charset="utf-8">',
           '<meta name="viewport" content="width=device-width, initial-scale=1">',
           f"<title>{html.escape(title)}</title>",
           "<style>body{font-family:sans-serif;max-width:50em;margin:auto;padding:1em;"
           "line-height:1.5}pre{background:#f4f4f4;padding:.5em}</style>",
           "</head>", "<body>", f"<h1>{html.escape(title)}</h1>", "<nav>", "<ul>"]
    for number, (label, _) in enumerate(pages, 1):
        out.append(f'<li><a href="#topic-{number}">{html.escape(label)}</a></li>')
    out += ["</ul>", "</nav>", "<main>"]
    for number, (label, name) in enumerate(pages, 1):
        text = read_text(os.path.join(folder, name), problems)
        if text is None:
            continue
        out.append(f'<section id="topic-{number}">')
        out += page_html(text, f"topic-{number}")
        out.append("</section>")
    out += ["</main>", "</body>", "</html>", ""]
    return "\n".join(out)


def page_html(text, anchor):
    out = []
    listing = []
    heading_number = 0

    def flush():
        if listing:
            out.append("<pre>" + html.escape("\n".join(listing)) + "</pre>")
            listing.clear()

    for line in text.splitlines():
        if line.startswith("    ") and line.strip():
            listing.append(line[4:])
            continue
        flush()
        if not line.strip():
            continue
        h2 = H2.match(line)
        if h2:
            heading_number += 1
            out.append(f'<h3 id="{anchor}-{heading_number}">'
                       f"{html.escape(inline_to_plain(h2.group(1).strip()))}</h3>")
        elif OTHER_HEADING.match(line):
            out.append(f"<h2>{html.escape(OTHER_HEADING.sub('', line).strip())}</h2>")
        else:
            out.append(f"<p>{html.escape(line)}</p>")
    flush()
    return out


def check_language(folder, problems, write):
    index_path = os.path.join(folder, "index.md")
    if not os.path.isfile(index_path):
        problems.append(f"{index_path}: missing")
        return
    index_text = read_text(index_path, problems)
    if index_text is None:
        return
    pages = index_pages(index_text)
    if not pages:
        problems.append(f"{index_path}: links no page")
    linked = set()
    for label, name in pages:
        path = os.path.join(folder, name)
        linked.add(os.path.normpath(name))
        if inline_to_plain(label) != label:
            problems.append(f"{index_path}: the label {label!r} holds markup the browser speaks")
        if not os.path.isfile(path):
            problems.append(f"{index_path}: {label!r} links {name}, which does not exist")
            continue
        text = read_text(path, problems)
        if text is None:
            continue
        if page_title(text) != label:
            problems.append(f"{path}: its title {page_title(text)!r} differs from its index "
                            f"label {label!r}")
        rows, headings = viewer_rows(text)
        if not headings:
            problems.append(f"{path}: has no '## ' heading")
        for heading, row in headings:
            if rows.index(heading) != row:
                problems.append(f"{path}: the viewer would open the heading {heading!r} at row "
                                f"{rows.index(heading) + 1}, not at its own row {row + 1}")
        for row, line in enumerate(text.split("\n"), 1):
            if inline_to_plain(line) != line:
                problems.append(f"{path}:{row}: the viewer would read this line as "
                                f"{inline_to_plain(line)!r}")
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name.endswith(".md") and name != "index.md" and os.path.normpath(name) not in linked:
            problems.append(f"{path}: not linked from index.md")
        if name.endswith((".md", ".html")) and name != "index.md":
            read_text(path, problems)
    made = make_html(folder, index_text, [p for p in pages
                                          if os.path.isfile(os.path.join(folder, p[1]))], problems)
    html_path = os.path.join(folder, "index.html")
    if write:
        with open(html_path, "w", encoding="utf-8", newline="\n") as f:
            f.write(made)
        return
    try:
        with open(html_path, "rb") as f:
            current = f.read().decode("utf-8")
    except (OSError, UnicodeDecodeError):
        current = None
    if current != made:
        problems.append(f"{html_path}: missing or out of date; rewrite it with "
                        f"check_help_pages.py --write")


def check(root, write=False):
    problems = []
    folders = sorted(os.path.join(root, name) for name in os.listdir(root)
                     if os.path.isdir(os.path.join(root, name)))
    if not folders:
        problems.append(f"{root}: holds no language folder")
    file_sets = {}
    for folder in folders:
        check_language(folder, problems, write)
        file_sets[lang_of(folder)] = set(os.listdir(folder))
    if file_sets:
        every = set().union(*file_sets.values())
        for lang, files in sorted(file_sets.items()):
            for name in sorted(every - files):
                problems.append(f"{os.path.join(root, lang)}: lacks {name}, which other "
                                f"languages have")
    return problems


def main(argv):
    write = "--write" in argv
    args = [a for a in argv if a != "--write"]
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    problems = check(args[0], write)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
