#include <functional>
#include <numeric>
#include <string>
#include <tuple>

#include "cmap/named_cmaps.h"
#include "cmap/parser.h"
#include "content/fixtures.h"
#include "content/fonts/element_font.h"
#include "content/fonts/element_font_create.h"
#include "content/fonts/font_library_entries.h"
#include "content/fonts/sys_font.h"
#include "fonts/font.h"
#include "fonts/font_table.h"
#include "fonts/printing/truetype_builder.h"
#include "glyphs/face.h"
#include "glyphs/font_set.h"
#include "glyphs/program_font.h"
#include "runtime/atoms.h"
#include "runtime/format_names.h"
#include "support/files.h"
#include "support/font_folder.h"
#include "support/multiple_master.h"
#include "values/encoding/pdf_text.h"
#include "zolf/content_fonts.h"
#include "zolf/stream.h"
#include "zolf/sys_encoding.h"

// These need the fonts of fonts-urw-base35, fonts-dejavu-core and fonts-ipafont-gothic.
namespace zolf::test {
namespace {

PDSysFont Find(const char* name) {
  PDEFontAttrs attrs{};
  attrs.name = Intern(name);
  return PDFindSysFont(&attrs, sizeof attrs, 0);
}

CosObj Get(CosObj dict, const char* key) { return CosDictGet(dict, Intern(key)); }

std::string NameOf(CosObj obj) {
  return CosObjGetType(obj) == kCosName ? std::string(AtomName(CosNameValue(obj))) : "";
}

std::string StringOf(CosObj obj) {
  int32_t length = 0;
  const char* bytes = CosStringValue(obj, &length);
  return std::string(bytes, static_cast<size_t>(length));
}

std::string Decoded(CosObj stream) {
  const KSStm stm = CosStreamOpenStm(stream, kCosOpenFiltered);
  std::string bytes;
  char buffer[4096];
  for (int32_t got; (got = KSStmRead(buffer, 1, sizeof buffer, stm)) > 0;)
    bytes.append(buffer, got);
  KSStmClose(stm);
  return bytes;
}

bool Has(CosObj dict, const char* key) { return CosDictKnown(dict, Intern(key)); }

// Expects the glyph that the written subset gives `cid` to be drawn, and drawn as the face `own`
// draws `character`: the same advance and, within a unit, the same bounds.
void ExpectSameGlyph(const Face& written, uint32_t cid, const Face& own, char32_t character) {
  const GlyphID glyph = written.GlyphOfCID(cid);
  ASSERT_NE(glyph, kNotdefGlyph);
  const std::optional<GlyphOutline> kept = written.LoadUnscaledOutline(glyph);
  const std::optional<GlyphOutline> meant =
      own.LoadUnscaledOutline(own.GlyphOfCode(CharMap::kUnicode, character));
  ASSERT_TRUE(kept && meant);
  EXPECT_FALSE(kept->empty());
  EXPECT_EQ(kept->advance, meant->advance);
  const KSFloatRect a = kept->Bounds(), b = meant->Bounds();
  EXPECT_NEAR(a.left, b.left, 1);
  EXPECT_NEAR(a.right, b.right, 1);
  EXPECT_NEAR(a.top, b.top, 1);
  EXPECT_NEAR(a.bottom, b.bottom, 1);
}

// Expects the CID that `cmap` gives `code` to show, through the CIDToGIDMap `map`, the glyph of
// `character` in the face of `sys`, and not .notdef.
void ExpectShowsCharacter(const std::string& map, const PDCMap& cmap, PDSysFont sys,
                          std::string_view code, char32_t character) {
  SCOPED_TRACE(static_cast<uint32_t>(character));
  const CMapCode mapped = cmap.Lookup(AsBytes(code));
  ASSERT_EQ(mapped.kind, CMapValueKind::kCID);
  const size_t at = 2 * size_t{mapped.value};
  ASSERT_LT(at + 1, map.size());
  const GlyphID glyph = static_cast<uint8_t>(map[at]) << 8 | static_cast<uint8_t>(map[at + 1]);
  EXPECT_NE(glyph, kNotdefGlyph);
  EXPECT_EQ(glyph, sys->face()->GlyphOfCode(CharMap::kUnicode, character));
}

class ElementFontCreateTest : public ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    doc_ = OpenObjects({});
    cos_ = PDDocGetCosDoc(doc_);
  }

  // Records the codes as the content writer does when it shows them in the font's document.
  void Show(PDEFont font, std::string_view codes) {
    PDEDocResEnsureCodePoints(PDEFontGetCosObj(font), *font);
    PDEDocResAddCodePoints(cos_, *font, AsBytes(codes));
  }

  // A system-font record over one of the test's own TrueType faces in data/.
  static Ref<_t_PDSysFont> FixtureFace(const char* file, const char* name) {
    const std::string path = std::string(ZOLF_FONT_DATA "/") + file;
    const Ref<Face> face = Face::FromFile(path.c_str(), 0);
    if (!face) return nullptr;
    auto record = MakeRef<_t_PDSysFont>();
    record->name = record->pdf_name = Intern(name);
    record->font = NewFont(face, name);
    record->technology = 1;
    record->file.emplace();
    record->file->path = path;
    return record;
  }

  // Font 4 has no program of its own, font 6 has one.
  PDDoc OpenDocumentFonts() {
    return OpenObjects(
        {"<</Type/Font/Subtype/TrueType/BaseFont/DejaVuSans/FirstChar 65/LastChar 65/Widths[999]"
         "/FontDescriptor 5 0 R>>",
         "<</Type/FontDescriptor/FontName/DejaVuSans/Flags 32/FontBBox[0 0 1 1]/ItalicAngle 0"
         "/Ascent 1/Descent 0/CapHeight 1/StemV 1>>",
         "<</Type/Font/Subtype/TrueType/BaseFont/DejaVuSans/FontDescriptor 7 0 R>>",
         "<</Type/FontDescriptor/FontName/DejaVuSans/Flags 32/FontFile2 8 0 R>>",
         "<</Length 4>>stream\nabcd\nendstream"});
  }

  // Gives the font the glyph of "A" of its face in a glyph run.
  static void AddGlyphA(PDEFont font, PDSysFont sys_font) {
    const GlyphID a =
        reinterpret_cast<_t_PDSysFont*>(sys_font)->face()->GlyphOfCode(CharMap::kUnicode, 'A');
    int16_t first[] = {0};
    uint32_t text[] = {'A'};
    PDEGlyphDescription glyphs[1] = {{a, 0, first, 1, 0, 0, 0}};
    const PDEGlyphRun run = {glyphs, 1, text, 1};
    PDEReleaseSpan(PDEFontAddGlyphs(font, &run, 0));
  }

  // Shows the codes, one after another, with a subset of the installed face under the CMap, and
  // embeds it: each code must show, under its CID in the written CFF program, the face's glyph of
  // its character. Gives the written program as a face; null when there is none.
  Ref<Face> ExpectSubsetShows(const char* face_name, const char* cmap_name,
                              std::initializer_list<std::pair<std::string_view, char32_t>> codes) {
    const PDSysFont sys = Find(face_name);
    if (!sys) {
      ADD_FAILURE() << face_name << " is not installed";
      return nullptr;
    }
    const PDSysEncoding encoding = PDSysEncodingCreateFromCMapName(Intern(cmap_name));
    const PDEFont font = PDEFontCreateFromSysFontAndEncodingInCosDoc(
        sys, encoding, KSAtomNull, kPDEFontCreateEmbedded | kPDEFontCreateSubset, cos_);
    std::string shown;
    for (const auto& [code, character] : codes) shown += code;
    Show(font, shown);
    PDEFontEmbedNow(font, cos_);
    const CosObj cid_font = CosArrayGet(Get(PDEFontGetCosObj(font), "DescendantFonts"), 0);
    const CosObj file = Get(Get(cid_font, "FontDescriptor"), "FontFile3");
    EXPECT_EQ(NameOf(Get(CosStreamDict(file), "Subtype")), "CIDFontType0C");
    const std::string program = Decoded(file);
    Ref<Face> written = Face::FromBytes(Bytes(program.begin(), program.end()));
    const Face& own = *reinterpret_cast<_t_PDSysFont*>(sys)->face();
    const PDCMap& cmap = reinterpret_cast<_t_PDSysEncoding*>(encoding)->GetCMap();
    for (const auto& [code, character] : codes) {
      if (!written) break;
      SCOPED_TRACE(static_cast<uint32_t>(character));
      const CMapCode cid = cmap.Lookup(AsBytes(code));
      EXPECT_EQ(cid.kind, CMapValueKind::kCID);
      EXPECT_EQ(cid.length, code.size());
      if (cid.kind == CMapValueKind::kCID) ExpectSameGlyph(*written, cid.value, own, character);
    }
    PDERelease(reinterpret_cast<PDEObject>(font));
    PDERelease(reinterpret_cast<PDEObject>(encoding));
    return written;
  }

  PDDoc doc_ = nullptr;
  CosDoc cos_ = nullptr;
};

TEST_F(ElementFontCreateTest, SimpleTrueTypeFontGetsWinAnsiWidthsAndDescriptor) {
  const PDSysFont sys = Find("DejaVuSans");
  ASSERT_NE(sys, nullptr);
  const PDEFont font = PDEFontCreateFromSysFontInCosDoc(sys, kPDEFontCreateNotEmbedded, cos_);
  const CosObj dict = PDEFontGetCosObj(font);
  EXPECT_TRUE(CosObjIsIndirect(dict));
  EXPECT_EQ(NameOf(Get(dict, "Type")), "Font");
  EXPECT_EQ(NameOf(Get(dict, "Subtype")), "TrueType");
  EXPECT_EQ(NameOf(Get(dict, "BaseFont")), "DejaVuSans");
  EXPECT_EQ(NameOf(Get(dict, "Encoding")), "WinAnsiEncoding");
  const CosObj descriptor = Get(dict, "FontDescriptor");
  EXPECT_EQ(NameOf(Get(descriptor, "FontName")), "DejaVuSans");
  EXPECT_FALSE(Has(descriptor, "FontFile2"));
  EXPECT_EQ(CosIntegerValue(Get(descriptor, "FontWeight")), 400);
  // Widths are written at once, over every code, and agree with the face's advances.
  EXPECT_EQ(PDEFontGetCreateNeedFlags(font), 0u);
  const int32_t first = CosIntegerValue(Get(dict, "FirstChar"));
  const int32_t last = CosIntegerValue(Get(dict, "LastChar"));
  EXPECT_EQ(CosArrayLength(Get(dict, "Widths")), last - first + 1);
  ASSERT_LE(first, 'A');
  const Face& face = *reinterpret_cast<_t_PDSysFont*>(sys)->face();
  const int32_t expected =
      static_cast<int32_t>(face.Advance(face.GlyphOfCode(CharMap::kUnicode, 'A')) + 0.5f);
  EXPECT_EQ(CosIntegerValue(CosArrayGet(Get(dict, "Widths"), 'A' - first)), expected);
  EXPECT_EQ(PDEFontSumWidths(font, reinterpret_cast<const uint8_t*>("AA"), 2), 2 * expected);
  EXPECT_EQ(PDEFontSumWidths(font, reinterpret_cast<const uint8_t*>("AA"), 0), 0);
  EXPECT_RAISES(kErrBadParameter, PDEFontSumWidths(font, nullptr, 0));
  EXPECT_RAISES(kErrBadParameter,
                PDEFontSumWidths(font, reinterpret_cast<const uint8_t*>("A"), -1));
  EXPECT_FALSE(PDEFontIsMultiByte(font));
  EXPECT_FALSE(PDEFontIsEmbedded(font));
  PDERelease(reinterpret_cast<PDEObject>(font));
}

TEST_F(ElementFontCreateTest, StandardNameOverAnInstalledFace) {
  // The installed face stands in for Helvetica; its own name is no standard one, so the font
  // is described and measured like any other.
  const PDSysFont sys = Find("Helvetica");
  ASSERT_NE(sys, nullptr);
  ASSERT_EQ(std::string(AtomName(PDSysFontGetName(sys))), "NimbusSans-Regular");
  const PDEFont font = PDEFontCreateFromSysFontExInCosDoc(sys, kPDEFontCreateNotEmbedded,
                                                          Intern("Helvetica"), nullptr, cos_);
  const CosObj dict = PDEFontGetCosObj(font);
  EXPECT_EQ(NameOf(Get(dict, "Subtype")), "Type1");
  EXPECT_EQ(NameOf(Get(dict, "BaseFont")), "Helvetica");
  EXPECT_EQ(NameOf(Get(Get(dict, "FontDescriptor"), "FontName")), "Helvetica");
  EXPECT_FALSE(Has(Get(dict, "FontDescriptor"), "FontFile3"));
  EXPECT_TRUE(Has(dict, "Widths"));
  EXPECT_EQ(PDEFontGetCreateNeedFlags(font), 0u);
  PDERelease(reinterpret_cast<PDEObject>(font));
}

