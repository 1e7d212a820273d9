#!/usr/bin/env python3
"""The 24 picture-matrix items of the logical reasoning level, drawn from a small rule model.

  python3 content/art/reasoning/make_matrices.py [--out DIR]

Every item is a grid (2x2 in set A, 3x3 from Ab on) of cells. A cell is a few attributes (shape,
count, size, rotation, colour, position, an inner figure, a fill level, or a set of line pieces),
and every attribute runs by its own rules along the rows and columns. The bottom right cell is
missing; the answers are the correct cell and distractors that change one or two of its
attributes, placed so that the correct one is at the number reasoning.json gives.

Writes, into this folder (or --out): <item>/0.svg (the matrix, 900x900), <item>/<k>.svg (answer k,
240x240) and pictures.json, the manifest the content pipeline renders them from. The files are
committed; rerun after changing anything here (tests/content/reasoning_items_test.py checks that
they are up to date and solves every item from items()). Standard library only.
"""

import argparse
import json
import math
import random
from pathlib import Path

HERE = Path(__file__).resolve().parent
TOPICS = HERE.parent.parent / "topics" / "reasoning.json"
ADDRESS = "Assets/ProjectAssets/TexturesAb/逻辑能力测试图/逻辑能力切图/"
MATRIX_PX, ANSWER_PX = 900, 240
ANSWER_SHOWN = 220  # the panel's size of an answer, in the matrix's units
FIGURE = 200        # the box a cell's figures are drawn in, in the matrix's units

# Okabe-Ito, safe for the common kinds of colour blindness, and the dark of the outlines.
COLOURS = {"orange": "#E69F00", "sky": "#56B4E9", "green": "#009E73", "yellow": "#F0E442",
           "blue": "#0072B2", "red": "#D55E00", "pink": "#CC79A7", "dark": "#3A3A3A"}
CARD, CELL, EDGE, GAP_FILL, GAP_EDGE, EMPTY, PEG = \
    "#FFF3DC", "#FFFFFF", "#E6D3B3", "#FFF9EE", "#B59F7E", "#EFE6D8", "#E3D6C2"
OUTLINE = COLOURS["dark"]
LINE = 7            # figure outlines, pixels at the rendered size (never below 6)
SIZES = {0: 0.55, 1: 0.78, 2: 1.0}   # small, medium, large: radius factors

# ---- the items ----------------------------------------------------------------------------------


def P1(r, c):
    """A Latin square of order 3: each of 0, 1, 2 once in every row and column."""
    return (r + c) % 3


def P2(r, c):
    """A second Latin square, orthogonal to P1: every pair (P1, P2) occurs once."""
    return (2 * r + c) % 3


def item(name, n, rules, base, cell, wrong, about):
    """rules: (attribute, rule, step) for each rule the item follows; base: the attributes every
    cell shares; cell(r, c): the attributes that vary; wrong: the distractors, each as the changes
    it makes to the correct answer."""
    return {"name": name, "n": n, "rules": rules, "base": base, "cell": cell, "wrong": wrong,
            "about": about}


