#!/usr/bin/env python3
"""Vellbrook artwork generator.

Draws every picture that the program embeds and writes them into assets/:

  system-buttons.png  729 x 20 RGBA strip of title-bar button cells
  glow.png            41 x 28 RGBA, three 13 x 28 faces of the message-box button
  vellbrook.ico       program icon, 16, 24, 32, 48 and 256 pixels
  small-icon.png      16 x 16 RGBA program icon (tray and title bar)
  msgbox-strip.png    2 x 160 RGBA, the message box's face, sliced and stretched
  msgbox-icons.png    200 x 40 RGBA, five round message-box icons
  notice-skin.png     433 x 209 opaque skin picture of the program's notices
  menu-check.png      16 x 16 RGBA check mark of checked menu items
  combo-frame.png     40 x 26 RGBA, two 20 x 26 combo-box field frames (normal, hot)
  combo-arrow.png     30 x 12 RGBA, two 15 x 12 combo-box arrows (down, up)
  confirm-skin.png    350 x 167 RGBA background of the quit confirmation

Run from anywhere, with nothing but a Python 3 interpreter:

  python3 tools/artwork/generate.py            # writes into <repo>/assets
  python3 tools/artwork/generate.py --out DIR  # writes into DIR instead

The output is deterministic: the same script always produces the same bytes.

The pictures the kit draws at the display's scale are made once more at
1.5 and 2 times their size (NAME-150.png, NAME-200.png): the same shapes
sampled on a finer grid, so they are as sharp as the 1x ones are.

Shapes are signed distance functions (negative inside). A pixel whose centre
lies well inside or outside a shape is decided from one evaluation; pixels
near an edge are supersampled on an 8 x 8 grid, which gives exact-looking
anti-aliasing for strokes that are placed on the pixel grid.
"""

import argparse
import math
import os
import struct
import zlib

SUPERSAMPLE = 8
_SUB = [((i + 0.5) / SUPERSAMPLE, (j + 0.5) / SUPERSAMPLE)
        for j in range(SUPERSAMPLE) for i in range(SUPERSAMPLE)]
_EDGE = 0.75  # beyond this distance from an edge a pixel is fully in or out

# Pixels per picture unit of the canvases made now: 1 for the pictures at
# their own size, 1.5 and 2 for the larger ones (see main).
SCALE = 1.0


# ---------------------------------------------------------------------------
# Shapes: an sdf(x, y) and a bounding box (x0, y0, x1, y1).

class Shape:
    def __init__(self, sdf, box):
        self.sdf = sdf
        self.box = box

    def __or__(self, other):
        a, b = self.sdf, other.sdf
        return Shape(lambda x, y: min(a(x, y), b(x, y)), _box_union(self.box, other.box))

    def __and__(self, other):
        a, b = self.sdf, other.sdf
        return Shape(lambda x, y: max(a(x, y), b(x, y)), _box_meet(self.box, other.box))

    def __sub__(self, other):
        a, b = self.sdf, other.sdf
        return Shape(lambda x, y: max(a(x, y), -b(x, y)), self.box)


def _box_union(p, q):
    return (min(p[0], q[0]), min(p[1], q[1]), max(p[2], q[2]), max(p[3], q[3]))


def _box_meet(p, q):
    return (max(p[0], q[0]), max(p[1], q[1]), min(p[2], q[2]), min(p[3], q[3]))


def union(*shapes):
    out = shapes[0]
    for s in shapes[1:]:
        out = out | s
    return out


def round_rect(x0, y0, x1, y1, r=0.0):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def sdf(x, y):
        qx = abs(x - cx) - hx
        qy = abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r
    return Shape(sdf, (x0, y0, x1, y1))


def rect(x0, y0, x1, y1):
    return round_rect(x0, y0, x1, y1, 0.0)


def rect_outline(x0, y0, x1, y1, width=1.0):
    """A rectangular frame whose outer edge is (x0, y0, x1, y1)."""
    return rect(x0, y0, x1, y1) - rect(x0 + width, y0 + width, x1 - width, y1 - width)


def circle(cx, cy, r):
    return Shape(lambda x, y: math.hypot(x - cx, y - cy) - r, (cx - r, cy - r, cx + r, cy + r))


def segment(ax, ay, bx, by, width, cap="round"):
    """A stroke from a to b; cap is "round", "butt" or "square"."""
    h = width / 2
    dx, dy = bx - ax, by - ay
    length = math.hypot(dx, dy)
    ux, uy = dx / length, dy / length
    box = (min(ax, bx) - h, min(ay, by) - h, max(ax, bx) + h, max(ay, by) + h)
    if cap == "round":
        def sdf(x, y):
            t = max(0.0, min(length, (x - ax) * ux + (y - ay) * uy))
            return math.hypot(x - ax - ux * t, y - ay - uy * t) - h
        return Shape(sdf, box)
    ext = h if cap == "square" else 0.0
    mx, my = (ax + bx) / 2, (ay + by) / 2
    hl = length / 2 + ext

    def sdf(x, y):
        px, py = x - mx, y - my
        qx = abs(px * ux + py * uy) - hl
        qy = abs(-px * uy + py * ux) - h
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0)
    return Shape(sdf, box)