TEST_F(ElementFontCreateTest, ContradictoryFlagsAndWrongObjectsRaise) {
  const PDSysFont sys = Find("DejaVuSans");
  ASSERT_NE(sys, nullptr);
  for (const uint32_t flags : {0x5u, 0x24u}) {
    SCOPED_TRACE(flags);
    EXPECT_RAISES(kErrBadParameter, PDEFontCreateFromSysFontInCosDoc(sys, flags, cos_));
  }
  const PDSysEncoding win = PDSysEncodingCreateFromBaseName(Intern("WinAnsiEncoding"), nullptr);
  // Codes that are glyph ids need an identity encoding.
  EXPECT_RAISES(kErrBadParameter,
                PDEFontCreateFromSysFontAndEncodingInCosDoc(sys, win, KSAtomNull, 0x8, cos_));
  EXPECT_RAISES(kErrPDEWrongType, PDEFontCreateFromSysFontAndEncodingInCosDoc(
                                      reinterpret_cast<PDSysFont>(win), win, KSAtomNull, 0, cos_));
  EXPECT_RAISES(kErrBadParameter, PDEFontCreateFromCosObj(nullptr));
  PDERelease(reinterpret_cast<PDEObject>(win));
}

TEST_F(ElementFontCreateTest, CreateFlagsOfFacesAndEncodings) {
  const PDSysFont sans = Find("DejaVuSans");
  const PDSysFont gothic = Find("IPAGothic");
  ASSERT_NE(sans, nullptr);
  ASSERT_NE(gothic, nullptr);
  const PDSysEncoding win = PDSysEncodingCreateFromBaseName(Intern("WinAnsiEncoding"), nullptr);
  const PDSysEncoding identity = PDSysEncodingCreateFromCMapName(Intern("Identity-H"));
  const PDSysEncoding japan = PDSysEncodingCreateFromCMapName(Intern("90ms-RKSJ-H"));
  const PDSysEncoding korea = PDSysEncodingCreateFromCMapName(Intern("KSCms-UHC-H"));
  EXPECT_EQ(PDSysFontGetCreateFlags(sans, win), 0u);
  // Identity codes need an embedded program and a ToUnicode map.
  EXPECT_EQ(PDSysFontGetCreateFlags(sans, identity), 0x43u);
  EXPECT_EQ(PDSysFontGetCreateFlags(gothic, japan), 0u);
  EXPECT_EQ(PDSysFontGetCreateFlags(gothic, korea), 0xFFFFFFFFu);
  EXPECT_RAISES(kErrBadParameter,
                PDEFontCreateFromSysFontAndEncodingInCosDoc(gothic, korea, KSAtomNull, 0, cos_));
  // A CID-keyed face of its own glyph order takes Identity, and a CJK collection's CMaps through
  // its Unicode cmap.
  const PDSysFont pan = Find("NotoSansCJKkr-Regular");
  ASSERT_NE(pan, nullptr);
  EXPECT_EQ(PDSysFontGetCreateFlags(pan, korea), 0u);
  EXPECT_NE(PDSysFontGetCreateFlags(pan, identity), 0xFFFFFFFFu);
  // A TrueType face takes Identity-H through its Unicode cmap, a base encoding as it is, and no
  // differences.
  const char* differences[256] = {};
  differences[65] = "B";
  const PDSysEncoding different =
      PDSysEncodingCreateFromBaseName(Intern("WinAnsiEncoding"), differences);
  EXPECT_EQ(PDSysFontVerifyEncoding(sans, identity), 1);
  EXPECT_EQ(PDSysFontVerifyEncoding(sans, win), 0);
  EXPECT_EQ(PDSysFontVerifyEncoding(sans, different), -1);
  EXPECT_EQ(PDSysFontVerifyEncoding(gothic, japan), 1);
  EXPECT_EQ(PDSysFontVerifyEncoding(gothic, korea), -1);
  PDERelease(reinterpret_cast<PDEObject>(different));
  for (const PDSysEncoding encoding : {win, identity, japan, korea}) {
    PDERelease(reinterpret_cast<PDEObject>(encoding));
  }
}

// A TrueType face takes a code page that its OS/2 table lists, and no other.
TEST_F(ElementFontCreateTest, ATrueTypeFaceTakesTheCodePagesItLists) {
  const PDSysFont sans = Find("DejaVuSans");
  ASSERT_NE(sans, nullptr);
  const PDSysEncoding cyrillic = PDSysEncodingCreateFromCodePage(1251, 0);
  const PDSysEncoding japanese = PDSysEncodingCreateFromCodePage(932, 0);
  EXPECT_EQ(PDSysFontGetCreateFlags(sans, cyrillic), 0x63u);
  EXPECT_EQ(PDSysFontVerifyEncoding(sans, cyrillic), 1);
  EXPECT_EQ(PDSysFontGetCreateFlags(sans, japanese), 0xFFFFFFFFu);
  EXPECT_EQ(PDSysFontVerifyEncoding(sans, japanese), -1);
  const PDEFont font =
      PDEFontCreateFromSysFontAndEncodingInCosDoc(sans, cyrillic, KSAtomNull, 0, cos_);
  EXPECT_EQ(NameOf(Get(PDEFontGetCosObj(font), "Subtype")), "Type0");
  EXPECT_TRUE(PDEFontIsMultiByte(font));
  PDERelease(reinterpret_cast<PDEObject>(font));
  EXPECT_RAISES(kErrBadParameter,
                PDEFontCreateFromSysFontAndEncodingInCosDoc(sans, japanese, KSAtomNull, 0, cos_));
  for (const PDSysEncoding encoding : {cyrillic, japanese}) {
    PDERelease(reinterpret_cast<PDEObject>(encoding));
  }
}

// The characters of a CJK collection's CIDs, shown with a CID-keyed face of its own glyph order:
// the face's glyphs of those characters, under those CIDs in the embedded program.
TEST_F(ElementFontCreateTest, CIDKeyedFacesOfAnotherCollectionShowTheCharactersOfItsCIDs) {
  const Ref<Face> written = ExpectSubsetShows("NotoSansCJKkr-Regular", "KSCms-UHC-H",
                                              {{"\xC7\xD1", U'\uD55C'}, {"A", U'A'}});
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(std::string_view(written->info().collection),
            std::string(format_names::kRegistry) + "-Korea1");
}

// A code of four bytes, a character beyond the first 65,536 in UTF-16, keeps its glyph in the
// subset as the shorter codes do.
TEST_F(ElementFontCreateTest, FourByteCodesOfAUnicodeCMapKeepTheirGlyphs) {
  EXPECT_NE(ExpectSubsetShows("NotoSansCJKjp-Regular", "UniJIS-UTF16-H",
                              {{std::string_view("\0A", 2), U'A'},
                               {"\xD8\x42\xDF\x9F", U'\U00020B9F'},
                               {std::string_view("\x4E\x00", 2), U'\u4E00'}}),
            nullptr);
}

// The ToUnicode map reads the codes as the font does: a four-byte code whole, to its character's
// UTF-16 pair.
TEST_F(ElementFontCreateTest, ToUnicodeKeepsFourByteCodesWhole) {
  const PDSysFont sys = Find("NotoSansCJKjp-Regular");
  ASSERT_NE(sys, nullptr);
  const PDSysEncoding encoding = PDSysEncodingCreateFromCMapName(Intern("UniJIS-UTF16-H"));
  const PDEFont font = PDEFontCreateFromSysFontAndEncodingInCosDoc(
      sys, encoding, KSAtomNull,
      kPDEFontCreateEmbedded | kPDEFontCreateSubset | kPDEFontCreateToUnicode, cos_);
  const std::string_view shown("\0A\xD8\x42\xDF\x9F\x4E\x00", 8);
  Show(font, shown);
  PDEFontEmbedNow(font, cos_);
  const std::string text = Decoded(Get(PDEFontGetCosObj(font), "ToUnicode"));
  const Ref<PDCMap> map = PDCMapParse(AsBytes(text));
  ASSERT_NE(map, nullptr);
  ByteSpan rest = AsBytes(shown);
  for (const std::string_view unicode :
       {std::string_view("\0A", 2), std::string_view("\xD8\x42\xDF\x9F"),
        std::string_view("\x4E\x00", 2)}) {
    SCOPED_TRACE(text);
    const CMapCode code = map->Decode(rest);
    ASSERT_EQ(code.length, unicode.size());
    ASSERT_EQ(code.kind, CMapValueKind::kCharCode);
    Bytes value(code.ValueSize());
    code.WriteValue(value.data());
    EXPECT_EQ(AsChars(value), unicode);
  }
  PDERelease(reinterpret_cast<PDEObject>(font));
  PDERelease(reinterpret_cast<PDEObject>(encoding));
}

TEST_F(ElementFontCreateTest, JapaneseTrueTypeFontBecomesType0) {
  const PDSysFont sys = Find("IPAGothic");
  ASSERT_NE(sys, nullptr);
  // Widths written at once need codes to measure, or all of the font's: until then they are owed.
  const PDEFont owing = PDEFontCreateFromSysFontInCosDoc(sys, 0, cos_);
  EXPECT_TRUE(PDEFontGetCreateNeedFlags(owing) & kPDEFontNeedWidths);
  EXPECT_FALSE(Has(CosArrayGet(Get(PDEFontGetCosObj(owing), "DescendantFonts"), 0), "W"));
  PDERelease(reinterpret_cast<PDEObject>(owing));
  const PDEFont font = PDEFontCreateFromSysFontInCosDoc(sys, kPDEFontDeferWidths, cos_);
  const CosObj dict = PDEFontGetCosObj(font);
  EXPECT_EQ(NameOf(Get(dict, "Subtype")), "Type0");
  EXPECT_EQ(NameOf(Get(dict, "Encoding")), "90ms-RKSJ-H");
  const CosObj cid_font = CosArrayGet(Get(dict, "DescendantFonts"), 0);
  EXPECT_EQ(NameOf(Get(cid_font, "Subtype")), "CIDFontType2");
  const CosObj info = Get(cid_font, "CIDSystemInfo");
  EXPECT_EQ(StringOf(Get(info, "Registry")), format_names::kRegistry);
  EXPECT_EQ(StringOf(Get(info, "Ordering")), "Japan1");
  EXPECT_EQ(CosIntegerValue(Get(info, "Supplement")), 2);
  EXPECT_TRUE(Has(cid_font, "FontDescriptor"));
  // The widths wait for the codes shown.
  EXPECT_FALSE(Has(cid_font, "DW"));
  EXPECT_FALSE(Has(cid_font, "W"));
  EXPECT_TRUE(PDEFontIsMultiByte(font));
  PDERelease(reinterpret_cast<PDEObject>(font));
}

// A TrueType face's glyphs have no CIDs: under a CMap of character codes, each CID shows the
// character that the collection gives it.
TEST_F(ElementFontCreateTest, TrueTypeFacesShowTheCharactersOfCodePageCMaps) {
  const PDSysFont sys = Find("IPAGothic");
  ASSERT_NE(sys, nullptr);
  const PDEFont font = PDEFontCreateFromSysFontInCosDoc(
      sys, kPDEFontCreateEmbedded | kPDEFontCreateSubset | kPDEFontDeferWidths, cos_);
  const CosObj dict = PDEFontGetCosObj(font);
  ASSERT_EQ(NameOf(Get(dict, "Encoding")), "90ms-RKSJ-H");
  Show(font,
       "\x82\xa0\x93\xfa"
       "A");  // "あ日A" in Shift-JIS
  PDEFontEmbedNow(font, cos_);
  const CosObj cid_font = CosArrayGet(Get(dict, "DescendantFonts"), 0);
  const std::string map = Decoded(Get(cid_font, "CIDToGIDMap"));
  const Ref<PDCMap> cmap = PDCMapFindByName("90ms-RKSJ-H");
  ASSERT_NE(cmap, nullptr);
  const struct {
    std::string_view code;
    char32_t character;
  } cases[] = {{"\x82\xa0", U'\u3042'}, {"\x93\xfa", U'\u65e5'}, {"A", U'A'}};
  for (const auto& [code, character] : cases)
    ExpectShowsCharacter(map, *cmap, sys, code, character);
  PDERelease(reinterpret_cast<PDEObject>(font));
}

// A TrueType face of no CJK collection takes a CJK CMap, a Unicode one too, only through a code
// page of the CMap's that it lists; both answers say so.
TEST_F(ElementFontCreateTest, LatinTrueTypeFacesRefuseTheUnicodeCMapsOfCJKCollections) {
  const PDSysFont sans = Find("DejaVuSans");
  ASSERT_NE(sans, nullptr);
  for (const char* name : {"UniJIS-UCS2-H", "UniGB-UCS2-H", "UniKS-UTF16-H"}) {
    SCOPED_TRACE(name);
    const PDSysEncoding encoding = PDSysEncodingCreateFromCMapName(Intern(name));
    EXPECT_EQ(PDSysFontGetCreateFlags(sans, encoding), 0xFFFFFFFFu);
    EXPECT_EQ(PDSysFontVerifyEncoding(sans, encoding), -1);
    EXPECT_RAISES(kErrBadParameter,
                  PDEFontCreateFromSysFontAndEncodingInCosDoc(sans, encoding, KSAtomNull, 0, cos_));
    PDERelease(reinterpret_cast<PDEObject>(encoding));
  }
}