# The distractors (wrong, as changes to the correct answer: one or two attributes each) come in
# families: the correct answer's own variants, and a decoy's, a likely mistake such as the cell on
# the left or above, with its variants. Each family holds about as many answers as the correct
# one's, so the correct answer is not the one most like all the others (a child who never looks at
# the matrix cannot find it that way), and not the odd one out either.
DEFS = [
    # Set A: 2x2, one attribute, one rule; the missing cell is its neighbour's twin.
    item("A1", 2, [("shape", "same", None), ("colour", "same", None), ("size", "same", None),
                   ("count", "same", None)],
         {"shape": "star", "colour": "orange", "size": 2, "count": 1}, lambda r, c: {},
         [{"size": 0}, {"shape": "circle"}, {"shape": "circle", "count": 2}, {"shape": "heart"},
          {"shape": "heart", "size": 0}],
         "all four cells are the same big orange star"),
    item("A4", 2, [("shape", "col", None), ("colour", "same", None), ("size", "same", None),
                   ("count", "same", None)],
         {"colour": "green", "size": 2, "count": 1},
         lambda r, c: {"shape": ["circle", "triangle"][c]},
         [{"count": 2}, {"shape": "circle"}, {"shape": "circle", "size": 0}, {"shape": "star"},
          {"shape": "star", "size": 0}],
         "shape by column: circle left, triangle right"),
    item("A7", 2, [("size", "col", None), ("shape", "same", None), ("colour", "same", None),
                   ("count", "same", None)],
         {"shape": "square", "colour": "sky", "count": 1},
         lambda r, c: {"size": [2, 0][c]},
         [{"shape": "circle"}, {"size": 2}, {"size": 2, "count": 2}, {"size": 1},
          {"size": 1, "shape": "triangle"}],
         "size by column: big left, small right"),
    item("A10", 2, [("rot", "col", None), ("shape", "same", None), ("colour", "same", None),
                    ("size", "same", None), ("count", "same", None)],
         {"shape": "arrow", "colour": "red", "size": 2, "count": 1},
         lambda r, c: {"rot": [0, 90][c]},
         [{"shape": "triangle"}, {"rot": 0}, {"rot": 0, "size": 0}, {"rot": 180},
          {"rot": 180, "count": 2}],
         "direction by column: the arrow points up on the left, right on the right"),

    # Set Ab: 3x3, one attribute changes (the others stay or follow the row).
    item("Ab2", 3, [("count", "step_row", 1), ("shape", "row", None), ("colour", "same", None),
                    ("size", "same", None)],
         {"colour": "green", "size": 2},
         lambda r, c: {"count": c + 1, "shape": ["circle", "square", "heart"][r]},
         [{"shape": "square"}, {"count": 2}, {"count": 2, "shape": "star"}, {"count": 4},
          {"count": 4, "shape": "square"}],
         "count 1, 2, 3 along every row; one shape a row"),
    item("Ab5", 3, [("size", "step_row", 1), ("shape", "row", None), ("colour", "same", None),
                    ("count", "same", None)],
         {"colour": "orange", "count": 1},
         lambda r, c: {"size": c, "shape": ["diamond", "star", "triangle"][r]},
         [{"shape": "star"}, {"size": 1}, {"size": 1, "shape": "diamond"}, {"size": 0},
          {"size": 0, "shape": "star"}],
         "size small, medium, big along every row; one shape a row"),
    item("Ab8", 3, [("shape", "latin", None), ("colour", "same", None), ("size", "same", None),
                    ("count", "same", None)],
         {"colour": "blue", "size": 2, "count": 1},
         lambda r, c: {"shape": ["circle", "square", "triangle"][P1(r, c)]},
         [{"size": 0}, {"shape": "circle"}, {"shape": "circle", "count": 2}, {"shape": "diamond"},
          {"shape": "diamond", "size": 0}],
         "circle, square, triangle once in every row and column"),
    item("Ab11", 3, [("rot", "step_row", 90), ("rot", "step_col", 90), ("shape", "same", None),
                     ("colour", "same", None), ("size", "same", None), ("count", "same", None)],
         {"shape": "arrow", "colour": "blue", "size": 2, "count": 1},
         lambda r, c: {"rot": 90 * (r + c) % 360},
         [{"size": 0}, {"rot": 270}, {"rot": 270, "shape": "triangle"}, {"rot": 180},
          {"rot": 180, "size": 0}],
         "the arrow turns a quarter clockwise at every step along rows and down columns"),

    # Set B: 3x3, two attributes with their own rules.
    item("B3", 3, [("shape", "latin", None), ("count", "row", None), ("colour", "same", None),
                   ("size", "same", None)],
         {"colour": "sky", "size": 2},
         lambda r, c: {"shape": ["triangle", "star", "circle"][P1(r, c)], "count": r + 1},
         [{"count": 2}, {"shape": "triangle"}, {"shape": "triangle", "count": 2},
          {"shape": "circle"}, {"shape": "circle", "count": 4}],
         "three shapes once in every row and column; 1, 2, 3 figures a row"),
    item("B6", 3, [("size", "step_row", 1), ("shape", "latin", None), ("colour", "same", None),
                   ("count", "same", None)],
         {"colour": "pink", "count": 1},
         lambda r, c: {"size": c, "shape": ["heart", "square", "circle"][P2(r, c)]},
         [{"size": 1}, {"shape": "circle", "size": 1}, {"shape": "circle"}, {"shape": "square"},
          {"shape": "square", "size": 0}],
         "size grows along every row; three shapes once in every row and column"),
    item("B9", 3, [("count", "step_row", 1), ("colour", "latin", None), ("shape", "same", None),
                   ("size", "same", None)],
         {"shape": "star", "size": 2},
         lambda r, c: {"count": c + 1, "colour": ["orange", "sky", "green"][P2(r, c)]},
         [{"count": 2}, {"count": 2, "colour": "green"}, {"colour": "green"}, {"colour": "sky"},
          {"colour": "sky", "count": 4}],
         "count 1, 2, 3 along every row; three colours once in every row and column"),
    item("B12", 3, [("pos", "step_row", 1), ("pos", "step_col", 1), ("shape", "latin", None),
                    ("colour", "same", None), ("size", "same", None)],
         {"colour": "red", "size": 2},
         lambda r, c: {"pos": (r + c) % 4, "shape": ["circle", "triangle", "star"][P1(r, c)]},
         [{"shape": "circle"}, {"pos": 3, "shape": "circle"}, {"pos": 3}, {"pos": 1},
          {"pos": 1, "shape": "star"}],
         "the figure walks one corner clockwise at every step; three shapes once in every row"
         " and column"),

    # Set C: 3x3, progressions of two attributes, 8 answers.
    item("C1", 3, [("count", "step_row", 1), ("size", "step_col", -1), ("shape", "same", None),
                   ("colour", "same", None)],
         {"shape": "circle", "colour": "blue"},
         lambda r, c: {"count": c + 1, "size": 2 - r},
         [{"size": 1}, {"shape": "square"}, {"count": 2}, {"count": 2, "size": 1},
          {"count": 2, "size": 2}, {"count": 4}, {"count": 4, "size": 1}],
         "one more circle at every step along a row; smaller at every step down a column"),
    item("C3", 3, [("rot", "step_row", 90), ("rot", "step_col", 270), ("count", "step_col", 1),
                   ("shape", "same", None), ("colour", "same", None), ("size", "same", None)],
         {"shape": "arrow", "colour": "green", "size": 2},
         lambda r, c: {"rot": 90 * (c - r) % 360, "count": r + 1},
         [{"count": 2}, {"shape": "triangle"}, {"rot": 270}, {"rot": 270, "count": 2},
          {"rot": 270, "count": 4}, {"rot": 90, "count": 2}, {"rot": 90}],
         "the arrows turn a quarter clockwise along a row and back a quarter down a column;"
         " one more arrow at every step down a column"),
    item("C6", 3, [("rot", "step_row", 45), ("rot", "step_col", 135), ("size", "step_row", 1),
                   ("shape", "same", None), ("colour", "same", None), ("count", "same", None)],
         {"shape": "arrow", "colour": "orange", "count": 1},
         lambda r, c: {"rot": 45 * (3 * r + c) % 360, "size": c},
         [{"size": 1}, {"size": 0}, {"rot": 315, "size": 1}, {"rot": 315}, {"rot": 315, "size": 0},
          {"rot": 45}, {"rot": 45, "size": 1}],
         "the arrow turns an eighth clockwise at every cell in reading order; it grows along"
         " every row"),
    item("C8", 3, [("level", "step_row", 1), ("level", "step_col", 1), ("colour", "latin", None),
                   ("shape", "same", None)],
         {"shape": "jar"},
         lambda r, c: {"level": r + c + 1, "colour": ["green", "orange", "sky"][P2(r, c)]},
         [{"colour": "orange"}, {"colour": "sky"}, {"level": 4, "colour": "sky"},
          {"level": 4, "colour": "orange"}, {"level": 4}, {"level": 3},
          {"level": 3, "colour": "orange"}],
         "the jar fills one part more at every step along rows and down columns; three colours"
         " once in every row and column"),

    # Set D: 3x3 Latin squares of two or three attributes, 8 answers.
    item("D2", 3, [("shape", "latin", None), ("colour", "latin", None), ("size", "same", None),
                   ("count", "same", None)],
         {"size": 2, "count": 1},
         lambda r, c: {"shape": ["circle", "triangle", "star"][P1(r, c)],
                       "colour": ["sky", "orange", "pink"][P2(r, c)]},
         [{"colour": "orange"}, {"colour": "pink"}, {"shape": "circle"},
          {"shape": "circle", "colour": "pink"}, {"shape": "circle", "colour": "orange"},
          {"shape": "star"}, {"shape": "star", "size": 0}],
         "three shapes and three colours, each once in every row and column"),
    item("D4", 3, [("shape", "latin", None), ("inner", "latin", None), ("colour", "same", None),
                   ("inner_colour", "same", None), ("size", "same", None), ("count", "same", None)],
         {"colour": "sky", "inner_colour": "yellow", "size": 2, "count": 1},
         lambda r, c: {"shape": ["circle", "square", "hexagon"][P1(r, c)],
                       "inner": ["triangle", "circle", "square"][P2(r, c)]},
         [{"inner": "circle"}, {"inner": "none"}, {"shape": "circle"},
          {"shape": "circle", "inner": "square"}, {"shape": "circle", "inner": "circle"},
          {"shape": "hexagon"}, {"shape": "hexagon", "inner": "circle"}],
         "three outer shapes and three inner shapes, each once in every row and column"),
    item("D7", 3, [("shape", "latin", None), ("count", "latin", None), ("colour", "row", None),
                   ("size", "same", None)],
         {"size": 2},
         lambda r, c: {"shape": ["star", "diamond", "heart"][P1(r, c)], "count": P2(r, c) + 1,
                       "colour": ["orange", "blue", "green"][r]},
         [{"count": 2}, {"colour": "blue"}, {"shape": "star", "count": 3}, {"shape": "star"},
          {"shape": "star", "count": 2}, {"shape": "heart"}, {"shape": "heart", "count": 2}],
         "three shapes and 1, 2, 3 figures, each once in every row and column; one colour a row"),
    item("D10", 3, [("shape", "latin", None), ("colour", "latin", None), ("size", "step_row", 1),
                    ("count", "same", None)],
         {"count": 1},
         lambda r, c: {"shape": ["heart", "diamond", "hexagon"][P1(r, c)],
                       "colour": ["pink", "sky", "orange"][P2(r, c)], "size": c},
         [{"size": 1}, {"colour": "sky"}, {"shape": "heart"}, {"shape": "heart", "colour": "sky"},
          {"shape": "heart", "colour": "orange"}, {"shape": "hexagon"},
          {"shape": "hexagon", "size": 1}],
         "three shapes and three colours, each once in every row and column; the figure grows"
         " along every row"),

    # Set E: the third cell of every row is made from the first two, 8 answers.
    item("E1", 3, [("pieces", "union", None), ("colour", "same", None)],
         {"colour": "blue"},
         lambda r, c: {"pieces": [[{"T", "L"}, {"D1"}, {"T", "L", "D1"}],
                                  [{"V"}, {"H"}, {"V", "H"}],
                                  [{"R", "B"}, {"D2"}, {"R", "B", "D2"}]][r][c]},
         [{"pieces": {"R", "B", "D2", "H"}}, {"pieces": {"B", "D2"}}, {"pieces": {"D2"}},
          {"pieces": {"R", "B"}}, {"pieces": {"R", "B", "T"}}, {"pieces": {"R", "B", "O"}},
          {"pieces": {"R"}}],
         "overlay: the third cell holds the lines of the first two"),
    item("E5", 3, [("pieces", "xor", None), ("colour", "same", None)],
         {"colour": "green"},
         lambda r, c: {"pieces": [[{"T", "V"}, {"T", "B"}, {"V", "B"}],
                                  [{"L", "D1"}, {"D1", "R"}, {"L", "R"}],
                                  [{"H", "T", "D2"}, {"H", "B"}, {"T", "D2", "B"}]][r][c]},
         [{"pieces": {"T", "D2"}}, {"pieces": {"D2", "B"}}, {"pieces": {"T", "D1", "B"}},
          {"pieces": {"T", "D2", "B", "H"}}, {"pieces": {"H", "T", "D2"}},
          {"pieces": {"H", "B", "D2"}}, {"pieces": {"T", "D2", "B", "H", "V"}}],
         "keep the differences: lines in both of the first two cells vanish, the others stay"),
    item("E7", 3, [("pieces", "minus", None), ("colour", "same", None)],
         {"colour": "red"},
         lambda r, c: {"pieces": [[{"T", "B", "L", "R"}, {"T"}, {"B", "L", "R"}],
                                  [{"V", "H", "O"}, {"H"}, {"V", "O"}],
                                  [{"D1", "D2", "T", "B"}, {"D1", "T"}, {"D2", "B"}]][r][c]},
         [{"pieces": {"D2"}}, {"pieces": {"D1", "B"}}, {"pieces": {"D2", "B", "H"}},
          {"pieces": {"D2", "B", "T"}}, {"pieces": {"D1", "D2", "T", "B"}},
          {"pieces": {"D2", "T"}}, {"pieces": {"T", "B", "D2", "O"}}],
         "take away: the second cell's lines are taken from the first"),
    item("E11", 3, [("count", "sum", None), ("shape", "latin", None), ("colour", "row", None),
                    ("size", "same", None)],
         {"size": 2},
         lambda r, c: {"count": [[2, 1, 3], [1, 2, 3], [2, 2, 4]][r][c],
                       "shape": ["circle", "square", "star"][P1(r, c)],
                       "colour": ["pink", "sky", "orange"][r]},
         [{"shape": "star"}, {"colour": "sky"}, {"count": 3}, {"count": 3, "shape": "circle"},
          {"count": 3, "colour": "pink"}, {"count": 2, "shape": "circle"}, {"count": 2}],
         "add: the third cell has as many figures as the first two together; three shapes once"
         " in every row and column; one colour a row"),
]


