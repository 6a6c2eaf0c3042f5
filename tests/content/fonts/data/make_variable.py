# Makes variable.ttf, a variable face of two glyphs for the tests: python3 make_variable.py
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._g_v_a_r import TupleVariation

def box(w, h):
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0)); pen.lineTo((50, h)); pen.lineTo((w, h)); pen.lineTo((w, 0)); pen.closePath()
    return pen.glyph()

fb = FontBuilder(1000, isTTF=True)
order = [".notdef", "A", "B"]
fb.setupGlyphOrder(order)
fb.setupCharacterMap({0x41: "A", 0x42: "B"})
fb.setupGlyf({".notdef": box(450, 700), "A": box(550, 700), "B": box(550, 700)})
fb.setupHorizontalMetrics({".notdef": (500, 50), "A": (600, 50), "B": (600, 50)})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "ZolfVariable", "styleName": "Regular", "psName": "ZolfVariable-Regular"})
fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200, fsType=0)
fb.setupPost()
# One named instance, found by its PostScript name.
fb.setupFvar([("wght", 100, 400, 900, "Weight")],
             [{"location": {"wght": 700}, "stylename": "Bold", "postscriptfontname": "ZolfVariable-Bold"}])
# At the heaviest weight A's box is 300 units wider; points: 4 outline + 4 phantom.
delta = [(0, 0), (0, 0), (300, 0), (300, 0), (0, 0), (300, 0), (0, 0), (0, 0)]
fb.setupGvar({"A": [TupleVariation({"wght": (0, 1.0, 1.0)}, delta)]})
fb.save("variable.ttf")
