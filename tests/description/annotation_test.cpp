/*
 * Tests what an annotation tells about itself: its rectangle, flags, border and appearance, the
 * page it sits on, and where a link leads. Load builds a small document from object text and
 * Object fetches an annotation by number; Described writes its description as text, in which the
 * tests look for fragments. The page search both reads and writes: it stores the page it finds
 * under P in the annotation, so later steps of a test depend on earlier ones.
 */
#include <string>

#include "cos/objects/views.h"
#include "description/annots/annotation.h"
#include "description/cos_text.h"
#include "document/fixtures.h"
#include "document/pages/page_errors.h"
#include "runtime/atoms.h"
#include "zolf/cos_doc.h"
#include "zolf/document.h"
#include "zolf/page.h"

namespace zolf::test {
namespace {

using description::CPDFAnnot;
using description::CPDFAnnotLink;

class AnnotationTest : public DocumentTest {
 protected:
  // Three pages (objects 3 to 5) and `objects` from 6 on; page 1 lists 6 and 7, page 3 lists 8.
  PDDoc Load(const Strings& objects) {
    std::string file = FlatPdf(3, "p", "", objects);
    for (const auto& [page, annots] :
         {std::pair{"3 0 obj", "/Annots[6 0 R 7 0 R]"}, std::pair{"5 0 obj", "/Annots[8 0 R]"}}) {
      // The position is looked up anew for each page, since the first insertion moves what follows
      // it. The search takes the first match, and "13 0 obj" also contains "3 0 obj", so the page
      // must stand earlier in the file than such an object. Adding 2 steps over the "<<", which
      // puts Annots first in the page's dictionary.
      const size_t at = file.find("<<", file.find(page)) + 2;
      file.insert(at, annots);
    }
    doc_ = Open(file);
    return doc_;
  }
  CosObj Object(uint32_t number) { return CosDocGetObjByID(PDDocGetCosDoc(doc_), number); }
  // The description is a new object that this method has to destroy once it is written, so that
  // tests are left with nothing but text.
  std::string Described(uint32_t number) {
    description::CCosObj out;
    CPDFAnnot(Object(number)).DescribeNew(out, false);
    std::string text;
    description::CosObjToText(out.GetCosObj(), text, 6, false, false, false, false);
    CosObjDestroy(out.GetCosObj());
    return text;
  }