def frozen(cell):
    return {k: frozenset(v) if isinstance(v, set) else v for k, v in cell.items()}


def items():
    """The model of every item, in test order: name, set, n, rules, grid (rows of cells, the last
    cell None), answers (K cells), answer (the correct answer's number, from 1) and about."""
    topics = json.loads(TOPICS.read_text(encoding="utf-8"))
    by_name = {d["name"]: d for d in DEFS}
    out = []
    for name in topics["QuestionImgs"]:
        d = by_name[name]
        n = d["n"]
        grid = [[frozen({**d["base"], **d["cell"](r, c)}) for c in range(n)] for r in range(n)]
        correct = grid[n - 1][n - 1]
        grid[n - 1][n - 1] = None
        wrong = [frozen({**correct, **w}) for w in d["wrong"]]
        random.Random("sprout-reasoning-" + name).shuffle(wrong)
        answer = topics["QuestionAnswer"][name]
        answers = wrong[:answer - 1] + [correct] + wrong[answer - 1:]
        out.append({"name": name, "set": name.rstrip("0123456789"), "n": n, "rules": d["rules"],
                    "grid": grid, "answers": answers, "answer": answer, "about": d["about"]})
    return out


# ---- drawing ------------------------------------------------------------------------------------


def f(v):
    """A number for the SVG: one decimal, no trailing zeros, never '-0'."""
    s = f"{round(v, 1):.1f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def points(pts):
    return " ".join(f"{f(x)},{f(y)}" for x, y in pts)


