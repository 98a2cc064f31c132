#!/usr/bin/env python3
"""Cuts the game's typeface down to the glyphs the viewer can be asked to
draw: printable ASCII (numbers, names of screens, the ranking address) and
every other character of the game's texts, found in its sources.

usage: subset_font.py FONT OUTPUT SOURCE...
"""
import re
import sys

from fontTools import subset


def main():
    font, output, sources = sys.argv[1], sys.argv[2], sys.argv[3:]
    chars = {chr(c) for c in range(0x20, 0x7F)}
    literal = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
    for path in sources:
        with open(path, encoding="utf-8") as f:
            for text in literal.findall(f.read()):
                chars.update(ch for ch in text if ord(ch) >= 0x80)
    options = subset.Options()
    options.name_IDs = ["*"]  # the copyright and licence names stay with the glyphs
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.hinting = False
    options.layout_features = []
    f = subset.load_font(font, options)
    s = subset.Subsetter(options)
    s.populate(text="".join(sorted(chars)))
    s.subset(f)
    subset.save_font(f, output, options)


if __name__ == "__main__":
    main()