  PDDoc doc_ = nullptr;
};

TEST_F(AnnotationTest, DescribesRectangleFlagsSubtypeAndLinkTargets) {
  Load({
      "<</Subtype/Square/Rect[10 200 110 100]/F 38/AP<</N 9 0 R>>>>",     // 6
      "<</Subtype/Link/Rect[0 0 1 1]/A<</S/URI/URI(http://a.b/)>>>>",     // 7
      "<</Subtype/Link/Rect[0 0 1 1]/Dest[5 0 R/Fit]>>",                  // 8
      StreamObject("/BBox[0 0 1 1]", ""),                                 // 9
      "<</Subtype/Link/Rect[0 0 1 1]/Dest/Named>>",                       // 10
      "<</Subtype/Link/Rect[0 0 1 1]/A<</S/GoTo/D[3 0 R/XYZ 0 0 0]>>>>",  // 11
      "<</Subtype/Link/Rect[0 0 1 1]/A<</S/Launch/F(x)>>>>",              // 12
      "<</Subtype/Link/Rect[0 0 1 1]/Dest[null/Fit]>>",                   // 13
  });
  KSFixedRect rect;
  // Rect gives its upper left corner first, so GetRect has to sort the sides: [10 200 110 100]
  // becomes 10 100 110 200. F 38 is 2 + 4 + 32, that is hidden, print and no view, which is why
  // wont_print is false while wont_view is true.
  CPDFAnnot(Object(6)).GetRect(rect);
  EXPECT_EQ(rect, Rect(10, 100, 110, 200));
  EXPECT_EQ(Described(6),
            "<</rect [10 100 110 200] /invisible false /hidden true /wont_print false "
            "/wont_view true /can_zoom true /can_rotate true /read_only false /locked false "
            "/has_appearance true /type /Square >>");
  const std::string uri = Described(7);
  EXPECT_NE(uri.find("/url (http://a.b/) >>"), std::string::npos) << uri;
  EXPECT_EQ(uri.find("page_num"), std::string::npos);
  // Page numbers count from 0, so object 5, the third page, is 2. A destination given as a name
  // and one with a null page leave page_num out, and the Launch action shows GetDestPage's answer
  // for no page, -1.
  EXPECT_NE(Described(8).find("/type /Link /page_num 2 >>"), std::string::npos) << Described(8);
  EXPECT_EQ(Described(10).find("page_num"), std::string::npos);
  EXPECT_NE(Described(11).find("/page_num 0 >>"), std::string::npos) << Described(11);
  EXPECT_EQ(CPDFAnnotLink(Object(12)).GetDestPage(), -1);
  EXPECT_EQ(Described(13).find("page_num"), std::string::npos) << Described(13);
}

TEST_F(AnnotationTest, DescribesALinksStructureDestinationInAnyDocument) {
  Load({
      "<</Subtype/Link/Rect[0 0 1 1]/A<</S/GoTo/D[5 0 R/Fit]/SD[9 0 R/Fit]>>>>",   // 6
      "<</Subtype/Link/Rect[0 0 1 1]/A<</S/GoTo/D[5 0 R/Fit]/SD[10 0 R/Fit]>>>>",  // 7
      "<</Subtype/Link/Rect[0 0 1 1]/A<</S/URI/URI(u)/SD[9 0 R/Fit]>>>>",          // 8
      "<</S/P/P 10 0 R/Alt(here)>>",                                               // 9
      "<</Type/StructTreeRoot>>",                                                  // 10
      "<</Subtype/Widget/Rect[0 0 1 1]/FT/Tx/T(n)>>",                              // 11
  });
  // Both destinations are described: the page of D as page_num, and the element that SD points to
  // by its entries, where Alt becomes alternate_text.
  const std::string linked = Described(6);
  EXPECT_NE(linked.find("/page_num 2 /structure_dest <</alternate_text (here)"), std::string::npos)
      << linked;
  EXPECT_EQ(Described(7).find("structure_dest"), std::string::npos);  // no S and P: no element
  EXPECT_EQ(Described(8).find("structure_dest"), std::string::npos);  // a URI comes alone
  // Into a scratch document, as the structure view describes: all of it is made there, the
  // widget's field too.
  const PDDoc scratch = PDDocCreate();
  const CosDoc into = PDDocGetCosDoc(scratch);
  const description::CCosDict made(CosNewDict(into, false, 10));
  CPDFAnnot(Object(6)).Describe(made, false);
  const CosValue destination = CosDict(made.GetCosObj()).Get(KSAtomFromString("structure_dest"));
  ASSERT_TRUE(destination.IsDict());
  // The nested dictionary has to belong to the scratch document although the annotation itself
  // lives in doc_.
  EXPECT_EQ(CosObjGetDoc(destination.handle()), into);
  const description::CCosDict widget(CosNewDict(into, false, 10));
  CPDFAnnot(Object(11)).Describe(widget, false);
  const CosValue field = CosDict(widget.GetCosObj()).Get(KSAtomFromString("field_info"));
  ASSERT_TRUE(field.IsDict());
  EXPECT_EQ(CosObjGetDoc(field.handle()), into);
  CosObjDestroy(widget.GetCosObj());
  CosObjDestroy(made.GetCosObj());
  PDDocClose(scratch);
}

TEST_F(AnnotationTest, DescribesAWidgetWithItsField) {
  Load({"<</Subtype/Widget/Rect[0 0 1 1]/FT/Tx/T(n)/V(v)>>", "<</Subtype/Square/Rect[0 0 1 1]>>",
        "<</Subtype/Square/Rect[0 0 1 1]>>"});
  const std::string widget = Described(6);
  EXPECT_NE(widget.find("/type /Widget /field_info <</type (Text) /name (n)"), std::string::npos)
      << widget;
  EXPECT_EQ(widget.find("annot_type"), std::string::npos) << widget;
}

TEST_F(AnnotationTest, FindsThePageRepairingPKeepingTheFlags) {
  Load({"<</Subtype/Text/Rect[0 0 1 1]/P<</X 1>>>>", "<</Subtype/Text/Rect[0 0 1 1]>>",
        "<</Subtype/Text/Rect[0 0 1 1]>>", "<</Subtype/Text/Rect[0 0 1 1]>>"});
  EXPECT_EQ(CPDFAnnot(Object(6)).GetPageNumber(), -1);  // P is no page: no search
  // Every flag that is set is cleared first, so that one set by the writing of P would show in the
  // comparison below.
  PDDocClearFlags(doc_, PDDocGetFlags(doc_));
  const int32_t flags = PDDocGetFlags(doc_);
  EXPECT_EQ(CPDFAnnot(Object(8)).GetPageNumber(), 2);
  EXPECT_EQ(PDDocGetFlags(doc_), flags);
  EXPECT_EQ(CosDict(Object(8)).Get(atoms::P).handle(), Object(5));
  EXPECT_EQ(CPDFAnnot(Object(8)).GetPageNumber(), 2);  // now through P
  EXPECT_EQ(CPDFAnnot(Object(9)).GetPageNumber(), -1);
  // The lists change under what the document knew of them: the answer follows the lists.
  CosDict(Object(5)).Remove(atoms::Annots);
  CosArray annots(CosNewArray(PDDocGetCosDoc(doc_), false, 2));
  annots.Append(CosValue(Object(9)));
  annots.Append(CosValue(Object(8)));
  CosDict(Object(4)).Put(atoms::Annots, annots);
  // A usable P answers without a search, so it has to go before the changed lists can be noticed.
  CosDict(Object(8)).Remove(atoms::P);
  // Read again, because the edits above are changes in their own right; it is the repair of P that
  // must leave the flags alone.
  const int32_t edited = PDDocGetFlags(doc_);
  EXPECT_EQ(CPDFAnnot(Object(8)).GetPageNumber(), 1);
  EXPECT_EQ(CosDict(Object(8)).Get(atoms::P).handle(), Object(4));
  // Object 9 was on no page before, and that answer must not have been kept.
  EXPECT_EQ(CPDFAnnot(Object(9)).GetPageNumber(), 1);
  EXPECT_EQ(PDDocGetFlags(doc_), edited);
}

// What an operation passes on, and a page that the search cannot read, leave a line in the log.
TEST_F(AnnotationTest, NotesFailuresInTheDocumentsLog) {
  Load({"<</Subtype/Text/Rect[0 0 1 1]>>", "<</Subtype/Text/Rect[0 0 1 1]>>",
        "<</Subtype/Text/Rect[0 0 1 1]>>"});
  const PDDoc other = PDDocCreate();
  const CosObj foreign = CosNewDict(PDDocGetCosDoc(other), true, 1);
  PDDocErrLogClear(doc_);
  const KSErrorCode refused = Try([&] { CPDFAnnot(Object(6)).SetAppearance(foreign); });
  EXPECT_NE(refused, kNoError);
  // SetAppearance passes on what SetValue passed on: a line for each.
  ASSERT_EQ(PDDocErrLogCount(doc_), 2);
  EXPECT_EQ(LoggedAt(doc_, 0).code, refused);
  // Searching backwards from position 0 tests for a prefix. The line number after it is not
  // compared, so the test outlasts edits to annotation.cpp.
  EXPECT_EQ(LoggedAt(doc_, 0).text.rfind("HANDLER annotation.cpp line ", 0), 0u)
      << LoggedAt(doc_, 0).text;
  PDDocClose(other);
}

TEST_F(AnnotationTest, ThePageSearchNotesAPageThatCannotBeRead) {
  Load({"<</Subtype/Text/Rect[0 0 1 1]>>", "<</Subtype/Text/Rect[0 0 1 1]>>",
        "<</Subtype/Text/Rect[0 0 1 1]>>"});
  // The second page's dictionary becomes a number, which strict page reading refuses.
  CosArray kids(CosDict(Object(2)).Get(atoms::Kids));
  // Kids counts from 0, so this replaces the second page. The search has to pass it to reach the
  // third, and the page that was passed still counts: the answer is 2, not 1.
  kids.Put(1, CosValue(CosNewInteger(PDDocGetCosDoc(doc_), false, 42)));
  const StrictPageErrors strict;
  PDDocErrLogClear(doc_);
  EXPECT_EQ(CPDFAnnot(Object(8)).GetPageNumber(), 2);
  ASSERT_EQ(PDDocErrLogCount(doc_), 1);
  EXPECT_EQ(LoggedAt(doc_, 0).text.rfind("HANDLER annotation.cpp line ", 0), 0u)
      << LoggedAt(doc_, 0).text;
}

TEST_F(AnnotationTest, ReadsBordersAppearanceStatesAndRejectsNonObjects) {
  Load({"<</Subtype/Square/Rect[0 0 1 1]/BS<</S/D>>/AP<</N 8 0 R/D 3>>>>",
        "<</Subtype/Square/Rect[0 0 1 1]>>", StreamObject("/BBox[0 0 1 1]", "")});
  // A BS without a W gives 0 here, while an annotation with no border entry at all gives 1.
  EXPECT_EQ(CPDFAnnot(Object(6)).GetBorderWidth(), 0);
  EXPECT_EQ(CPDFAnnot(Object(7)).GetBorderWidth(), 1);
  // State 0 leads to the stream in N, whose type is reported as a dictionary. States 1 and 3 find
  // nothing to give, as AP has no more than N and a plain number in D.
  EXPECT_EQ(CPDFAnnot(Object(6)).GetAppearanceState(0).GetType(), kCosDict);
  EXPECT_TRUE(CPDFAnnot(Object(6)).GetAppearanceState(1).IsNull());
  EXPECT_TRUE(CPDFAnnot(Object(6)).GetAppearanceState(3).IsNull());
  CPDFAnnot(Object(7)).SetBorderWidth(4);
  EXPECT_EQ(CosDict(Object(7)).Get(atoms::W).AsInt().value_or(0), 4);
  KSFixedRect rect;
  // A null object can be wrapped without an error; GetRect then raises one, while HasAppearance
  // just says no.
  EXPECT_EQ(Try([&] { CPDFAnnot(kCosNullObj).GetRect(rect); }), kErrBadAnnotation);
  EXPECT_FALSE(CPDFAnnot(kCosNullObj).HasAppearance());
}

}  // namespace
}  // namespace zolf::test
