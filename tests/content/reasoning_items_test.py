#!/usr/bin/env python3
"""The picture-matrix items of the logical reasoning level (content/art/reasoning/).

  reasoning_items_test.py CONTENT_DIR

A solver of its own works on each item's model (make_matrices.items(), not the pixels): exactly one
answer completes the matrix under the item's rules, and it is the number reasoning.json gives; no
distractor completes it under any rule of a wider library either (so no other reading of the
visible cells leads to it); every distractor differs from the correct answer in one or two visible
attributes; the answers are distinct. The manifest must name every address once at the panel's
sizes, the drawings must keep to thick lines and the palette, and the generator must reproduce
the committed files byte for byte. The solver's own fault finding is checked on broken copies.
"""

import copy
import json
import runpy
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

sys.dont_write_bytecode = True  # importing the generator leaves no __pycache__ in content/

CONTENT = None
ADDRESS = "Assets/ProjectAssets/TexturesAb/逻辑能力测试图/逻辑能力切图/"
MATRIX_PX, ANSWER_PX = 900, 240
OKABE_ITO = {"#E69F00", "#56B4E9", "#009E73", "#F0E442", "#0072B2", "#D55E00", "#CC79A7", "#3A3A3A"}

# Turning a figure by its symmetry angle leaves it looking the same (360: no turn does).
SYMMETRY = {"circle": 1, "square": 90, "diamond": 180, "triangle": 120, "star": 72, "hexagon": 60,
            "heart": 360, "arrow": 360, "jar": 360}
NUMBERS = {"count", "size", "level"}
CYCLES = {"rot": 360, "pos": 4}
COLOURS = {"colour", "inner_colour"}


def answers_of(name):
    return 8 if any(ch in name for ch in "CDE") else 6


# ---- the solver ---------------------------------------------------------------------------------

def visible(cell):
    """The cell as a child sees it: a turn within the figure's symmetry is no turn, an empty jar
    shows no colour, a missing inner figure no inner colour."""
    v = dict(cell)
    if "rot" in v:
        v["rot"] %= SYMMETRY[v["shape"]]
    if v.get("shape") == "jar" and v.get("level") == 0:
        v["colour"] = None
    if v.get("inner") == "none":
        v["inner_colour"] = None
    return v


def distance(a, b):
    """How many visible attributes differ; a set of line pieces counts each piece."""
    a, b = visible(a), visible(b)
    d = 0
    for k in a:
        if isinstance(a[k], frozenset):
            d += len(a[k] ^ b[k])
        else:
            d += a[k] != b[k]
    return d


def lines(grid, along):
    return [list(r) for r in grid] if along == "row" else [list(c) for c in zip(*grid)]


def constant(ls):
    return all(len(set(l)) == 1 for l in ls)


def distribution(ls):
    """Every line holds the same values, each once."""
    first = set(ls[0])
    return all(len(set(l)) == len(l) and set(l) == first for l in ls)


def step(ls, attr, d=None):
    """The same difference between neighbours everywhere (d, when given)."""
    if attr not in NUMBERS and attr not in CYCLES:
        return False
    m = CYCLES.get(attr)
    diffs = {((b - a) % m if m else b - a) for l in ls for a, b in zip(l, l[1:])}
    return len(diffs) == 1 and (d is None or diffs == {d % m if m else d})


SET_OPS = {"union": lambda a, b: a | b, "xor": lambda a, b: a ^ b, "minus": lambda a, b: a - b,
           "rminus": lambda a, b: b - a, "inter": lambda a, b: a & b}
NUMBER_OPS = {"sum": lambda a, b: a + b, "minus": lambda a, b: a - b}


def combined(ls, op):
    """The third cell of every line is made from the first two."""
    return all(len(l) == 3 and op(l[0], l[1]) == l[2] for l in ls)


def ops_for(attr, values):
    if all(isinstance(v, frozenset) for v in values):
        return SET_OPS
    if attr in NUMBERS:
        return NUMBER_OPS
    return {}


def declared(rule, arg, grid, attr):
    """Does the attribute's grid follow the item's named rule?"""
    values = [v for row in grid for v in row]
    if rule == "same":
        return len(set(values)) == 1
    if rule in ("row", "col"):
        return constant(lines(grid, rule))
    if rule == "latin":
        return distribution(lines(grid, "row")) and distribution(lines(grid, "col"))
    if rule in ("step_row", "step_col"):
        return step(lines(grid, rule[5:]), attr, arg)
    ops = ops_for(attr, values)
    if rule in ops:
        return combined(lines(grid, "row"), ops[rule])
    raise AssertionError(f"unknown rule {rule!r} for {attr}")