TEST_F(ElementFontCreateTest, TrueTypeSubsetWithToUnicodeOfTheShownCodes) {
  const PDSysFont sys = Find("DejaVuSans");
  ASSERT_NE(sys, nullptr);
  const PDEFont font =
      PDEFontCreateFromSysFontInCosDoc(sys, kPDEFontCreateSubset | kPDEFontCreateToUnicode, cos_);
  EXPECT_EQ(PDEFontGetCreateNeedFlags(font), uint32_t{kPDEFontNeedToUnicode | kPDEFontNeedEmbed});
  // The map waits for the program.
  PDEFontCreateToUnicodeNow(font, cos_);
  const CosObj dict = PDEFontGetCosObj(font);
  EXPECT_FALSE(Has(dict, "ToUnicode"));
  const int32_t first_char = CosIntegerValue(Get(dict, "FirstChar"));
  const int32_t last_char = CosIntegerValue(Get(dict, "LastChar"));
  Show(font, "BA\xFC");
  PDEFontEmbedNow(font, cos_);
  EXPECT_EQ(PDEFontGetCreateNeedFlags(font), 0u);
  const std::string base = NameOf(Get(dict, "BaseFont"));
  ASSERT_EQ(base.size(), 17u);
  EXPECT_EQ(base.substr(6), "+DejaVuSans");
  EXPECT_TRUE(
      std::all_of(base.begin(), base.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }));
  const CosObj descriptor = Get(dict, "FontDescriptor");
  EXPECT_EQ(NameOf(Get(descriptor, "FontName")), base);
  const CosObj file = Get(descriptor, "FontFile2");
  const std::string program = Decoded(file);
  EXPECT_EQ(CosIntegerValue(Get(CosStreamDict(file), "Length1")),
            static_cast<int32_t>(program.size()));
  EXPECT_EQ(program.substr(0, 4), std::string("\0\1\0\0", 4));
  // The widths written when the font was made stay.
  EXPECT_LT(first_char, 'A');
  EXPECT_EQ(CosIntegerValue(Get(dict, "FirstChar")), first_char);
  EXPECT_EQ(CosIntegerValue(Get(dict, "LastChar")), last_char);
  EXPECT_GT(CosIntegerValue(CosArrayGet(Get(dict, "Widths"), 'C' - first_char)), 0);
  EXPECT_EQ(Decoded(Get(dict, "ToUnicode")),
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n"
            "<< /Registry (" +
                std::string(format_names::kRegistry) +
                ")\n/Ordering (UCS) /Supplement 0 >> def\n"
                "/CMapName /" +
                std::string(format_names::kRegistry) +
                "-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n"
                "<0000> <FFFF>\nendcodespacerange\n3 beginbfchar\n<41> <0041>\n<42> <0042>\n"
                "<FC> <00FC>\nendbfchar\n"
                "endcmap CMapName currentdict /CMap defineresource pop end end\n");
  // The map read back: codes to UTF-16, and the room the text needs.
  uint8_t unicode[8] = {};
  uint32_t room = sizeof unicode;
  EXPECT_EQ(PDEFontTranslateGlyphIdsToUnicode(font, AsBytes(std::string_view("A\xFC")).data(), 2,
                                              unicode, &room),
            0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(unicode), 4), std::string("\0A\0\xFC", 4));
  room = 2;
  EXPECT_EQ(PDEFontTranslateGlyphIdsToUnicode(font, AsBytes(std::string_view("AB")).data(), 2,
                                              unicode, &room),
            4);
  EXPECT_RAISES(kErrBadParameter,
                PDEFontTranslateGlyphIdsToUnicode(font, nullptr, 0, nullptr, nullptr));
  PDERelease(reinterpret_cast<PDEObject>(font));

  // Widths asked for the shown codes only are written with the program, for those codes.
  const PDEFont used =
      PDEFontCreateFromSysFontInCosDoc(sys, kPDEFontCreateSubset | kPDEFontWidthsOfUsedCodes, cos_);
  const CosObj used_dict = PDEFontGetCosObj(used);
  EXPECT_FALSE(Has(used_dict, "Widths"));
  Show(used, "BA\xFC");
  PDEFontEmbedNow(used, cos_);
  EXPECT_EQ(PDEFontGetCreateNeedFlags(used), 0u);
  EXPECT_EQ(CosIntegerValue(Get(used_dict, "FirstChar")), 'A');
  EXPECT_EQ(CosIntegerValue(Get(used_dict, "LastChar")), 0xFC);
  EXPECT_EQ(CosIntegerValue(CosArrayGet(Get(used_dict, "Widths"), 'C' - 'A')), 0);
  PDERelease(reinterpret_cast<PDEObject>(used));
}

TEST_F(ElementFontCreateTest, WholeProgramsAndCFFSubsets) {
  const PDSysFont sans = Find("DejaVuSans");
  ASSERT_NE(sans, nullptr);
  const PDEFont whole = PDEFontCreateFromSysFontInCosDoc(sans, kPDEFontCreateEmbedded, cos_);
  const CosObj dict = PDEFontGetCosObj(whole);
  EXPECT_EQ(NameOf(Get(dict, "BaseFont")), "DejaVuSans");
  EXPECT_GT(Decoded(Get(Get(dict, "FontDescriptor"), "FontFile2")).size(), 100000u);
  EXPECT_EQ(PDEFontGetCreateNeedFlags(whole), 0u);
  PDERelease(reinterpret_cast<PDEObject>(whole));

  const PDSysFont roman = Find("NimbusRoman-Regular");
  ASSERT_NE(roman, nullptr);
  const PDEFont subset = PDEFontCreateFromSysFontInCosDoc(roman, kPDEFontCreateSubset, cos_);
  Show(subset, "AB");
  PDEFontSubsetNow(subset, cos_);
  const CosObj descriptor = Get(PDEFontGetCosObj(subset), "FontDescriptor");
  const CosObj file = Get(descriptor, "FontFile3");
  EXPECT_EQ(NameOf(Get(CosStreamDict(file), "Subtype")), "Type1C");
  // A bare CFF program: major version 1.
  EXPECT_EQ(Decoded(file).substr(0, 1), "\1");
  EXPECT_EQ(StringOf(Get(descriptor, "CharSet")), "/A/B");
  PDERelease(reinterpret_cast<PDEObject>(subset));
}

// A subset's tag comes from its glyphs, and no tag is given twice in one document.
TEST_F(ElementFontCreateTest, SubsetTagsComeFromTheGlyphsAndNeverRepeat) {
  const PDSysFont roman = Find("NimbusRoman-Regular");
  ASSERT_NE(roman, nullptr);
  const auto subset_name = [&](CosDoc doc, std::string_view codes) {
    const PDEFont font = PDEFontCreateFromSysFontInCosDoc(roman, kPDEFontCreateSubset, doc);
    PDEDocResEnsureCodePoints(PDEFontGetCosObj(font), *font);
    PDEDocResAddCodePoints(doc, *font, AsBytes(codes));
    PDEFontSubsetNow(font, doc);
    const std::string name = NameOf(Get(PDEFontGetCosObj(font), "BaseFont"));
    PDERelease(reinterpret_cast<PDEObject>(font));
    return name;
  };
  const std::string first = subset_name(cos_, "AB");
  const std::string other = subset_name(cos_, "CD");
  const std::string again = subset_name(cos_, "AB");
  EXPECT_EQ(first.substr(6), "+NimbusRoman-Regular");
  EXPECT_NE(first, other);
  EXPECT_NE(first, again);
  EXPECT_NE(other, again);
  // Made in another document, the same glyphs get the same tag.
  const PDDoc fresh = PDDocCreate();
  EXPECT_EQ(subset_name(PDDocGetCosDoc(fresh), "AB"), first);
  PDDocClose(fresh);
}

// A system font and encoding that make no font have every creation flag, the subset one too: a
// subset font whose encoding became such keeps its subset.
TEST_F(ElementFontCreateTest, UnusablePairsKeepTheSubset) {
  const PDSysFont sans = Find("DejaVuSans");
  ASSERT_NE(sans, nullptr);
  const PDSysEncoding identity = PDSysEncodingCreateFromCMapName(Intern("Identity-H"));
  const PDSysEncoding rksj = PDSysEncodingCreateFromCMapName(Intern("90ms-RKSJ-H"));
  const PDEFont font = PDEFontCreateFromSysFontAndEncodingInCosDoc(sans, identity, KSAtomNull,
                                                                   kPDEFontCreateSubset, cos_);
  PDEFontSetSysEncoding(font, rksj);
  ASSERT_EQ(PDSysFontGetCreateFlags(sans, rksj), 0xFFFFFFFFu);
  Show(font, std::string_view("\0A", 2));
  PDEFontEmbedNowDontSubset(font, cos_);
  EXPECT_EQ(NameOf(Get(PDEFontGetCosObj(font), "BaseFont")).substr(6), "+DejaVuSans");
  for (const PDSysEncoding encoding : {identity, rksj}) {
    PDERelease(reinterpret_cast<PDEObject>(encoding));
  }
  PDERelease(reinterpret_cast<PDEObject>(font));
}

// A code page that the face does not claim is refused, and the font keeps the encoding it had.
TEST_F(ElementFontCreateTest, ARefusedEncodingLeavesTheFontAsItWas) {
  const PDSysFont sans = Find("DejaVuSans");
  ASSERT_NE(sans, nullptr);
  const PDSysEncoding identity = PDSysEncodingCreateFromCMapName(Intern("Identity-H"));
  const PDSysEncoding japanese = PDSysEncodingCreateFromCodePage(932, 0);
  const PDEFont font =
      PDEFontCreateFromSysFontAndEncodingInCosDoc(sans, identity, KSAtomNull, 0, cos_);
  const PDSysEncoding before = PDEFontGetSysEncoding(font);
  EXPECT_RAISES(kErrBadParameter, PDEFontSetSysEncoding(font, japanese));
  EXPECT_EQ(PDEFontGetSysEncoding(font), before);
  EXPECT_EQ(NameOf(Get(PDEFontGetCosObj(font), "Encoding")), "Identity-H");
  for (const PDSysEncoding encoding : {identity, japanese}) {
    PDERelease(reinterpret_cast<PDEObject>(encoding));
  }
  PDERelease(reinterpret_cast<PDEObject>(font));
}

// Names, numbers and arrays as PDF syntax.
std::string Text(CosValue value) {
  if (value.IsName()) return "/" + std::string(value.AsCosName()->Text());
  if (value.IsInteger()) return std::to_string(*value.AsInt());
  std::string text = "[";
  for (CosValue element : value.AsArray()) {
    text += (text.size() > 1 ? " " : "") + Text(element);
  }
  return text + "]";
}

TEST_F(ElementFontCreateTest, FontsOfParametersAreWrittenAsGiven) {
  PDEFontAttrs attrs{};
  attrs.name = Intern("Courier");
  attrs.type = Intern("Type1");
  const PDEFont courier = PDEFontCreateInCosDoc(&attrs, sizeof attrs, 0, 0, nullptr, nullptr,
                                                Intern("WinAnsiEncoding"), nullptr, 0, 0, 0, cos_);
  const CosObj standard = PDEFontGetCosObj(courier);
  EXPECT_EQ(NameOf(Get(standard, "Encoding")), "WinAnsiEncoding");
  EXPECT_EQ(CosDictKnown(standard, Intern("FontDescriptor")) ||
                CosDictKnown(standard, Intern("Widths")) ||
                CosDictKnown(standard, Intern("FirstChar")),
            false);
  PDERelease(reinterpret_cast<PDEObject>(courier));

  attrs.name = Intern("Custom");
  attrs.flags = 32;
  attrs.fontBBox = {0, static_cast<KSFixed>(750.4 * 65536), static_cast<KSFixed>(500.6 * 65536),
                    static_cast<KSFixed>(-250.5 * 65536)};
  const char* names[256] = {};
  names[32] = "space";
  names[33] = "exclam";
  names[65] = "A";
  int16_t widths[] = {250, 333};
  const KSStm program = KSMemStmRdOpen("program-bytes", 13);
  const PDEFont custom = PDEFontCreateInCosDoc(&attrs, sizeof attrs, 32, 33, widths, names,
                                               KSAtomNull, program, 13, 0, 0, cos_);
  KSStmClose(program);
  const CosObj dict = PDEFontGetCosObj(custom);
  EXPECT_EQ(Text(Get(dict, "Widths")), "[250 333]");
  EXPECT_EQ(Text(Get(Get(dict, "Encoding"), "Differences")), "[32 /space /exclam 65 /A]");
  EXPECT_FALSE(Has(Get(dict, "Encoding"), "BaseEncoding"));
  const CosObj fd = Get(dict, "FontDescriptor");
  EXPECT_EQ(Text(Get(fd, "FontBBox")), "[0 -250 501 750]");
  const CosObj file = Get(fd, "FontFile3");
  EXPECT_EQ(NameOf(Get(CosStreamDict(file), "Subtype")), "Type1C");
  EXPECT_EQ(Decoded(file), "program-bytes");
  PDERelease(reinterpret_cast<PDEObject>(custom));

  attrs.flags = 36;
  EXPECT_RAISES(kErrBadParameter,
                PDEFontCreateInCosDoc(&attrs, sizeof attrs, 0, 0, nullptr, nullptr, KSAtomNull,
                                      nullptr, 0, 0, 0, cos_));
  attrs.flags = 4;
  attrs.type = Intern("Type0");
  EXPECT_RAISES(kErrBadParameter,
                PDEFontCreateInCosDoc(&attrs, sizeof attrs, 0, 0, nullptr, nullptr, KSAtomNull,
                                      nullptr, 0, 0, 0, cos_));
}

