#!/usr/bin/env python3
"""The reference of the builtins, docs/reference.md, against the system.

Every name that the listing of the bindings shows (`!list;;` of the binary)
has one entry in the reference: a heading "### `NAME`", then its generated
part between the lines <!-- generated --> and <!-- end generated -->, then
its description, written by hand.  The generated part says what the tables
of the running system say of the name (tests/reference/reference_tables.cpp):
its arity, its purity, and for a builtin its internal name and the kinds of
the arguments of each of its cases, in order; for a value, its kind and
value.

  reference.py --check --tables PROGRAM --binary VYR
      fails (status 1) when a bound name has no entry, when an entry names a
      name that is not bound, when a generated part differs from what the
      tables say, or when an entry has no description.
  reference.py --write --tables PROGRAM --binary VYR
      rewrites the generated parts from the tables, keeping the descriptions
      and the order of the entries; a new name gets an entry, with a
      description still to write, at the end of the section of the first
      name of its module; an entry of a name no longer bound is removed.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
REFERENCE = os.path.join(ROOT, "docs", "reference.md")
BEGIN, END = "<!-- generated -->", "<!-- end generated -->"
TO_WRITE = "(to be described)"
HEADING = re.compile(r"### `(.+)`\Z")


def listed_names(binary):
    """name -> "pure" or "impure", and name -> value text, from the binary's
    listing of the bindings."""
    with tempfile.TemporaryDirectory(prefix="vyr-reference-") as work:
        out = subprocess.run([binary, "-gui"], input=b"!list;;\n", cwd=work, capture_output=True,
                             timeout=60).stdout.decode("latin-1")
    purity, values = {}, {}
    for m in re.finditer(r"^\t(\S+) *(==|:=) (.*)$", out, re.M):
        purity[m.group(1)] = "pure" if m.group(2) == "==" else "impure"
        values[m.group(1)] = m.group(3).strip()
    return purity, values


def read_tables(program):
    with tempfile.TemporaryDirectory(prefix="vyr-reference-") as work:
        path = os.path.join(work, "tables.tsv")
        subprocess.run([program, path], cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True, timeout=60)
        with open(path, encoding="latin-1") as f:
            rows = [line.rstrip("\n").split("\t") for line in f]
    fields = ("name", "purity", "module", "kind", "arity", "builtin", "fails", "cases", "value")
    return {row[0]: dict(zip(fields, row)) for row in rows}


def code(text):
    """A Markdown code span of the text, fenced so that the backquotes of
    the symbols it may hold do not end it."""
    return f"`` {text} ``" if "`" in text else f"`{text}`"


def arguments(n):
    return "1 argument" if n == "1" else f"{n} arguments"


def generated(name, row, purity, value):
    """The generated part of an entry, as lines."""
    if row is None:
        # Bound by the loop as the program starts, after the modules.
        return [f"A {'constant' if purity == 'pure' else 'variable'} bound as the program starts: {code(value)}."]
    binding = "pure" if row["purity"] == "pure" else "impure"
    if row["kind"] != "funct":
        what = "constant" if binding == "pure" else "variable"
        return [f"A {what} of kind {row['kind']}, initially {code(row['value'])}."]
    if row["builtin"] == "-":
        if row["arity"] == "-":
            return [f"A function, {binding}, that takes its arguments one at a time."]
        return [f"A function of {arguments(row['arity'])}, {binding}."]
    cases = row["cases"].split(" ; ")
    lines = [f"A function of {arguments(row['arity'])}, {binding}: the builtin `{row['builtin']}`, "
             f"whose cases take, in order:"]
    lines.append(", ".join(f"({c})" for c in cases) + ".")
    if row["fails"] == "yes":
        lines.append("Other kinds of arguments end in the dispatch failure.")
    return lines


def parse(text):
    """The reference as its head (lines before the first entry of the first
    section), then a list of sections, each a list of items: ("text",
    lines) for what is not an entry, ("entry", name, generated lines,
    description lines)."""
    lines = text.split("\n")
    items, i = [], 0
    while i < len(lines):
        m = HEADING.match(lines[i])
        if not m:
            items.append(("text", lines[i]))
            i += 1
            continue
        name, i = m.group(1), i + 1
        while i < len(lines) and not lines[i].strip():
            i += 1
        gen = None
        if i < len(lines) and lines[i] == BEGIN:
            j = lines.index(END, i) if END in lines[i:] else len(lines)
            gen, i = lines[i + 1:j], j + 1
        while i < len(lines) and not lines[i].strip():
            i += 1
        desc = []
        while i < len(lines) and not HEADING.match(lines[i]) and not lines[i].startswith("## "):
            desc.append(lines[i])
            i += 1
        items.append(("entry", name, gen, desc))
    return items


def render(items):
    out = []
    for item in items:
        if item[0] == "text":
            out.append(item[1])
        else:
            _, name, gen, desc = item
            out += [f"### `{name}`", "", BEGIN] + (gen or []) + [END, ""] + desc
    return "\n".join(out)


def description(desc):
    return " ".join(line.strip() for line in desc).strip()


def expected_parts(tables, purity, values):
    return {name: generated(name, tables.get(name), purity[name], values.get(name, "")) for name in purity}


def check(items, expected):
    faults, seen = [], set()
    for item in items:
        if item[0] != "entry":
            continue
        _, name, gen, desc = item
        if name in seen:
            faults.append(f"{name}: two entries")
        seen.add(name)
        if name not in expected:
            faults.append(f"{name}: an entry for a name that is not bound")
            continue
        if gen != expected[name]:
            faults.append(f"{name}: the generated part differs from the tables:\n  has  {gen}\n  want {expected[name]}")
        d = description(desc)
        if not d or d == TO_WRITE:
            faults.append(f"{name}: no description")
    for name in sorted(set(expected) - seen):
        faults.append(f"{name}: a bound name without an entry")
    return faults


def write(items, expected, tables):
    names = {item[1] for item in items if item[0] == "entry"}
    kept = []
    for item in items:
        if item[0] == "entry":
            if item[1] not in expected:
                print(f"removed the entry of {item[1]}, no longer bound")
                continue
            item = ("entry", item[1], expected[item[1]], item[3])
        kept.append(item)
    for name in sorted(set(expected) - names):
        module = tables.get(name, {}).get("module")
        # After the last entry of the first section that holds a name of the
        # same module, else at the end.
        at = len(kept)
        for k, item in enumerate(kept):
            if item[0] == "entry" and tables.get(item[1], {}).get("module") == module:
                at = k + 1
                while at < len(kept) and not (kept[at][0] == "text" and kept[at][1].startswith("## ")):
                    at += 1
                break
        kept.insert(at, ("entry", name, expected[name], [TO_WRITE, ""]))
        print(f"added an entry for {name}")
    return kept


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--write", action="store_true")
    ap.add_argument("--tables", required=True)
    ap.add_argument("--binary", required=True)
    ap.add_argument("--reference", default=REFERENCE)
    a = ap.parse_args()
    tables = read_tables(os.path.abspath(a.tables))
    purity, values = listed_names(os.path.abspath(a.binary))
    for name in sorted(set(tables) - set(purity)):
        print(f"{name}: in the tables but not in the listing of the bindings")
    expected = expected_parts(tables, purity, values)
    with open(a.reference, encoding="utf-8") as f:
        text = f.read()
    # The reference is UTF-8; the names are the system's bytes, read as Latin-1.
    items = parse(text)
    if a.write:
        with open(a.reference, "w", encoding="utf-8") as f:
            f.write(render(write(items, expected, tables)))
        return
    faults = check(items, expected)
    for line in faults:
        print(line)
    sys.exit(1 if faults or set(tables) - set(purity) else 0)


if __name__ == "__main__":
    main()