def turned(pts, cx, cy, rot):
    a = math.radians(rot)
    ca, sa = math.cos(a), math.sin(a)
    return [(cx + x * ca - y * sa, cy + x * sa + y * ca) for x, y in pts]


def paint(colour):
    return f'fill="{COLOURS[colour]}" stroke="{OUTLINE}" stroke-width="{LINE}" stroke-linejoin="round"'


def polygon(pts, colour):
    return f'<polygon points="{points(pts)}" {paint(colour)}/>'


def figure(shape, cx, cy, R, rot, colour):
    """One figure of radius R centred at (cx, cy), turned rot degrees clockwise."""
    if shape == "circle":
        return f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(0.9 * R)}" {paint(colour)}/>'
    if shape == "square":
        h = 0.8 * R
        return (f'<rect x="{f(cx - h)}" y="{f(cy - h)}" width="{f(2 * h)}" height="{f(2 * h)}" '
                f'rx="{f(0.16 * R)}" {paint(colour)}/>')
    if shape == "diamond":
        pts = [(0, -R), (0.78 * R, 0), (0, R), (-0.78 * R, 0)]
    elif shape == "triangle":
        pts = [(1.05 * R * math.cos(math.radians(a)), 1.05 * R * math.sin(math.radians(a)))
               for a in (-90, 30, 150)]
    elif shape == "hexagon":
        pts = [(0.95 * R * math.cos(math.radians(a)), 0.95 * R * math.sin(math.radians(a)))
               for a in range(-90, 270, 60)]
    elif shape == "star":
        pts = [((R if i % 2 == 0 else 0.48 * R) * math.cos(math.radians(-90 + 36 * i)),
                (R if i % 2 == 0 else 0.48 * R) * math.sin(math.radians(-90 + 36 * i)))
               for i in range(10)]
    elif shape == "arrow":
        pts = [(0, -R), (0.78 * R, -0.1 * R), (0.26 * R, -0.1 * R), (0.26 * R, 0.95 * R),
               (-0.26 * R, 0.95 * R), (-0.26 * R, -0.1 * R), (-0.78 * R, -0.1 * R)]
    elif shape == "heart":
        p = [(0, 0.88), (-1.15, 0.05), (-0.85, -1.05), (0, -0.45), (0.85, -1.05), (1.15, 0.05)]
        (x0, y0), (x1, y1), (x2, y2), (x3, y3), (x4, y4), (x5, y5) = \
            [(cx + x * R, cy + y * R) for x, y in p]
        d = (f"M{f(x0)} {f(y0)} C{f(x1)} {f(y1)} {f(x2)} {f(y2)} {f(x3)} {f(y3)} "
             f"C{f(x4)} {f(y4)} {f(x5)} {f(y5)} {f(x0)} {f(y0)} Z")
        return f'<path d="{d}" {paint(colour)}/>'
    else:
        raise ValueError(f"no shape {shape!r}")
    return polygon(turned(pts, cx, cy, rot), colour)


