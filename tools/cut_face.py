#!/usr/bin/python3
"""Cuts a face down to the characters the page shows, and names the cut as a face of its own.

    cut_face.py IN OUT "FAMILY" RANGES     (RANGES as "U+0020-007E,U+2026")

The cut is fonttools' subsetter with every layout feature, name and language kept, as pyftsubset
makes it. A cut face is a modified font: under its licence it may not go by a reserved name of
the face it came from, so its family, full, unique and PostScript names become FAMILY's; the
copyright, trademark and licence records stay as they were.
"""
import logging
import sys

from fontTools import subset

# The names by which a face presents itself: the typographic and WWS ones only repeat the
# family and style, so they go rather than name the whole face.
FAMILY, STYLE, UNIQUE, FULL, POSTSCRIPT = 1, 2, 3, 4, 6
REPEATS = (16, 17, 21, 22)


def rename(font, family):
    names = font["name"]
    style = names.getDebugName(STYLE) or "Regular"
    full, postscript = f"{family} {style}", f"{family}-{style}".replace(" ", "")
    new = {FAMILY: family, FULL: full, UNIQUE: postscript, POSTSCRIPT: postscript}
    names.names = [n for n in names.names if n.nameID not in REPEATS]
    for record in names.names:
        if record.nameID in new:
            record.string = new[record.nameID]
    # A CFF face names itself once more inside its outlines.
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript]
        top = cff.topDictIndex[0]
        top.FamilyName, top.FullName = family, full


def main(argv):
    if len(argv) != 5:
        sys.exit("usage: cut_face.py IN OUT FAMILY U+XXXX-YYYY,...")
    source, target, family, ranges = argv[1:]
    # The tables the subsetter drops as it goes (FontForge's timestamp) are no news to the build.
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    options = subset.Options(layout_features=["*"], name_IDs=["*"], name_languages=["*"])
    try:
        font = subset.load_font(source, options)
        cutter = subset.Subsetter(options)
        cutter.populate(unicodes=subset.parse_unicodes(ranges))
        cutter.subset(font)
        rename(font, family)
        subset.save_font(font, target, options)
    except Exception as e:  # a bad font or range: one line, not a traceback
        sys.exit(f"cut_face.py: {e}")


if __name__ == "__main__":
    main(sys.argv)
