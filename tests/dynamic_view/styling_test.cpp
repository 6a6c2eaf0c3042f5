// Styling left on structure elements, and what committing it writes.

#include <string>
#include <vector>

#include "document/fixtures.h"
#include "support/library.h"
#include "zolf/dynamic_view.h"
#include "zolf/structure.h"

namespace zolf::test {
namespace {

KSAtom Atom(const char* name) { return KSAtomFromString(name); }

CosObj Get(CosObj dict, const char* key) {
  return CosObjGetType(dict) == kCosDict ? CosDictGetKeyString(dict, key) : CosNewNull();
}

std::string NameOf(CosObj value) {
  return CosObjGetType(value) == kCosName ? KSAtomGetString(CosNameValue(value)) : "";
}

// Names, integers and reals of a value, as text: "[255 128 0]", "[2 rem]", "red".
std::string Show(CosObj value) {
  switch (CosObjGetType(value)) {
    case kCosName:
      return NameOf(value);
    case kCosInteger:
      return std::to_string(CosIntegerValue(value));
    case kCosReal: {
      char text[32];
      std::snprintf(text, sizeof text, "%g", CosFloatValue(value));
      return text;
    }
    case kCosArray: {
      std::string out = "[";
      for (int32_t i = 0; i < CosArrayLength(value); ++i) {
        out += (i ? " " : "") + Show(CosArrayGet(value, i));
      }
      return out + "]";
    }
    default:
      return "?";
  }
}

class StylingTest : public DocumentTest {
 protected:
  void SetUp() override {
    doc_ = Open(FlatPdf(1));
    hints_ = RavloHintsCreate(doc_);
    PDDocGetStructTreeRoot(doc_, &root_);
    DVCreateStructElement(doc_, &top_, Atom("Document"));
    PDSTreeRootInsertKid(root_, top_, -1);
  }

  PDSElement Element(const char* type = "P") {
    PDSElement element = CosNewNull();
    DVCreateStructElement(doc_, &element, Atom(type));
    PDSElementInsertKid(top_, element, -1);
    return element;
  }

  // The style object of the element's index-th class.
  CosObj StyleOf(PDSElement element, int32_t index = 0) {
    PDSClassMap map = CosNewNull();
    EXPECT_TRUE(PDSTreeRootGetClassMap(root_, &map));
    const CosObj style = Get(map, ClassOf(element, index).c_str());
    return CosObjGetType(style) == kCosArray ? CosArrayGet(style, 0) : style;
  }

  std::string ClassOf(PDSElement element, int32_t index = 0) {
    KSAtom name = KSAtomNull;
    if (index >= PDSElementGetNumClasses(element)) return "";
    PDSElementGetClass(element, index, &name);
    return KSAtomGetString(name);
  }