def jar(cx, cy, R, level, colour):
    """A jar of five parts, the lowest `level` of them filled."""
    w, h = 1.1 * R, 1.8 * R
    x, y = cx - w / 2, cy - h / 2 + 0.1 * R
    inset, gap = 0.13 * R, 0.08 * R
    part = (h - 2 * inset - 4 * gap) / 5
    out = [f'<rect x="{f(cx - 0.22 * R)}" y="{f(y - 0.2 * R)}" width="{f(0.44 * R)}" '
           f'height="{f(0.3 * R)}" rx="{f(0.06 * R)}" {paint("dark")}/>',
           f'<rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="{f(h)}" rx="{f(0.14 * R)}" '
           f'fill="{CELL}" stroke="{OUTLINE}" stroke-width="{LINE}" stroke-linejoin="round"/>']
    for i in range(5):
        top = y + h - inset - (i + 1) * part - i * gap
        fill = COLOURS[colour] if i < level else EMPTY
        out.append(f'<rect x="{f(x + inset)}" y="{f(top)}" width="{f(w - 2 * inset)}" '
                   f'height="{f(part)}" rx="{f(0.05 * R)}" fill="{fill}"/>')
    return out


# The line pieces of set E, on a square from 0.2 to 0.8 of the cell: its four sides, the two
# diagonals, the two middle lines and a ring.
PIECES = {"T": (0.2, 0.2, 0.8, 0.2), "B": (0.2, 0.8, 0.8, 0.8), "L": (0.2, 0.2, 0.2, 0.8),
          "R": (0.8, 0.2, 0.8, 0.8), "D1": (0.2, 0.2, 0.8, 0.8), "D2": (0.8, 0.2, 0.2, 0.8),
          "V": (0.5, 0.2, 0.5, 0.8), "H": (0.2, 0.5, 0.8, 0.5)}