def polyline(points, width, closed=False):
    """A stroked path with round joins and round ends."""
    pts = list(points) + ([points[0]] if closed else [])
    return union(*[segment(*pts[i], *pts[i + 1], width) for i in range(len(pts) - 1)])


def arc_points(cx, cy, r, a0, a1, steps):
    """Points on a circle from angle a0 to a1 (degrees, y down, 0 = east)."""
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
             cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]


def translate(shape, dx, dy):
    f = shape.sdf
    b = shape.box
    return Shape(lambda x, y: f(x - dx, y - dy), (b[0] + dx, b[1] + dy, b[2] + dx, b[3] + dy))


# ---------------------------------------------------------------------------
# Canvas: premultiplied RGBA floats.

def rgba(hex_colour, alpha=1.0):
    v = int(hex_colour.lstrip("#"), 16)
    return ((v >> 16 & 255) / 255, (v >> 8 & 255) / 255, (v & 255) / 255, alpha)


def vertical_gradient(y0, y1, stops):
    """A paint that blends a list of (position 0..1, colour) stops from y0 to y1."""
    def paint(x, y):
        t = min(1.0, max(0.0, (y - y0) / (y1 - y0)))
        for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
            if t <= p1:
                u = 0.0 if p1 == p0 else (t - p0) / (p1 - p0)
                return tuple(a + (b - a) * u for a, b in zip(c0, c1))
        return stops[-1][1]
    return paint


