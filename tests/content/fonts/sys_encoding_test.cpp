/*
 * Checks how encoding objects are made from CMap names, code pages and the /Encoding values of a
 * PDF, and how they are written back or turned into the encoding by which a Face finds glyphs.
 * Name and CosText turn atoms and values into strings, so that expectations are plain text, and
 * RoundTrip joins a read and a write. Handles from the public create calls go back through
 * PDERelease; objects in a Ref are released by it. The glyph tests load fonts from fixed paths and
 * stop when a face is missing.
 */
#include <string>

#include "content/fixtures.h"
#include "content/fonts/element_font.h"
#include "content/fonts/sys_encoding.h"
#include "glyphs/face.h"
#include "runtime/atoms.h"
#include "runtime/format_names.h"
#include "zolf/sys_encoding.h"

// The CMaps come from poppler-data.
namespace zolf::test {
namespace {

std::string Name(KSAtom atom) {
  return atom == KSAtomNull ? "(null)" : std::string(AtomName(atom));
}

// Names, numbers and arrays as PDF syntax; a dictionary as its base encoding and differences.
std::string CosText(CosValue value) {
  if (value.IsNull()) return "null";
  if (value.IsName()) return "/" + std::string(value.AsCosName()->Text());
  if (value.IsInteger()) return std::to_string(*value.AsInt());
  if (value.IsArray()) {
    std::string text = "[";
    // Before the first element the text is just "[", so a size above 1 means that a separating
    // space is due.
    for (CosValue element : value.AsArray())
      text += (text.size() > 1 ? " " : "") + CosText(element);
    return text + "]";
  }
  // Strings and reals have no branch above and would end up here, so expectations have to keep to
  // the kinds handled.
  const CosDict dict = value.AsDict();
  // A missing Type shows up as "null" in the text, while a missing BaseEncoding leaves no trace.
  std::string text = "<<" + CosText(dict.Get(atoms::Type));
  if (dict.Has(atoms::BaseEncoding)) text += " " + CosText(dict.Get(atoms::BaseEncoding));
  return text + " " + CosText(dict.Get(atoms::Differences)) + ">>";
}

// An /Encoding read and written back into `doc`.
std::string RoundTrip(PDDoc doc, CosObj encoding) {
  const Ref<_t_PDSysEncoding> made = _t_PDSysEncoding::FromCosEncoding(encoding);
  return CosText(made->MakeCosEncoding(doc->cos));
}

class SysEncodingTest : public ContentTest {};

TEST_F(SysEncodingTest, CMapNamesAndTheirCollections) {
  // A null ordering marks a CMap without a known collection: registry and ordering must then be
  // null atoms and the supplement -1, as for GBT-EUC-H.
  const struct {
    const char* name;
    uint16_t wmode;
    const char* ordering;
    int32_t supplement;
    bool unicode;
  } cases[] = {
      {"UniJIS-UCS2-HW-V", 1, "Japan1", 4, true},
      {"V", 1, "Japan1", 1, false},
      {"H", 0, "Japan1", 1, false},
      {"Identity-H", 0, "Identity", 0, false},
      {"GBK2K-V", 1, "GB1", 4, false},
      {"UniKS-UTF16-H", 0, "Korea1", 1, true},
      {"GBT-EUC-H", 0, nullptr, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PDSysEncoding made = PDSysEncodingCreateFromCMapName(Intern(c.name));
    ASSERT_NE(made, nullptr);
    const auto& encoding = CheckedAs<_t_PDSysEncoding>(made);
    EXPECT_EQ(PDSysEncodingGetWMode(made), c.wmode);
    EXPECT_TRUE(PDSysEncodingIsMultiByte(made));
    EXPECT_EQ(encoding.IsUnicodeCMap(), c.unicode);
    KSAtom registry, ordering;
    int32_t supplement;
    encoding.GetCharCollection(&registry, &ordering, &supplement);
    EXPECT_EQ(Name(ordering), c.ordering ? c.ordering : "(null)");
    EXPECT_EQ(Name(registry), c.ordering ? format_names::kRegistry : "(null)");
    EXPECT_EQ(supplement, c.supplement);
    EXPECT_EQ(PDSysEncodingIsIdentity(made), std::string(c.name) == "Identity-H");
    // The create call gave the caller a reference, which is returned in the same pass.
    PDERelease(reinterpret_cast<PDEObject>(made));
  }
  // A null name, an unknown name and a null handle give three different codes, so callers can tell
  // them apart.
  EXPECT_RAISES(kErrBadParameter, PDSysEncodingCreateFromCMapName(KSAtomNull));
  EXPECT_RAISES(kErrMissingCMap, PDSysEncodingCreateFromCMapName(Intern("No-Such-CMap")));
  EXPECT_RAISES(kErrPDEWrongType, PDSysEncodingGetWMode(nullptr));
}

TEST_F(SysEncodingTest, CodePages) {
  const PDDoc doc = OpenObjects({});
  const PDSysEncoding latin = PDSysEncodingCreateFromCodePage(1252, 0);
  EXPECT_FALSE(PDSysEncodingIsMultiByte(latin));
  EXPECT_EQ(CosText(CheckedAs<_t_PDSysEncoding>(latin).MakeCosEncoding(doc->cos)),
            "/WinAnsiEncoding");
  // The second argument is the writing mode. It is read back as 1, yet the value written is still
  // /Identity-H.
  const PDSysEncoding japanese = PDSysEncodingCreateFromCodePage(932, 1);
  EXPECT_TRUE(PDSysEncodingIsMultiByte(japanese));
  EXPECT_EQ(PDSysEncodingGetWMode(japanese), 1);
  EXPECT_EQ(CosText(CheckedAs<_t_PDSysEncoding>(japanese).MakeCosEncoding(doc->cos)),
            "/Identity-H");
  // This page has Euro at 219, where the MacRomanEncoding of a PDF has currency, as
  // DifferencesReadAndWritten checks.
  const PDSysEncoding mac = PDSysEncodingCreateFromCodePage(-10000, 0);
  EXPECT_EQ(
      std::string(CheckedAs<_t_PDSysEncoding>(mac).base_sub_encoding()->GlyphNames()->at(219)),
      "Euro");
  for (PDSysEncoding made : {latin, japanese, mac}) PDERelease(reinterpret_cast<PDEObject>(made));
  EXPECT_RAISES(kErrBadParameter, PDSysEncodingCreateFromCodePage(0, 0));
  EXPECT_RAISES(kErrBadParameter, PDSysEncodingCreateFromCodePage(-1, 0));
}

TEST_F(SysEncodingTest, DifferencesReadAndWritten) {
  // OpenObjects numbers these strings from 4, so they are objects 4 to 10.
  const PDDoc doc = OpenObjects({"<</Differences[32/space/a 65/A]>>",
                                 "<</BaseEncoding/WinAnsiEncoding/Differences[/x 5/y -3/z 7/w]>>",
                                 "<</Differences[254/a/b/c]>>", "/MacRomanEncoding",
                                 "<</BaseEncoding 3>>", "[1 2]", "/WinAnsiEncoding"});
  // The run at 32 gives /space code 32 and /a code 33. Codes 34 to 64 are unset, so 65 starts a
  // new run.
  EXPECT_EQ(RoundTrip(doc, Object(doc, 4)), "<</Encoding [32 /space /a 65 /A]>>");
  // A leading name is code 1; a negative code, or one past 255, ends the list.
  EXPECT_EQ(RoundTrip(doc, Object(doc, 5)), "<</Encoding /WinAnsiEncoding [1 /x 5 /y]>>");
  // /a takes 254 and /b takes 255; /c would be 256 and is dropped.
  EXPECT_EQ(RoundTrip(doc, Object(doc, 6)), "<</Encoding [254 /a /b]>>");
  EXPECT_EQ(RoundTrip(doc, Object(doc, 7)), "/MacRomanEncoding");
  EXPECT_EQ(RoundTrip(doc, kCosNullObj), "null");
  // Object 8 has a number as its BaseEncoding and object 9 is an array; both are refused rather
  // than read as an empty encoding.
  EXPECT_RAISES(kErrBadParameter, RoundTrip(doc, Object(doc, 8)));
  EXPECT_RAISES(kErrBadParameter, RoundTrip(doc, Object(doc, 9)));

  const Ref<_t_PDSysEncoding> win = _t_PDSysEncoding::FromCosEncoding(Object(doc, 10));
  const auto& names = *win->GlyphNames();
  // WinAnsiEncoding fills 127 with bullet and 160 with space, while 0 stays .notdef.
  // MacRomanEncoding below leaves its 202 at .notdef.
  EXPECT_EQ(std::string(names[127]), "bullet");
  EXPECT_EQ(std::string(names[160]), "space");
  EXPECT_EQ(std::string(names[0]), ".notdef");
  const Ref<_t_PDSysEncoding> mac = _t_PDSysEncoding::FromCosEncoding(Object(doc, 7));
  EXPECT_EQ(std::string(mac->GlyphNames()->at(202)), ".notdef");
  EXPECT_EQ(std::string(mac->GlyphNames()->at(219)), "currency");
}

TEST_F(SysEncodingTest, EncodingsOfFonts) {
  // Object 4 is a Type0 font with a dictionary as its encoding, object 5 one that uses the CMap
  // stream 6. Object 7 is a CMap without CIDSystemInfo, and object 8 differs from 7 just in its
  // Type.
  const PDDoc doc = OpenObjects(
      {"<</Type/Font/Subtype/Type0/BaseFont/X/Encoding<</Differences[]>>/DescendantFonts["
       "<</Subtype/CIDFontType2/FontDescriptor<<>>>>]>>",
       "<</Type/Font/Subtype/Type0/BaseFont/X/Encoding 6 0 R/DescendantFonts["
       "<</Subtype/CIDFontType0/FontDescriptor<<>>>>]>>",
       "<</Type/CMap/CMapName/Test-V/CIDSystemInfo<</Registry(" +
           std::string(format_names::kRegistry) +
           ")/Ordering(Identity)"
           "/Supplement 0>>/WMode 1/Length 0>>stream\nendstream",
       "<</Type/CMap/CMapName/Test/Length 0>>stream\nendstream",
       "<</Type/Font/CMapName/Test/Length 0>>stream\nendstream"});
  EXPECT_RAISES(kErrBadParameter, _t_PDEFont::FindOrCreate(Object(doc, 4)));
  const Ref<_t_PDEFont> embedded = _t_PDEFont::FindOrCreate(Object(doc, 5));
  // A plain pointer that nothing here releases; `embedded` stays in scope for as long as it is
  // used.
  _t_PDSysEncoding* encoding = embedded->sys_encoding();
  EXPECT_EQ(encoding->kind(), SysEncodingKind::kCMapStream);
  EXPECT_EQ(Name(encoding->cmap_name()), "Test-V");
  EXPECT_TRUE(embedded->IsVertical());
  EXPECT_EQ(Name(encoding->collection().ordering), "Identity");
  // The encoding's own copy lives on the scratch document.
  EXPECT_NE(PDECosObjGetDocNoRaise(encoding->cos_obj()), doc->cos);
  // A null stream gives a null handle, where unsuitable streams raise.
  EXPECT_EQ(PDSysEncodingCreateFromCMapStream(kCosNullObj), nullptr);
  EXPECT_RAISES(kErrBadParameter, PDSysEncodingCreateFromCMapStream(Object(doc, 7)));
  EXPECT_RAISES(kErrMissingCMap, PDSysEncodingCreateFromCMapStream(Object(doc, 8)));
}

TEST_F(SysEncodingTest, FontLibraryEncodings) {
  const Ref<Face> face = Face::FromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0);
  ASSERT_TRUE(face);
  // A Unicode CMap goes through the face's own Unicode cmap, whatever the writing mode.
  const Ref<_t_PDSysEncoding> unicode = _t_PDSysEncoding::FromCMapName(Intern("UniKS-UCS2-V"));
  const Ref<GXEncoding> through_cmap = unicode->MakeGXEncoding(face.get());
  ASSERT_TRUE(through_cmap);
  // Checked first because the comparison below would also hold if both lookups found no glyph.
  EXPECT_NE(through_cmap->FindGlyph(*face, 'A'), kNotdefGlyph);
  EXPECT_EQ(through_cmap->FindGlyph(*face, 'A'), face->GlyphOfCode(CharMap::kUnicode, 'A'));
  // Beyond the first 65,536 values: U+1D538 as a UTF-16 surrogate pair and as a UTF-32 value.
  const GlyphID astral = face->GlyphOfCode(CharMap::kUnicode, 0x1D538);
  ASSERT_NE(astral, kNotdefGlyph);
  const Ref<GXEncoding> utf16 =
      _t_PDSysEncoding::FromCMapName(Intern("UniKS-UTF16-H"))->MakeGXEncoding(face.get());
  // U+1D538 less 0x10000 is 0xD538. Its upper ten bits, 0x35, give the high surrogate 0xD835, its
  // lower ten, 0x138, the low one 0xDD38, and the code holds the high one in its upper half.
  EXPECT_EQ(utf16->FindGlyph(*face, 0xD835DD38), astral);
  EXPECT_EQ(utf16->FindGlyph(*face, 0x1D538), astral);
  // 0xFFFF is no low surrogate, so the two halves make no pair and no glyph is found.
  EXPECT_EQ(utf16->FindGlyph(*face, 0xD835FFFF), kNotdefGlyph);
  const Ref<_t_PDSysEncoding> identity = _t_PDSysEncoding::FromCMapName(atoms::Identity_H);
  EXPECT_TRUE(identity->MakeGXEncoding(face.get())->glyphs_by_cid.empty());

  // A null base name needs no face, whereas WinAnsiEncoding below raises without one.
  const Ref<_t_PDSysEncoding> own = _t_PDSysEncoding::FromBaseName(KSAtomNull, nullptr);
  EXPECT_FALSE(own->MakeGXEncoding(nullptr)->codes_are_cids);
  const Ref<_t_PDSysEncoding> win = _t_PDSysEncoding::FromBaseName(atoms::WinAnsiEncoding, nullptr);
  EXPECT_RAISES(kErrBadParameter, win->MakeGXEncoding(nullptr));
  EXPECT_EQ(std::string(win->MakeGXEncoding(face.get())->names[0x80]), "Euro");
  const Ref<_t_PDSysEncoding> page = _t_PDSysEncoding::FromCodePage(932, 0);
  EXPECT_RAISES(kErrBadParameter, page->MakeGXEncoding(face.get()));
}

// A document's TrueType program under a CMap takes the CIDs that the CMap gives its codes, the
// horizontal CMap's for a vertical one; an installed face reads Unicode codes through its cmap.
TEST_F(SysEncodingTest, FontLibraryEncodingsOfDocumentProgramsReadCodesThroughTheCMap) {
  const Ref<Face> face = Face::FromFile("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0);
  ASSERT_TRUE(face);
  // Splits the code into two bytes, high byte first: 0x3001 is looked up as 0x30 0x01. One-byte
  // codes cannot go through here and are looked up separately below.
  const auto cid_of = [](const char* cmap_name, uint32_t code) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    const CMapCode mapped =
        _t_PDSysEncoding::FromCMapName(Intern(cmap_name))->GetCMap().Lookup(ByteSpan(bytes, 2));
    // An ASSERT would not compile in a lambda that returns a value, as it leaves with a bare
    // return.
    EXPECT_EQ(mapped.kind, CMapValueKind::kCID);
    return mapped.value;
  };
  // The ideographic comma has a vertical form of its own in the vertical CMap.
  ASSERT_NE(cid_of("UniJIS-UCS2-V", 0x3001), cid_of("UniJIS-UCS2-H", 0x3001));
  for (const char* name : {"UniJIS-UCS2-H", "UniJIS-UCS2-V", "90ms-RKSJ-V"}) {
    const Ref<_t_PDSysEncoding> encoding = _t_PDSysEncoding::FromCMapName(Intern(name));
    // `true` asks for the face as a document's own program; `installed` below leaves it out and
    // gets the Unicode cmap.
    const Ref<GXEncoding> embedded = encoding->MakeGXEncoding(face.get(), true);
    ASSERT_TRUE(embedded && embedded->codes_are_cids && embedded->cmap) << name;
    const bool unicode = std::string_view(name).starts_with("Uni");
    // The same comma in two codings: U+3001 for the Unicode CMaps and 0x8141 in Shift-JIS for
    // 90ms-RKSJ.
    const uint32_t comma = unicode ? 0x3001 : 0x8141;
    const char* horizontal = unicode ? "UniJIS-UCS2-H" : "90ms-RKSJ-H";
    EXPECT_EQ(embedded->FindGlyph(*face, comma), face->GlyphOfCID(cid_of(horizontal, comma)))
        << name;
    // One-byte codes of a mixed CMap stay one byte.
    if (!unicode) {
      const uint8_t a = 'A';
      EXPECT_EQ(embedded->FindGlyph(*face, 'A'),
                face->GlyphOfCID(encoding->GetCMap().Lookup(ByteSpan(&a, 1)).value));
    }
  }
  const Ref<GXEncoding> installed =
      _t_PDSysEncoding::FromCMapName(Intern("UniJIS-UCS2-V"))->MakeGXEncoding(face.get());
  EXPECT_EQ(installed->FindGlyph(*face, 0x3001), face->GlyphOfCode(CharMap::kUnicode, 0x3001));
}

// A multi-byte code page is shown through a face that claims it, and refused by any other.
TEST_F(SysEncodingTest, FontLibraryEncodingsOfMultiByteCodePages) {
  const Ref<Face> japanese = Face::FromFile("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0);
  const Ref<Face> latin = Face::FromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0);
  ASSERT_TRUE(japanese && latin);
  for (const int32_t code_page : {932, -9999}) {
    const Ref<_t_PDSysEncoding> page = _t_PDSysEncoding::FromCodePage(code_page, 0);
    const Ref<GXEncoding> encoding = page->MakeGXEncoding(japanese.get());
    ASSERT_TRUE(encoding) << code_page;
    // 0x82A0 is the Shift-JIS code of U+3042. The expected glyph comes straight from the face's
    // Unicode cmap, so what is tested is the step from code page to Unicode.
    EXPECT_EQ(encoding->FindGlyph(*japanese, 0x82A0),
              japanese->GlyphOfCode(CharMap::kUnicode, 0x3042));
    // The refusal belongs to the face: the page that has just served `japanese` still raises for
    // `latin` and for no face at all.
    EXPECT_RAISES(kErrBadParameter, page->MakeGXEncoding(latin.get()));
    EXPECT_RAISES(kErrBadParameter, page->MakeGXEncoding(nullptr));
  }
  // Making the page and using it are one expression, so the check does not say which of the two
  // raises.
  EXPECT_RAISES(kErrBadParameter,
                _t_PDSysEncoding::FromCodePage(-9990, 0)->MakeGXEncoding(japanese.get()));
}

}  // namespace
}  // namespace zolf::test
