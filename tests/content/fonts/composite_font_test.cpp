/*
 * Builds composite fonts out of installed faces and checks how text set in them is divided among
 * the components. A composite record is made from a description, turned into a document font with
 * an encoding, and its text is then added to a PDEText. Each run of that text belongs to a
 * component font, with the component's own codes and a matrix that places it. The remaining tests
 * cover which encodings a composite accepts and what happens when it has no components.
 */
#include <string>

#include "cmap/named_cmaps.h"
#include "content/fixtures.h"
#include "content/fonts/element_font.h"
#include "content/fonts/element_font_create.h"
#include "content/fonts/sys_font.h"
#include "glyphs/composite_font.h"
#include "glyphs/face.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "zolf/content_fonts.h"
#include "zolf/content_text.h"
#include "zolf/document.h"
#include "zolf/sys_encoding.h"

// These need the fonts of fonts-dejavu-core and fonts-ipafont-gothic.
namespace zolf::test {
namespace {

// 16.16 fixed point: F(0.5) is 32768, and D turns it back into 0.5.
constexpr KSFixed F(double value) { return static_cast<KSFixed>(value * 65536); }
constexpr double D(KSFixed value) { return value / 65536.0; }
constexpr KSFixedMatrix kIdentity = {F(1), 0, 0, F(1), 0, 0};

_t_PDSysFont* Find(const char* name) {
  PDEFontAttrs attrs{};
  attrs.name = Intern(name);
  return PDFindSysFont(&attrs, sizeof attrs, 0);
}

// Anything but a name gives an empty string, so a missing entry fails a comparison with a readable
// message.
std::string NameOf(CosObj obj) {
  return CosObjGetType(obj) == kCosName ? std::string(AtomName(CosNameValue(obj))) : "";
}

CosObj Get(CosObj dict, const char* key) { return CosDictGet(dict, Intern(key)); }

// A Japan1 composite of installed faces, the first that has a glyph drawing it.
Ref<_t_PDSysFont> Composite(std::initializer_list<const char*> names,
                            Vector<CompositeComponentLayout> layouts = {}) {
  // The order of `names` fixes the component numbers that Identity codes carry. An uninstalled
  // face makes the result null, which callers must check before use.
  CompositeFontDescription description;
  description.names.postscript = "ZolfComposite";
  description.collection = std::string(format_names::kRegistry) + "-Japan1";
  description.cid_to_unicode =
      PDCMapNewForOrdering(std::string(format_names::kRegistry) + "-Japan1", true);
  for (const char* name : names) {
    _t_PDSysFont* record = Find(name);
    if (!record) return nullptr;
    description.components.push_back(record->font);
  }
  description.width_of = [](uint16_t) { return 1.0f; };
  description.layouts = std::move(layouts);
  Ref<GXFontDict> font = NewCompositeFont(std::move(description));
  font->SetWritingScript(kWritingScriptJapanese);
  return CreateSysFontFromGXFont(std::move(font), KSAtomNull);
}

class CompositeFontTest : public ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    doc_ = OpenObjects({});
    cos_ = PDDocGetCosDoc(doc_);
    text_ = PDETextCreate();
  }
  // The text was made after the base fixture's setup, so it is released before the base fixture's
  // teardown.
  void TearDown() override {
    PDERelease(reinterpret_cast<PDEObject>(text_));
    ContentTest::TearDown();
  }

  // The text matrix is the identity, so at the default size of 10 an advance of one em measures 10
  // units.
  void Add(PDEFont font, const std::string& bytes, double size = 10) {
    PDETextState state = {8, 0, 0, 0, F(size), F(100), 0};
    PDETextAdd(text_, kPDETextByChar, 0, reinterpret_cast<const uint8_t*>(bytes.data()),
               static_cast<int32_t>(bytes.size()), font, nullptr, 0, &state, sizeof state,
               &kIdentity, nullptr);
  }

  // In the result, h is where the run starts along the line, and a its horizontal scale.
  KSFixedMatrix RunMatrix(int32_t run) {
    KSFixedMatrix matrix{};
    PDETextGetMatrix(text_, kPDETextByRun, run, &matrix);
    return matrix;
  }

  PDDoc doc_ = nullptr;
  CosDoc cos_ = nullptr;
  PDEText text_ = nullptr;
};

// An Identity code of a composite: two bytes of component number, then two of glyph number, high
// byte first. Code(1, 0x0142) is 00 01 01 42. The brace list keeps the zero bytes, which a C
// string would end at.
std::string Code(uint16_t component, uint16_t glyph) {
  return {char(component >> 8), char(component), char(glyph >> 8), char(glyph)};
}

