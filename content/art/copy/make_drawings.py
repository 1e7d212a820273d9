#!/usr/bin/env python3
"""Writes the copying task's reference drawings, paper sheets and pictures.json.

Rerun by hand after editing: python3 content/art/copy/make_drawings.py
"""
import json
import math
from pathlib import Path

HERE = Path(__file__).resolve().parent
SIZE = 512
BOX = SIZE * 0.70          # the figure's longer side
STROKE = 14
INK = "#3A2A1E"
DRAW_DIR = "Assets/ProjectAssets/TexturesAb/临摹参考图"
PAPER_DIR = "Assets/ProjectAssets/TexturesAb/临摹参考图背景"

# Primitives in free units: ("poly", [(x, y), ...], closed), ("circle", (cx, cy), r),
# ("ellipse", (cx, cy), rx, ry), ("arc", (cx, cy), rx, ry), the half ellipse below its centre.


def poly(*pts, closed=False):
    return ("poly", list(pts), closed)


def circle(c, r):
    return ("circle", c, r)


def lower_arc(c, rx, ry):
    return ("arc", c, rx, ry)


def regular(n, r, start_deg, c=(0, 0)):
    return [(c[0] + r * math.cos(math.radians(start_deg + 360 * i / n)),
             c[1] + r * math.sin(math.radians(start_deg + 360 * i / n))) for i in range(n)]


def bounds(items):
    xs, ys = [], []
    for it in items:
        if it[0] == "poly":
            xs += [p[0] for p in it[1]]
            ys += [p[1] for p in it[1]]
        elif it[0] == "circle":
            (cx, cy), r = it[1], it[2]
            xs += [cx - r, cx + r]
            ys += [cy - r, cy + r]
        elif it[0] == "ellipse":
            (cx, cy), rx, ry = it[1], it[2], it[3]
            xs += [cx - rx, cx + rx]
            ys += [cy - ry, cy + ry]
        else:
            (cx, cy), rx, ry = it[1], it[2], it[3]
            xs += [cx - rx, cx + rx]
            ys += [cy, cy + ry]
    return min(xs), min(ys), max(xs), max(ys)


def to_svg(items, title):
    x0, y0, x1, y1 = bounds(items)
    s = BOX / max(x1 - x0, y1 - y0)
    ox = SIZE / 2 - s * (x0 + x1) / 2
    oy = SIZE / 2 - s * (y0 + y1) / 2

    def f(v):
        return f"{v:.1f}".rstrip("0").rstrip(".")

    def pt(p):
        return f"{f(ox + s * p[0])} {f(oy + s * p[1])}"

    parts = []
    for it in items:
        if it[0] == "poly":
            d = "M" + " L".join(pt(p) for p in it[1]) + (" Z" if it[2] else "")
            parts.append(f'  <path d="{d}"/>')
        elif it[0] == "circle":
            (cx, cy), r = it[1], it[2]
            parts.append(f'  <circle cx="{f(ox + s * cx)}" cy="{f(oy + s * cy)}" r="{f(s * r)}"/>')
        elif it[0] == "ellipse":
            (cx, cy), rx, ry = it[1], it[2], it[3]
            parts.append(f'  <ellipse cx="{f(ox + s * cx)}" cy="{f(oy + s * cy)}" rx="{f(s * rx)}" ry="{f(s * ry)}"/>')
        else:
            (cx, cy), rx, ry = it[1], it[2], it[3]
            d = f"M{pt((cx - rx, cy))} A{f(s * rx)} {f(s * ry)} 0 0 0 {pt((cx + rx, cy))}"
            parts.append(f'  <path d="{d}"/>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">\n'
            f"  <!-- {title} -->\n"
            f'  <g fill="none" stroke="{INK}" stroke-width="{STROKE}" stroke-linecap="round" stroke-linejoin="round">\n'
            + "\n".join("  " + p for p in parts) + "\n  </g>\n</svg>\n")


def clip_outside(a, b, hull):
    """Pieces of segment a-b outside the convex polygon hull (either winding)."""
    t0, t1 = 0.0, 1.0
    n = len(hull)
    # orientation sign of the hull
    area = sum(hull[i][0] * hull[(i + 1) % n][1] - hull[(i + 1) % n][0] * hull[i][1] for i in range(n))
    sign = 1 if area > 0 else -1
    dx, dy = b[0] - a[0], b[1] - a[1]
    for i in range(n):
        p, q = hull[i], hull[(i + 1) % n]
        ex, ey = q[0] - p[0], q[1] - p[1]
        # inside when sign * cross(e, x - p) > 0
        num = sign * (ex * (a[1] - p[1]) - ey * (a[0] - p[0]))
        den = sign * (ex * dy - ey * dx)
        if abs(den) < 1e-12:
            if num < 0:
                return [(a, b)]
            continue
        t = -num / den
        if den > 0:
            t0 = max(t0, t)
        else:
            t1 = min(t1, t)
    if t0 >= t1:
        return [(a, b)]
    at = lambda t: (a[0] + dx * t, a[1] + dy * t)
    out = []
    if t0 > 1e-9:
        out.append((a, at(t0)))
    if t1 < 1 - 1e-9:
        out.append((at(t1), b))
    return out


