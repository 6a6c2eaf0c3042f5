# Makes four_axes.ttf, a variable face of four design axes for the tests: python3 make_four_axes.py
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._g_v_a_r import TupleVariation

def box(w, h):
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0)); pen.lineTo((50, h)); pen.lineTo((w, h)); pen.lineTo((w, 0)); pen.closePath()
    return pen.glyph()

fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder([".notdef", "A"])
fb.setupCharacterMap({0x41: "A"})
fb.setupGlyf({".notdef": box(450, 700), "A": box(550, 700)})
fb.setupHorizontalMetrics({".notdef": (500, 50), "A": (600, 50)})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "ZolfFourAxes", "styleName": "Regular", "psName": "ZolfFourAxes-Regular"})
fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200, fsType=0)
fb.setupPost()
fb.setupFvar([(tag, 0, 0, 1000, tag) for tag in ("AAAA", "BBBB", "CCCC", "DDDD")], [])
# At the end of the first axis A's box is 300 units wider; points: 4 outline + 4 phantom.
delta = [(0, 0), (0, 0), (300, 0), (300, 0), (0, 0), (300, 0), (0, 0), (0, 0)]
fb.setupGvar({"A": [TupleVariation({"AAAA": (0, 1.0, 1.0)}, delta)]})
fb.save("four_axes.ttf")
