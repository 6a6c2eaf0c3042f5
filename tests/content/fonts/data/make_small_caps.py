# Makes small_caps.ttf, a face whose layout features make glyphs that its cmap does not map, or
# maps into the private use area, for the tests: python3 make_small_caps.py
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

def box(w, h):
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0)); pen.lineTo((50, h)); pen.lineTo((w, h)); pen.lineTo((w, 0)); pen.closePath()
    return pen.glyph()

order = [".notdef", "A", "B", "f", "i", "Lslash", "Asc", "Bsc", "fi", "alt", "pua"]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(order)
# Bsc is also at U+E000, pua only at U+E001.
fb.setupCharacterMap({0x41: "A", 0x42: "B", 0x66: "f", 0x69: "i", 0x141: "Lslash",
                      0xE000: "Bsc", 0xE001: "pua"})
fb.setupGlyf({name: box(450, 700) for name in order})
fb.setupHorizontalMetrics({name: (500, 50) for name in order})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "ZolfSmallCaps", "styleName": "Regular",
                   "psName": "ZolfSmallCaps-Regular"})
fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200, fsType=0)
# Without glyph names, text comes from the cmap and the features alone.
fb.setupPost(keepGlyphNames=False)
addOpenTypeFeaturesFromString(fb.font, """
feature c2sc { sub A by Asc; } c2sc;
feature smcp { sub B by Bsc; } smcp;
feature liga { sub f i by fi; } liga;
feature salt { sub Lslash from [alt]; } salt;
feature ss01 { sub A by alt; } ss01;
""")
fb.save("small_caps.ttf")