def box_edges(x0, y0, x1, y1, d):
    """Visible edges of a box seen from the front, a little from above and left."""
    fl = [(x0, y1), (x0, y0), (x1, y0), (x1, y1)]
    e = [(fl[0], fl[1]), (fl[1], fl[2]), (fl[2], fl[3]), (fl[3], fl[0]),
         ((x0, y0), (x0 + d, y0 - d)), ((x1, y0), (x1 + d, y0 - d)),
         ((x0 + d, y0 - d), (x1 + d, y0 - d)), ((x1 + d, y0 - d), (x1 + d, y1 - d)),
         ((x1, y1), (x1 + d, y1 - d))]
    hull = [(x0, y1), (x0, y0), (x0 + d, y0 - d), (x1 + d, y0 - d), (x1 + d, y1 - d), (x1, y1)]
    return e, hull


def overlapping_boxes():
    back, _ = box_edges(0, 0, 200, 150, 70)
    front, hull = box_edges(110, 90, 290, 250, 60)
    items = [poly(a, b) for a, b in front]
    for a, b in back:
        items += [poly(p, q) for p, q in clip_outside(a, b, hull)]
    return items


def star5():
    R, r = 1.0, 0.382
    pts = [(R if i % 2 == 0 else r) for i in range(10)]
    return [poly(*[(pts[i] * math.cos(math.radians(-90 + 36 * i)),
                    pts[i] * math.sin(math.radians(-90 + 36 * i))) for i in range(10)], closed=True)]


def triangle_in_circle():
    return [circle((0, 0), 1), poly(*regular(3, 1, -90), closed=True)]


DRAWINGS = [
    ("vertical line", [poly((0, 0), (0, 1))]),
    ("horizontal line", [poly((0, 0), (1, 0))]),
    ("circle", [circle((0, 0), 1)]),
    ("cross", [poly((0, -1), (0, 1)), poly((-1, 0), (1, 0))]),
    ("diagonal line, rising to the right", [poly((0, 1), (1, 0))]),
    ("square", [poly((0, 0), (1, 0), (1, 1), (0, 1), closed=True)]),
    ("oblique cross", [poly((0, 0), (1, 1)), poly((1, 0), (0, 1))]),
    ("triangle", [poly((0.5, 0), (1, 0.9), (0, 0.9), closed=True)]),
    ("square open on the right, a circle touching its upper arm", [
        poly((1, 0), (0, 0), (0, 1), (1, 1)), circle((1.5, 0), 0.5)]),
    ("three-line star", [poly((0, -1), (0, 1))] + [
        poly((math.cos(math.radians(a)), math.sin(math.radians(a))),
             (-math.cos(math.radians(a)), -math.sin(math.radians(a)))) for a in (30, 150)]),
    ("arrow pointing right", [poly((0, 0), (1, 0)), poly((0.72, -0.28), (1, 0), (0.72, 0.28))]),
    ("two overlapping circles", [circle((-0.33, 0), 0.5), circle((0.33, 0), 0.5)]),
    ("diamond", [poly((0, -1), (0.75, 0), (0, 1), (-0.75, 0), closed=True)]),
    ("triangle inside a circle", triangle_in_circle()),
    ("two overlapping rectangles", [
        poly((0, 0), (1.4, 0), (1.4, 0.8), (0, 0.8), closed=True),
        poly((0.6, 0.45), (2, 0.45), (2, 1.25), (0.6, 1.25), closed=True)]),
    ("house: a square with a roof", [
        poly((0.1, 0.75), (0.1, 1.75), (1.1, 1.75), (1.1, 0.75)),
        poly((-0.1, 0.75), (0.6, 0), (1.3, 0.75), closed=True)]),
    ("circle with a cross through it", [circle((0, 0), 0.78), poly((0, -1), (0, 1)), poly((-1, 0), (1, 0))]),
    ("two diamonds touching at a point", [
        poly((0.5, -0.8), (1, 0), (0.5, 0.8), (0, 0), closed=True),
        poly((1.5, -0.8), (2, 0), (1.5, 0.8), (1, 0), closed=True)]),
    ("five-point star outline", star5()),
    ("six-pointed star: two triangles", [
        poly(*regular(3, 1, -90), closed=True), poly(*regular(3, 1, 90), closed=True)]),
    ("staircase of four steps", [poly((0, 4), (0, 3), (1, 3), (1, 2), (2, 2), (2, 1), (3, 1), (3, 0),
                                      (4, 0), (4, 4), closed=True)]),
    ("wire-frame cube, every edge drawn", [
        poly((0, 0.4), (1, 0.4), (1, 1.4), (0, 1.4), closed=True),
        poly((0.4, 0), (1.4, 0), (1.4, 1), (0.4, 1), closed=True),
        poly((0, 0.4), (0.4, 0)), poly((1, 0.4), (1.4, 0)),
        poly((1, 1.4), (1.4, 1)), poly((0, 1.4), (0.4, 1))]),
    ("cylinder", [("ellipse", (0, 0), 0.7, 0.22),
                  poly((-0.7, 0), (-0.7, 1.5)), poly((0.7, 0), (0.7, 1.5)),
                  lower_arc((0, 1.5), 0.7, 0.22)]),
    ("two overlapping boxes, hidden edges left out", overlapping_boxes()),
]