// The record names a code page, else a CMap, else the face's own encoding; a short record reads
// as 0 past its size.
TEST_F(ElementFontCreateTest, FontsOfSysFontParameterRecords) {
  static_assert(sizeof(PDEFontCreateFromSysFontParams) == 40);
  const PDSysFont gothic = Find("IPAGothic");
  const PDSysFont sans = Find("DejaVuSans");
  ASSERT_NE(gothic, nullptr);
  ASSERT_NE(sans, nullptr);
  const auto encoding_of = [](PDEFont font) {
    const std::string name = NameOf(Get(PDEFontGetCosObj(font), "Encoding"));
    PDERelease(reinterpret_cast<PDEObject>(font));
    return name;
  };
  PDEFontCreateFromSysFontParams params{};
  params.size = sizeof params;
  params.name = KSAtomNull;
  params.cmapName = Intern("UniJIS-UCS2-H");
  params.cosDoc = cos_;
  const PDEFont unicode = PDEFontCreateFromSysFontWithParams(gothic, &params);
  EXPECT_EQ(CosObjGetDoc(PDEFontGetCosObj(unicode)), cos_);
  EXPECT_EQ(NameOf(Get(PDEFontGetCosObj(unicode), "Subtype")), "Type0");
  EXPECT_EQ(encoding_of(unicode), "UniJIS-UCS2-H");
  params.codePage = 1252;
  EXPECT_EQ(encoding_of(PDEFontCreateFromSysFontWithParams(sans, &params)), "WinAnsiEncoding");

  params.codePage = 0;
  params.cmapName = 0;
  params.name = Intern("ZolfSans");
  params.flags = kPDEFontCreateNotEmbedded;
  const PDEFont own = PDEFontCreateFromSysFontWithParams(sans, &params);
  EXPECT_EQ(NameOf(Get(PDEFontGetCosObj(own), "BaseFont")), "ZolfSans");
  EXPECT_EQ(NameOf(Get(PDEFontGetCosObj(own), "Subtype")), "TrueType");
  PDERelease(reinterpret_cast<PDEObject>(own));

  params.size = offsetof(PDEFontCreateFromSysFontParams, codePage);
  params.codePage = 932;
  const PDEFont shorter = PDEFontCreateFromSysFontWithParams(sans, &params);
  EXPECT_NE(CosObjGetDoc(PDEFontGetCosObj(shorter)), cos_);
  EXPECT_EQ(PDEFontIsMultiByte(shorter), false);
  PDERelease(reinterpret_cast<PDEObject>(shorter));
  EXPECT_RAISES(kErrBadParameter, PDEFontCreateFromSysFontWithParams(sans, nullptr));
  const PDSysEncoding win = PDSysEncodingCreateFromBaseName(Intern("WinAnsiEncoding"), nullptr);
  EXPECT_RAISES(kErrPDEWrongType,
                PDEFontCreateFromSysFontWithParams(reinterpret_cast<PDSysFont>(win), &params));
  PDERelease(reinterpret_cast<PDEObject>(win));
}

TEST_F(ElementFontCreateTest, DocumentFontsBoundToSystemFonts) {
  const PDSysFont sans = Find("DejaVuSans");
  ASSERT_NE(sans, nullptr);
  // A TrueType face rewrites the Type1 subtype of the dictionary it is bound to.
  const CosObj dict = CosNewDict(cos_, true, 4);
  CosDictPut(dict, Intern("Type"), CosNewName(cos_, false, Intern("Font")));
  CosDictPut(dict, Intern("Subtype"), CosNewName(cos_, false, Intern("Type1")));
  CosDictPut(dict, Intern("BaseFont"), CosNewName(cos_, false, Intern("DejaVuSans")));
  const CosObj descriptor = CosNewDict(cos_, true, 2);
  CosDictPut(descriptor, Intern("Flags"), CosNewInteger(cos_, false, 32));
  CosDictPut(dict, Intern("FontDescriptor"), descriptor);
  const PDEFont font = PDEFontCreateFromCosObj(&dict);
  EXPECT_EQ(PDFindSysFontForPDEFont(font, 0), sans);
  PDEFontSetSysFont(font, sans);
  EXPECT_EQ(NameOf(Get(dict, "Subtype")), "TrueType");
  EXPECT_EQ(PDEFontGetSysFont(font), sans);
  EXPECT_RAISES(kErrBadParameter, PDEFontSetSysFont(font, sans));
  // The same encoding changes nothing; a multi-byte one is refused.
  const PDSysEncoding same = PDEFontGetSysEncoding(font);
  PDEFontSetSysEncoding(font, same);
  EXPECT_FALSE(Has(dict, "Encoding"));
  const PDSysEncoding identity = PDSysEncodingCreateFromCMapName(Intern("Identity-H"));
  EXPECT_RAISES(kErrBadParameter, PDEFontSetSysEncoding(font, identity));
  // The document's record of the dictionary goes, so that the next reader sees the new
  // encoding; whoever still holds the old record holds a live one.
  const PDFont held = PDDocGetFontByIndex(doc_, PDFontCreateFromCosObj(doc_, dict));
  const PDDoc other = OpenObjects({});
  const CosObj copy = font->GetCosObjForDoc(PDDocGetCosDoc(other));
  PDFontCreateFromCosObj(other, copy);
  const PDSysEncoding win = PDSysEncodingCreateFromBaseName(Intern("WinAnsiEncoding"), nullptr);
  PDEFontSetSysEncoding(font, win);
  EXPECT_EQ(NameOf(Get(dict, "Encoding")), "WinAnsiEncoding");
  EXPECT_EQ(PDDocFindFontIndex(doc_, dict), -1);
  EXPECT_TRUE(CosObjEqual(held->dict.handle(), dict));
  EXPECT_RAISES(kErrBadParameter, PDFontValidate(held));
  const PDFont fresh = PDDocGetFontByIndex(doc_, PDFontCreateFromCosObj(doc_, dict));
  EXPECT_NE(fresh, held);
  EXPECT_EQ(NameOf(Get(copy, "Encoding")), "WinAnsiEncoding");
  EXPECT_EQ(PDDocFindFontIndex(other, copy), -1);
  for (const PDSysEncoding encoding : {identity, win}) {
    PDERelease(reinterpret_cast<PDEObject>(encoding));
  }
  PDERelease(reinterpret_cast<PDEObject>(font));
}

// A font read from a dictionary without a program takes the whole program of the system font
// bound to it, once, and keeps its own widths; one with a program of its own keeps that.
TEST_F(ElementFontCreateTest, DocumentFontsEmbedTheProgramOfTheirSystemFont) {
  const PDSysFont sans = Find("DejaVuSans");
  ASSERT_NE(sans, nullptr);
  const PDDoc doc = OpenDocumentFonts();
  const CosDoc cos = PDDocGetCosDoc(doc);
  const Ref<_t_PDEFont> bare = PDEFontFromCosObj(Object(doc, 4).handle());
  PDEFontSetSysFont(bare.get(), sans);
  PDEFontEmbedNow(bare.get(), cos);
  const CosObj dict = PDEFontGetCosObj(bare.get());
  const CosObj file = Get(Get(dict, "FontDescriptor"), "FontFile2");
  ASSERT_EQ(CosObjGetType(file), kCosStream);
  EXPECT_GT(Decoded(file).size(), 100000u);
  EXPECT_EQ(CosIntegerValue(CosArrayGet(Get(dict, "Widths"), 0)), 999);
  EXPECT_FALSE(Has(dict, "ToUnicode"));
  EXPECT_EQ(PDEFontGetCreateNeedFlags(bare.get()), 0u);
  PDEFontEmbedNow(bare.get(), cos);
  EXPECT_TRUE(CosObjEqual(Get(Get(dict, "FontDescriptor"), "FontFile2"), file));

  const Ref<_t_PDEFont> embedded = PDEFontFromCosObj(Object(doc, 6).handle());
  PDEFontSetSysFont(embedded.get(), sans);
  PDEFontEmbedNow(embedded.get(), cos);
  EXPECT_EQ(Decoded(Get(Get(PDEFontGetCosObj(embedded.get()), "FontDescriptor"), "FontFile2")),
            "abcd");
}

// Embedding a copy in another document leaves the program still owed to the font's own.
TEST_F(ElementFontCreateTest, DocumentFontsEmbedInTheirOwnDocumentAfterACopy) {
  const PDSysFont sans = Find("DejaVuSans");
  ASSERT_NE(sans, nullptr);
  const PDDoc doc = OpenDocumentFonts();
  const Ref<_t_PDEFont> font = PDEFontFromCosObj(Object(doc, 4).handle());
  PDEFontSetSysFont(font.get(), sans);
  // Glyphs shown in another document take a copy of the font there.
  AddGlyphA(font.get(), sans);
  const PDDoc other = OpenObjects({});
  const CosDoc other_cos = PDDocGetCosDoc(other);
  PDEFontEmbedNow(font.get(), other_cos);
  CosObj copy = kCosNullObj;
  ASSERT_TRUE(PDEDocResFindFontCosObj(other_cos, *font, &copy));
  EXPECT_EQ(CosObjGetType(Get(Get(copy, "FontDescriptor"), "FontFile2")), kCosStream);
  const CosObj dict = PDEFontGetCosObj(font.get());
  EXPECT_FALSE(Has(Get(dict, "FontDescriptor"), "FontFile2"));
  PDEFontEmbedNow(font.get(), PDDocGetCosDoc(doc));
  EXPECT_EQ(CosObjGetType(Get(Get(dict, "FontDescriptor"), "FontFile2")), kCosStream);
}

TEST_F(ElementFontCreateTest, EmbeddedProgramsGiveSystemFontsOfTheirOwn) {
  const PDSysFont sans = Find("DejaVuSans");
  ASSERT_NE(sans, nullptr);
  const PDEFont made = PDEFontCreateFromSysFontInCosDoc(sans, kPDEFontCreateEmbedded, cos_);
  // The same dictionary read as a document font.
  const CosObj copy = CosObjCopy(PDEFontGetCosObj(made), cos_, true);
  PDERelease(reinterpret_cast<PDEObject>(made));
  const PDEFont font = PDEFontCreateFromCosObj(&copy);
  ASSERT_TRUE(PDEFontIsEmbedded(font));
  const PDSysFont own = PDEFontGetSysFont(font);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, sans);
  const std::string name(AtomName(PDSysFontGetName(own)));
  EXPECT_EQ(name.substr(6), "+DejaVuSans");
  EXPECT_EQ(PDEFontGetSysFont(font), own);
  PDERelease(reinterpret_cast<PDEObject>(font));
}

TEST_F(ElementFontCreateTest, StandardDocumentFontsTakeTheProgramOfTheirInstalledFace) {
  doc_ = OpenObjects({"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
                      "<</Type/Font/Subtype/Type1/BaseFont/NoSuchFont/FontDescriptor<<>>>>"});
  CosObj dict = Object(doc_, 4).handle();
  const PDEFont font = PDEFontCreateFromCosObj(&dict);
  PDEmbedSysFontForPDEFont(font, 0);
  EXPECT_EQ(NameOf(Get(dict, "BaseFont")), "NimbusSans-Regular");
  EXPECT_EQ(NameOf(Get(dict, "Subtype")), "Type1");
  EXPECT_TRUE(Has(dict, "Widths"));
  const CosObj file = Get(Get(dict, "FontDescriptor"), "FontFile3");
  EXPECT_EQ(NameOf(Get(CosStreamDict(file), "Subtype")), "Type1C");
  EXPECT_TRUE(PDEFontIsEmbedded(font));
  PDERelease(reinterpret_cast<PDEObject>(font));

  CosObj missing = Object(doc_, 5).handle();
  const PDEFont unknown = PDEFontCreateFromCosObj(&missing);
  EXPECT_RAISES(kErrPDEFontNotFound, PDEmbedSysFontForPDEFont(unknown, 0));
  PDERelease(reinterpret_cast<PDEObject>(unknown));
}

