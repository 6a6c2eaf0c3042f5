#!/usr/bin/env python3
"""Writes the seed inputs of the fonts target: small font programs, whose glyphs are squares and
curves, bare and in PDF font dictionaries."""
import re
import struct
import sys
from pathlib import Path


def format_name(constant):
    """A string that a public standard fixes, as src/runtime/format_names.h defines it."""
    header = Path(__file__).resolve().parent.parent / 'src' / 'runtime' / 'format_names.h'
    return re.search(r'\b%s\[\] = "([^"]*)";' % constant, header.read_text())[1].encode()


REGISTRY = format_name('kRegistry')


def t1_number(v):
    if -107 <= v <= 107:
        return bytes([v + 139])
    if 108 <= v <= 1131:
        v -= 108
        return bytes([247 + v // 256, v % 256])
    if -1131 <= v <= -108:
        v = -v - 108
        return bytes([251 + v // 256, v % 256])
    return b'\xff' + struct.pack('>i', v)


def t1_charstring(*items):
    out = b''
    for item in items:
        out += t1_number(item) if isinstance(item, int) else item
    return out


def encrypt(data, r):
    out = bytearray()
    for p in data:
        c = p ^ (r >> 8)
        r = ((c + r) * 52845 + 22719) & 0xFFFF
        out.append(c)
    return bytes(out)


HSBW, RMOVETO, RLINETO, RRCURVETO, CLOSEPATH, ENDCHAR = b'\x0d', b'\x15', b'\x05', b'\x08', b'\x09', b'\x0e'
CALLSUBR, RETURN, SEAC = b'\x0a', b'\x0b', b'\x0c\x06'


def type1():
    square = t1_charstring(0, 500, HSBW, 100, 0, RMOVETO, 300, 0, RLINETO, 0, 300, RLINETO,
                           4, CALLSUBR, CLOSEPATH, ENDCHAR)
    curve = t1_charstring(0, 600, HSBW, 50, 0, RMOVETO, 100, 0, 200, 100, 0, 300, RRCURVETO,
                          -300, 0, RLINETO, CLOSEPATH, ENDCHAR)
    glyphs = {'.notdef': t1_charstring(0, 500, HSBW, ENDCHAR), 'A': square, 'B': curve,
              'Aacute': t1_charstring(0, 500, HSBW, 0, 0, 0, 65, 194, SEAC)}
    subrs = [t1_charstring(3, 0, b'\x0c\x10', b'\x0c\x11', b'\x0c\x11', b'\x0c\x21', RETURN),
             t1_charstring(0, 1, b'\x0c\x10', RETURN), t1_charstring(0, 2, b'\x0c\x10', RETURN),
             t1_charstring(RETURN), t1_charstring(-300, 0, RLINETO, RETURN)]
    seal = lambda cs: encrypt(b'\0\0\0\0' + cs, 4330)
    private = b'dup /Private 8 dict dup begin\n/RD{string currentfile exch readstring pop}' \
              b'executeonly def\n/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly' \
              b' def\n/lenIV 4 def\n/BlueValues [0 0] def\n/password 5839 def\n' \
              b'/MinFeature {16 16} def\n'
    private += b'/Subrs %d array\n' % len(subrs)
    for i, s in enumerate(subrs):
        s = seal(s)
        private += b'dup %d %d RD ' % (i, len(s)) + s + b' NP\n'
    private += b'ND\n2 index /CharStrings %d dict dup begin\n' % len(glyphs)
    for name, cs in glyphs.items():
        cs = seal(cs)
        private += b'/%s %d RD ' % (name.encode(), len(cs)) + cs + b' ND\n'
    private += b'end\nend\nreadonly put\nnoaccess put\ndup/FontName get exch definefont pop\n' \
               b'mark currentfile closefile\n'
    clear = (b'%!FontType1-1.0: Squares 001.000\n12 dict begin\n/FontName /Squares def\n'
             b'/FontType 1 def\n/PaintType 0 def\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n'
             b'/FontBBox {0 0 600 300} readonly def\n/FontInfo 2 dict dup begin\n'
             b'/FullName (Squares) readonly def\n/Weight (Bold) readonly def\nend readonly def\n'
             b'/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n'
             b'dup 65 /A put\ndup 66 /B put\ndup 193 /Aacute put\nreadonly def\n'
             b'currentdict end\ncurrentfile eexec\n')
    binary = encrypt(b'\x11\x22\x33\x44' + private, 55665)
    trailer = (b'0' * 64 + b'\n') * 8 + b'cleartomark\n'
    pfb = b''
    for kind, part in ((1, clear), (2, binary), (1, trailer)):
        pfb += bytes([0x80, kind]) + struct.pack('<I', len(part)) + part
    return clear + binary + trailer, pfb + b'\x80\x03'


def cff_number(v):
    if -107 <= v <= 107:
        return bytes([v + 139])
    return b'\x1d' + struct.pack('>i', v)


def cff_index(items):
    if not items:
        return b'\0\0'
    offsets, at = [], 1
    for item in items:
        offsets.append(at)
        at += len(item)
    offsets.append(at)
    return struct.pack('>HB', len(items), 4) + b''.join(struct.pack('>I', o) for o in offsets) \
        + b''.join(items)


def t2(*items):
    out = b''
    for item in items:
        out += (bytes([item + 139]) if -107 <= item <= 107 else b'\x1c' + struct.pack('>h', item)) \
            if isinstance(item, int) else item
    return out


def cff():
    """A CFF program whose glyphs have names: .notdef, A and B, and a local subroutine."""
    glyphs = [t2(500, ENDCHAR),
              t2(500, 100, 0, RMOVETO, 300, 0, RLINETO, 0, 300, -300, 0, RLINETO, ENDCHAR),
              t2(600, 50, 0, RMOVETO, 100, 0, 200, 100, 0, 300, RRCURVETO, -107, b'\x0a', ENDCHAR)]
    local_subrs = cff_index([t2(-300, 0, RLINETO, RETURN)])
    private = cff_number(0) + b'\x14' + cff_number(0) + b'\x15' + cff_number(6) + b'\x13'
    private = private + local_subrs  # Subrs follows the dictionary, at its own length
    header = bytes([1, 0, 4, 4])
    names = cff_index([b'Squares'])
    strings = cff_index([b'Squares'])
    gsubrs = cff_index([])
    charset = bytes([0]) + struct.pack('>HH', 34, 35)  # A, B of the standard strings

    def offset(v):  # always five bytes, so that the dictionary's size is known beforehand
        return b'\x1d' + struct.pack('>i', v)

    def top(at_charset, at_glyphs, at_private):
        return (cff_number(391) + b'\x02' + cff_number(0) + cff_number(0) + cff_number(600)
                + cff_number(300) + b'\x05' + offset(at_charset) + b'\x0f'
                + offset(at_glyphs) + b'\x11' + cff_number(len(private) - len(local_subrs))
                + offset(at_private) + b'\x12')

    size = len(top(0, 0, 0))
    start = len(header) + len(names) + len(cff_index([b'x' * size])) + len(strings) + len(gsubrs)
    at_charset = start
    at_glyphs = at_charset + len(charset)
    char_strings = cff_index(glyphs)
    at_private = at_glyphs + len(char_strings)
    return (header + names + cff_index([top(at_charset, at_glyphs, at_private)]) + strings
            + gsubrs + charset + char_strings + private)


def sfnt(tables, version):
    tags = sorted(tables)
    out = struct.pack('>4sHHHH', version, len(tags), 64, 2, len(tags) * 16 - 64)
    at = 12 + 16 * len(tags)
    directory, body = b'', b''
    for tag in tags:
        data = tables[tag]
        directory += struct.pack('>4sIII', tag, 0, at + len(body), len(data))
        body += data + b'\0' * (-len(data) % 4)
    return out + directory + body


def common_tables(glyph_count, advances):
    head = struct.pack('>IIIIHHqqhhhhHHhhh', 0x10000, 0x10000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                       0, 0, 600, 300, 0, 8, 2, 0, 0)
    hhea = struct.pack('>IhhhHhhhhhhhhhhhH', 0x10000, 800, -200, 0, 600, 0, 0, 600, 1, 0, 0,
                       0, 0, 0, 0, 0, glyph_count)
    hmtx = b''.join(struct.pack('>Hh', a, 0) for a in advances)
    os2 = struct.pack('>HhHHH11h10sIIII4sHHHhhhHH', 1, 500, 700, 5, 0, *[0] * 11, b'\0' * 10,
                      0, 0, 0, 0, b'ZOLF', 0x20, 0x41, 0x3042, 800, -200, 0, 800, 200)
    os2 += struct.pack('>II', 1 << 17, 0)
    names = [(3, 1, 0x409, 1, 'Squares'), (3, 1, 0x409, 2, 'Bold'), (3, 1, 0x409, 6, 'Squares')]
    strings, records = b'', b''
    for platform, encoding, language, name_id, text in names:
        data = text.encode('utf-16-be')
        records += struct.pack('>HHHHHH', platform, encoding, language, name_id, len(data),
                               len(strings))
        strings += data
    name = struct.pack('>HHH', 0, len(names), 6 + len(records)) + records + strings
    post = struct.pack('>IIhhIIIII', 0x30000, 0, 0, 0, 0, 0, 0, 0, 0)
    # Format 4 for (3, 1) and format 0 for (1, 0): A and B at their codes, and at U+3042.
    segments = [(0x41, 0x42, (1 - 0x41) & 0xFFFF), (0x3042, 0x3042, (1 - 0x3042) & 0xFFFF), (0xFFFF, 0xFFFF, 1)]
    n = len(segments)
    format4 = struct.pack('>7H', 4, 16 + 8 * n, 0, 2 * n, 4, 1, 2 * n - 4)
    format4 += b''.join(struct.pack('>H', s[1]) for s in segments) + b'\0\0'
    format4 += b''.join(struct.pack('>H', s[0]) for s in segments)
    format4 += b''.join(struct.pack('>H', s[2]) for s in segments) + b'\0\0' * n
    format0 = struct.pack('>HHH', 0, 262, 0) + bytes(0x41) + bytes([1, 2]) + bytes(256 - 0x43)
    cmap = struct.pack('>HH', 0, 2) + struct.pack('>HHI', 1, 0, 20) + \
        struct.pack('>HHI', 3, 1, 20 + len(format0)) + format0 + format4
    # The vertical form of glyph 1 is glyph 2.
    coverage = struct.pack('>HHH', 1, 1, 1)
    single = struct.pack('>HHHH', 2, 8, 1, 2) + coverage
    lookup = struct.pack('>HHHH', 1, 0, 1, 8) + single
    lookups = struct.pack('>HH', 1, 4) + lookup
    feature = struct.pack('>HHH', 0, 1, 0)
    features = struct.pack('>H4sH', 1, b'vert', 8) + feature
    scripts = struct.pack('>H4sH', 1, b'DFLT', 8) + struct.pack('>HH', 4, 0) + \
        struct.pack('>HHHH', 0, 0xFFFF, 1, 0)
    gsub = struct.pack('>IHHH', 0x10000, 10, 10 + len(scripts), 10 + len(scripts) + len(features))
    gsub += scripts + features + lookups
    return {b'head': head, b'hhea': hhea, b'hmtx': hmtx, b'OS/2': os2, b'name': name,
            b'post': post, b'cmap': cmap, b'GSUB': gsub}


def truetype():
    def glyph(points):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        out = struct.pack('>hhhhh', 1, min(xs), min(ys), max(xs), max(ys))
        out += struct.pack('>HH', len(points) - 1, 0) + bytes([1] * len(points))
        prev = (0, 0)
        dx, dy = b'', b''
        for x, y in points:
            dx += struct.pack('>h', x - prev[0])
            dy += struct.pack('>h', y - prev[1])
            prev = (x, y)
        return out + dx + dy

    glyphs = [b'', glyph([(100, 0), (400, 0), (400, 300), (100, 300)]),
              glyph([(50, 0), (550, 0), (300, 300)])]
    glyf, loca = b'', []
    for g in glyphs:
        loca.append(len(glyf))
        glyf += g + b'\0' * (-len(g) % 4)
    loca.append(len(glyf))
    tables = common_tables(3, [500, 500, 600])
    tables[b'head'] = tables[b'head'][:50] + struct.pack('>hh', 1, 0)
    tables[b'loca'] = b''.join(struct.pack('>I', o) for o in loca)
    tables[b'glyf'] = glyf
    tables[b'maxp'] = struct.pack('>IHHHHHHHHHHHHHH', 0x10000, 3, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0,
                                  0, 0, 0)
    return sfnt(tables, b'\0\1\0\0')


def opentype():
    tables = common_tables(3, [500, 500, 600])
    tables[b'CFF '] = cff()
    tables[b'maxp'] = struct.pack('>IH', 0x5000, 3)
    return sfnt(tables, b'OTTO')


def stream(entries, data):
    return b'<<' + entries + b'/Length %d>>stream\n' % len(data) + data + b'\nendstream'


def dictionaries(t1, tt, cff_program):
    """Bodies of object 1, a font dictionary, and of the objects that it refers to."""
    descriptor = (b'/Type/FontDescriptor/FontName/Squares/FontBBox[0 0 600 300]/ItalicAngle 0'
                  b'/Ascent 800/Descent -200/CapHeight 300/StemV 80')
    eexec = t1.index(b'eexec') + 6
    to_unicode = (b'/CIDInit/ProcSet findresource begin 12 dict begin begincmap/CMapName/U def '
                  b'1 begincodespacerange<0000><FFFF>endcodespacerange 2 beginbfchar<0001><0041>'
                  b'<0002><D83DDE00>endbfchar 1 beginbfrange<0010><0020><0061>endbfrange endcmap '
                  b'end end')
    return {
        'dict_standard': b'<</Type/Font/Subtype/Type1/BaseFont/Helvetica-Bold/FirstChar 65'
                         b'/LastChar 70/Widths[500 600 700 800 900 1000]/Encoding<</BaseEncoding'
                         b'/WinAnsiEncoding/Differences[65/B/A 200/Euro/bullet]>>>>',
        'dict_truetype': b'<</Type/Font/Subtype/TrueType/BaseFont/ABCDEF+Squares/FirstChar 65'
                         b'/LastChar 66/Widths[500 600]/FontDescriptor 2 0 R'
                         b'/Encoding/MacRomanEncoding>>\nendobj\n2 0 obj<<' + descriptor +
                         b'/Flags 4/FontFile2 3 0 R>>endobj\n3 0 obj' +
                         stream(b'/Length1 %d' % len(tt), tt),
        'dict_type1': b'<</Type/Font/Subtype/Type1/BaseFont/Squares/FirstChar 65/LastChar 66'
                      b'/Widths[500 600]/FontDescriptor 2 0 R>>\nendobj\n2 0 obj<<' + descriptor +
                      b'/Flags 32/FontFile 3 0 R>>endobj\n3 0 obj' +
                      stream(b'/Length1 %d/Length2 %d/Length3 0' % (eexec, len(t1) - eexec), t1),
        'dict_type0': b'<</Type/Font/Subtype/Type0/BaseFont/Squares-Identity-H/Encoding/Identity-H'
                      b'/DescendantFonts[2 0 R]/ToUnicode 4 0 R>>\nendobj\n2 0 obj<</Type/Font'
                      b'/Subtype/CIDFontType0/BaseFont/Squares/CIDSystemInfo<</Registry(' +
                      REGISTRY + b')/Ordering(Identity)/Supplement 0>>/DW 500/W[1[500 600]10 20 700]'
                      b'/DW2[880 -1000]/W2[1[-1000 250 880]]/FontDescriptor 3 0 R>>endobj\n'
                      b'3 0 obj<<' + descriptor + b'/Flags 4/FontFile3 5 0 R>>endobj\n4 0 obj' +
                      stream(b'', to_unicode) + b'\nendobj\n5 0 obj' +
                      stream(b'/Subtype/CIDFontType0C', cff_program),
        'dict_type0_cmap': b'<</Type/Font/Subtype/Type0/BaseFont/HeiseiMin-W3-90ms-RKSJ-V'
                           b'/Encoding/90ms-RKSJ-V/DescendantFonts[<</Type/Font/Subtype'
                           b'/CIDFontType2/BaseFont/HeiseiMin-W3/CIDSystemInfo<</Registry(' +
                           REGISTRY + b')/Ordering(Japan1)/Supplement 2>>/CIDToGIDMap 2 0 R/FontDescriptor<<' +
                           descriptor + b'/Flags 6/FontFile2 3 0 R>>>>]>>\nendobj\n2 0 obj' +
                           stream(b'', bytes([0, 0, 0, 1, 0, 2, 0, 1])) +
                           b'\nendobj\n3 0 obj' + stream(b'', tt),
        'dict_type3': b'<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[.001 0 0 .001'
                      b' 0 0]/FirstChar 65/LastChar 66/Widths[1000 500]/Encoding<</Differences[65'
                      b'/square/circle]>>/CharProcs<</square 2 0 R/circle 3 0 R>>/Resources<<>>>>'
                      b'\nendobj\n2 0 obj' +
                      stream(b'', b'1000 0 0 0 750 750 d1 0 0 750 750 re f') +
                      b'\nendobj\n3 0 obj' +
                      stream(b'', b'500 0 d0 250 0 m 500 250 250 500 0 250 c h f'),
    }


def main(folder):
    folder = Path(folder)
    t1, pfb = type1()
    tt, cff_program = truetype(), cff()
    for name, data in (('type1', t1), ('type1_pfb', pfb), ('cff', cff_program),
                       ('truetype', tt), ('opentype', opentype())):
        (folder / name).write_bytes(b'\0' + data)
    for name, data in dictionaries(t1, tt, cff_program).items():
        (folder / name).write_bytes(b'\1' + data)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent / 'inputs' / 'fonts')
