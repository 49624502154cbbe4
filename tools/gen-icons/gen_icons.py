#!/usr/bin/env python3
"""Writes the SVG icons of the tool bars, menus, study browser and application into
resources/icons/ and the resource list resources/icons.qrc. Tool bar and menu icons are
named after their command id (cmd-32795.svg), so that the action of an id finds its icon.

    python3 tools/gen-icons/gen_icons.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, "..", "..", "resources", "icons"))

INK = "#24323f"
BLUE = "#2a72b5"
RED = "#c0392b"
GREEN = "#2e8b57"
PAPER = "#ffffff"


def svg(body, size=32):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 32 32">\n{body}\n</svg>\n')


def grid(rows, cols, dropdown=False):
    x0, y0, w, h = 4, 5, 24, 22
    cells = []
    cw, ch = w / cols, h / rows
    for r in range(rows):
        for c in range(cols):
            cells.append(f'<rect x="{x0 + c * cw + 1:.1f}" y="{y0 + r * ch + 1:.1f}" width="{cw - 2:.1f}" '
                         f'height="{ch - 2:.1f}" fill="#3b4b5a" stroke="{INK}" stroke-width="1"/>')
    return "\n".join(cells)


def arrow(direction, double=False, bar=False):
    # A solid triangle pointing left or right, with a second one for series steps.
    parts = []
    tri = [(0, 0), (10, 7), (0, 14)] if direction > 0 else [(10, 0), (0, 7), (10, 14)]
    offsets = [6, 15] if double else [11]
    for ox in offsets:
        pts = " ".join(f"{ox + x},{9 + y}" for x, y in tri)
        parts.append(f'<polygon points="{pts}" fill="{BLUE}" stroke="{INK}" stroke-width="1"/>')
    return "\n".join(parts)


def magnifier(extra=""):
    return (f'<circle cx="13" cy="13" r="8" fill="#e8f1fa" stroke="{INK}" stroke-width="2.5"/>'
            f'<line x1="19" y1="19" x2="28" y2="28" stroke="{INK}" stroke-width="4" stroke-linecap="round"/>' + extra)


def hand():
    return (f'<path d="M9 17 V9 a2 2 0 0 1 4 0 V15 V6 a2 2 0 0 1 4 0 V15 V7 a2 2 0 0 1 4 0 V16 V10 a2 2 0 0 1 4 0 '
            f'V20 c0 5 -3 9 -8 9 h-2 c-4 0 -6 -3 -8 -6 l-3 -5 a2 2 0 0 1 3 -2 z" fill="#f6e0c8" stroke="{INK}" '
            f'stroke-width="1.5" stroke-linejoin="round"/>')


def contrast():
    return (f'<circle cx="16" cy="16" r="12" fill="{PAPER}" stroke="{INK}" stroke-width="2"/>'
            f'<path d="M16 4 a12 12 0 0 1 0 24 z" fill="{INK}"/>')


def scissors_shape(shape):
    if shape == "rect":
        s = f'<rect x="5" y="7" width="22" height="18" fill="none" stroke="{BLUE}" stroke-width="2.5" stroke-dasharray="4 2"/>'
    elif shape == "circle":
        s = f'<circle cx="16" cy="16" r="11" fill="none" stroke="{BLUE}" stroke-width="2.5" stroke-dasharray="4 2"/>'
    elif shape == "free":
        s = (f'<path d="M6 16 C6 6 14 4 20 7 C28 10 28 18 22 22 C17 26 10 27 7 22" fill="none" stroke="{BLUE}" '
             f'stroke-width="2.5" stroke-dasharray="4 2"/>')
    else:
        s = ""
    return s


def clip(shape=None):
    base = scissors_shape(shape or "rect")
    return base + f'<circle cx="16" cy="16" r="4" fill="{INK}"/>'


def reset_mark():
    return (f'<path d="M22 24 a8 8 0 1 1 4 -7" fill="none" stroke="{RED}" stroke-width="2.5"/>'
            f'<polygon points="26,12 29,19 22,18" fill="{RED}"/>')


def rotation(kind):
    frame = (f'<rect x="9" y="9" width="14" height="14" fill="#e8f1fa" stroke="{INK}" stroke-width="1.5"/>'
             f'<text x="16" y="20.5" font-family="DejaVu Sans" font-size="11" font-weight="bold" '
             f'text-anchor="middle" fill="{INK}">F</text>')
    if kind == "left":
        return frame + (f'<path d="M24 6 A12 12 0 0 0 6 10" fill="none" stroke="{BLUE}" stroke-width="2.5"/>'
                        f'<polygon points="3,7 9,5 7,12" fill="{BLUE}"/>')
    if kind == "right":
        return frame + (f'<path d="M8 6 A12 12 0 0 1 26 10" fill="none" stroke="{BLUE}" stroke-width="2.5"/>'
                        f'<polygon points="29,7 23,5 25,12" fill="{BLUE}"/>')
    if kind == "180":
        return frame + (f'<path d="M6 16 A10 10 0 0 1 26 16" fill="none" stroke="{BLUE}" stroke-width="2.5"/>'
                        f'<polygon points="23,14 29,14 26,20" fill="{BLUE}"/>')
    if kind == "mirror":
        return (f'<line x1="16" y1="3" x2="16" y2="29" stroke="{INK}" stroke-width="1.5" stroke-dasharray="3 2"/>'
                f'<polygon points="13,8 13,24 4,24" fill="{BLUE}"/><polygon points="19,8 19,24 28,24" fill="none" '
                f'stroke="{BLUE}" stroke-width="1.5"/>')
    if kind == "flip":
        return (f'<line x1="3" y1="16" x2="29" y2="16" stroke="{INK}" stroke-width="1.5" stroke-dasharray="3 2"/>'
                f'<polygon points="8,13 24,13 24,4" fill="{BLUE}"/><polygon points="8,19 24,19 24,28" fill="none" '
                f'stroke="{BLUE}" stroke-width="1.5"/>')
    if kind == "reset":
        return frame + reset_mark()
    return frame


def ruler():
    ticks = "".join(f'<line x1="{x}" y1="22" x2="{x}" y2="{18 if i % 2 else 16}" stroke="{INK}" stroke-width="1"/>'
                    for i, x in enumerate(range(7, 27, 3)))
    return (f'<rect x="4" y="15" width="24" height="8" fill="#f3e6a9" stroke="{INK}" stroke-width="1.5"/>' + ticks +
            f'<line x1="5" y1="9" x2="27" y2="9" stroke="{BLUE}" stroke-width="2"/>'
            f'<line x1="5" y1="6" x2="5" y2="12" stroke="{BLUE}" stroke-width="2"/>'
            f'<line x1="27" y1="6" x2="27" y2="12" stroke="{BLUE}" stroke-width="2"/>')


def angle():
    return (f'<polyline points="27,24 6,24 22,6" fill="none" stroke="{BLUE}" stroke-width="2.5"/>'
            f'<path d="M14 24 A8 8 0 0 0 11.5 18" fill="none" stroke="{INK}" stroke-width="1.5"/>')


def text_note():
    return (f'<rect x="4" y="5" width="24" height="18" rx="2" fill="#fff8d0" stroke="{INK}" stroke-width="1.5"/>'
            f'<polygon points="9,23 9,29 15,23" fill="#fff8d0" stroke="{INK}" stroke-width="1.5"/>'
            f'<text x="16" y="19" font-family="DejaVu Sans" font-size="13" font-weight="bold" text-anchor="middle" '
            f'fill="{INK}">A</text>')


def arrow_tool():
    return (f'<line x1="6" y1="26" x2="24" y2="8" stroke="{BLUE}" stroke-width="3"/>'
            f'<polygon points="27,5 25,15 17,7" fill="{BLUE}"/>')


def statistic(shape):
    sigma = (f'<text x="16" y="21" font-family="DejaVu Sans" font-size="12" font-weight="bold" '
             f'text-anchor="middle" fill="{INK}">&#x3C3;</text>')
    if shape == "rect":
        s = f'<rect x="4" y="7" width="24" height="18" fill="#dff0df" stroke="{GREEN}" stroke-width="2.5"/>'
    elif shape == "oval":
        s = f'<ellipse cx="16" cy="16" rx="13" ry="10" fill="#dff0df" stroke="{GREEN}" stroke-width="2.5"/>'
    elif shape == "free":
        s = (f'<path d="M5 17 C4 8 13 5 20 7 C28 9 29 18 23 23 C17 28 7 26 5 17 z" fill="#dff0df" stroke="{GREEN}" '
             f'stroke-width="2.5"/>')
    else:  # duplicate
        return (f'<rect x="3" y="4" width="17" height="14" fill="#dff0df" stroke="{GREEN}" stroke-width="2"/>'
                f'<rect x="12" y="14" width="17" height="14" fill="#dff0df" stroke="{GREEN}" stroke-width="2"/>'
                f'<text x="20.5" y="25.5" font-family="DejaVu Sans" font-size="10" font-weight="bold" '
                f'text-anchor="middle" fill="{INK}">&#x3C3;</text>')
    return s + sigma


def delete_mark():
    return (f'<line x1="7" y1="7" x2="25" y2="25" stroke="{RED}" stroke-width="4" stroke-linecap="round"/>'
            f'<line x1="25" y1="7" x2="7" y2="25" stroke="{RED}" stroke-width="4" stroke-linecap="round"/>')


def scout():
    return (f'<rect x="3" y="16" width="8" height="10" fill="#3b4b5a" stroke="{INK}"/>'
            f'<rect x="12" y="16" width="8" height="10" fill="#3b4b5a" stroke="{INK}"/>'
            f'<rect x="21" y="16" width="8" height="10" fill="#3b4b5a" stroke="{INK}"/>'
            f'<line x1="3" y1="21" x2="29" y2="19" stroke="#f0c020" stroke-width="1.5"/>'
            f'<rect x="3" y="4" width="26" height="9" fill="none" stroke="{INK}" stroke-width="1.5"/>')


def dicom_info():
    return (f'<rect x="4" y="4" width="24" height="24" fill="#3b4b5a" stroke="{INK}"/>'
            f'<text x="6" y="11" font-family="DejaVu Sans" font-size="6" fill="#f0f0f0">PAT</text>'
            f'<text x="18" y="26" font-family="DejaVu Sans" font-size="6" fill="#f0f0f0">TE</text>'
            f'<circle cx="16" cy="17" r="5" fill="#9aa8b5"/>')


def tile():
    return (f'<rect x="3" y="5" width="8" height="22" fill="#e8f1fa" stroke="{INK}" stroke-width="1.5"/>'
            f'<rect x="12" y="5" width="8" height="22" fill="#e8f1fa" stroke="{INK}" stroke-width="1.5"/>'
            f'<rect x="21" y="5" width="8" height="22" fill="#e8f1fa" stroke="{INK}" stroke-width="1.5"/>'
            f'<rect x="3" y="5" width="26" height="3" fill="{BLUE}"/>')


def cascade():
    out = []
    for i in range(3):
        o = i * 5
        out.append(f'<rect x="{3 + o}" y="{4 + o}" width="17" height="14" fill="#e8f1fa" stroke="{INK}" stroke-width="1.5"/>'
                   f'<rect x="{3 + o}" y="{4 + o}" width="17" height="3" fill="{BLUE}"/>')
    return "".join(out)


def reset_all():
    return (f'<rect x="5" y="5" width="16" height="16" fill="#3b4b5a" stroke="{INK}"/>' + reset_mark())


def node_icon(kind):
    if kind == "patient":
        body = (f'<circle cx="16" cy="10" r="6" fill="#6d8fb3" stroke="{INK}" stroke-width="1.5"/>'
                f'<path d="M5 29 C5 20 27 20 27 29 z" fill="#6d8fb3" stroke="{INK}" stroke-width="1.5"/>')
    elif kind == "study":
        body = (f'<path d="M3 8 h10 l2 3 h14 v17 h-26 z" fill="#f0c75e" stroke="{INK}" stroke-width="1.5"/>')
    else:
        body = (f'<rect x="8" y="3" width="19" height="19" fill="#8a99a8" stroke="{INK}" stroke-width="1.5"/>'
                f'<rect x="5" y="10" width="19" height="19" fill="#3b4b5a" stroke="{INK}" stroke-width="1.5"/>'
                f'<ellipse cx="14.5" cy="19.5" rx="6" ry="7" fill="#c7ced6"/>')
    return svg(body, 16)


def app_icon():
    body = (f'<rect x="1" y="1" width="30" height="30" rx="6" fill="#1f2c38"/>'
            f'<ellipse cx="16" cy="16.5" rx="10" ry="12" fill="#c9d2db"/>'
            f'<ellipse cx="16" cy="16.5" rx="8" ry="10" fill="#6e7f8f"/>'
            f'<path d="M16 8 C12 10 11 14 12.5 18 C14 22 14 24 16 25 C18 24 18 22 19.5 18 C21 14 20 10 16 8 z" '
            f'fill="#e3e8ed"/>'
            f'<circle cx="24.5" cy="7.5" r="3.5" fill="#2a9fd6"/>')
    return svg(body)


ICONS = {
    # main tool bar
    32795: grid(1, 1), 32796: grid(2, 2), 32797: grid(3, 3),
    32785: arrow(-1, True), 32778: arrow(-1), 32777: arrow(1), 32783: arrow(1, True),
    32772: magnifier(f'<line x1="9" y1="13" x2="17" y2="13" stroke="{INK}" stroke-width="2"/>'
                     f'<line x1="13" y1="9" x2="13" y2="17" stroke="{INK}" stroke-width="2"/>'),
    32773: hand(), 32774: contrast(), 32808: clip(), 32798: rotation("right"), 32830: ruler(),
    32831: statistic("rect"), 32832: reset_all(), 32794: scout(), 32842: dicom_info(),
    57652: tile(), 57650: cascade(),
    # clip commands
    32809: clip("rect"), 32810: clip("circle"), 32811: clip("free"), 32813: clip("rect") + reset_mark(),
    # measurements and statistics
    32815: ruler(), 32817: text_note(), 32816: angle(), 32818: arrow_tool(),
    32823: statistic("rect"), 32822: statistic("oval"), 32824: statistic("free"), 32825: statistic("dup"),
    32820: delete_mark(),
    # rotations
    32802: rotation("left"), 32806: rotation("right"), 32804: rotation("180"), 32799: rotation("mirror"),
    32800: rotation("flip"), 32807: rotation("reset"),
    # reset menu
    32836: contrast() + reset_mark(), 32837: magnifier() + reset_mark(), 32819: ruler() + reset_mark(),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    names = []
    for cid, body in ICONS.items():
        name = f"cmd-{cid}.svg"
        with open(os.path.join(OUT, name), "w") as f:
            f.write(svg(body))
        names.append(name)
    for kind in ("patient", "study", "series"):
        with open(os.path.join(OUT, f"{kind}.svg"), "w") as f:
            f.write(node_icon(kind))
        names.append(f"{kind}.svg")
    with open(os.path.join(OUT, "pixra.svg"), "w") as f:
        f.write(app_icon())
    names.append("pixra.svg")
    qrc = os.path.join(OUT, "..", "icons.qrc")
    with open(qrc, "w") as f:
        f.write('<!DOCTYPE RCC><RCC version="1.0">\n<qresource prefix="/">\n')
        for n in sorted(names):
            f.write(f"    <file>icons/{n}</file>\n")
        f.write("</qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()
