#!/usr/bin/env python3
"""Writes sample.ans, the project's own sample for qelAnsiPrinter: a CP437 box with coloured text,
lines ending in CR LF, then the end-of-file mark 0x1A. The file leaves its last colour on, as many
do: setting the attributes back is the printer's part, and the tests see that it does.
Run from this folder: python3 makeSample.py"""

ESC = "\x1b["
WIDTH = 44  # inside the box


def sgr(*codes):
    return ESC + ";".join(str(c) for c in codes) + "m"


def row(cells):
    """One line of the box: cells are (attributes, text); the text is padded to the width."""
    used = sum(len(text) for _, text in cells)
    line = sgr(1, 36) + "\u2551"
    for codes, text in cells:
        line += sgr(*codes) + text
    return line + sgr(0) + " " * (WIDTH - used) + sgr(1, 36) + "\u2551"


lines = [
    sgr(0) + sgr(1, 36) + "\u2554" + "\u2550" * WIDTH + "\u2557",
    row([((0,), "  "), ((1, 33), "qelAnsiPrinter sample"), ((0, 37), " - qelLib tools")]),
    sgr(1, 36) + "\u255f" + "\u2500" * WIDTH + "\u2562",
    row([((0,), "  "), ((31,), "\u25a0 red  "), ((32,), "\u25a0 green  "), ((34,), "\u25a0 blue  "),
         ((1, 35), "\u25a0 magenta")]),
    row([((0,), "  "), ((37, 44), " white on blue "), ((0,), " "), ((30, 47), " black on white ")]),
    row([((0,), "  "), ((33,), "\u2591\u2591\u2592\u2592\u2593\u2593\u2588\u2588"), ((0, 37), " shades, "),
         ((1, 32), "\u00e9t\u00e9"), ((0, 37), " \u00b1 \u00bd")]),
    sgr(1, 36) + "\u255a" + "\u2550" * WIDTH + "\u255d",
]

data = ("\r\n".join(lines) + "\r\n").encode("cp437") + b"\x1a"
with open("sample.ans", "wb") as out:
    out.write(data)