  PDDoc doc_ = nullptr;
  FTPDoc hints_ = nullptr;
  PDSTreeRoot root_ = CosNewNull();
  PDSElement top_ = CosNewNull();
};

TEST_F(StylingTest, EqualTextAttributesShareAClass) {
  const PDSElement a = Element(), b = Element(), c = Element();
  for (const auto& [element, size] : {std::pair(a, "11"), {b, "11"}, {c, "14"}}) {
    const FTPStylingObj styling = RavloHintsGetStylingObj(hints_, element);
    RavloHintsSetTextAttr(styling, 0, "Serif");
    RavloHintsSetTextAttr(styling, 1, size);
    RavloHintsSetTextAttr(styling, 4, "#FF8000");
  }
  RavloHintsCommit(hints_);
  EXPECT_EQ(ClassOf(a), "vrnl_text_0001");
  EXPECT_EQ(ClassOf(b), "vrnl_text_0001");
  EXPECT_EQ(ClassOf(c), "vrnl_text_0002");
  const CosObj style = StyleOf(c);
  EXPECT_EQ(NameOf(Get(style, "O")), "VRNL_FT-Style");
  EXPECT_EQ(NameOf(Get(style, "font-family")), "Serif");
  EXPECT_EQ(Show(Get(style, "font-size")), "[14 pt]");
  EXPECT_EQ(Show(Get(style, "color")), "[255 128 0]");
}

TEST_F(StylingTest, SizesAndLengthsAreInRemOnceABaseSizeIsSet) {
  struct Case {
    const char* base;
    const char* size;
    const char* written;
  };
  const Case cases[] = {
      {"12", "24", "[2 rem]"}, {"24", "24", "[1 rem]"}, {"24", "12", "[0.5 rem]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    RavloHintsSetDocHint(hints_, 1, c.base);
    const PDSElement element = Element();
    const FTPStylingObj styling = RavloHintsGetStylingObj(hints_, element);
    RavloHintsSetTextAttr(styling, 1, c.size);
    // Classes outlive a commit: another family keeps a later size from an earlier class.
    RavloHintsSetTextAttr(styling, 0, c.base);
    RavloHintsCommit(hints_);
    EXPECT_EQ(Show(Get(StyleOf(element), "font-size")), c.written);
  }
  RavloHintsSetDocHint(hints_, 1, "12");
  const PDSElement element = Element();
  const FTPStylingObj styling = RavloHintsGetStylingObj(hints_, element);
  RavloHintsSetAttrNumber(styling, Atom("margin-left"), 18, 3);
  RavloHintsSetAttrNumber(styling, Atom("width"), 50, 1);
  RavloHintsSetAttrNumber(styling, Atom("line-height"), 1.5f, 0);
  // Read back before the commit, a measure without a unit has none.
  EXPECT_EQ(CosObjGetType(CosArrayGet(RavloHintsGetAttr(styling, Atom("line-height")), 1)),
            kCosNull);
  RavloHintsCommit(hints_);
  EXPECT_EQ(ClassOf(element), "vrnl_style_0000");
  EXPECT_EQ(Show(Get(StyleOf(element), "margin-left")), "[1.5 rem]");
  EXPECT_EQ(Show(Get(StyleOf(element), "width")), "[50 %]");
  const CosObj unitless = Get(StyleOf(element), "line-height");
  EXPECT_EQ(Show(unitless), "[1.5 ]");
  EXPECT_EQ(CosObjGetType(CosArrayGet(unitless, 1)), kCosName);
  // The root's one kid carries the base size.
  EXPECT_FLOAT_EQ(CosFloatValue(DVGetElementHint(top_, Atom("BaseFontSize"))), 12.0f);
  float base = 0;
  EXPECT_EQ(DVGetBaseFontSize(element, &base), 0);
  EXPECT_FLOAT_EQ(base, 12.0f);
}

TEST_F(StylingTest, ColoursByHexRgbAndName) {
  const struct {
    const char* text;
    const char* written;
  } cases[] = {{"#FF8000", "[255 128 0]"},
               {"#ff8000", "#ff8000"},
               {"rgba(255,0,0,0.5)", "[255 0 0 0.5]"},
               {"rgb(300,0,0)", "rgb(300,0,0)"},
               {"rgb(0,0,255)", "[0 0 255]"},
               {"orange", "[255 140 0]"},
               {"teal", "teal"}};
  std::vector<PDSElement> elements;
  for (const auto& c : cases) {
    elements.push_back(Element());
    RavloHintsSetAttrName(RavloHintsGetStylingObj(hints_, elements.back()),
                          Atom("background-color"), c.text);
  }
  RavloHintsCommit(hints_);
  for (size_t i = 0; i < elements.size(); ++i) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_EQ(Show(Get(StyleOf(elements[i]), "background-color")), cases[i].written);
  }
}

TEST_F(StylingTest, EqualAttributeMapsShareAClassAndCopiesShareTheirMap) {
  const FTPStylingObj model = RavloHintsNewStylingObj(hints_);
  RavloHintsSetAttrName(model, Atom("text-align"), "center");
  const PDSElement a = Element(), b = Element(), c = Element();
  const FTPStylingObj copy = RavloHintsAttachCopy(hints_, model, a);
  RavloHintsAttachCopy(hints_, model, b);
  RavloHintsSetAttrName(RavloHintsGetStylingObj(hints_, c), Atom("text-align"), "left");
  // A change through a copy reaches the template.
  RavloHintsSetAttrNumber(copy, Atom("width"), 10, 2);
  EXPECT_EQ(Show(RavloHintsGetAttr(model, Atom("width"))), "[10 px]");
  RavloHintsCommit(hints_);
  EXPECT_EQ(ClassOf(a), ClassOf(b));
  EXPECT_NE(ClassOf(a), ClassOf(c));
  EXPECT_EQ(CosObjGetType(RavloHintsGetAttr(model, Atom("height"))), kCosNull);
}

TEST_F(StylingTest, TablesListsAndNotes) {
  const PDSElement cell = Element("TD"), list = Element("L");
  const PDSElement first = Element("Reference"), second = Element("Reference");
  const PDSElement note = Element("Footnote"), lone = Element("Reference");
  const FTPStylingObj styling = RavloHintsGetStylingObj(hints_, cell);
  RavloHintsSetTableAttr(styling, 1, 2);
  RavloHintsSetListAttr(RavloHintsGetStylingObj(hints_, list), 0, "Decimal");
  RavloHintsAddNoteRef(hints_, first, 3, 0);
  RavloHintsAddNoteRef(hints_, second, 3, 1);
  RavloHintsAddNoteRef(hints_, lone, 3, 2);
  EXPECT_FALSE(RavloHintsMatchNote(hints_, note, 4, 0));
  EXPECT_TRUE(RavloHintsMatchNote(hints_, note, 3, 1));
  RavloHintsCommit(hints_);

  const CosObj table = Get(cell, "A");
  EXPECT_EQ(NameOf(Get(table, "O")), "Table");
  EXPECT_EQ(CosIntegerValue(Get(table, "ColSpan")), 2);
  EXPECT_FALSE(CosDictKnownKeyString(table, "RowSpan"));
  EXPECT_EQ(NameOf(Get(Get(list, "A"), "ListNumbering")), "Decimal");
  const CosObj cited = Get(note, "Ref");
  ASSERT_EQ(CosArrayLength(cited), 2);
  EXPECT_TRUE(CosObjEqual(CosArrayGet(cited, 0), first));
  EXPECT_TRUE(CosObjEqual(CosArrayGet(cited, 1), second));
  EXPECT_TRUE(CosObjEqual(CosArrayGet(Get(first, "Ref"), 0), note));
  EXPECT_FALSE(CosDictKnownKeyString(lone, "Ref"));
}

// Links are added to those an element already holds: an element citing two notes links to both,
// a note matched twice links to the citations of both matches, and a later commit keeps them.
TEST_F(StylingTest, NoteLinksAccumulate) {
  const PDSElement both = Element("Reference"), other = Element("Reference");
  const PDSElement late = Element("Reference");
  const PDSElement note = Element("Note"), endnote = Element("Note");
  RavloHintsAddNoteRef(hints_, both, 1, 0);
  RavloHintsAddNoteRef(hints_, both, 2, 2);
  RavloHintsAddNoteRef(hints_, other, 2, 2);
  EXPECT_TRUE(RavloHintsMatchNote(hints_, note, 1, 0));
  EXPECT_TRUE(RavloHintsMatchNote(hints_, endnote, 2, 2));
  RavloHintsAddNoteRef(hints_, other, 5, 0);
  EXPECT_TRUE(RavloHintsMatchNote(hints_, note, 5, 0));
  RavloHintsCommit(hints_);
  RavloHintsAddNoteRef(hints_, late, 6, 0);
  RavloHintsAddNoteRef(hints_, both, 6, 0);
  EXPECT_TRUE(RavloHintsMatchNote(hints_, note, 6, 0));
  RavloHintsCommit(hints_);

  const auto links = [](CosObj element, std::vector<CosObj> expected) {
    const CosObj refs = Get(element, "Ref");
    ASSERT_EQ(CosArrayLength(refs), static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_TRUE(CosObjEqual(CosArrayGet(refs, static_cast<int32_t>(i)), expected[i])) << i;
    }
  };
  links(both, {note, endnote});
  links(other, {endnote, note});
  links(late, {note});
  links(note, {both, other, late});
  links(endnote, {both, other});
}

// A refused call raises a code that is an error: a code of 0 would read as success to a C host,
// whose handler sees the code and nothing else.
TEST_F(StylingTest, RefusesWhatItCannotHold) {
  const PDSElement element = Element();
  const FTPStylingObj styling = RavloHintsGetStylingObj(hints_, element);
  EXPECT_RAISES(kErrBadParameter, RavloHintsSetAttrNumber(styling, Atom("width"), 1, 5));
  EXPECT_EQ(CosObjGetType(RavloHintsGetAttr(styling, Atom("width"))), kCosNull);
  EXPECT_RAISES(kErrBadParameter, RavloHintsSetTextAttr(styling, 6, "x"));
  EXPECT_EQ(RavloHintsGetTextAttr(styling, 6), nullptr);
  EXPECT_RAISES(kErrBadParameter, RavloHintsSetTableAttr(styling, 2, 1));
  EXPECT_RAISES(kErrBadParameter, RavloHintsSetListAttr(styling, 1, "Decimal"));
  EXPECT_RAISES(kErrBadParameter,
                RavloHintsAttachStylingObj(hints_, RavloHintsNewStylingObj(hints_), element));
  EXPECT_RAISES(kErrBadParameter, RavloHintsGetStylingObj(hints_, CosNewNull()));
  EXPECT_RAISES(kErrBadParameter, RavloHintsAddNoteRef(hints_, element, 1, 3));
  EXPECT_RAISES(kErrBadParameter, RavloHintsNewStylingObj(nullptr));
  EXPECT_RAISES(kErrBadParameter, RavloHintsSetFontObject(styling, 0, CosNewNull()));
  EXPECT_TRUE(RavloHintsRemoveStylingObj(hints_, element));
  EXPECT_FALSE(RavloHintsRemoveStylingObj(hints_, element));
}

TEST_F(StylingTest, ARecordOutlivesSavesAndGoesWithItsDocument) {
  const PDSElement element = Element();
  const FTPStylingObj styling = RavloHintsGetStylingObj(hints_, element);
  const CosObj border = CosNewArray(PDDocGetCosDoc(doc_), true, 1);
  CosArrayInsert(border, 0, CosNewInteger(PDDocGetCosDoc(doc_), false, 3));
  RavloHintsSetAttrObj(styling, Atom("border-width"), border);
  // The first save holds the attribute objects through it; the second is not bracketed.
  SaveCopy(doc_);
  SaveCopy(doc_);
  EXPECT_TRUE(CosObjEqual(RavloHintsGetAttr(styling, Atom("border-width")), border));
  RavloHintsCommit(hints_);
  EXPECT_EQ(Show(Get(StyleOf(element), "border-width")), "[3]");
  // A record that is never committed goes when its document closes.
  const PDDoc other = Open(FlatPdf(1));
  RavloHintsSetDocHint(RavloHintsCreate(other), 1, "10");
  PDDocClose(other);
  SaveCopy(doc_);
}

TEST_F(StylingTest, TextAttributesKeepTheirWholeName) {
  // Past 65,535 names, a name's low bits no longer tell it apart from an earlier one.
  for (int i = 0; i < 70000; ++i) KSAtomFromString(("vrnl_filler_" + std::to_string(i)).c_str());
  const FTPStylingObj styling = RavloHintsGetStylingObj(hints_, Element());
  RavloHintsSetTextAttr(styling, 2, "oblique-late-name");
  RavloHintsSetListAttr(styling, 0, "UpperRoman");
  EXPECT_STREQ(RavloHintsGetTextAttr(styling, 2), "oblique-late-name");
}

}  // namespace
}  // namespace zolf::test