TEST_F(ElementFontCreateTest, Type0WidthsOfASystemFont) {
  const PDSysFont gothic = Find("IPAGothic");
  ASSERT_NE(gothic, nullptr);
  uint16_t has_dw = 0, has_dw2 = 7;
  uint32_t dw = 0;
  CosObj w = kCosNullObj, w2 = kCosNullObj;
  PDSysFontGetType0Widths(gothic, nullptr, &has_dw, &dw, &w, &has_dw2, nullptr, &w2);
  EXPECT_EQ(has_dw, 1);
  EXPECT_EQ(dw, 1000u);
  EXPECT_EQ(has_dw2, 0);
  EXPECT_TRUE(CosObjEqual(w2, kCosNullObj));
  EXPECT_RAISES(kErrBadParameter,
                PDSysFontGetType0Widths(gothic, nullptr, nullptr, &dw, &w, &has_dw2, nullptr, &w2));
}

// The width that a /W array gives a CID, or -1.
int32_t WidthOfCID(CosObj w, uint32_t cid) {
  for (int32_t i = 0; i + 1 < CosArrayLength(w);) {
    const auto first = static_cast<uint32_t>(CosIntegerValue(CosArrayGet(w, i)));
    const CosObj next = CosArrayGet(w, i + 1);
    if (CosObjGetType(next) == kCosArray) {
      if (cid >= first && cid < first + static_cast<uint32_t>(CosArrayLength(next)))
        return CosIntegerValue(CosArrayGet(next, static_cast<int32_t>(cid - first)));
      i += 2;
      continue;
    }
    const auto last = static_cast<uint32_t>(CosIntegerValue(next));
    if (cid >= first && cid <= last) return CosIntegerValue(CosArrayGet(w, i + 2));
    i += 3;
  }
  return -1;
}

TEST_F(ElementFontCreateTest, IdentityFontsOweTheirWidthsUntilCodesAreShown) {
  const PDSysFont sans = Find("DejaVuSans");
  ASSERT_NE(sans, nullptr);
  for (const uint32_t flags : {uint32_t{kPDEFontCreateIdentity}, uint32_t{kPDEFontCreateGlyphIDs},
                               uint32_t{kPDEFontCreateIdentity | kPDEFontCreateEmbedded}}) {
    SCOPED_TRACE(flags);
    const PDEFont font = PDEFontCreateFromSysFontInCosDoc(sans, flags, cos_);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(PDEFontIsMultiByte(font));
    EXPECT_TRUE(PDEFontGetCreateNeedFlags(font) & kPDEFontNeedWidths);
    const CosObj cid_font = CosArrayGet(Get(PDEFontGetCosObj(font), "DescendantFonts"), 0);
    EXPECT_FALSE(CosDictKnownKeyString(cid_font, "W"));
    PDERelease(reinterpret_cast<PDEObject>(font));
  }
}

TEST_F(ElementFontCreateTest, Type0FontsMadeForAllTheirGlyphs) {
  const PDSysFont gothic = Find("IPAGothic");
  ASSERT_NE(gothic, nullptr);
  const PDSysEncoding ucs2 = PDSysEncodingCreateFromCMapName(Intern("UniJIS-UCS2-H"));
  // Nothing shown and not made for all its glyphs: nothing to measure.
  const PDEFont shown =
      PDEFontCreateFromSysFontAndEncodingInCosDoc(gothic, ucs2, KSAtomNull, 0, cos_);
  EXPECT_RAISES(kErrBadParameter, PDEFontCreateWidthsNow(shown, cos_));
  PDERelease(reinterpret_cast<PDEObject>(shown));

  // Made for all its glyphs: the width of every code, for good.
  const PDEFont all = PDEFontCreateFromSysFontAndEncodingInCosDoc(gothic, ucs2, KSAtomNull,
                                                                  kPDEFontWidthsOfAllGlyphs, cos_);
  PDEFontCreateWidthsNow(all, cos_);
  const CosObj cid_font = CosArrayGet(Get(PDEFontGetCosObj(all), "DescendantFonts"), 0);
  const Ref<PDCMap> cmap = PDCMapFindByName("UniJIS-UCS2-H");
  ASSERT_NE(cmap, nullptr);
  const CMapCode a = cmap->Lookup(AsBytes(std::string_view("\0A", 2)));
  const CMapCode kanji = cmap->Lookup(AsBytes(std::string_view("\x65\xE5", 2)));
  EXPECT_EQ(WidthOfCID(Get(cid_font, "W"), a.value), 500);
  EXPECT_EQ(WidthOfCID(Get(cid_font, "W"), kanji.value), -1);  // left to /DW 1000
  EXPECT_GT(CosArrayLength(Get(cid_font, "W")), 10);
  // Code 0 gives .notdef's width to CID 0, not to the CID that the CMap maps it to, the space's.
  const CMapCode space = cmap->Lookup(AsBytes(std::string_view("\0 ", 2)));
  ASSERT_EQ(cmap->Lookup(AsBytes(std::string_view("\0\0", 2))).value, space.value);
  EXPECT_EQ(WidthOfCID(Get(cid_font, "W"), 0),
            static_cast<int32_t>(gothic->face()->Advance(0) + 0.5f));
  Show(all, std::string_view("\0B", 2));
  EXPECT_EQ(PDEFontGetCreateNeedFlags(all) & kPDEFontNeedWidths, 0u);
  PDERelease(reinterpret_cast<PDEObject>(all));

  // An identity font embedded whole for all its glyphs gives every glyph its width and text.
  const PDSysFont sans = Find("DejaVuSans");
  ASSERT_NE(sans, nullptr);
  const PDSysEncoding identity = PDSysEncodingCreateFromCMapName(Intern("Identity-H"));
  const PDEFont whole = PDEFontCreateFromSysFontAndEncodingInCosDoc(
      sans, identity, KSAtomNull,
      kPDEFontCreateEmbedded | kPDEFontCreateToUnicode | kPDEFontAllGlyphs, cos_);
  PDEFontEmbedNow(whole, cos_);
  EXPECT_EQ(PDEFontGetCreateNeedFlags(whole), 0u);
  const CosObj dict = PDEFontGetCosObj(whole);
  const CosObj sans_cid = CosArrayGet(Get(dict, "DescendantFonts"), 0);
  const GlyphID w = sans->face()->GlyphOfCode(CharMap::kUnicode, 'w');
  EXPECT_EQ(WidthOfCID(Get(sans_cid, "W"), w),
            static_cast<int32_t>(sans->face()->Advance(w) + 0.5f));
  char entry[32];
  std::snprintf(entry, sizeof entry, "<%04X> <0077>\n", w);
  EXPECT_NE(Decoded(Get(dict, "ToUnicode")).find(entry), std::string::npos);
  PDERelease(reinterpret_cast<PDEObject>(whole));

  // Nor is anything recorded for one that is not.
  const PDEFont used = PDEFontCreateFromSysFontAndEncodingInCosDoc(sans, identity, KSAtomNull,
                                                                   kPDEFontCreateEmbedded, cos_);
  EXPECT_RAISES(kErrBadParameter, PDEFontEmbedNow(used, cos_));
  EXPECT_FALSE(
      Has(Get(CosArrayGet(Get(PDEFontGetCosObj(used), "DescendantFonts"), 0), "FontDescriptor"),
          "FontFile2"));
  PDERelease(reinterpret_cast<PDEObject>(used));
  PDERelease(reinterpret_cast<PDEObject>(ucs2));
  PDERelease(reinterpret_cast<PDEObject>(identity));
}

// FreeType spells a family in ASCII; the descriptor takes it from the name records as text.
TEST_F(ElementFontCreateTest, FontFamilyKeepsTheCharactersOfTheNameRecords) {
  TTFontParams params;
  params.head.units_per_em = 1000;
  params.names[1] =
      "Gr\xFC\xDF"
      "e Sans";
  params.names[6] = "GruesseSans";
  TTBuilder builder(params);
  builder.BeginGlyph(0, 500);
  builder.EndGlyph();
  const Ref<Face> face = Face::FromBytes(builder.Finish());
  ASSERT_NE(face, nullptr);
  auto record = MakeRef<_t_PDSysFont>();
  record->name = record->pdf_name = Intern("GruesseSans");
  record->font = NewFont(face, "GruesseSans");
  record->technology = 1;
  const PDEFont font = PDEFontCreateFromSysFontInCosDoc(record.get(), 0, cos_);
  const CosObj family = Get(Get(PDEFontGetCosObj(font), "FontDescriptor"), "FontFamily");
  ASSERT_EQ(CosObjGetType(family), kCosString);
  int32_t length = 0;
  const char* bytes = CosStringValue(family, &length);
  EXPECT_EQ(DecodePdfText(std::string_view(bytes, static_cast<size_t>(length))),
            U16String(u"Gr\u00FC\u00DFe Sans"));
  PDERelease(reinterpret_cast<PDEObject>(font));
}

TEST_F(ElementFontCreateTest, FontsOfFontLibraryFaces) {
  const PDSysFont sans = Find("DejaVuSans");
  ASSERT_NE(sans, nullptr);
  GXFontDict* face = SysFontFace(sans);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(PDSysFontFromGXFont(reinterpret_cast<::GXFontDict>(face), KSAtomNull), sans);
  const PDEFont font =
      PDEFontCreateFromGXFontInCosDoc(face, kPDEFontCreateNotEmbedded, KSAtomNull, nullptr, cos_);
  EXPECT_EQ(NameOf(Get(PDEFontGetCosObj(font), "BaseFont")), "DejaVuSans");
  GXEncoding* encoding = PDEFontAcquireGXEncoding(font);
  EXPECT_NE(encoding, nullptr);
  PDEFontReleaseGXEncoding(font, encoding);
  EXPECT_RAISES(kErrBadParameter, PDEFontGetGXEncodingObj(font));
  EXPECT_RAISES(kErrBadParameter, PDEFontCreateFromGXFont(nullptr, 0, KSAtomNull, nullptr));
  PDERelease(reinterpret_cast<PDEObject>(font));
}

TEST_F(ElementFontCreateTest, GlyphRunsGiveTheMapWhatItCanSayAndSpansTheRest) {
  const PDSysFont sans = Find("DejaVuSans");
  ASSERT_NE(sans, nullptr);
  const PDEFont font = PDEFontCreateFromSysFontInCosDoc(sans, kPDEFontCreateNotEmbedded, cos_);
  int16_t a[] = {0}, fi[] = {1, 2}, both[] = {0, 1}, beyond[] = {5};
  uint32_t text[] = {'A', 'f', 'i'};
  // A one-to-one glyph and a ligature go into the map; a glyph without text is a span.
  PDEGlyphDescription simple[3] = {
      {0x41, 0, a, 1, 0, 0, 0}, {0x42, 0, fi, 2, 0, 0, 0}, {0x43, 0, nullptr, 0, 0, 0, 0}};
  const PDEGlyphRun run = {simple, 3, text, 3};
  PDESpanList* spans = PDEFontAddGlyphs(font, &run, 0);
  ASSERT_NE(spans, nullptr);
  ASSERT_EQ(spans->count, 1);
  EXPECT_EQ(spans->items[0].firstGlyph, 2u);
  EXPECT_EQ(spans->items[0].nGlyphs, 1u);
  EXPECT_EQ(spans->items[0].nUniChars, 0u);
  PDEReleaseSpan(spans);
  EXPECT_EQ(font->glyph_to_unicode.at(0x42), (Vector<uint32_t>{'f', 'i'}));
  // The new map holds the space of the font's encoding too.
  EXPECT_EQ(font->glyph_to_unicode.at(0x20), (Vector<uint32_t>{' '}));
  EXPECT_EQ(font->added_glyphs.size(), 3u);
  // Glyphs that the map says all of leave nothing to span.
  const PDEGlyphRun recorded = {simple, 2, text, 3};
  EXPECT_EQ(PDEFontAddGlyphs(font, &recorded, 0), nullptr);
  // Two glyphs that share their two characters are one cluster.
  PDEGlyphDescription shared[2] = {{0x44, 0, both, 2, 0, 0, 0}, {0x45, 0, both, 2, 0, 0, 0}};
  const PDEGlyphRun cluster = {shared, 2, text, 2};
  spans = PDEFontAddGlyphs(font, &cluster, 0);
  ASSERT_EQ(spans->count, 1);
  EXPECT_EQ(spans->items[0].nGlyphs, 2u);
  EXPECT_EQ(spans->items[0].nUniChars, 2u);
  PDEReleaseSpan(spans);
  // Indices past the text, and codes wider than one byte, are refused.
  PDEGlyphDescription bad[1] = {{0x41, 0, beyond, 1, 0, 0, 0}};
  const PDEGlyphRun past = {bad, 1, text, 3};
  EXPECT_RAISES(kErrBadParameter, PDEFontAddGlyphs(font, &past, 0));
  bad[0] = {0x141, 0, a, 1, 0, 0, 0};
  EXPECT_RAISES(kErrBadParameter, PDEFontAddGlyphs(font, &past, 0));
  // Indices are signed, so a negative one is refused in a text long enough to hold its unsigned
  // reading too.
  Vector<uint32_t> long_text(70000, 'a');
  for (int16_t negative : {int16_t{-1}, int16_t{INT16_MIN}}) {
    bad[0] = {0x41, 0, &negative, 1, 0, 0, 0};
    const PDEGlyphRun long_run = {bad, 1, long_text.data(), 70000};
    EXPECT_RAISES(kErrBadParameter, PDEFontAddGlyphs(font, &long_run, 0));
  }
  PDERelease(reinterpret_cast<PDEObject>(font));

  // Codes that are glyph ids have no space to seed; a CJK CMap's space is its code 0x20, where
  // the CMap has that code.
  const auto map_of = [&](PDSysFont sys, const char* cmap, uint32_t glyph) {
    const PDSysEncoding encoding = PDSysEncodingCreateFromCMapName(Intern(cmap));
    const PDEFont made = PDEFontCreateFromSysFontAndEncodingInCosDoc(sys, encoding, KSAtomNull,
                                                                     kPDEFontCreateToUnicode, cos_);
    PDERelease(reinterpret_cast<PDEObject>(encoding));
    PDEGlyphDescription one[1] = {{glyph, 0, a, 1, 0, 0, 0}};
    const PDEGlyphRun shown = {one, 1, text, 1};
    PDEReleaseSpan(PDEFontAddGlyphs(made, &shown, 0));
    Vector<uint16_t> keys;
    for (const auto& [key, value] : made->glyph_to_unicode) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    PDERelease(reinterpret_cast<PDEObject>(made));
    return keys;
  };
  EXPECT_EQ(map_of(sans, "Identity-H", 0x24), (Vector<uint16_t>{0x24}));
  const PDSysFont gothic = Find("IPAGothic");
  ASSERT_NE(gothic, nullptr);
  EXPECT_EQ(map_of(gothic, "90ms-RKSJ-H", 0x41), (Vector<uint16_t>{0x20, 0x41}));
  EXPECT_EQ(map_of(gothic, "UniJIS-UCS2-H", 0x41), (Vector<uint16_t>{0x20, 0x41}));
  EXPECT_EQ(map_of(gothic, "H", 0x2422), (Vector<uint16_t>{0x2422}));
}