PIECE_ORDER = ["O", "T", "B", "L", "R", "V", "H", "D1", "D2"]


def pieces(cell, x, y, B):
    colour = COLOURS[cell["colour"]]
    width = f(0.06 * B)
    out = [f'<circle cx="{f(x + px * B)}" cy="{f(y + py * B)}" r="{f(0.035 * B)}" fill="{PEG}"/>'
           for py in (0.2, 0.5, 0.8) for px in (0.2, 0.5, 0.8)]
    for p in PIECE_ORDER:
        if p not in cell["pieces"]:
            continue
        if p == "O":
            out.append(f'<circle cx="{f(x + 0.5 * B)}" cy="{f(y + 0.5 * B)}" r="{f(0.2 * B)}" '
                       f'fill="none" stroke="{colour}" stroke-width="{width}"/>')
        else:
            x1, y1, x2, y2 = PIECES[p]
            out.append(f'<line x1="{f(x + x1 * B)}" y1="{f(y + y1 * B)}" x2="{f(x + x2 * B)}" '
                       f'y2="{f(y + y2 * B)}" stroke="{colour}" stroke-width="{width}" '
                       f'stroke-linecap="round"/>')
    return out


GROUPS = {1: [(0, 0)], 2: [(-0.22, 0), (0.22, 0)], 3: [(0, -0.2), (-0.22, 0.18), (0.22, 0.18)],
          4: [(-0.21, -0.21), (0.21, -0.21), (-0.21, 0.21), (0.21, 0.21)]}
