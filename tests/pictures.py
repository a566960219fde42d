#!/usr/bin/env python3
"""Reads the picture and mesh files that the examples write, as a viewer would.

An SVG file must be well-formed XML whose root is an <svg> element of the SVG
namespace with a positive width and height; every coordinate attribute of its
shapes must be a number and every point list a list of x,y pairs.  An OFF file
must hold the line "OFF", the line of its counts (vertices, faces, edges),
exactly that many vertex lines of three numbers and face lines of a corner
count followed by as many vertex indices in range, and nothing else; its edge
count must be the number of distinct sides of its faces.

check(path) answers the list of faults found (empty for a good file), or
None for a file of another kind.  Run as a program, it checks the files named
on its command line and exits with status 1 when one of them has a fault.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

SVG_NS = "{http://www.w3.org/2000/svg}"
NUMBER = re.compile(r"[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?\Z")
# The attributes that hold one number, by element.
NUMERIC = {
    "rect": ("x", "y", "width", "height"),
    "circle": ("cx", "cy", "r"),
    "line": ("x1", "y1", "x2", "y2"),
    "text": ("x", "y"),
}


def is_number(text):
    return NUMBER.match(text.strip()) is not None


def check_svg(path):
    try:
        root = ElementTree.parse(path).getroot()
    except ElementTree.ParseError as e:
        return [f"not well-formed XML: {e}"]
    if root.tag != SVG_NS + "svg":
        return [f"root element {root.tag}, not an svg element of the SVG namespace"]
    faults = []
    for size in ("width", "height"):
        value = root.get(size, "")
        if not is_number(value) or float(value) <= 0:
            faults.append(f"svg {size} {value!r} is not a positive number")
    for element in root.iter():
        name = element.tag[len(SVG_NS):] if element.tag.startswith(SVG_NS) else element.tag
        for attribute in NUMERIC.get(name, ()):
            value = element.get(attribute)
            if value is not None and not is_number(value):
                faults.append(f"{name} {attribute}={value!r} is not a number")
        if name in ("polygon", "polyline"):
            pairs = element.get("points", "").split()
            if not pairs:
                faults.append(f"{name} without points")
            for pair in pairs:
                xy = pair.split(",")
                if len(xy) != 2 or not all(is_number(c) for c in xy):
                    faults.append(f"{name} point {pair!r} is not an x,y pair")
    return faults


def check_off(path):
    with open(path, encoding="ascii", errors="replace") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if not lines or lines[0] != "OFF":
        return ["the first line is not OFF"]
    counts = lines[1].split() if len(lines) > 1 else []
    if len(counts) != 3 or not all(c.isdigit() for c in counts):
        return ["the second line is not the three counts"]
    vertices, faces, edges = map(int, counts)
    if len(lines) != 2 + vertices + faces:
        return [f"{len(lines) - 2} lines after the counts, {vertices} vertices and {faces} faces announced"]
    faults = []
    for k, line in enumerate(lines[2:2 + vertices]):
        words = line.split()
        if len(words) != 3 or not all(is_number(w) for w in words):
            faults.append(f"vertex {k}: {line!r} is not three numbers")
    sides = set()
    for k, line in enumerate(lines[2 + vertices:]):
        words = line.split()
        if not words or not all(w.isdigit() for w in words):
            faults.append(f"face {k}: {line!r} is not a list of integers")
            continue
        corners = [int(w) for w in words[1:]]
        if int(words[0]) != len(corners) or len(corners) < 3:
            faults.append(f"face {k}: {line!r} does not hold its corner count of three or more corners")
        elif any(c >= vertices for c in corners):
            faults.append(f"face {k}: {line!r} names a vertex out of range")
        else:
            for a, b in zip(corners, corners[1:] + corners[:1]):
                sides.add((min(a, b), max(a, b)))
    if not faults and len(sides) != edges:
        faults.append(f"{edges} edges announced, the faces have {len(sides)} sides")
    return faults


CHECKS = {".svg": check_svg, ".off": check_off}


def check(path):
    for suffix, reader in CHECKS.items():
        if path.endswith(suffix):
            return reader(path)
    return None


def main():
    bad = False
    for path in sys.argv[1:]:
        faults = check(path)
        if faults is None:
            print(f"{path}: not a picture or mesh file")
            bad = True
        for fault in faults or ():
            print(f"{path}: {fault}")
            bad = True
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