TEST_F(CompositeFontTest, IdentityTextGoesIntoRunsOfEachComponent) {
  const Ref<_t_PDSysFont> record = Composite({"DejaVuSans", "IPAGothic"});
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->technology, 4u);
  ASSERT_EQ(record->components.size(), 2u);
  EXPECT_EQ(NameOf(CosNewName(cos_, false, record->CharAttrs().subtype)), "TreskFont");

  const Ref<_t_PDSysEncoding> identity = _t_PDSysEncoding::FromCMapName(Intern("Identity-H"));
  // A composite face has no program of its own to embed.
  EXPECT_EQ(Try([&] {
              PDEFontCreateFromSysFontAndEncodingInDoc(*record, *identity, KSAtomNull,
                                                       kPDEFontCreateEmbedded, cos_);
            }),
            kErrBadParameter);

  // The same call without the embedding flag succeeds.
  const Ref<_t_PDEFont> font =
      PDEFontCreateFromSysFontAndEncodingInDoc(*record, *identity, KSAtomNull, 0, cos_);
  const CosObj dict = PDEFontGetCosObj(font.get());
  EXPECT_EQ(NameOf(Get(dict, "Subtype")), "TreskFont");
  EXPECT_EQ(NameOf(Get(dict, "BaseFont")), "ZolfComposite");
  EXPECT_EQ(NameOf(Get(dict, "Encoding")), "Identity-H");
  EXPECT_FALSE(CosDictKnown(dict, Intern("FontDescriptor")));
  ASSERT_EQ(font->component_count(), 2u);
  _t_PDEFont& latin = *font->GetComponentFont(0);
  _t_PDEFont& japanese = *font->GetComponentFont(1);
  EXPECT_EQ(NameOf(Get(PDEFontGetCosObj(&latin), "BaseFont")), "DejaVuSans");
  EXPECT_EQ(NameOf(Get(PDEFontGetCosObj(&japanese), "BaseFont")), "IPAGothic");
  EXPECT_TRUE(latin.IsType0());

  // Identity codes carry glyph numbers, not characters, so each number has to come from the face
  // of the component that will draw it.
  const Face& dejavu = *record->components[0].font->face();
  const Face& ipa = *record->components[1].font->face();
  const GlyphID a = dejavu.GlyphOfCode(CharMap::kUnicode, 'A');
  const GlyphID b = dejavu.GlyphOfCode(CharMap::kUnicode, 'B');
  const GlyphID kana = ipa.GlyphOfCode(CharMap::kUnicode, U'\u3042');
  // Three characters in twelve bytes. A and B share component 0 and so one run; the kana's
  // component 1 starts another.
  Add(font.get(), Code(0, a) + Code(0, b) + Code(1, kana));
  ASSERT_EQ(PDETextGetNumRuns(text_), 2);
  EXPECT_EQ(PDETextRunGetNumChars(text_, 0), 2);
  EXPECT_EQ(PDETextRunGetNumChars(text_, 1), 1);
  EXPECT_EQ(PDETextGetFont(text_, kPDETextByRun, 0), &latin);
  EXPECT_EQ(PDETextGetFont(text_, kPDETextByRun, 1), &japanese);
  // Each run shows the component's own two-byte codes.
  uint8_t bytes[8] = {};
  // Two characters went in as eight bytes and come out as four, since the component number is
  // dropped once the run has its font.
  ASSERT_EQ(PDETextGetText(text_, kPDETextByRun, 0, bytes), 4);
  EXPECT_EQ(bytes[0] << 8 | bytes[1], a);
  EXPECT_EQ(bytes[2] << 8 | bytes[3], b);
  // The second run starts where the first one's advance ends.
  KSFixedPoint advance{};
  PDETextGetAdvance(text_, kPDETextByRun, 0, &advance);
  EXPECT_NEAR(D(RunMatrix(1).h), D(advance.h), 0.01);
  // One em is 10 units here, so a larger advance means that both letters were counted.
  EXPECT_GT(D(advance.h), 10.0);

  // Identity codes come four bytes a character.
  EXPECT_EQ(Try([&] { Add(font.get(), Code(0, a).substr(0, 3)); }), kErrBadParameter);
  // A component number past the components counts as the first.
  Add(font.get(), Code(7, a));
  EXPECT_EQ(PDETextGetFont(text_, kPDETextByRun, 0), &latin);

  // Widths are written by each component, for the codes it shows.
  for (_t_PDEFont* component : {&latin, &japanese}) {
    // The component's set of used codes must exist before codes are added to it. substr(2) cuts
    // off the component number and leaves the two-byte code that the component itself shows.
    PDEDocResEnsureCodePoints(PDEFontGetCosObj(component), *component);
    PDEDocResAddCodePoints(cos_, *component, AsBytes(Code(0, a).substr(2)));
  }
  // A single call on the composite settles the widths of both components, as their cleared flags
  // show.
  PDEFontCreateWidthsNow(font.get(), cos_);
  EXPECT_EQ(PDEFontGetCreateNeedFlags(&latin) & kPDEFontNeedWidths, 0u);
  EXPECT_EQ(PDEFontGetCreateNeedFlags(&japanese) & kPDEFontNeedWidths, 0u);
}