// A code's text in the map is at most 64 UTF-16 units; a character that does not fit whole is
// left out rather than split.
TEST_F(ElementFontCreateTest, ToUnicodeTextOfACodeIsAtMostSixtyFourUnits) {
  const PDSysFont sans = Find("DejaVuSans");
  ASSERT_NE(sans, nullptr);
  const struct {
    uint32_t last;  // after 63 letters
    std::string written;
  } kCases[] = {{'b', "0062"}, {0x1F600, ""}};
  for (const auto& [last, written] : kCases) {
    const PDEFont font = PDEFontCreateFromSysFontInCosDoc(
        sans, kPDEFontCreateNotEmbedded | kPDEFontCreateToUnicode, cos_);
    Vector<uint32_t> text(63, 'a');
    text.push_back(last);
    text.push_back('c');
    Vector<int16_t> indices(text.size());
    std::iota(indices.begin(), indices.end(), int16_t{0});
    PDEGlyphDescription glyph[1] = {
        {0x41, 0, indices.data(), static_cast<uint32_t>(indices.size()), 0, 0, 0}};
    const PDEGlyphRun run = {glyph, 1, text.data(), static_cast<uint32_t>(text.size())};
    EXPECT_EQ(PDEFontAddGlyphs(font, &run, 0), nullptr);
    Show(font, "A");
    PDEFontCreateToUnicodeNow(font, cos_);
    std::string units;
    for (int i = 0; i < 63; ++i) units += "0061";
    const std::string map = Decoded(Get(PDEFontGetCosObj(font), "ToUnicode"));
    EXPECT_NE(map.find("<41> <" + units + written + ">\n"), std::string::npos) << map;
    PDERelease(reinterpret_cast<PDEObject>(font));
  }
}

TEST_F(ElementFontCreateTest, DescriptorsNameTheWidthOfTheFace) {
  const struct {
    const char* face;
    const char* stretch;
  } cases[] = {{"DejaVuSans", "Normal"}, {"DejaVuSansCondensed", "SemiCondensed"}};
  for (const auto& c : cases) {
    const PDSysFont sys = Find(c.face);
    ASSERT_NE(sys, nullptr) << c.face;
    const PDEFont font = PDEFontCreateFromSysFontInCosDoc(sys, kPDEFontCreateNotEmbedded, cos_);
    const CosObj descriptor = Get(PDEFontGetCosObj(font), "FontDescriptor");
    EXPECT_EQ(NameOf(Get(descriptor, "FontStretch")), c.stretch) << c.face;
    PDERelease(reinterpret_cast<PDEObject>(font));
  }
}

TEST_F(ElementFontCreateTest, VerticalTrueTypeSubsetsTakeTheVerticalForms) {
  const PDSysFont sys = Find("IPAGothic");
  ASSERT_NE(sys, nullptr);
  const auto make = [&](const char* cmap) {
    const PDSysEncoding encoding = PDSysEncodingCreateFromCMapName(Intern(cmap));
    const PDEFont font = PDEFontCreateFromSysFontAndEncodingInCosDoc(
        sys, encoding, KSAtomNull, kPDEFontCreateSubset | kPDEFontCreateToUnicode, cos_);
    PDERelease(reinterpret_cast<PDEObject>(encoding));
    return font;
  };
  const PDEFont horizontal = make("UniJIS-UCS2-H");
  const PDEFont vertical = make("UniJIS-UCS2-V");
  EXPECT_EQ(horizontal->vert_subst, 0);
  EXPECT_EQ(vertical->vert_subst, 1);
  // The ideographic comma has a vertical form; the program holds it in place of the other.
  const auto glyph_of_comma = [&](PDEFont font) {
    Show(font, "\x30\x01");
    PDEFontEmbedNow(font, cos_);
    const CosObj cid_font = CosArrayGet(Get(PDEFontGetCosObj(font), "DescendantFonts"), 0);
    // The comma's CID is the map's last entry.
    const std::string map = Decoded(Get(cid_font, "CIDToGIDMap"));
    return map.size() >= 2 ? uint8_t(map[map.size() - 2]) << 8 | uint8_t(map.back()) : -1;
  };
  const int upright = glyph_of_comma(horizontal);
  const int turned = glyph_of_comma(vertical);
  EXPECT_GT(upright, 0);
  EXPECT_GT(turned, 0);
  EXPECT_NE(upright, turned);
  EXPECT_EQ(vertical->vert_subst_used, 1);
  // The text is still that of the character.
  EXPECT_NE(Decoded(Get(PDEFontGetCosObj(vertical), "ToUnicode")).find("<3001> <3001>"),
            std::string::npos);
  PDERelease(reinterpret_cast<PDEObject>(horizontal));
  PDERelease(reinterpret_cast<PDEObject>(vertical));
}

// Glyphs that a glyph run added are measured with the shown codes.
TEST_F(ElementFontCreateTest, AddedGlyphsGetWidths) {
  const PDSysFont sans = Find("DejaVuSans");
  ASSERT_NE(sans, nullptr);
  const PDSysEncoding identity = PDSysEncodingCreateFromCMapName(Intern("Identity-H"));
  const PDEFont font = PDEFontCreateFromSysFontAndEncodingInCosDoc(
      sans, identity, KSAtomNull, kPDEFontCreateEmbedded | kPDEFontCreateToUnicode, cos_);
  PDERelease(reinterpret_cast<PDEObject>(identity));
  const Face& face = *reinterpret_cast<_t_PDSysFont*>(sans)->face();
  const GlyphID a = face.GlyphOfCode(CharMap::kUnicode, 'A');
  const GlyphID w = face.GlyphOfCode(CharMap::kUnicode, 'W');
  ASSERT_EQ(w, a + 22);
  int16_t first[] = {0}, second[] = {1};
  uint32_t text[] = {'A', 'W'};
  PDEGlyphDescription glyphs[2] = {{a, 0, first, 1, 0, 0, 0}, {w, 0, second, 1, 0, 0, 0}};
  const PDEGlyphRun run = {glyphs, 2, text, 2};
  PDEReleaseSpan(PDEFontAddGlyphs(font, &run, 0));
  // "A" is also shown; "W" only added.
  const char shown[] = {static_cast<char>(a >> 8), static_cast<char>(a)};
  Show(font, std::string_view(shown, 2));
  PDEFontCreateWidthsNow(font, cos_);
  const CosObj cid_font = CosArrayGet(Get(PDEFontGetCosObj(font), "DescendantFonts"), 0);
  const CosObj widths = Get(cid_font, "W");
  ASSERT_EQ(CosArrayLength(widths), 4);
  const auto width_of = [&](GlyphID glyph) {
    return static_cast<int32_t>(face.Advance(glyph) + 0.5f);
  };
  EXPECT_EQ(CosIntegerValue(CosArrayGet(widths, 0)), static_cast<int32_t>(a));
  EXPECT_EQ(CosIntegerValue(CosArrayGet(CosArrayGet(widths, 1), 0)), width_of(a));
  EXPECT_EQ(CosIntegerValue(CosArrayGet(widths, 2)), static_cast<int32_t>(w));
  EXPECT_EQ(CosIntegerValue(CosArrayGet(CosArrayGet(widths, 3), 0)), width_of(w));
  PDERelease(reinterpret_cast<PDEObject>(font));
}

// Another document that shows none of the font's codes takes a copy of it when glyphs were added
// to it, and gets the program there; without added glyphs there is nothing to copy.
TEST_F(ElementFontCreateTest, EmbeddingIntoADocumentWithoutACopy) {
  const PDSysFont sans = Find("DejaVuSans");
  ASSERT_NE(sans, nullptr);
  const PDSysEncoding identity = PDSysEncodingCreateFromCMapName(Intern("Identity-H"));
  const auto make = [&] {
    return PDEFontCreateFromSysFontAndEncodingInCosDoc(
        sans, identity, KSAtomNull, kPDEFontCreateEmbedded | kPDEFontCreateSubset, cos_);
  };
  const PDEFont bare = make();
  const PDEFont added = make();
  PDERelease(reinterpret_cast<PDEObject>(identity));
  AddGlyphA(added, sans);
  const PDDoc other = OpenObjects({});
  const CosDoc other_cos = PDDocGetCosDoc(other);
  EXPECT_RAISES(kErrBadParameter, PDEFontEmbedNow(bare, other_cos));
  PDEFontEmbedNow(added, other_cos);
  CosObj copy = kCosNullObj;
  ASSERT_TRUE(PDEDocResFindFontCosObj(other_cos, *added, &copy));
  EXPECT_EQ(CosObjGetDoc(copy), other_cos);
  const CosObj cid_font = CosArrayGet(Get(copy, "DescendantFonts"), 0);
  EXPECT_EQ(CosObjGetType(Get(Get(cid_font, "FontDescriptor"), "FontFile2")), kCosStream);
  // The font's own document still owes its program.
  EXPECT_NE(PDEFontGetCreateNeedFlags(added) & kPDEFontCreateNeedEmbed, 0u);
  for (const PDEFont font : {bare, added}) PDERelease(reinterpret_cast<PDEObject>(font));
}