def explained(grid, attr):
    """Does any rule of the library fit the attribute's grid, along rows or columns?"""
    values = [v for row in grid for v in row]
    ops = ops_for(attr, values)
    for along in ("row", "col"):
        ls = lines(grid, along)
        if constant(ls) or distribution(ls) or step(ls, attr):
            return True
        if len(grid) == 3 and any(combined(ls, op) for op in ops.values()):
            return True
    return False


def attribute_grid(grid, attr):
    return [[visible(c)[attr] for c in row] for row in grid]


def check_item(it, expected_answer):
    """Every fault of one item, as text (empty when it is sound)."""
    faults = []
    name, n, answers = it["name"], it["n"], it["answers"]
    if len(answers) != answers_of(name):
        faults.append(f"{name}: {len(answers)} answers, not {answers_of(name)}")
    cells = [c for row in it["grid"] for c in row if c is not None] + list(answers)
    keys = set(cells[0])
    if any(set(c) != keys for c in cells) or it["grid"][n - 1][n - 1] is not None \
            or len(cells) != n * n - 1 + len(answers):
        return faults + [f"{name}: the cells do not all have the same attributes, or the missing"
                         " cell is not the last"]
    ruled = {a for a, _, _ in it["rules"]}
    if ruled != keys:
        faults.append(f"{name}: rules for {sorted(ruled)}, attributes {sorted(keys)}")
    if "rot" in keys and any(c["shape"] == "circle" for c in cells):
        faults.append(f"{name}: turns a circle")

    def completed(answer):
        grid = [list(row) for row in it["grid"]]
        grid[n - 1][n - 1] = answer
        return grid

    fitting = [k for k, a in enumerate(answers, 1)
               if all(declared(rule, arg, attribute_grid(completed(a), attr), attr)
                      for attr, rule, arg in it["rules"])]
    if fitting != [expected_answer]:
        faults.append(f"{name}: answers {fitting} fit the rules, reasoning.json says {expected_answer}")
    if it["answer"] != expected_answer:
        faults.append(f"{name}: the model's answer is {it['answer']}, reasoning.json says"
                      f" {expected_answer}")
    if not 1 <= expected_answer <= len(answers):
        return faults
    correct = answers[expected_answer - 1]
    for k, a in enumerate(answers, 1):
        if k == expected_answer:
            continue
        d = distance(a, correct)
        if not 1 <= d <= 2:
            faults.append(f"{name}: answer {k} differs from the correct one in {d} attributes")
        grid = completed(a)
        if all(explained(attribute_grid(grid, attr), attr) for attr in keys):
            faults.append(f"{name}: answer {k} also completes the matrix under some rule")
        if it["set"] in ("A", "Ab"):
            changed = {x for x in keys if visible(a)[x] != visible(correct)[x]}
            if changed and changed <= COLOURS:
                faults.append(f"{name}: answer {k} differs from the correct one only in colour")
    if given_away(it):
        faults.append(f"{name}: the answers alone give it away")
    for i in range(len(answers)):
        for j in range(i + 1, len(answers)):
            if distance(answers[i], answers[j]) == 0:
                faults.append(f"{name}: answers {i + 1} and {j + 1} look the same")
    return faults


def centre_score(option, options):
    """How often the option holds the most common value of the answers (ties count for each), per
    attribute and per line piece: the option a child would pick who never looks at the matrix."""
    option, options = visible(option), [visible(o) for o in options]
    score = 0
    for k in option:
        if isinstance(option[k], frozenset):
            for piece in frozenset().union(*(o[k] for o in options)):
                present = sum(piece in o[k] for o in options)
                mine = present if piece in option[k] else len(options) - present
                score += mine >= len(options) - mine
        else:
            counts = {}
            for o in options:
                counts[o[k]] = counts.get(o[k], 0) + 1
            score += counts[option[k]] == max(counts.values())
    return score


def given_away(it):
    """Is the correct answer the one most like the others, alone?"""
    scores = [centre_score(a, it["answers"]) for a in it["answers"]]
    correct = scores.pop(it["answer"] - 1)
    return correct > max(scores)