CORNERS = [(-0.23, -0.23), (0.23, -0.23), (0.23, 0.23), (-0.23, 0.23)]  # clockwise from top left


def draw_cell(cell, x, y, B, many):
    """The figures of one cell in the box (x, y, B x B). many: the item's grid shows groups of
    figures, so every figure has the group's slot and sizes stay comparable across counts."""
    if "pieces" in cell:
        return pieces(cell, x, y, B)
    cx, cy = x + B / 2, y + B / 2
    scale = SIZES[cell.get("size", 2)]
    if cell.get("shape") == "jar":
        return jar(cx, cy, 0.4 * B * scale, cell["level"], cell["colour"])
    count = cell.get("count", 1)
    if "pos" in cell:
        dx, dy = CORNERS[cell["pos"]]
        spots, R = [(dx, dy)], 0.2 * B
    elif many:
        spots, R = GROUPS[count], 0.18 * B
    elif count == 1:
        spots, R = [(0, 0)], 0.38 * B
    else:
        spots, R = [(-0.25, 0), (0.25, 0)], 0.21 * B
    out = []
    for dx, dy in spots:
        fx, fy, fr = cx + dx * B, cy + dy * B, R * scale
        out.append(figure(cell["shape"], fx, fy, fr, cell.get("rot", 0), cell["colour"]))
        if cell.get("inner", "none") != "none":
            out.append(figure(cell["inner"], fx, fy + (0.08 * fr if cell["shape"] == "triangle"
                                                       else 0), 0.42 * fr, 0,
                              cell["inner_colour"]))
    return out