// Identity codes keep the face's writing mode in the font's Encoding.
TEST_F(ElementFontCreateTest, IdentityFontsOfVerticalFacesAreIdentityV) {
  // Whatever encoding the caller gives, identity codes of a vertical face write vertically.
  const auto with_encoding = [this](PDSysFont sys, const char* name, bool cmap) {
    const PDSysEncoding encoding = name == nullptr
                                       ? PDSysEncodingCreateFromBaseName(KSAtomNull, nullptr)
                                   : cmap ? PDSysEncodingCreateFromCMapName(Intern(name))
                                          : PDSysEncodingCreateFromBaseName(Intern(name), nullptr);
    const PDEFont font = PDEFontCreateFromSysFontAndEncodingInCosDoc(sys, encoding, KSAtomNull,
                                                                     kPDEFontCreateIdentity, cos_);
    PDERelease(reinterpret_cast<PDEObject>(encoding));
    return font;
  };
  const std::function<PDEFont(PDSysFont)> roads[] = {
      [this](PDSysFont sys) {
        return PDEFontCreateFromSysFontExInCosDoc(sys, kPDEFontCreateIdentity, KSAtomNull, nullptr,
                                                  cos_);
      },
      [&](PDSysFont sys) { return with_encoding(sys, "Identity-H", true); },
      [&](PDSysFont sys) { return with_encoding(sys, "WinAnsiEncoding", false); },
      [&](PDSysFont sys) { return with_encoding(sys, nullptr, false); },
      [this](PDSysFont sys) {
        PDEFontCreateFromSysFontParams params{};
        params.size = sizeof params;
        params.flags = kPDEFontCreateIdentity;
        params.name = KSAtomNull;
        params.cosDoc = cos_;
        return PDEFontCreateFromSysFontWithParams(sys, &params);
      },
  };
  for (const auto& [face, cmap, wmode] :
       {std::tuple{"@IPAGothic", "Identity-V", 1}, std::tuple{"DejaVuSans", "Identity-H", 0}}) {
    const PDSysFont sys = Find(face);
    ASSERT_NE(sys, nullptr) << face;
    for (size_t road = 0; road < std::size(roads); ++road) {
      const PDEFont font = roads[road](sys);
      EXPECT_EQ(NameOf(Get(PDEFontGetCosObj(font), "Encoding")), cmap) << face << " " << road;
      PDEFontAttrs attrs{};
      PDEFontGetAttrs(font, &attrs, sizeof attrs);
      EXPECT_EQ(attrs.wMode, wmode) << face << " " << road;
      PDERelease(reinterpret_cast<PDEObject>(font));
    }
  }
  // A vertical encoding makes a horizontal face vertical as well.
  const PDEFont vertical = with_encoding(Find("DejaVuSans"), "Identity-V", true);
  EXPECT_EQ(NameOf(Get(PDEFontGetCosObj(vertical), "Encoding")), "Identity-V");
  PDERelease(reinterpret_cast<PDEObject>(vertical));

  // A code page without a sub-encoding gives identity codes too, without the identity flag.
  const auto check = [](PDEFont font, const char* cmap, int wmode, const std::string& what) {
    ASSERT_NE(font, nullptr) << what;
    EXPECT_EQ(NameOf(Get(PDEFontGetCosObj(font), "Encoding")), cmap) << what;
    PDEFontAttrs attrs{};
    PDEFontGetAttrs(font, &attrs, sizeof attrs);
    EXPECT_EQ(attrs.wMode, wmode) << what;
    PDERelease(reinterpret_cast<PDEObject>(font));
  };
  for (const auto& [face, page_wmode, cmap, wmode] :
       {std::tuple{"@IPAGothic", 0, "Identity-V", 1}, std::tuple{"IPAGothic", 1, "Identity-V", 1},
        std::tuple{"@IPAGothic", 1, "Identity-V", 1},
        std::tuple{"IPAGothic", 0, "Identity-H", 0}}) {
    const PDSysFont sys = Find(face);
    ASSERT_NE(sys, nullptr) << face;
    const std::string what = std::string(face) + " 932/" + std::to_string(page_wmode);
    const PDSysEncoding encoding = PDSysEncodingCreateFromCodePage(932, page_wmode);
    ASSERT_NE(encoding, nullptr) << what;
    check(PDEFontCreateFromSysFontAndEncodingInCosDoc(sys, encoding, KSAtomNull, 0, cos_), cmap,
          wmode, what);
    PDERelease(reinterpret_cast<PDEObject>(encoding));
    if (page_wmode != 0) continue;
    // The parameter record's code page writes horizontally: the face decides.
    PDEFontCreateFromSysFontParams params{};
    params.size = sizeof params;
    params.name = KSAtomNull;
    params.codePage = 932;
    params.cosDoc = cos_;
    check(PDEFontCreateFromSysFontWithParams(sys, &params), cmap, wmode, what + " params");
  }
}

// A vertical font's CIDs have their vertical origins half their width across and at the height
// that the face's vertical metrics give: one /DW2 for all of them.
TEST_F(ElementFontCreateTest, VerticalFontsGetTheOriginsOfTheirFace) {
  const PDSysFont sys = Find("IPAGothic");
  ASSERT_NE(sys, nullptr);
  for (const char* cmap : {"UniJIS-UCS2-H", "UniJIS-UCS2-V"}) {
    const PDSysEncoding encoding = PDSysEncodingCreateFromCMapName(Intern(cmap));
    const PDEFont font = PDEFontCreateFromSysFontAndEncodingInCosDoc(
        sys, encoding, KSAtomNull, kPDEFontCreateSubset | kPDEFontCreateToUnicode, cos_);
    PDERelease(reinterpret_cast<PDEObject>(encoding));
    // A full-width and a half-width character.
    Show(font, std::string_view("\x30\x42\x00\x41", 4));
    PDEFontEmbedNow(font, cos_);
    const CosObj cid_font = CosArrayGet(Get(PDEFontGetCosObj(font), "DescendantFonts"), 0);
    const bool vertical = cmap[12] == 'V';
    EXPECT_FALSE(Has(cid_font, "W2")) << cmap;
    EXPECT_EQ(Has(cid_font, "DW2"), vertical) << cmap;
    if (vertical) {
      const CosObj dw2 = Get(cid_font, "DW2");
      ASSERT_EQ(CosArrayLength(dw2), 2);
      EXPECT_EQ(CosIntegerValue(CosArrayGet(dw2, 0)), 880);
      EXPECT_EQ(CosIntegerValue(CosArrayGet(dw2, 1)), -1000);
    }
    PDERelease(reinterpret_cast<PDEObject>(font));
  }
}

TEST_F(ElementFontCreateTest, OpenTypeProgramsKeepTheirLayout) {
  const PDSysFont roman = Find("NimbusRoman-Regular");
  ASSERT_NE(roman, nullptr);
  PDEFontAttrs attrs{};
  PDSysFontGetAttrs(roman, &attrs, sizeof attrs);
  EXPECT_EQ(attrs.fontType, 6u);  // an sfnt of CFF outlines

  const uint32_t open_type = kPDEFontCreateSubset | 0x100;
  const PDEFont subset = PDEFontCreateFromSysFontInCosDoc(roman, open_type, cos_);
  Show(subset, "fi");
  PDEFontSubsetNow(subset, cos_);
  const CosObj descriptor = Get(PDEFontGetCosObj(subset), "FontDescriptor");
  const CosObj file = Get(descriptor, "FontFile3");
  EXPECT_EQ(NameOf(Get(CosStreamDict(file), "Subtype")), "OpenType");
  const std::string program = Decoded(file);
  ASSERT_EQ(program.substr(0, 4), "OTTO");
  EXPECT_NE(program.find("GSUB"), std::string::npos);
  EXPECT_EQ(StringOf(Get(descriptor, "CharSet")), "/f/i");
  // The ligature that the layout makes of the shown glyphs comes along; others stay empty.
  const Ref<Face> face = Face::FromBytes(Bytes(program.begin(), program.end()));
  ASSERT_NE(face, nullptr);
  EXPECT_FALSE(face->LoadOutline(face->GlyphOfName("f")).empty());
  EXPECT_FALSE(face->LoadOutline(face->GlyphOfName("fi")).empty());
  EXPECT_TRUE(face->LoadOutline(face->GlyphOfName("Z")).empty());
  PDERelease(reinterpret_cast<PDEObject>(subset));

  // Without a subset the whole program goes in.
  const PDEFont whole =
      PDEFontCreateFromSysFontInCosDoc(roman, kPDEFontCreateEmbedded | 0x100, cos_);
  const CosObj whole_file = Get(Get(PDEFontGetCosObj(whole), "FontDescriptor"), "FontFile3");
  EXPECT_EQ(NameOf(Get(CosStreamDict(whole_file), "Subtype")), "OpenType");
  EXPECT_EQ(Decoded(whole_file).substr(0, 4), "OTTO");
  PDERelease(reinterpret_cast<PDEObject>(whole));

  // A TrueType program is a TrueType font's own program in any case.
  const PDEFont sans = PDEFontCreateFromSysFontInCosDoc(Find("DejaVuSans"), open_type, cos_);
  Show(sans, "A");
  PDEFontSubsetNow(sans, cos_);
  EXPECT_TRUE(Has(Get(PDEFontGetCosObj(sans), "FontDescriptor"), "FontFile2"));
  PDERelease(reinterpret_cast<PDEObject>(sans));
}

TEST_F(ElementFontCreateTest, Type1ProgramsGoInAsCFF) {
  const Ref<Face> face =
      Face::FromFile("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1", 0);
  ASSERT_NE(face, nullptr);
  ASSERT_EQ(face->info().format, ProgramFormat::kType1);
  const Ref<_t_PDSysFont> record =
      CreateSysFontFromGXFont(NewFont(face, "NimbusSans-Regular"), KSAtomNull);
  ASSERT_NE(record, nullptr);
  const auto program_of = [&](uint32_t flags, std::string* charset) {
    const PDEFont font = PDEFontCreateFromSysFontInCosDoc(record.get(), flags, cos_);
    Show(font, "AB");
    PDEFontEmbedNow(font, cos_);
    const CosObj descriptor = Get(PDEFontGetCosObj(font), "FontDescriptor");
    const CosObj file = Get(descriptor, "FontFile3");
    EXPECT_EQ(NameOf(Get(CosStreamDict(file), "Subtype")), "Type1C");
    *charset = Has(descriptor, "CharSet") ? StringOf(Get(descriptor, "CharSet")) : "";
    PDERelease(reinterpret_cast<PDEObject>(font));
    return Decoded(file);
  };
  std::string charset;
  const std::string subset = program_of(kPDEFontCreateSubset, &charset);
  EXPECT_EQ(charset, "/A/B");
  EXPECT_EQ(subset.substr(0, 1), "\1");  // a bare CFF program
  // Every glyph keeps its index and name; only the shown ones keep their outlines.
  const Ref<Face> written = Face::FromBytes(Bytes(subset.begin(), subset.end()));
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->info().glyph_count, face->info().glyph_count);
  const GlyphID a = face->GlyphOfName("A");
  EXPECT_EQ(written->GlyphName(a), "A");
  const auto points = [&](const Face& of) {
    std::string text;
    const std::optional<GlyphOutline> outline = of.LoadUnscaledOutline(a);
    for (const KSFloatPoint& p : outline->points) {
      text += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
    }
    return text;
  };
  EXPECT_EQ(points(*written), points(*face));
  EXPECT_EQ(written->Advance(a), face->Advance(a));
  EXPECT_TRUE(written->LoadOutline(face->GlyphOfName("Z")).empty());
  EXPECT_EQ(written->GlyphOfCode(CharMap::kBuiltIn, 'A'), a);

  const std::string whole = program_of(kPDEFontCreateEmbedded, &charset);
  EXPECT_EQ(charset, "");
  const Ref<Face> all = Face::FromBytes(Bytes(whole.begin(), whole.end()));
  ASSERT_NE(all, nullptr);
  EXPECT_FALSE(all->LoadOutline(face->GlyphOfName("Z")).empty());
  EXPECT_GT(whole.size(), subset.size());
}

