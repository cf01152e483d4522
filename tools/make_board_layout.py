#!/usr/bin/env python3
"""Writes the board's layout and piece shapes into assets/config (run once; the game reads the JSON).

Cube coordinates (x + y + z = 0): rows of one x are horizontal and x grows upwards, y to the right.
A cell's position under the board root is (pitch * (y - z) / 2, pitch * sqrt(3) / 2 * x): neighbours are
one pitch apart, Y lines (one y) run at 60 degrees and Z lines (one z) at 120 degrees.
"""
import json
import math
import os

PITCH = 0.72
RADIUS = 4  # a regular hexagon of side 5
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "config")


def to_local(c):
    x, y, z = c
    return (PITCH * (y - z) / 2.0, PITCH * math.sqrt(3) / 2.0 * x)


def r(v):
    return round(v + 0.0, 4)


def board():
    cells = []
    for x in range(RADIUS, -RADIUS - 1, -1):
        for y in range(-RADIUS, RADIUS + 1):
            z = -x - y
            if abs(z) <= RADIUS:
                cells.append((x, y, z))
    index = {c: i for i, c in enumerate(cells)}
    lines = []
    for axis in range(3):  # X lines (rows), then Y lines, then Z lines
        for v in range(RADIUS, -RADIUS - 1, -1):
            line = [index[c] for c in cells if c[axis] == v]
            lines.append(line)
    half_w, half_h = PITCH / 2.0, PITCH / math.sqrt(3)
    outline = [[r(half_h * math.cos(math.radians(30 + 60 * k))), r(half_h * math.sin(math.radians(30 + 60 * k)))]
               for k in range(6)]
    assert abs(max(p[0] for p in outline) - half_w) < 1e-3
    return {
        "fieldPosition": [0, 1.5, 0],
        "cellPitch": PITCH,
        "cellOutline": outline,
        "cells": [{"id": i, "pos": {"x": c[0], "y": c[1], "z": c[2]},
                   "position": [r(to_local(c)[0]), r(to_local(c)[1]), 0]} for i, c in enumerate(cells)],
        "lines": lines,
        "slots": [[-2.4, -5.1, 0], [0, -5.1, 0], [2.4, -5.1, 0]],
    }


E, W = (0, 1, -1), (0, -1, 1)
NE, SW = (1, 0, -1), (-1, 0, 1)
NW, SE = (1, -1, 0), (-1, 1, 0)
O = (0, 0, 0)


def add(*steps):
    return tuple(sum(s[i] for s in steps) for i in range(3))


def straight(d, n):
    return [add(*([d] * k)) if k else O for k in range(n)]


SHAPES = [
    ("single", [O]),
    ("row 2", straight(E, 2)),
    ("rising 2", straight(NE, 2)),
    ("falling 2", straight(NW, 2)),
    ("row 3", straight(E, 3)),
    ("rising 3", straight(NE, 3)),
    ("falling 3", straight(NW, 3)),
    ("row 4", straight(E, 4)),
    ("rising 4", straight(NE, 4)),
    ("falling 4", straight(NW, 4)),
    ("triangle up", [O, E, NE]),
    ("triangle down", [O, E, SE]),
    ("rhombus right", [O, E, NE, add(NE, E)]),
    ("rhombus left", [O, E, NW, NE]),
    ("rhombus upright", [O, NE, NW, add(NE, NW)]),
    ("bent up", [O, E, add(E, NE)]),
    ("bent down", [O, E, add(E, SE)]),
    ("arc left", [NE, NW, W, SW]),
    ("arc right", [NW, NE, E, SE]),
    ("hook right", [O, E, add(E, E), add(E, E, NE)]),
    ("hook left", [O, E, add(E, E), NW]),
    ("zigzag", [W, O, NE, add(NE, E)]),
    ("tee", [W, O, E, NE]),
    ("propeller", [O, E, NW, SW]),
    ("half ring", [SW, W, NW, NE, E]),
]


def shape_record(number, offsets):
    pts = [to_local(c) for c in offsets]
    cx = (min(p[0] for p in pts) + max(p[0] for p in pts)) / 2.0
    cy = (min(p[1] for p in pts) + max(p[1] for p in pts)) / 2.0
    pivot = min(range(len(offsets)), key=lambda i: (pts[i][0] - cx) ** 2 + (pts[i][1] - cy) ** 2)
    pc = offsets[pivot]
    return {
        "id": number,
        "endPoints": [[r(p[0] - cx), r(p[1] - cy), 0] for p in pts],
        "deltaPos": [{"x": c[0] - pc[0], "y": c[1] - pc[1], "z": c[2] - pc[2]} for c in offsets],
    }


def main():
    with open(os.path.join(ROOT, "BoardLayout.json"), "w") as f:
        json.dump(board(), f, indent=1)
        f.write("\n")
    folder = os.path.join(ROOT, "HexGroupConfig")
    os.makedirs(folder, exist_ok=True)
    for number, (name, offsets) in enumerate(SHAPES, start=1):
        record = shape_record(number, offsets)
        with open(os.path.join(folder, "Shape%02d.json" % number), "w") as f:
            f.write(json.dumps(record) + "\n")
        print(number, name, len(offsets))


if __name__ == "__main__":
    main()
