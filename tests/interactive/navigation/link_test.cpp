/*
 * Opens small PDFs with link or screen actions written out as text, puts them through the
 * clipboard or the address callbacks, and compares the resulting objects as text. The first three
 * tests copy and paste links between documents or call the Link handler directly. The other three
 * let a callback read or replace the addresses in a document. The checks find annotations by
 * object number, so the PDF text and those numbers must change together.
 */
#include "document/pages/page.h"
#include "document/security/permissions.h"
#include "interactive/show_object.h"
#include "runtime/thread.h"
#include "zolf/annot_handler.h"
#include "zolf/url.h"

namespace zolf::test {
namespace {

class LinkTest : public DocumentTest {
 protected:
  // One page with one link, which is object 4.
  PDDoc OpenLink(const std::string& entries, const std::string& catalog = "") {
    return Open(MakePdf({"<</Type/Catalog/Pages 2 0 R" + catalog + ">>",
                         "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 600 800]/Annots[4 0 R]>>",
                         "<</Subtype/Link/Rect[0 0 100 20]" + entries + ">>"}));
  }
};

TEST_F(LinkTest, APastedLinkKeepsItsLookAndTarget) {
  // Pairs the link's entries with the action expected after pasting. A Dest turns into a GoTo
  // action, and A wins when both are there. A page reference comes out as a page of the target
  // document, and an A that is no dictionary gives no action.
  const std::pair<const char*, const char*> cases[] = {
      {"/A<</S/URI/URI(u)>>", "{S=URI URI=(u)}"},
      {"/Dest[3 0 R/Fit]", "{D=[@q0 Fit] S=GoTo}"},
      {"/Dest/There", "{D=There S=GoTo}"},
      {"/Dest(There)", "{D=(There) S=GoTo}"},
      {"/A 5", "null"},
      {"/Dest/There/A<</S/URI/URI(u)>>", "{S=URI URI=(u)}"}};
  const SmartPDPage page(Open(FlatPdf(1, "q")), 0);
  for (const auto& [entries, action] : cases) {
    const PDDoc doc = OpenLink(std::string("/C[1 0 0]/H/P/F 4") + entries);
    const PDAnnotClipboardData data = PDAnnotCopy(nullptr, ObjectOf(doc, 4));
    // The source is closed before the paste, so the clipboard data must hold what it needs by
    // itself.
    PDDocClose(doc);
    const CosDict link = PDAnnotPaste(page, nullptr, data);
    PDAnnotDestroyClipboardData(data);
    EXPECT_EQ(ShowObject(link.Get(atoms::A)), action);
    // With no point given, the 100 by 20 link is centred on the page, at (306, 396).
    EXPECT_EQ(ShowObject(link.Get(atoms::Rect)), "[256 386 356 406]");
    EXPECT_EQ(ShowObject(link.Get(atoms::C)), "[1 0 0]");
    EXPECT_TRUE(link.HasName(atoms::H, atoms::P));
    EXPECT_EQ(PDAnnotGetFlags(link), 4u);
  }
  EXPECT_FALSE(PDAnnotCanCopy(nullptr, ObjectOf(OpenLink("/PA<</S/JavaScript>>"), 4)));

  // Layers belong to their document.
  const PDAnnotClipboardData layered =
      PDAnnotCopy(nullptr, ObjectOf(OpenLink("/A<</S/SetOCGState/State[/ON 5 0 R]>>"), 4));
  ASSERT_NE(layered, nullptr);
  EXPECT_FALSE(PDAnnotCanPaste(page, nullptr, layered));
  EXPECT_RAISES(kErrNotPermittedClass2, PDAnnotPaste(page, nullptr, layered));
  PDAnnotDestroyClipboardData(layered);
}

// A host that hands the Link handler another kind of annotation hears of it and gets no copy.
TEST_F(LinkTest, TheLinkHandlerCopiesOnlyLinks) {
  // The hook is a plain function pointer and cannot capture, so the list is static. It is cleared
  // because it outlives a run of the test.
  static std::vector<std::string> heard;
  heard.clear();
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  PDAnnotHandler* handler = PDGetAnnotHandlerByName(atoms::Link);
  const PDDoc doc = OpenLink("");
  const CosDict link = ObjectOf(doc, 4);
  EXPECT_TRUE(handler->CanCopy(handler, nullptr, link));
  link.PutName(atoms::Subtype, atoms::Square);
  EXPECT_FALSE(handler->CanCopy(handler, nullptr, link));
  EXPECT_EQ(handler->Copy(handler, nullptr, link), nullptr);
  // A document that refuses the copy is asked first.
  PDDocDenyPermission(doc, kPDPermObjLink, kPDPermOpExport);
  EXPECT_FALSE(handler->CanCopy(handler, nullptr, link));
  // The hook belongs to the thread and would otherwise stay in place after this test.
  current_thread->globals->assert_hook = nullptr;
  // Three refusals leave two reports: CanCopy and Copy each assert on the Square, while the last
  // call stops at the permission before it looks at the kind.
  EXPECT_EQ(heard, std::vector<std::string>(2, "PDAnnotGetSubtype(annot) == Link_K"));
}

TEST_F(LinkTest, APastedLinkIsHalvedByRoundingDivision) {
  const SmartPDPage page(Open(FlatPdf(1, "q")), 0);
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 600 800]/Annots[4 0 R]>>",
                    "<</Subtype/Link/Rect[0 0 100.00005 20.00005]>>"}));
  const PDAnnotClipboardData data = PDAnnotCopy(nullptr, ObjectOf(doc, 4));
  const KSFixedPoint center = {.h = 0, .v = 1};
  KSFixedRect rect;
  PDAnnotGetRect(PDAnnotPaste(page, &center, data), &rect);
  PDAnnotDestroyClipboardData(data);
  // 100 + 3/65536 wide: half of it rounds away from zero.
  EXPECT_EQ(rect.left, -3276802);
  EXPECT_EQ(rect.right, 3276802);
  EXPECT_EQ(rect.top, 1 + 655362);
  EXPECT_EQ(rect.bottom, 1 - 655362);
}