TEST_F(CompositeFontTest, ComponentsReadTheCompositesCodesAndArePlacedByTheirLayout) {
  // Draws the component at half size. With the identity text matrix, the run matrices below show
  // the 0.5 directly.
  CompositeComponentLayout half;
  half.matrix = {0.5f, 0, 0, 0.5f, 0, 0};
  half.words[0] = 1;  // one run a character
  const Ref<_t_PDSysFont> record = Composite({"IPAGothic"}, {half});
  ASSERT_NE(record, nullptr);
  const Ref<_t_PDSysEncoding> ucs2 = _t_PDSysEncoding::FromCMapName(Intern("UniJIS-UCS2-H"));
  EXPECT_EQ(PDSysFontVerifyEncoding(record.get(), ucs2.get()), 1);
  // Without an encoding of the caller's, the face's default CMap.
  const Ref<_t_PDEFont> by_default =
      PDEFontCreateFromSysFontExInDoc(*record, 0, KSAtomNull, nullptr, cos_);
  EXPECT_EQ(NameOf(Get(PDEFontGetCosObj(by_default.get()), "Subtype")), "TreskFont");
  EXPECT_EQ(NameOf(Get(PDEFontGetCosObj(by_default.get()), "Encoding")), "90ms-RKSJ-H");

  const Ref<_t_PDEFont> font =
      PDEFontCreateFromSysFontAndEncodingInDoc(*record, *ucs2, KSAtomNull, 0, cos_);
  // The component takes over the composite's CMap, so it can read the same codes unchanged.
  _t_PDEFont& component = *font->GetComponentFont(0);
  EXPECT_EQ(NameOf(Get(PDEFontGetCosObj(&component), "Encoding")), "UniJIS-UCS2-H");

  // Codes 3042 and 3044, two bytes each under this CMap. Under Identity-H the same four bytes
  // would be a single character.
  Add(font.get(), "\x30\x42\x30\x44");  // two kana
  ASSERT_EQ(PDETextGetNumRuns(text_), 2);
  const KSFixedMatrix first = RunMatrix(0);
  // At size 10 the first kana advances by one em, 10 units. Had the layout's matrix scaled the
  // advance as well, this run would start at 5.
  const KSFixedMatrix second = RunMatrix(1);
  EXPECT_NEAR(D(first.a), 0.5, 1e-4);
  EXPECT_NEAR(D(first.h), 0, 1e-4);
  // A run a character moves by the component's advance, not scaled by its matrix.
  EXPECT_NEAR(D(second.h), 10.0, 0.01);
  EXPECT_NEAR(D(second.a), 0.5, 1e-4);
}

TEST_F(CompositeFontTest, EncodingsAreJudgedByEveryComponent) {
  // IPAGothic alone gives 1 for this encoding in the test above. With DejaVuSans beside it the
  // answer is -1, so one unsuitable component is enough to refuse it.
  const Ref<_t_PDSysFont> record = Composite({"DejaVuSans", "IPAGothic"});
  ASSERT_NE(record, nullptr);
  const Ref<_t_PDSysEncoding> ucs2 = _t_PDSysEncoding::FromCMapName(Intern("UniJIS-UCS2-H"));
  EXPECT_EQ(PDSysFontVerifyEncoding(record.get(), ucs2.get()), -1);
  // A single-byte encoding makes no composite font.
  const Ref<_t_PDSysEncoding> win =
      _t_PDSysEncoding::FromBaseName(Intern("WinAnsiEncoding"), nullptr);
  EXPECT_EQ(
      Try([&] { PDEFontCreateFromSysFontAndEncodingInDoc(*record, *win, KSAtomNull, 0, cos_); }),
      kErrBadParameter);
}

// The result is null and not an error, so a caller has to test for it.
TEST_F(CompositeFontTest, ACompositeWithoutComponentsMakesNoRecord) {
  CompositeFontDescription description;
  description.names.postscript = "Empty";
  EXPECT_EQ(CreateSysFontFromGXFont(NewCompositeFont(std::move(description)), KSAtomNull), nullptr);
}

TEST_F(CompositeFontTest, ADocumentsCompositeFontWithoutComponentsRefusesText) {
  // Replaces the document opened in SetUp. cos_ still belongs to that first one, so this test
  // works through doc_ alone.
  doc_ = OpenObjects({"<</Type/Font/Subtype/TreskFont/BaseFont/Fake/Encoding/Identity-H>>"});
  const Ref<_t_PDEFont> font = PDEFontFromCosObj(Object(doc_, 4).handle());
  // ExpectOneHandledError wants exactly one entry, so whatever was logged while opening the
  // document and making the font must go first.
  PDDocErrLogClear(doc_);
  // The code has its full four bytes, so the refusal comes from the missing components and not
  // from the length check. The failed call must leave no run behind.
  EXPECT_EQ(Try([&] { Add(font.get(), Code(0, 1)); }), kErrBadParameter);
  EXPECT_EQ(PDETextGetNumRuns(text_), 0);
  // The failure is also left in the document's log.
  ExpectOneHandledError(doc_, kErrBadParameter);
}

}  // namespace
}  // namespace zolf::test