def write_drawings():
    entries = []
    for i, (title, items) in enumerate(DRAWINGS):
        name = str(4 + i)
        svg = to_svg(items, f"{name}: {title}")
        (HERE / "drawings" / f"{name}.svg").write_text(svg, encoding="utf-8")
        entries.append({"source": f"drawings/{name}.svg", "address": f"{DRAW_DIR}/{name}.png",
                        "width": SIZE, "height": SIZE})
    return entries


PAPERS = [
    ("lined", "faint ruled lines"),
    ("dotted", "a faint dot grid"),
    ("grid", "a soft square grid"),
]


def paper_svg(kind, title):
    W, H = 1200, 900
    x, y, w, h, r = 60, 50, 1080, 790, 44
    clip = f'<clipPath id="sheet"><rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}"/></clipPath>'
    marks = []
    if kind == "lined":
        for ly in range(y + 130, y + h - 40, 66):
            marks.append(f'<path d="M{x + 70} {ly} H{x + w - 70}" stroke="#E9D8BC" stroke-width="3" stroke-linecap="round"/>')
    elif kind == "dotted":
        for dy in range(y + 70, y + h - 40, 54):
            for dx in range(x + 72, x + w - 40, 54):
                marks.append(f'<circle cx="{dx}" cy="{dy}" r="3.2" fill="#EAD9BE"/>')
    else:
        for gx in range(x + 60, x + w, 60):
            marks.append(f'<path d="M{gx} {y} V{y + h}" stroke="#F1E3CB" stroke-width="2"/>')
        for gy in range(y + 55, y + h, 60):
            marks.append(f'<path d="M{x} {gy} H{x + w}" stroke="#F1E3CB" stroke-width="2"/>')
    tint = {"lined": "#FFF6E6", "dotted": "#FFF8EC", "grid": "#FFF4E2"}[kind]
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">
  <!-- Paper sheet for copying: cream, {title}, rounded edge, soft shadow. -->
  <defs>
    <filter id="shadow" x="-10%" y="-10%" width="120%" height="120%">
      <feGaussianBlur stdDeviation="12"/>
    </filter>
    <radialGradient id="glow" cx="0.5" cy="0.45" r="0.75">
      <stop offset="0" stop-color="#FFFFFF" stop-opacity="0.55"/>
      <stop offset="1" stop-color="#FFFFFF" stop-opacity="0"/>
    </radialGradient>
    <linearGradient id="edge" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#EBD6B4" stop-opacity="0"/>
      <stop offset="1" stop-color="#EBD6B4" stop-opacity="0.55"/>
    </linearGradient>
    {clip}
  </defs>
  <rect x="{x + 6}" y="{y + 16}" width="{w}" height="{h}" rx="{r}" fill="#5A3A1A" opacity="0.28" filter="url(#shadow)"/>
  <rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" fill="{tint}"/>
  <g clip-path="url(#sheet)">
    <rect x="{x}" y="{y}" width="{w}" height="{h}" fill="url(#glow)"/>
    {chr(10).join("    " + m for m in marks).lstrip()}
    <rect x="{x}" y="{y + h - 90}" width="{w}" height="90" fill="url(#edge)"/>
  </g>
  <rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" fill="none" stroke="#5A3A1A" stroke-width="8"/>
</svg>
'''


def write_papers():
    entries = []
    for i, (kind, title) in enumerate(PAPERS, 1):
        (HERE / f"paper{i}.svg").write_text(paper_svg(kind, title), encoding="utf-8")
        entries.append({"source": f"paper{i}.svg", "address": f"{PAPER_DIR}/临摹底纸{i}.png",
                        "width": 1200, "height": 900})
    return entries


def main():
    (HERE / "drawings").mkdir(exist_ok=True)
    entries = write_drawings() + write_papers()
    lines = ",\n".join("    " + json.dumps(e, ensure_ascii=False) for e in entries)
    (HERE / "pictures.json").write_text('{\n  "pictures": [\n' + lines + "\n  ]\n}\n", encoding="utf-8")


if __name__ == "__main__":
    main()