TEST_F(LinkTest, AddressesAreListedInOrder) {
  // The letters spell the expected order: outline before page, child before parent, AA before A,
  // and Next actions before the one that holds them. The launch of a local file is not listed, and
  // the Next that points back to the link adds nothing.
  const PDDoc doc = OpenLink(
      "/AA<</X<</S/Launch/F<</FS/URL/F(c)>>>>/E<</S/Launch/F<</F(local)>>>>>>"
      "/A<</S/URI/URI(e)/Next[<</S/GoToR/F<</F(d)>>>>4 0 R]>>",
      "/Outlines<</First<</A<</S/URI/URI(b)>>/First<</A<</S/URI/URI(a)>>>>>>>>");
  std::string seen;
  PDDocEnumURL(
      doc,
      [](const char* url, char*, int32_t, KSBool*, void* log) {
        *static_cast<std::string*>(log) += url;
        return 0;
      },
      &seen);
  EXPECT_EQ(seen, "abcde");
}

TEST_F(LinkTest, ANewAddressDecidesTheKindOfLink) {
  const PDDoc doc = OpenLink("/A<</S/URI/URI(u)/IsMap true>>");
  const auto rewrite = [&](std::string address, bool extended) {
    const PDURLRichProc proc = [](const char*, char* buffer, int32_t size, KSBool* changed,
                                  PDURLRichInfo* info, void* data) {
      const auto& text = *static_cast<std::string*>(data);
      text.copy(buffer, size);
      *changed = true;
      info->pageNum = 2;
      info->fitType = atoms::FitH;
      info->top = 7 * kKSFixedOne;
      // The full length is returned even when copy stopped at size, so the 5000 characters below
      // are refused rather than stored cut short.
      return static_cast<int32_t>(text.size());
    };
    PDURLRichInfo info = {};
    PDDocEnumURLRichEx(doc, proc, &info, &address, extended);
    return ShowObject(ObjectOf(doc, 4).Get(atoms::A));
  };
  // These calls change the same link in turn. The first leaves info unused because extended is
  // false, and the second finds a file link and keeps its D. With no name before the extension,
  // ".pdf" becomes a URI, and from there the extended call takes page 2, FitH and 7 from info.
  EXPECT_EQ(rewrite("a.pdf", false), "{D=[0 Fit] F={F=(a.pdf)} S=GoToR}");
  EXPECT_EQ(rewrite("b.pdf", true), "{D=[0 Fit] F={F=(b.pdf)} S=GoToR}");
  EXPECT_EQ(rewrite(".pdf", false), "{S=URI URI=(.pdf)}");
  EXPECT_EQ(rewrite("c.pdf", true), "{D=[2 FitH 7] F={F=(c.pdf)} S=GoToR}");
  EXPECT_RAISES(kErrBadParameter, rewrite(std::string(5000, 'x'), false));
}

// A new name for a linked file replaces its Unicode name too, which readers would prefer; a
// screen's clip names its data with a file specification, or one level further down.
TEST_F(LinkTest, RewrittenFileNamesLeaveNoOldNameBehind) {
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 600 800]/Annots[4 0 R 5 0 R 6 0 R]>>",
       "<</Subtype/Link/Rect[0 0 1 1]/A<</S/GoToR/F<</F(old.pdf)/UF(old.pdf)>>/D[0/Fit]>>>>",
       "<</Subtype/Screen/Rect[0 0 1 1]/A<</S/Rendition/R<</C<</D<</FS/URL/F(a)>>>>>>>>>>",
       "<</Subtype/Screen/Rect[0 0 1 1]/A<</S/Rendition/R<</C<</D<</F<</FS/URL/F(b)>>>>>>>>>>>>"}));
  std::string seen;
  PDDocEnumURL(
      doc,
      [](const char* url, char* buffer, int32_t, KSBool* changed, void* log) {
        *static_cast<std::string*>(log) += url;
        *changed = true;
        buffer[0] = 'n';
        // copy adds no terminator, so the returned length, with 1 for the n, marks where the new
        // name ends.
        return 1 + static_cast<int32_t>(std::string_view(url).copy(buffer + 1, 10));
      },
      &seen);
  // old.pdf is reported once, although both F and UF hold it.
  EXPECT_EQ(seen, "old.pdfab");
  EXPECT_EQ(ShowObject(ObjectOf(doc, 4).FindDict(atoms::A).Get(atoms::F)), "{F=(nold.pdf)}");
  const auto clip = [&](int number) {
    return ObjectOf(doc, number)
        .FindDict(atoms::A)
        .FindDict(atoms::R)
        .FindDict(atoms::C)
        .Get(atoms::D);
  };
  // In object 5, D is the file specification itself; in object 6 it is a dictionary whose F is
  // one. The new name must land at the matching level.
  EXPECT_EQ(ShowObject(clip(5)), "{F=(na) FS=URL}");
  EXPECT_EQ(ShowObject(clip(6)), "{F={F=(nb) FS=URL}}");
}

}  // namespace
}  // namespace zolf::test