# Each set's kind of rule, from the model: grid size, how many attributes change, which rules.
def shape_of_set(it):
    full = [list(row) for row in it["grid"]]
    full[-1][-1] = it["answers"][it["answer"] - 1]
    varying = {a for a in full[0][0] if len({repr(visible(c)[a]) for row in full for c in row}) > 1}
    kinds = {rule for _, rule, _ in it["rules"]}
    s = it["set"]
    if s == "A":
        return it["n"] == 2 and len(varying) <= 1 and kinds <= {"same", "row", "col"}
    steps_or_latin = {a for a, r, _ in it["rules"] if r in ("latin", "step_row", "step_col")}
    combos = kinds & {"union", "xor", "minus", "sum"}
    if it["n"] != 3:
        return False
    if s == "Ab":
        return len(steps_or_latin) == 1 and not combos
    if s == "B":
        return len(varying) == 2 and len(steps_or_latin) >= 1 and not combos
    if s == "C":
        return len(varying) >= 2 and {r for a, r, _ in it["rules"]} & {"step_row", "step_col"} \
            and not combos
    if s == "D":
        return len({a for a, r, _ in it["rules"] if r == "latin"}) >= 2 and not combos
    return bool(combos)


def luminance(hex_colour):
    r, g, b = (int(hex_colour[i:i + 2], 16) / 255 for i in (1, 3, 5))
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


class ReasoningItemsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = Path(CONTENT) / "art" / "reasoning"
        cls.script = cls.folder / "make_matrices.py"
        cls.items = runpy.run_path(str(cls.script), run_name="make_matrices")["items"]()
        cls.topics = json.loads((Path(CONTENT) / "topics" / "reasoning.json").read_text("utf-8"))

    def test_the_administered_items_in_test_order(self):
        self.assertEqual([it["name"] for it in self.items], self.topics["QuestionImgs"])
        self.assertEqual(len(self.items), 24)

    def test_every_item_is_solved_by_its_answer_alone(self):
        for it in self.items:
            with self.subTest(item=it["name"]):
                self.assertEqual(check_item(it, self.topics["QuestionAnswer"][it["name"]]), [])

    def test_the_answers_alone_do_not_give_it_away(self):
        # Distractors made only from the correct answer leave it in the middle of them; a decoy (a
        # likely mistake, such as the cell on the left) and its own variants balance that.
        for it in self.items:
            with self.subTest(item=it["name"]):
                self.assertFalse(given_away(it), [centre_score(a, it["answers"])
                                                  for a in it["answers"]])

    def test_difficulty_rises_with_the_sets(self):
        for it in self.items:
            with self.subTest(item=it["name"]):
                self.assertTrue(shape_of_set(it), f"{it['name']} is not of its set's kind")

    def test_the_solver_finds_broken_items(self):
        by_name = {it["name"]: it for it in self.items}

        def swap(it, i, j):
            it["answers"][i], it["answers"][j] = it["answers"][j], it["answers"][i]

        def change(it, k, **attrs):
            it["answers"][k] = {**it["answers"][k], **attrs}

        def turn_all(it, k, rot):
            it["grid"] = [[c if c is None else {**c, "rot": 0} for c in row] for row in it["grid"]]
            it["answers"] = [{**a, "rot": 0} for a in it["answers"]]
            it["rules"] = it["rules"] + [("rot", "same", None)]
            it["answers"][k] = {**it["answers"][it["answer"] - 1], "rot": rot}

        def two_readings(it):
            # circle | circle over triangle | ?: "the same down a column" gives a circle, "the same
            # along a row" a triangle, and the triangle is among the answers.
            top, low = it["grid"][0][0], {**it["grid"][0][0], "shape": "triangle"}
            it["grid"] = [[top, top], [low, None]]
            it["answers"][it["answer"] - 1] = top
            it["answers"][0] = low

        def centred(it):
            # Every distractor one change away from the correct answer: it is their middle.
            correct = it["answers"][it["answer"] - 1]
            wrong = [{**correct, **w} for w in ({"count": 2}, {"count": 4}, {"count": 1},
                                                {"colour": "green"}, {"colour": "sky"})]
            it["answers"] = wrong[:it["answer"] - 1] + [correct] + wrong[it["answer"] - 1:]

        cases = [
            # (item, what breaks, expected fault)
            ("A4", lambda it: swap(it, 1, 3), "answers [4] fit the rules, reasoning.json says 2"),
            ("Ab8", lambda it: change(it, 0, **it["answers"][5]), "answers [1, 6] fit the rules"),
            ("Ab8", lambda it: change(it, 0, **it["answers"][5]), "answers 1 and 6 look the same"),
            ("B3", lambda it: change(it, 0, **{**it["answers"][5], "shape": "heart", "size": 0,
                                               "colour": "red"}),
             "answer 1 differs from the correct one in 3 attributes"),
            ("A4", lambda it: change(it, 0, **{**it["answers"][1], "colour": "orange"}),
             "differs from the correct one only in colour"),
            ("A1", lambda it: turn_all(it, 0, 144), "answers [1, 4] fit the rules"),
            ("A1", lambda it: turn_all(it, 0, 144), "answers 1 and 4 look the same"),
            ("D2", lambda it: it["answers"].pop(), "7 answers, not 8"),
            ("Ab2", lambda it: it.update(rules=[("count", "same", None)] + it["rules"][1:]),
             "answers [] fit the rules"),
            ("E5", lambda it: it.update(rules=[("pieces", "union", None), ("colour", "same", None)]),
             "answers [] fit the rules"),
            ("A4", two_readings, "answer 1 also completes the matrix under some rule"),
            ("B9", centred, "the answers alone give it away"),
            ("C8", lambda it: change(it, 1, level=5, colour="green"), "answers [1, 2] fit the rules"),
            ("E7", lambda it: change(it, 0, pieces=frozenset({"D2", "B", "T", "L", "R"})),
             "answer 1 differs from the correct one in 3 attributes"),
        ]
        for name, breaks, expected in cases:
            with self.subTest(item=name, fault=expected):
                it = copy.deepcopy(by_name[name])
                breaks(it)
                faults = check_item(it, self.topics["QuestionAnswer"][name])
                self.assertTrue(any(expected in f for f in faults), faults)

    def test_the_manifest_names_every_address_once(self):
        manifest = json.loads((self.folder / "pictures.json").read_text("utf-8"))["pictures"]
        expected = {}
        for name in self.topics["QuestionImgs"]:
            expected[f"{ADDRESS}{name}_0.asset"] = MATRIX_PX
            for k in range(1, answers_of(name) + 1):
                expected[f"{ADDRESS}{name}_{k}.asset"] = ANSWER_PX
        addresses = [p["address"] for p in manifest]
        self.assertEqual(len(addresses), len(set(addresses)), "an address twice")
        self.assertEqual(set(addresses), set(expected))
        self.assertEqual(len(addresses), 24 + 12 * 6 + 12 * 8)
        for p in manifest:
            with self.subTest(address=p["address"]):
                size = expected[p["address"]]
                self.assertEqual((p["width"], p["height"]), (size, size))
                self.assertTrue((self.folder / p["source"]).is_file())
                self.assertTrue(p["address"].endswith(Path(p["source"]).stem + ".asset"))
                self.assertIn(p["address"][len(ADDRESS):].split("_")[0], p["source"])

    def test_the_drawings_are_thick_flat_and_wordless(self):
        manifest = json.loads((self.folder / "pictures.json").read_text("utf-8"))["pictures"]
        for p in manifest:
            with self.subTest(source=p["source"]):
                root = ET.parse(self.folder / p["source"]).getroot()
                size = p["width"]
                self.assertEqual((root.get("width"), root.get("height"), root.get("viewBox")),
                                 (str(size), str(size), f"0 0 {size} {size}"))
                dashed = 0
                for el in root.iter():
                    tag = el.tag.split("}")[-1]
                    self.assertNotIn(tag, ("text", "tspan", "image", "linearGradient",
                                           "radialGradient", "filter"))
                    self.assertIsNone(el.get("transform"), "a transform would scale the lines")
                    if el.get("stroke") not in (None, "none"):
                        self.assertGreaterEqual(float(el.get("stroke-width", "1")), 6)
                    dashed += el.get("stroke-dasharray") is not None
                    # Besides the palette only light neutrals (the card, cells, pegs), and the
                    # missing cell's dashed edge, which must show on the card.
                    edge = el.get("stroke") if el.get("stroke-dasharray") is None else None
                    for colour in (el.get("fill"), edge):
                        if colour and colour != "none" and colour.upper() not in OKABE_ITO:
                            self.assertGreater(luminance(colour), 0.75, f"{colour} is not light")
                # The missing cell, an empty dashed box, only in the matrix.
                self.assertEqual(dashed, 1 if size == MATRIX_PX else 0)

    def test_the_generator_reproduces_the_committed_files(self):
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run([sys.executable, "-B", str(self.script), "--out", tmp], check=True,
                           capture_output=True)
            made = {p.relative_to(tmp).as_posix(): p.read_bytes()
                    for p in Path(tmp).rglob("*") if p.is_file()}
        committed = {p.relative_to(self.folder).as_posix(): p.read_bytes()
                     for p in self.folder.rglob("*") if p.is_file() and p != self.script}
        self.assertEqual(sorted(made), sorted(committed), "files missing or left over")
        for rel in made:
            self.assertEqual(made[rel], committed[rel], f"{rel} is not what the generator writes")


if __name__ == "__main__":
    CONTENT = sys.argv.pop(1)
    unittest.main(verbosity=2)