def svg(size, body, note):
    lines = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
             f'viewBox="0 0 {size} {size}">', f"  <!-- {note} Generated by make_matrices.py. -->"]
    lines += ["  " + b for b in body]
    return "\n".join(lines + ["</svg>", ""])


def matrix_svg(it):
    n = it["n"]
    # The figures are drawn in a box of FIGURE units in the matrix and in the answers alike (the
    # panel shows the 240 px answers at about 220 units), so sizes compare across them.
    side, gap = (256, 26) if n == 3 else (300, 30)
    margin = (MATRIX_PX - n * side - (n - 1) * gap) / 2
    pad = (side - FIGURE) / 2
    many = max(c.get("count", 1) for row in it["grid"] for c in row if c) > 1
    body = [f'<rect width="{MATRIX_PX}" height="{MATRIX_PX}" rx="56" fill="{CARD}"/>']
    for r in range(n):
        for c in range(n):
            x, y = margin + c * (side + gap), margin + r * (side + gap)
            cell = it["grid"][r][c]
            if cell is None:
                body.append(f'<rect x="{f(x + 4)}" y="{f(y + 4)}" width="{f(side - 8)}" '
                            f'height="{f(side - 8)}" rx="28" fill="{GAP_FILL}" stroke="{GAP_EDGE}" '
                            f'stroke-width="8" stroke-dasharray="28 20" stroke-linecap="round"/>')
                continue
            body.append(f'<rect x="{f(x + 3)}" y="{f(y + 3)}" width="{f(side - 6)}" '
                        f'height="{f(side - 6)}" rx="28" fill="{CELL}" stroke="{EDGE}" '
                        f'stroke-width="6"/>')
            body += draw_cell(cell, x + pad, y + pad, side - 2 * pad, many)
    return svg(MATRIX_PX, body, f"Item {it['name']}, the matrix.")


def answer_svg(it, k):
    many = max(c.get("count", 1) for row in it["grid"] for c in row if c) > 1
    body = [f'<rect x="3" y="3" width="{ANSWER_PX - 6}" height="{ANSWER_PX - 6}" rx="30" '
            f'fill="{CELL}" stroke="{EDGE}" stroke-width="6"/>']
    B = round(FIGURE * ANSWER_PX / ANSWER_SHOWN)
    body += draw_cell(it["answers"][k - 1], (ANSWER_PX - B) / 2, (ANSWER_PX - B) / 2, B, many)
    return svg(ANSWER_PX, body, f"Item {it['name']}, answer {k}.")


def files():
    """Every file this script writes, as {path relative to the folder: text}."""
    out, entries = {}, []
    for it in items():
        name = it["name"]
        out[f"{name}/0.svg"] = matrix_svg(it)
        entries.append({"source": f"{name}/0.svg", "address": f"{ADDRESS}{name}_0.asset",
                        "width": MATRIX_PX, "height": MATRIX_PX})
        for k in range(1, len(it["answers"]) + 1):
            out[f"{name}/{k}.svg"] = answer_svg(it, k)
            entries.append({"source": f"{name}/{k}.svg", "address": f"{ADDRESS}{name}_{k}.asset",
                            "width": ANSWER_PX, "height": ANSWER_PX})
    manifest = ",\n".join("    " + json.dumps(e, ensure_ascii=False) for e in entries)
    out["pictures.json"] = '{\n  "pictures": [\n' + manifest + "\n  ]\n}\n"
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=str(HERE), help="folder to write into (default: here)")
    out = Path(parser.parse_args().out)
    made = files()
    for rel, text in made.items():
        path = out / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8", newline="\n")
    print(f"reasoning: {len(made)} files in {out}")


if __name__ == "__main__":
    main()
