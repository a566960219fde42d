#!/usr/bin/env python3
"""The readers of tests/pictures.py accept good picture and mesh files and
find the fault of each bad one, so that an example writing a broken file
cannot pass."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pictures  # noqa: E402

SVG = "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>{}</svg>\n"
# A square pyramid: five vertices, four triangles and the base, eight edges.
PYRAMID = ("0 0 0\n1 0 0\n1 1 0\n0 1 0\n0.5 0.5 1.\n"
           "3 0 1 4\n3 1 2 4\n3 2 3 4\n3 3 0 4\n4 0 3 2 1\n")

# (file name, contents, a word of the fault expected, or None for a good file)
CASES = [
    ("good.svg", SVG.format("<rect x='1' y='2' width='3' height='4'/><polygon points='0,0 5,0 5,5'/>"
                            "<circle cx='1.5' cy='-2e1' r='.5'/><text x='3' y='4'>'tau</text>"), None),
    ("unclosed.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>", "XML"),
    ("html.svg", "<html width='1' height='1'/>", "root"),
    ("no_namespace.svg", "<svg width='1' height='1'/>", "root"),
    ("no_size.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", "width"),
    ("bad_number.svg", SVG.format("<line x1='1.' y1='0' x2='1,5' y2='3'/>"), "x2"),
    ("bad_point.svg", SVG.format("<polyline points='0,0 1;1'/>"), "pair"),
    ("empty_polygon.svg", SVG.format("<polygon points=''/>"), "without points"),
    ("good.off", "OFF\n5 5 8\n" + PYRAMID, None),
    ("no_header.off", "5 5 8\n" + PYRAMID, "OFF"),
    ("short_counts.off", "OFF\n5 5\n" + PYRAMID, "counts"),
    ("extra_line.off", "OFF\n5 5 8\n" + PYRAMID + "3 0 1 2\n", "announced"),
    ("missing_face.off", "OFF\n5 6 8\n" + PYRAMID, "announced"),
    ("wrong_edges.off", "OFF\n5 5 9\n" + PYRAMID, "sides"),
    ("bad_vertex.off", "OFF\n5 5 8\n" + PYRAMID.replace("1 1 0", "1 1"), "vertex 2"),
    ("out_of_range.off", "OFF\n5 5 8\n" + PYRAMID.replace("3 3 0 4", "3 3 0 5"), "out of range"),
    ("corner_count.off", "OFF\n5 5 8\n" + PYRAMID.replace("3 0 1 4", "4 0 1 4"), "corner count"),
    ("other.txt", "OFF\n", "kind"),
]


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix="vyr-pictures-") as work:
        for name, text, fault in CASES:
            path = os.path.join(work, name)
            with open(path, "w", encoding="ascii") as f:
                f.write(text)
            found = pictures.check(path)
            if found is None:
                found = ["not of a kind the readers know"]
            if fault is None and found:
                failures.append(f"{name}: a good file, faults found: {found}")
            elif fault is not None and not any(fault in line for line in found):
                failures.append(f"{name}: expected a fault about {fault!r}, found {found}")
    for line in failures:
        print(line)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
