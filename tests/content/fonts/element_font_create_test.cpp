#include <string>

#include "content/fixtures.h"
#include "content/fonts/element_font.h"
#include "content/fonts/sys_font.h"
#include "glyphs/face.h"
#include "runtime/atoms.h"
#include "zolf/content_fonts.h"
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

bool Has(CosObj dict, const char* key) { return CosDictKnown(dict, Intern(key)); }

class ElementFontCreateTest : public ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    doc_ = OpenObjects({});
    cos_ = PDDocGetCosDoc(doc_);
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
  for (const PDSysEncoding encoding : {win, identity, japan, korea}) {
    PDERelease(reinterpret_cast<PDEObject>(encoding));
  }
}

TEST_F(ElementFontCreateTest, JapaneseTrueTypeFontBecomesType0) {
  const PDSysFont sys = Find("IPAGothic");
  ASSERT_NE(sys, nullptr);
  const PDEFont font = PDEFontCreateFromSysFontInCosDoc(sys, 0, cos_);
  const CosObj dict = PDEFontGetCosObj(font);
  EXPECT_EQ(NameOf(Get(dict, "Subtype")), "Type0");
  EXPECT_EQ(NameOf(Get(dict, "Encoding")), "90ms-RKSJ-H");
  const CosObj cid_font = CosArrayGet(Get(dict, "DescendantFonts"), 0);
  EXPECT_EQ(NameOf(Get(cid_font, "Subtype")), "CIDFontType2");
  const CosObj info = Get(cid_font, "CIDSystemInfo");
  EXPECT_EQ(StringOf(Get(info, "Registry")), "Adobe");
  EXPECT_EQ(StringOf(Get(info, "Ordering")), "Japan1");
  EXPECT_EQ(CosIntegerValue(Get(info, "Supplement")), 2);
  EXPECT_TRUE(Has(cid_font, "FontDescriptor"));
  // No codes are shown yet: only the default width.
  EXPECT_EQ(CosIntegerValue(Get(cid_font, "DW")), 1000);
  EXPECT_FALSE(Has(cid_font, "W"));
  EXPECT_TRUE(PDEFontIsMultiByte(font));
  PDERelease(reinterpret_cast<PDEObject>(font));
}

}  // namespace
}  // namespace zolf::test
