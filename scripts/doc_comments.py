#!/usr/bin/env python3
"""Turns the prose contracts of the public headers into doc comments that Doxygen reads.

    scripts/doc_comments.py [--check] [FILE.hpp ...]

With no files: every public header below px_utility/, host/ and model/include/ (not *_internal.hpp). Rewrites
each file in place; --check rewrites nothing and exits 1, naming the files that would change.
A header already converted comes out unchanged, so the script can be run again at any time.
Run clang-format-14 -i on the files it changed afterwards (longer comment lines are rewrapped).

What it changes, outside function bodies only:
- the first line (the family line) becomes "/// ..." followed by "/// @file";
- a run of "//" comment lines directly above a declaration (no blank line between) becomes
  "///" lines; a run that is a section heading ("// ---- Title ...") stays as it is, and so
  does the heading line at the top of a run ending in "----";
- a comment after a declaration or enumerator on the same line ("x; // text") becomes "///<",
  and so do the comment lines right below it that continue it (indented to the same column);
- in every converted text outside double quotes (which Doxygen shows as they stand), the
  characters Doxygen would read as commands, links or HTML (every
  backslash and "%", "@" and "#" before a letter, "<" before a letter, "/" or "!", "&" before a
  letter or "#") are escaped with a backslash, so the text reads as it did.
Comments followed by a blank line (notes on the file or a section) are left alone.
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

COMMENT = re.compile(r"^(\s*)//(?!/)(.*)$")
HEADING = re.compile(r"^\s*// -{3,}")
SCOPE_OPENER = re.compile(r'\b(class|struct|union|enum|namespace)\b|\bextern\s+"C"')
NOT_DOCUMENTED = re.compile(
    r"^\s*(#\s*(include|pragma|if|ifdef|ifndef|else|elif|endif|undef)\b|}|"
    r"(public|private|protected)\s*:|namespace\b|extern\s+\"C\"|static_assert\b|friend\b|"
    r"using\s+namespace\b)"
)
ESCAPES = [
    (re.compile(r"\\"), r"\\\\"),
    (re.compile(r"%"), r"\\%"),
    (re.compile(r"([@#])(?=[A-Za-z{}])"), r"\\\1"),
    (re.compile(r"<(?=[A-Za-z/!])"), r"\\<"),
    (re.compile(r"&(?=[A-Za-z#])"), r"\\&"),
]


def escape_outside_quotes(texts):
    """Escapes texts (the lines of one comment) outside double quotes, which Doxygen shows as
    they stand; a quote may span lines, and a backslash-quote inside one does not end it."""
    out = []
    quoted = False
    for text in texts:
        pieces = []
        plain = ""
        i = 0
        while i < len(text):
            c = text[i]
            if quoted:
                if c == "\\" and i + 1 < len(text):
                    pieces.append(text[i : i + 2])
                    i += 2
                    continue
                if c == '"':
                    quoted = False
                pieces.append(c)
            elif c == '"':
                pieces.append(escape_plain(plain) + c)
                plain = ""
                quoted = True
            else:
                plain += c
            i += 1
        pieces.append(escape_plain(plain))
        out.append("".join(pieces))
    return out


def escape_plain(text):
    for pattern, replacement in ESCAPES:
        text = pattern.sub(replacement, text)
    return text


def escape(text):
    return escape_outside_quotes([text])[0]


def code_and_comment(line):
    """Splits a line into its code and its trailing "//" comment (None when there is none)."""
    quote = None
    i = 0
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            # A digit separator (1'000) is no quote.
            if c == "'" and i > 0 and line[i - 1].isalnum() and i + 1 < len(line) and line[i + 1].isalnum():
                pass
            else:
                quote = c
        elif line.startswith("/*", i):
            end = line.find("*/", i + 2)
            if end < 0:
                return line, None
            i = end + 1
        elif line.startswith("//", i):
            return line[:i], line[i:]
        i += 1
    return line, None


class Scope:
    """Brace tracking: whether a line lies in a namespace, class or enum (documentable) or in a
    function body or an initializer (not)."""

    def __init__(self):
        self.stack = []
        self.statement = ""

    def at_scope(self):
        return all(self.stack)

    def feed(self, code):
        for c in code:
            if c == "{":
                self.stack.append(bool(SCOPE_OPENER.search(self.statement)) and self.at_scope())
                self.statement = ""
            elif c == "}":
                if self.stack:
                    self.stack.pop()
                self.statement = ""
            elif c == ";":
                self.statement = ""
            else:
                self.statement += c


def documented_below(line):
    return line.strip() != "" and not COMMENT.match(line) and not NOT_DOCUMENTED.match(line)


def doc_run(run, next_line):
    """The lines of a comment run, turned into "///" when it documents next_line."""
    if next_line is None or not documented_below(next_line):
        return run
    start = 0
    for i, line in enumerate(run):
        if HEADING.match(line):
            if not line.rstrip().endswith("----"):
                return run  # a section note runs to the end of the run
            start = i + 1
    matches = [COMMENT.match(line) for line in run[start:]]
    texts = escape_outside_quotes([m.group(2) for m in matches])
    return run[:start] + [m.group(1) + "///" + text for m, text in zip(matches, texts)]


def convert(text):
    lines = text.split("\n")
    out = []
    if lines and COMMENT.match(lines[0]):
        m = COMMENT.match(lines[0])
        out += ["///" + escape(m.group(2)), "/// @file"]
        lines = lines[1:]
    scope = Scope()
    run = []
    trailing_column = None  # column of the last "///<" comment while its continuation may follow
    for index, line in enumerate(lines):
        comment = COMMENT.match(line)
        if comment and scope.at_scope():
            if trailing_column is not None and not run and len(comment.group(1)) == trailing_column:
                out.append(comment.group(1) + "///<" + escape(comment.group(2)))
                continue
            trailing_column = None
            run.append(line)
            continue
        trailing_column = None
        if run:
            out += doc_run(run, line)
            run = []
        code, tail = code_and_comment(line)
        if (
            tail is not None
            and tail.startswith("//")
            and not tail.startswith("///")
            and code.strip()
            and scope.at_scope()
            and re.search(r"[;,]\s*$|^\s*\w+\s*(=\s*[^{}]+)?$", code)
            and not NOT_DOCUMENTED.match(code)
        ):
            line = code + "///<" + escape(tail[2:])
            trailing_column = len(code)
        elif tail is not None and tail.startswith("///<"):
            trailing_column = len(code)
        scope.feed(code)
        out.append(line)
    out += run
    return "\n".join(out)


def public_headers():
    headers = []
    for folder in ("px_utility", "host", "model/include"):
        for path in sorted((ROOT / folder).rglob("*.hpp")):
            if not path.name.endswith("_internal.hpp"):
                headers.append(path)
    return headers


def main(argv):
    check = "--check" in argv
    files = [pathlib.Path(a) for a in argv if a != "--check"] or public_headers()
    changed = []
    for path in files:
        old = path.read_text(encoding="utf-8")
        new = convert(old)
        if new != old:
            changed.append(path)
            if not check:
                path.write_text(new, encoding="utf-8")
    if check and changed:
        for path in changed:
            shown = path.relative_to(ROOT) if path.is_relative_to(ROOT) else path
            print(f"doc_comments: {shown} holds comments that are not doc comments yet", file=sys.stderr)
        print("doc_comments: run scripts/doc_comments.py, then clang-format-14 -i on those files", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