class Canvas:
    def __init__(self, width, height):
        # width and height in picture units; the pixels are SCALE times more.
        self.s = SCALE
        self.w = int(round(width * self.s))
        self.h = int(round(height * self.s))
        self.px = [0.0] * (self.w * self.h * 4)

    def coverage(self, shape):
        """Yields (x, y, coverage) for every pixel the shape touches."""
        s = self.s
        x0, y0, x1, y1 = shape.box
        ix0 = max(0, int(math.floor(x0 * s)) - 1)
        iy0 = max(0, int(math.floor(y0 * s)) - 1)
        ix1 = min(self.w, int(math.ceil(x1 * s)) + 1)
        iy1 = min(self.h, int(math.ceil(y1 * s)) + 1)
        sdf = shape.sdf
        for py in range(iy0, iy1):
            for px in range(ix0, ix1):
                d = sdf((px + 0.5) / s, (py + 0.5) / s) * s
                if d >= _EDGE:
                    continue
                if d <= -_EDGE:
                    cov = 1.0
                else:
                    hits = 0
                    for sx, sy in _SUB:
                        if sdf((px + sx) / s, (py + sy) / s) < 0:
                            hits += 1
                    if not hits:
                        continue
                    cov = hits / len(_SUB)
                yield px, py, cov

    def blend(self, px, py, colour, amount):
        r, g, b, a = colour
        a *= amount
        if a <= 0:
            return
        i = (py * self.w + px) * 4
        p = self.px
        k = 1.0 - a
        p[i] = r * a + p[i] * k
        p[i + 1] = g * a + p[i + 1] * k
        p[i + 2] = b * a + p[i + 2] * k
        p[i + 3] = a + p[i + 3] * k

    def fill(self, shape, paint, opacity=1.0):
        solid = None if callable(paint) else paint
        for px, py, cov in self.coverage(shape):
            colour = solid or paint((px + 0.5) / self.s, (py + 0.5) / self.s)
            self.blend(px, py, colour, cov * opacity)

    def mask(self, shape):
        """The shape's coverage as a list of floats, one per pixel."""
        m = [0.0] * (self.w * self.h)
        for px, py, cov in self.coverage(shape):
            m[py * self.w + px] = cov
        return m

    def fill_mask(self, m, colour, opacity=1.0):
        for i, cov in enumerate(m):
            if cov > 0:
                self.blend(i % self.w, i // self.w, colour, cov * opacity)

    def rgba8(self):
        """Straight (not premultiplied) 8-bit RGBA rows; transparent pixels are all zero."""
        rows = []
        p = self.px
        for y in range(self.h):
            row = bytearray()
            for x in range(self.w):
                i = (y * self.w + x) * 4
                a = p[i + 3]
                a8 = int(round(min(1.0, a) * 255))
                if a8 == 0:
                    row += b"\0\0\0\0"
                    continue
                row += bytes(int(round(min(1.0, max(0.0, p[i + c] / a)) * 255)) for c in range(3))
                row.append(a8)
            rows.append(bytes(row))
        return rows


def blur(m, w, h, radius):
    """Box blur of a coverage mask, applied twice for a soft, tent-shaped falloff.

    w and h are the mask's pixels; the radius is in picture units."""
    radius = max(1, int(round(radius * SCALE))) if SCALE != 1.0 else radius

    def one_pass(src):
        tmp = [0.0] * (w * h)
        n = 2 * radius + 1
        for y in range(h):
            for x in range(w):
                s = 0.0
                for k in range(-radius, radius + 1):
                    if 0 <= x + k < w:
                        s += src[y * w + x + k]
                tmp[y * w + x] = s / n
        out = [0.0] * (w * h)
        for y in range(h):
            for x in range(w):
                s = 0.0
                for k in range(-radius, radius + 1):
                    if 0 <= y + k < h:
                        s += tmp[(y + k) * w + x]
                out[y * w + x] = s / n
        return out
    return one_pass(one_pass(m))


# ---------------------------------------------------------------------------
# File formats.

def png_bytes(width, rows):
    """An RGBA PNG; each row is filtered with the filter giving the smallest sum (a common heuristic)."""
    bpp = 4
    prev = bytes(width * bpp)
    raw = bytearray()
    for row in rows:
        best = None
        for ftype in range(5):
            out = bytearray(len(row))
            for i, v in enumerate(row):
                left = row[i - bpp] if i >= bpp else 0
                up = prev[i]
                ul = prev[i - bpp] if i >= bpp else 0
                if ftype == 0:
                    pred = 0
                elif ftype == 1:
                    pred = left
                elif ftype == 2:
                    pred = up
                elif ftype == 3:
                    pred = (left + up) // 2
                else:
                    pa, pb, pc = abs(up - ul), abs(left - ul), abs(left + up - 2 * ul)
                    pred = left if pa <= pb and pa <= pc else (up if pb <= pc else ul)
                out[i] = (v - pred) & 255
            score = sum(v if v < 128 else 256 - v for v in out)
            if best is None or score < best[0]:
                best = (score, ftype, out)
        raw.append(best[1])
        raw += best[2]
        prev = row

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    header = struct.pack(">IIBBBBB", width, len(rows), 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def dib_icon_bytes(size, rows):
    """A classic icon image: BITMAPINFOHEADER, bottom-up BGRA pixels and an AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for x in range(size):
            r, g, b, a = row[4 * x:4 * x + 4]
            pixels += bytes((b, g, r, a))
    stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(stride)
        for x in range(size):
            if row[4 * x + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def ico_bytes(images):
    """An icon file from (size, rows) pairs; 256-pixel images are stored as PNG."""
    entries = []
    blobs = []
    offset = 6 + 16 * len(images)
    for size, rows in images:
        blob = png_bytes(size, rows) if size >= 256 else dib_icon_bytes(size, rows)
        dim = 0 if size >= 256 else size
        entries.append(struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(blobs)


# ---------------------------------------------------------------------------
# Title-bar buttons.

SPRITE_WIDTH, SPRITE_HEIGHT = 729, 20
# Kind name and the left edge of its normal, hot and pressed cells.
SPRITE_CELLS = [
    ("close", (0, 40, 80)),
    ("maximise", (120, 149, 178)),
    ("restore", (207, 236, 265)),
    ("minimise", (294, 323, 352)),
    ("menu", (381, 410, 439)),
    ("skin", (468, 497, 526)),
    ("help", (555, 584, 613)),
    ("settings", (642, 671, 700)),
]
CLOSE_WIDTH, BUTTON_WIDTH = 39, 28
# The button shows sprite rows 2 to 20; the last row lies past the strip and
# stays empty, so the drawn cell is rows 3 to 18 with its centre at y = 11.
HIGHLIGHT_TOP, HIGHLIGHT_BOTTOM = 3, 19
CENTRE_Y = 11.0
STROKE = 1.0    # width of straight glyph lines, on the pixel grid
DIAGONAL = 1.4  # width of slanted glyph lines, which anti-aliasing thins out

WHITE = rgba("#FFFFFF")
HOT = rgba("#FFFFFF", 0.22)
PRESSED = rgba("#000000", 0.22)
CLOSE_HOT = rgba("#E81123", 0.92)
CLOSE_PRESSED = rgba("#A50D18", 0.92)
GLYPH_SHADOW = rgba("#000000", 0.28)


def glyph(kind, cx, cy):
    """The glyph of one button kind centred on (cx, cy); cx and cy lie on pixel edges."""
    if kind == "close":
        r = 5.0
        return (segment(cx - r, cy - r, cx + r, cy + r, DIAGONAL, "butt")
                | segment(cx - r, cy + r, cx + r, cy - r, DIAGONAL, "butt"))
    if kind == "maximise":
        return rect_outline(cx - 5, cy - 5, cx + 5, cy + 5, STROKE)
    if kind == "restore":
        front = rect_outline(cx - 5, cy - 3, cx + 3, cy + 5, STROKE)
        back = rect_outline(cx - 3, cy - 5, cx + 5, cy + 3, STROKE) - rect(cx - 5, cy - 3, cx + 3 + STROKE, cy + 5)
        return front | back
    if kind == "minimise":
        return rect(cx - 5, cy, cx + 5, cy + STROKE)
    if kind == "menu":
        return polyline([(cx - 5.0, cy - 2.5), (cx, cy + 2.5), (cx + 5.0, cy - 2.5)], DIAGONAL)
    if kind == "skin":
        # A shirt: collar, shoulders, short sleeves, body.
        collar = arc_points(cx, cy - 5.2, 2.0, 0, 180, 8)
        outline = ([(cx + 2.0, cy - 5.2), (cx + 5.6, cy - 3.6), (cx + 4.4, cy - 0.8), (cx + 3.4, cy - 1.3),
                    (cx + 3.4, cy + 4.8), (cx - 3.4, cy + 4.8), (cx - 3.4, cy - 1.3), (cx - 4.4, cy - 0.8),
                    (cx - 5.6, cy - 3.6), (cx - 2.0, cy - 5.2)] + collar[::-1][1:-1])
        return polyline(outline, STROKE * 1.15, closed=True)
    if kind == "help":
        hook = arc_points(cx, cy - 2.2, 2.9, 180, 405, 18)
        end = hook[-1]
        stem = [(cx + 0.0, cy + 0.6), (cx + 0.0, cy + 1.6)]
        return (polyline(hook + [(cx + 0.0, end[1] + 1.2)] + stem, DIAGONAL)
                | circle(cx, cy + 4.3, 1.0))
    if kind == "settings":
        teeth = []
        for i in range(8):
            a = math.radians(22.5 + 45 * i)
            teeth.append(segment(cx + 3.0 * math.cos(a), cy + 3.0 * math.sin(a),
                                 cx + 5.4 * math.cos(a), cy + 5.4 * math.sin(a), 2.0, "butt"))
        return union(circle(cx, cy, 3.6), *teeth) - circle(cx, cy, 2.1)
    raise ValueError(kind)


def draw_system_buttons():
    canvas = Canvas(SPRITE_WIDTH, SPRITE_HEIGHT)
    for kind, cells in SPRITE_CELLS:
        width = CLOSE_WIDTH if kind == "close" else BUTTON_WIDTH
        for state, x0 in enumerate(cells):
            if state:
                if kind == "close":
                    colour = CLOSE_HOT if state == 1 else CLOSE_PRESSED
                    plate = round_rect(x0 + 1, HIGHLIGHT_TOP, x0 + width - 1, HIGHLIGHT_BOTTOM, 3.0)
                else:
                    colour = HOT if state == 1 else PRESSED
                    plate = round_rect(x0 + 2, HIGHLIGHT_TOP, x0 + width - 2, HIGHLIGHT_BOTTOM, 3.0)
                canvas.fill(plate, colour)
            # Glyphs are centred on a pixel edge; the close cell is odd, so its
            # centre moves half a pixel right to keep the strokes on the grid.
            cx = x0 + math.ceil(width / 2)
            shape = glyph(kind, cx, CENTRE_Y)
            shadow = blur(canvas.mask(translate(shape, 0, 0.5)), canvas.w, canvas.h, 1)
            canvas.fill_mask(shadow, GLYPH_SHADOW)
            canvas.fill(shape, WHITE)
    return canvas


# ---------------------------------------------------------------------------
# Message-box button faces.

GLOW_CELL_W, GLOW_CELL_H = 13, 28
GLOW_CELLS = [0, 14, 28]  # normal, hot, pressed
GLOW_FACE_BOTTOM = 25     # the face covers rows 0 to 24, a soft shadow the three below

GLOW_STATES = [
    {   # normal: white glass on a light grey bottom half
        "border": rgba("#8E959C"), "top": [(0.0, rgba("#FFFFFF")), (0.48, rgba("#F7F8F9")),
                                            (0.5, rgba("#E9ECEE")), (1.0, rgba("#F3F4F5"))],
        "shine": rgba("#FFFFFF", 0.85), "glow": None, "shadow": 0.13,
    },
    {   # hot: cool blue glass with a faint outer glow
        "border": rgba("#3C8DD0"), "top": [(0.0, rgba("#F6FBFF")), (0.48, rgba("#E4F2FC")),
                                            (0.5, rgba("#C9E5F8")), (1.0, rgba("#DDF0FC"))],
        "shine": rgba("#FFFFFF", 0.9), "glow": rgba("#5DB1F0", 0.35), "shadow": 0.13,
    },
    {   # pressed: deeper blue, lit from below, shadowed at the top
        "border": rgba("#2A679C"), "top": [(0.0, rgba("#BFDCF2")), (0.48, rgba("#CDE4F5")),
                                            (0.5, rgba("#B6D7EF")), (1.0, rgba("#C8E2F5"))],
        "shine": rgba("#FFFFFF", 0.35), "glow": None, "shadow": 0.08, "inner_shadow": rgba("#1F4F7A", 0.25),
    },
]


def draw_glow():
    canvas = Canvas(GLOW_CELLS[-1] + GLOW_CELL_W, GLOW_CELL_H)
    for x0, st in zip(GLOW_CELLS, GLOW_STATES):
        left, right, top, bottom = x0 + 1, x0 + GLOW_CELL_W - 1, 0, GLOW_FACE_BOTTOM
        # Soft shadow under the face: three rows fading out.
        for i, a in enumerate((1.0, 0.45, 0.18)):
            canvas.fill(round_rect(left + 1 + i * 0.5, bottom + i, right - 1 - i * 0.5, bottom + 1 + i, 0.5),
                        rgba("#000000", st["shadow"] * a))
        if st["glow"]:
            canvas.fill(round_rect(left - 1, top, right + 1, bottom + 1, 3.5)
                        - round_rect(left, top, right, bottom, 3.0), st["glow"])
        canvas.fill(round_rect(left, top, right, bottom, 3.0), st["border"])
        face = round_rect(left + 1, top + 1, right - 1, bottom - 1, 2.0)
        canvas.fill(face, vertical_gradient(top + 1, bottom - 1, st["top"]))
        # A one-pixel inner highlight along the top and down the upper sides.
        ring = face - round_rect(left + 2, top + 2, right - 2, bottom - 1, 1.5)
        canvas.fill(ring & rect(left, top, right, top + 13), st["shine"])
        if "inner_shadow" in st:
            canvas.fill(rect(left + 1, top + 1, right - 1, top + 2) & face, st["inner_shadow"])
    return canvas


# ---------------------------------------------------------------------------
# Program icon: three rising candlesticks on a rounded blue square.

ICON_SIZES = [16, 24, 32, 48, 256]


ICON_GRADIENT = [(0.0, rgba("#3A8EE6")), (1.0, rgba("#1B4F9E"))]
ICON_EDGE = rgba("#0E2F66", 0.45)
ICON_SHADOW = rgba("#0A2350", 0.35)
# (wick top, body top, body bottom, wick bottom) of each candle, in sixteenths of the icon.
CANDLE_ROWS = [(6, 8, 13, 14), (4, 5, 10, 12), (2, 3, 8, 10)]


def draw_icon(s):
    canvas = Canvas(s, s)
    k = s / 16.0
    margin = {16: 0, 24: 1, 32: 1, 48: 2}.get(s, round(s / 24))
    radius = max(3.0, s * 0.19)
    tile = round_rect(margin, margin, s - margin, s - margin, radius)
    canvas.fill(tile, vertical_gradient(margin, s - margin, ICON_GRADIENT))
    if s >= 48:
        line = max(1.0, s / 96)
        canvas.fill(tile - round_rect(margin + line, margin + line, s - margin - line, s - margin - line,
                                      radius - line), ICON_EDGE)

    # Candle widths and gap on the pixel grid; the wick sits in the middle of its body.
    body_w = round(3 * k)
    wick_w = max(1, round(k))
    if (body_w - wick_w) % 2:
        body_w += 1
    gap = max(1, round(k))
    start = (s - (3 * body_w + 2 * gap)) // 2
    corner = 0.0 if s < 32 else k * 0.35
    candles = []
    for i, rows in enumerate(CANDLE_ROWS):
        x = start + i * (body_w + gap)
        wx = x + (body_w - wick_w) // 2
        wt, bt, bb, wb = (round(v * k) for v in rows)
        candles.append(rect(wx, wt, wx + wick_w, wb) | round_rect(x, bt, x + body_w, bb, corner))
    mark = union(*candles)
    if s >= 24:
        canvas.fill(translate(mark, 0, max(1.0, k * 0.4)), ICON_SHADOW)
    canvas.fill(mark, WHITE)
    return canvas


# ---------------------------------------------------------------------------
# Message box: the face strip, the five icons and the notice skin.

# Alpha of the face's top part (rows 0 to 96), eased from a faint top edge
# into the nearly opaque body: key rows and their alphas.
STRIP_TOP_KEYS = [(0, 58), (1, 56), (2, 59), (3, 63), (4, 67), (28, 188), (40, 211), (60, 225), (80, 230),
                  (96, 234)]


def _eased(keys, row):
    """Alpha at a row: smoothstep between the two key rows around it."""
    for (r0, a0), (r1, a1) in zip(keys, keys[1:]):
        if r0 <= row <= r1:
            t = (row - r0) / (r1 - r0)
            if r1 - r0 > 1:
                t = t * t * (3 - 2 * t) * 0.5 + t * 0.5  # half smoothstep keeps the slope from flattening out
            return a0 + (a1 - a0) * t
    return keys[-1][1]


def msgbox_strip_rows():
    """2 x 160 straight RGBA rows; both columns alike."""
    rows = []
    for y in range(160):
        if y <= 96:
            px = (255, 255, 255, int(round(_eased(STRIP_TOP_KEYS, y))))
        elif y <= 128:
            t = (y - 97) / 31
            px = (254 - int(round(2 * t)), 255 - int(round(2 * t)), 255 - int(round(t)), 233 + int(round(7 * t)))
        elif y == 129:
            px = (253, 254, 255, 250)
        elif y == 130:
            px = (255, 255, 255, 165)  # the light line above the button bar
        else:
            px = (252, 253, 254, 205 if y == 159 else 204)
        rows.append(bytes(px * 2))
    return rows


ICON_RED = [(0.0, rgba("#F4754E")), (1.0, rgba("#D9401F"))]
ICON_BLUE = [(0.0, rgba("#6DB8F2")), (1.0, rgba("#2F86D6"))]
ICON_GREEN = [(0.0, rgba("#63C86A")), (1.0, rgba("#2F9A3C"))]


def icon_mark(kind, cx, cy):
    """The white mark of one icon, centred on (cx, cy)."""
    if kind == "error":
        d = 7.0
        return segment(cx - d, cy - d, cx + d, cy + d, 4.0) | segment(cx - d, cy + d, cx + d, cy - d, 4.0)
    if kind == "warning":
        return segment(cx, cy - 10, cx, cy + 3, 4.4) | circle(cx, cy + 9.5, 2.5)
    if kind == "question":
        hook = arc_points(cx, cy - 5, 6.0, 190, 400, 14)
        return polyline(hook + [(cx, cy + 3.5)], 3.8) | circle(cx, cy + 10, 2.4)
    if kind == "information":
        return circle(cx, cy - 9, 2.6) | segment(cx, cy - 3, cx, cy + 10, 4.4) | \
            segment(cx - 3.5, cy + 10, cx + 3.5, cy + 10, 2.0, "butt")
    if kind == "check":
        return polyline([(cx - 9, cy + 0.5), (cx - 3, cy + 7), (cx + 9.5, cy - 7)], 4.2)
    raise ValueError(kind)


MSGBOX_ICONS = [("error", ICON_RED), ("warning", ICON_RED), ("question", ICON_BLUE), ("information", ICON_BLUE),
                ("check", ICON_GREEN)]


def draw_msgbox_icons():
    canvas = Canvas(200, 40)
    for i, (kind, gradient) in enumerate(MSGBOX_ICONS):
        cx, cy = i * 40 + 20, 20
        # A soft shadow under a round badge with a darker rim and a glassy top.
        canvas.fill_mask(blur(canvas.mask(circle(cx, cy + 1, 17.5)), canvas.w, canvas.h, 1), rgba("#000000", 0.28))
        canvas.fill(circle(cx, cy, 18.0), vertical_gradient(cy - 18, cy + 18, gradient))
        canvas.fill(circle(cx, cy, 18.0) - circle(cx, cy, 17.0), rgba("#000000", 0.18))
        canvas.fill(circle(cx, cy, 16.5) & rect(cx - 18, cy - 18, cx + 18, cy - 2),
                    vertical_gradient(cy - 17, cy - 2, [(0.0, rgba("#FFFFFF", 0.35)), (1.0, rgba("#FFFFFF", 0.0))]))
        mark = icon_mark(kind, cx, cy)
        canvas.fill(translate(mark, 0, 0.8), rgba("#000000", 0.18))
        canvas.fill(mark, WHITE)
    return canvas


def notice_skin_rows():
    """433 x 209 opaque: light grey above row 139, darker grey from it."""
    light, dark = bytes((0xCC, 0xCC, 0xCC, 255)) * 433, bytes((0xA8, 0xA8, 0xA8, 255)) * 433
    return [light if y < 139 else dark for y in range(209)]


# ---------------------------------------------------------------------------
# Check mark of checked menu items: a short and a long stroke.

CHECK_COLOUR = rgba("#1E4863")


def draw_menu_check():
    canvas = Canvas(16, 16)
    canvas.fill(polyline([(3.5, 8.5), (6.5, 11.5), (12.5, 4.5)], 1.8), CHECK_COLOUR)
    return canvas


# ---------------------------------------------------------------------------
# Check boxes of list rows: four 17 x 17 cells (unchecked, unchecked hot,
# checked, checked hot), each a 13 x 13 square with a white translucent face
# in a slate border, the checked ones with a dark slate tick.

LIST_CHECK_FACE = rgba("#FFFFFF", 200 / 255)
LIST_CHECK_HOT_FACE = rgba("#FFFFFF", 235 / 255)
LIST_CHECK_BORDER = rgba("#5A6B7C")
LIST_CHECK_HOT_BORDER = rgba("#3C7DA8")
LIST_CHECK_TICK = rgba("#27333F")


def draw_list_check():
    canvas = Canvas(68, 17)
    for cell in range(4):
        x0, y0 = cell * 17 + 2, 2
        hot = cell % 2 == 1
        canvas.fill(rect(x0 + 1, y0 + 1, x0 + 12, y0 + 12), LIST_CHECK_HOT_FACE if hot else LIST_CHECK_FACE)
        canvas.fill(rect_outline(x0, y0, x0 + 13, y0 + 13), LIST_CHECK_HOT_BORDER if hot else LIST_CHECK_BORDER)
        if cell >= 2:
            canvas.fill(polyline([(x0 + 3.0, y0 + 6.5), (x0 + 5.5, y0 + 9.5), (x0 + 10.0, y0 + 3.5)], 1.8),
                        LIST_CHECK_TICK)
    return canvas


# ---------------------------------------------------------------------------
# Combo-box field: a white, slightly translucent face in a one-pixel rounded
# border, grey-blue when normal, blue with a faint outer glow when hot. The
# kit stretches each 20 x 26 cell as a nine-grid.

COMBO_FACE = rgba("#FFFFFF", 230 / 255)
COMBO_NORMAL_BORDER = [(0.0, rgba("#457998")), (1.0, rgba("#78A0B7"))]
COMBO_HOT_BORDER = [(0.0, rgba("#2E85B8")), (1.0, rgba("#2E85B8"))]
COMBO_GLOW = rgba("#309CEE", 0.25)


def draw_combo_frame():
    canvas = Canvas(40, 26)
    for x0, border in ((0, COMBO_NORMAL_BORDER), (20, COMBO_HOT_BORDER)):
        outer = round_rect(x0 + 1, 1, x0 + 19, 25, 3.0)
        inner = round_rect(x0 + 2, 2, x0 + 18, 24, 2.0)
        if x0:
            canvas.fill(round_rect(x0, 0, x0 + 20, 26, 4.0) - outer, COMBO_GLOW)
        canvas.fill(inner, COMBO_FACE)
        canvas.fill(outer - inner, vertical_gradient(1, 25, border))
    return canvas


# Combo-box arrow: a small triangle, dark slate blue, in a soft white glow.
ARROW_GRADIENT = [(0.0, rgba("#1E4863")), (1.0, rgba("#3F6983"))]


def _triangle(points):
    edges = [segment(*points[i], *points[(i + 1) % 3], 0.01, "butt") for i in range(3)]

    def sdf(x, y):
        d = min(e.sdf(x, y) for e in edges)
        inside = True
        for i in range(3):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % 3]
            if (bx - ax) * (y - ay) - (by - ay) * (x - ax) < 0:
                inside = False
        return -d if inside else d
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return Shape(sdf, (min(xs), min(ys), max(xs), max(ys)))


def draw_combo_arrow():
    canvas = Canvas(30, 12)
    for x0, up in ((0, False), (15, True)):
        if up:
            pts = [(x0 + 7.5, 3.5), (x0 + 11.5, 8.0), (x0 + 3.5, 8.0)]
            stops = ARROW_GRADIENT[::-1]
        else:
            pts = [(x0 + 3.5, 4.0), (x0 + 11.5, 4.0), (x0 + 7.5, 8.5)]
            stops = ARROW_GRADIENT
        tri = _triangle(pts)
        glow = blur(canvas.mask(tri), canvas.w, canvas.h, 1)
        canvas.fill_mask(glow, WHITE, 0.8)
        canvas.fill(tri, vertical_gradient(3.5, 8.5, stops))
    return canvas


# ---------------------------------------------------------------------------
# Quit confirmation: a grey card with a heading band, a rule, a question-mark
# badge on the left and a footer for the two buttons. The heading and the
# question are drawn over it by the program as text.

CONFIRM_W, CONFIRM_H = 350, 167
CONFIRM_BAND = 28          # rows 0..27: heading band (the close button sits on its right)
CONFIRM_FOOTER = 108       # rows 108..166: footer behind the buttons
CONFIRM_BADGE = (42.0, 68.0, 17.0)  # centre and radius of the question-mark badge

CONFIRM_BAND_GRADIENT = [(0.0, rgba("#94979B")), (1.0, rgba("#7E8185"))]
CONFIRM_BODY_GRADIENT = [(0.0, rgba("#DEDFE1")), (1.0, rgba("#CFD1D4"))]
CONFIRM_FOOTER_GRADIENT = [(0.0, rgba("#BCBEC1")), (1.0, rgba("#AEB0B4"))]
CONFIRM_RULE_DARK = rgba("#65686C")
CONFIRM_RULE_LIGHT = rgba("#FFFFFF", 0.75)
CONFIRM_BADGE_GRADIENT = [(0.0, rgba("#A3A7AC")), (1.0, rgba("#7A7E84"))]
CONFIRM_BADGE_RING = rgba("#5E6267", 0.55)


def question_mark(cx, cy, r):
    """A question mark filling a circle of radius r around (cx, cy)."""
    w = r * 0.2
    hook = arc_points(cx, cy - r * 0.28, r * 0.3, 195, 405, 24)
    end = hook[-1]
    stem = [(cx, cy + r * 0.08), (cx, cy + r * 0.24)]
    return (polyline(hook + [(cx + r * 0.02, end[1] + r * 0.14)] + stem, w)
            | circle(cx, cy + r * 0.52, w * 0.62))


def draw_confirm_skin():
    canvas = Canvas(CONFIRM_W, CONFIRM_H)
    w, h = CONFIRM_W, CONFIRM_H
    canvas.fill(rect(0, 0, w, CONFIRM_BAND), vertical_gradient(0, CONFIRM_BAND, CONFIRM_BAND_GRADIENT))
    canvas.fill(rect(0, CONFIRM_BAND, w, CONFIRM_BAND + 1), CONFIRM_RULE_DARK)
    canvas.fill(rect(0, CONFIRM_BAND + 1, w, CONFIRM_FOOTER),
                vertical_gradient(CONFIRM_BAND + 1, CONFIRM_FOOTER, CONFIRM_BODY_GRADIENT))
    canvas.fill(rect(0, CONFIRM_BAND + 1, w, CONFIRM_BAND + 2), CONFIRM_RULE_LIGHT)
    # The footer: a fine rule, then a slightly darker ground.
    canvas.fill(rect(0, CONFIRM_FOOTER, w, h), vertical_gradient(CONFIRM_FOOTER, h, CONFIRM_FOOTER_GRADIENT))
    canvas.fill(rect(0, CONFIRM_FOOTER, w, CONFIRM_FOOTER + 1), rgba("#A2A5A9"))
    canvas.fill(rect(0, CONFIRM_FOOTER + 1, w, CONFIRM_FOOTER + 2), CONFIRM_RULE_LIGHT)

    cx, cy, r = CONFIRM_BADGE
    badge = circle(cx, cy, r)
    shadow = blur(canvas.mask(translate(badge, 0, 1.5)), w, h, 2)
    canvas.fill_mask(shadow, rgba("#000000", 0.25))
    canvas.fill(badge, vertical_gradient(cy - r, cy + r, CONFIRM_BADGE_GRADIENT))
    canvas.fill(badge - circle(cx, cy, r - 1.0), CONFIRM_BADGE_RING)
    # A soft highlight over the upper half of the badge.
    canvas.fill(circle(cx, cy - r * 0.35, r * 0.62) & badge, rgba("#FFFFFF", 0.16))
    mark = question_mark(cx, cy, r)
    canvas.fill(translate(mark, 0, 0.8), rgba("#3C3F43", 0.35))
    canvas.fill(mark, WHITE)
    return canvas


# ---------------------------------------------------------------------------

def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    print("wrote %s (%d bytes)" % (path, len(data)))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Draws the Vellbrook artwork.")
    parser.add_argument("--out", default=os.path.normpath(os.path.join(here, "..", "..", "assets")),
                        help="output folder (default: the repository's assets folder)")
    out = parser.parse_args().out
    os.makedirs(out, exist_ok=True)

    sprite = draw_system_buttons()
    write(os.path.join(out, "system-buttons.png"), png_bytes(sprite.w, sprite.rgba8()))
    glow = draw_glow()
    write(os.path.join(out, "glow.png"), png_bytes(glow.w, glow.rgba8()))
    icons = [(s, draw_icon(s).rgba8()) for s in ICON_SIZES]
    write(os.path.join(out, "vellbrook.ico"), ico_bytes(icons))
    write(os.path.join(out, "small-icon.png"), png_bytes(16, icons[0][1]))
    write(os.path.join(out, "msgbox-strip.png"), png_bytes(2, msgbox_strip_rows()))
    msgbox_icons = draw_msgbox_icons()
    write(os.path.join(out, "msgbox-icons.png"), png_bytes(msgbox_icons.w, msgbox_icons.rgba8()))
    write(os.path.join(out, "notice-skin.png"), png_bytes(433, notice_skin_rows()))
    for name, canvas in (("menu-check.png", draw_menu_check()), ("combo-frame.png", draw_combo_frame()),
                         ("combo-arrow.png", draw_combo_arrow()), ("list-check.png", draw_list_check())):
        write(os.path.join(out, name), png_bytes(canvas.w, canvas.rgba8()))
    confirm = draw_confirm_skin()
    write(os.path.join(out, "confirm-skin.png"), png_bytes(confirm.w, confirm.rgba8()))

    # The pictures of the kit's controls once more at 1.5 and 2 times their
    # size, for displays at 150 % and 200 % (and, scaled down, between).
    global SCALE
    for scale, suffix in ((1.5, "150"), (2.0, "200")):
        SCALE = scale
        for name, draw in (("system-buttons", draw_system_buttons), ("glow", draw_glow),
                           ("msgbox-icons", draw_msgbox_icons), ("menu-check", draw_menu_check),
                           ("combo-frame", draw_combo_frame), ("combo-arrow", draw_combo_arrow),
                           ("list-check", draw_list_check)):
            canvas = draw()
            write(os.path.join(out, "%s-%s.png" % (name, suffix)), png_bytes(canvas.w, canvas.rgba8()))
    SCALE = 1.0


if __name__ == "__main__":
    main()