// A Type 1 program found in a font folder under the name its cleartext gives it, not its file's.
TEST_F(ElementFontCreateTest, Type1ProgramsOfAFontFolderGoInAsCFF) {
  std::string program = ReadFile("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
  ASSERT_FALSE(program.empty());
  const std::string old_name = "/FontName /NimbusSans-Regular def";
  const size_t at = program.find(old_name);
  ASSERT_NE(at, std::string::npos);
  program.replace(at, old_name.size(), "/FontName /ZolfSansCopy def");
  const TempFolder folder;
  WriteFile(folder / "copy.t1", program);
  const FontFolderInForce fonts(folder.path());

  const PDSysFont found = Find("ZolfSansCopy");
  ASSERT_NE(found, nullptr);
  const PDEFont font =
      PDEFontCreateFromSysFontInCosDoc(found, kPDEFontCreateEmbedded | kPDEFontCreateSubset, cos_);
  Show(font, "Zolf");
  PDEFontEmbedNow(font, cos_);
  const CosObj dict = PDEFontGetCosObj(font);
  EXPECT_EQ(NameOf(Get(dict, "Subtype")), "Type1");
  const std::string base = NameOf(Get(dict, "BaseFont"));
  EXPECT_EQ(base.size(), 19u);
  EXPECT_EQ(base.substr(6), "+ZolfSansCopy");
  const CosObj file = Get(Get(dict, "FontDescriptor"), "FontFile3");
  EXPECT_EQ(NameOf(Get(CosStreamDict(file), "Subtype")), "Type1C");
  const std::string cff = Decoded(file);
  const Ref<Face> written = Face::FromBytes(Bytes(cff.begin(), cff.end()));
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(std::string_view(written->info().names.postscript), "ZolfSansCopy");
  EXPECT_FALSE(written->LoadOutline(written->GlyphOfName("Z")).empty());
  EXPECT_TRUE(written->LoadOutline(written->GlyphOfName("A")).empty());
  PDERelease(reinterpret_cast<PDEObject>(font));
}

// A face whose glyphs 6 to 9 only its layout features make: a small capital A (c2sc), a small
// capital B that the cmap also maps to U+E000 (smcp), the ligature "fi" and an alternate of both
// U+0141 (salt) and A (ss01); glyph 10 is U+E001 alone. Made by data/make_small_caps.py.
TEST_F(ElementFontCreateTest, ToUnicodeFollowsTheFeaturesToGlyphsTheCmapLacks) {
  const Ref<_t_PDSysFont> record = FixtureFace("small_caps.ttf", "ZolfSmallCaps-Regular");
  ASSERT_NE(record, nullptr);
  const std::string_view glyphs("\0\6\0\7\0\x08\0\x09\0\x0A", 10);
  const auto to_unicode = [&](uint32_t flags, KSErrorCode* failure) {
    const Ref<_t_PDEFont> font = Ref<_t_PDEFont>::Adopt(PDEFontCreateFromSysFontExInCosDoc(
        record.get(),
        kPDEFontCreateIdentity | kPDEFontCreateToUnicode | kPDEFontDeferWidths | flags, KSAtomNull,
        nullptr, cos_));
    Show(font.get(), glyphs);
    *failure = Try([&] { PDEFontEmbedNow(font.get(), cos_); });
    const CosObj map = Get(PDEFontGetCosObj(font.get()), "ToUnicode");
    return CosObjGetType(map) == kCosStream ? Decoded(map) : std::string();
  };
  KSErrorCode failure = kNoError;
  const std::string text = to_unicode(0, &failure);
  EXPECT_EQ(failure, kNoError);
  EXPECT_NE(text.find("5 beginbfchar\n<0006> <0041>\n<0007> <0042>\n<0008> <00660069>\n"
                      "<0009> <0041>\n<000A> <E001>\nendbfchar\n"),
            std::string::npos)
      << text;
  // The private use area refused: no map, and the failure in the document's log.
  PDDocErrLogClear(doc_);
  EXPECT_EQ(to_unicode(kPDEFontNoPrivateUseUnicode, &failure), "");
  EXPECT_EQ(failure, kErrPDEPrivateUseUnicode);
  ExpectOneHandledError(doc_, kErrPDEPrivateUseUnicode, "HANDLER font_completion.cpp line ");
}

// An embedding that fails leaves the font without a program and says why in the document's
// log, and so does a ToUnicode map that cannot be written after a program that could.
TEST_F(ElementFontCreateTest, FailedEmbeddingsAreLoggedInTheDocument) {
  const auto expect_logged = [&](KSErrorCode expected) {
    ExpectOneHandledError(doc_, expected);
    PDDocErrLogClear(doc_);
  };
  const Ref<_t_PDSysFont> record = FixtureFace("small_caps.ttf", "ZolfSmallCaps-Regular");
  ASSERT_NE(record, nullptr);
  const std::string_view glyphs("\0\6\0\x0A", 4);
  const auto make = [&](uint32_t flags) {
    const Ref<_t_PDEFont> font = Ref<_t_PDEFont>::Adopt(PDEFontCreateFromSysFontExInCosDoc(
        record.get(), kPDEFontCreateIdentity | kPDEFontDeferWidths | flags, KSAtomNull, nullptr,
        cos_));
    Show(font.get(), glyphs);
    return font;
  };
  PDDocErrLogClear(doc_);
  // Glyph 10 stands for a character of the private use area, which the map refuses; the
  // program stays.
  const Ref<_t_PDEFont> mapped = make(kPDEFontCreateToUnicode | kPDEFontNoPrivateUseUnicode);
  EXPECT_RAISES(kErrPDEPrivateUseUnicode, PDEFontEmbedNow(mapped.get(), cos_));
  const CosObj cid_font = CosArrayGet(Get(PDEFontGetCosObj(mapped.get()), "DescendantFonts"), 0);
  EXPECT_EQ(CosObjGetType(Get(Get(cid_font, "FontDescriptor"), "FontFile2")), kCosStream);
  expect_logged(kErrPDEPrivateUseUnicode);
  // A face whose program file has gone cannot be written: no program, no CIDSet.
  record->file->path = "/nonexistent/small_caps.ttf";
  const Ref<_t_PDEFont> lost = make(kPDEFontCreateSubset);
  EXPECT_RAISES(kErrPDEEmbeddingCorruptFont, PDEFontEmbedNow(lost.get(), cos_));
  const CosObj lost_cid_font = CosArrayGet(Get(PDEFontGetCosObj(lost.get()), "DescendantFonts"), 0);
  const CosObj descriptor = Get(lost_cid_font, "FontDescriptor");
  EXPECT_NE(CosObjGetType(Get(descriptor, "FontFile2")), kCosStream);
  EXPECT_NE(CosObjGetType(Get(descriptor, "CIDSet")), kCosStream);
  expect_logged(kErrPDEEmbeddingCorruptFont);
  // It is not tried again.
  EXPECT_EQ(PDEFontGetCreateNeedFlags(lost.get()) & kPDEFontCreateNeedEmbed, 0u);
}

// A face of two glyphs whose "A" is 600 units wide at weight 400 and 900 at weight 900; made by
// data/make_variable.py.
TEST_F(ElementFontCreateTest, VariableFacesAreMadeAtTheCallersInstance) {
  const Ref<_t_PDSysFont> record = FixtureFace("variable.ttf", "ZolfVariable-Regular");
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(record->HasDesignAxes());
  ASSERT_EQ(record->DesignVector().size(), 1u);
  EXPECT_FLOAT_EQ(record->DesignVector()[0], 400);

  const auto width_of_a = [&](const KSFixed* design, uint32_t flags, std::string* program) {
    const Ref<_t_PDEFont> font = Ref<_t_PDEFont>::Adopt(
        PDEFontCreateFromSysFontExInCosDoc(record.get(), flags, KSAtomNull, design, cos_));
    Show(font.get(), "A");
    PDEFontEmbedNow(font.get(), cos_);
    const CosObj dict = PDEFontGetCosObj(font.get());
    const CosObj widths = Get(dict, "Widths");
    const int32_t first = CosIntegerValue(Get(dict, "FirstChar"));
    *program = Decoded(Get(Get(dict, "FontDescriptor"), "FontFile2"));
    return CosIntegerValue(CosArrayGet(widths, 'A' - first));
  };
  std::string program;
  EXPECT_EQ(width_of_a(nullptr, kPDEFontCreateSubset, &program), 600);
  const KSFixed heavy[] = {900 << 16};
  EXPECT_EQ(width_of_a(heavy, kPDEFontCreateSubset, &program), 900);
  // The program is the instance: no variations left, and A as wide as its width says.
  const Ref<Face> written = Face::FromBytes(Bytes(program.begin(), program.end()));
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->info().design_axes, 0u);
  EXPECT_FLOAT_EQ(written->Advance(written->GlyphOfCode(CharMap::kUnicode, 'A')), 900);
  EXPECT_EQ(width_of_a(heavy, kPDEFontCreateEmbedded, &program), 900);

  // A face without axes has no design vector.
  const PDSysFont sans = Find("DejaVuSans");
  ASSERT_NE(sans, nullptr);
  EXPECT_RAISES(kErrBadParameter, sans->DesignVector());
}

TEST_F(ElementFontCreateTest, VariableFacesAreFoundWithTheirDesignVector) {
  const FontFolderInForce fonts(ZOLF_FONT_DATA);
  PDEFontAttrs attrs{};
  attrs.name = Intern("ZolfVariable-Regular");
  // Only a caller who takes the design vector finds the face.
  EXPECT_EQ(PDFindSysFont(&attrs, sizeof attrs, 0), nullptr);
  KSFixed design[32] = {};
  uint32_t count = 0;
  const PDSysFont found = PDFindSysFontEx(&attrs, sizeof attrs, 0, design, &count);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(design[0], 400 << 16);

  // A named instance is found by its own name, with its own design vector, and goes in pinned
  // there: "A" is 600 + 300 * (700 - 400) / (900 - 400) units wide.
  attrs.name = Intern("ZolfVariable-Bold");
  EXPECT_EQ(PDFindSysFont(&attrs, sizeof attrs, 0), nullptr);
  count = 0;
  const PDSysFont bold = PDFindSysFontEx(&attrs, sizeof attrs, 0, design, &count);
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(design[0], 700 << 16);
  for (const uint32_t flags : {kPDEFontCreateSubset, kPDEFontCreateEmbedded}) {
    SCOPED_TRACE(flags);
    const Ref<_t_PDEFont> font = Ref<_t_PDEFont>::Adopt(
        PDEFontCreateFromSysFontExInCosDoc(bold, flags, KSAtomNull, nullptr, cos_));
    Show(font.get(), "A");
    PDEFontEmbedNow(font.get(), cos_);
    const CosObj dict = PDEFontGetCosObj(font.get());
    const int32_t first = CosIntegerValue(Get(dict, "FirstChar"));
    EXPECT_EQ(CosIntegerValue(CosArrayGet(Get(dict, "Widths"), 'A' - first)), 780);
    const std::string program = Decoded(Get(Get(dict, "FontDescriptor"), "FontFile2"));
    const Ref<Face> written = Face::FromBytes(Bytes(program.begin(), program.end()));
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->info().design_axes, 0u);
    EXPECT_FLOAT_EQ(written->Advance(written->GlyphOfCode(CharMap::kUnicode, 'A')), 780);
  }
}

// A multiple master face made at an instance goes by the instance's name, which finds that very
// instance again; the default instance and a name the caller gives keep theirs.
TEST_F(ElementFontCreateTest, MultipleMasterInstancesGoByTheirOwnNames) {
  TempFolder folder;
  WriteFile(folder / "mm.pfa", MultipleMasterType1());
  const FontFolderInForce fonts(folder.path());
  PDEFontAttrs attrs{};
  attrs.name = Intern("ZolfMM");
  KSFixed design[32] = {};
  uint32_t count = 0;
  const PDSysFont master = PDFindSysFontEx(&attrs, sizeof attrs, 0, design, &count);
  ASSERT_NE(master, nullptr);
  const KSFixed instance[] = {500 << 16, 600 << 16};
  const struct {
    const KSFixed* design;
    const char* name;  // null for none
    uint32_t flags;
    const char* base_font;
  } cases[] = {
      {instance, nullptr, kPDEFontCreateNotEmbedded, "ZolfMM_500_600_"},
      {instance, nullptr, kPDEFontCreateEmbedded, "ZolfMM_500_600_"},
      {instance, "Chosen", kPDEFontCreateNotEmbedded, "Chosen"},
      {nullptr, nullptr, kPDEFontCreateNotEmbedded, "ZolfMM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base_font);
    const Ref<_t_PDEFont> font = Ref<_t_PDEFont>::Adopt(PDEFontCreateFromSysFontExInCosDoc(
        master, c.flags, c.name ? Intern(c.name) : KSAtomNull, c.design, cos_));
    Show(font.get(), "A");
    PDEFontEmbedNow(font.get(), cos_);
    const CosObj dict = PDEFontGetCosObj(font.get());
    EXPECT_EQ(NameOf(Get(dict, "Subtype")), "MMType1");
    EXPECT_EQ(NameOf(Get(dict, "BaseFont")), c.base_font);
  }
  // A reader looking the name up gets the instance whose widths were written.
  attrs.name = Intern("ZolfMM_500_600_");
  ASSERT_NE(PDFindSysFontEx(&attrs, sizeof attrs, 0, design, &count), nullptr);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(design[0], instance[0]);
  EXPECT_EQ(design[1], instance[1]);
}

// An array of integers and arrays of them as it would be written.
std::string Flat(CosObj array) {
  std::string text;
  for (int32_t i = 0; i < CosArrayLength(array); ++i) {
    const CosObj item = CosArrayGet(array, i);
    if (!text.empty()) text += ' ';
    text += CosObjGetType(item) == kCosArray ? "[" + Flat(item) + "]"
                                             : std::to_string(CosIntegerValue(item));
  }
  return text;
}

TEST_F(ElementFontCreateTest, WidthArraysGroupRangesAndLists) {
  const struct {
    Vector<CIDWidth> records;
    const char* w;
  } widths[] = {
      {{{1, 500}, {2, 500}, {3, 500}, {5, 600}, {6, 700}}, "1 3 500 5 [600 700]"},
      {{{1, 400}, {2, 500}, {3, 500}}, "1 [400] 2 3 500"},
      {{{3, 300}, {1, 100}, {2, 200}, {2, 900}}, "1 [100 200 300]"},
      {{{1, 400}, {2, 500}, {3, 600}, {4, 600}, {9, 100}}, "1 [400 500] 3 4 600 9 [100]"},
  };
  for (const auto& c : widths) EXPECT_EQ(Flat(PDEFontWArray(cos_, c.records)), c.w);
  const Vector<CIDVertical> vertical = {{7, 500, 880}, {3, 500, 880}, {8, 400, 880}};
  EXPECT_EQ(Flat(PDEFontW2Array(cos_, vertical)), "3 7 -1000 500 880 8 8 -1000 400 880");
  EXPECT_EQ(Flat(PDEFontW2Array(cos_, {{4, -20, 880}})), "4 4 -1000 -20 880");
}

}  // namespace
}  // namespace zolf::test
