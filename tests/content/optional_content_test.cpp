// Optional content in page content: visibility where an element stands, its marking, and
// making it permanent in page content and annotations.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "content/model/containers.h"
#include "content/model/form.h"
#include "document/security/access.h"
#include "layers/fixtures.h"
#include "zolf/annot.h"
#include "zolf/atom.h"
#include "zolf/content_elements.h"
#include "zolf/content_layers.h"
#include "zolf/page.h"
#include "zolf/page_content.h"

namespace zolf::test {
namespace {

// Page content: "p" a path, "Tag(...)" a container ("*" when it is marked as optional content),
// "F(...)" a form ("*" when its XObject has an OC entry), "G(...)" a group.
std::string Describe(_t_PDEContent* content) {
  // Null content gives an empty string, so an element without content prints as empty brackets.
  // For example, a path in a marked OC container followed by a bare path reads "OC*(p)p".
  std::string text;
  for (int32_t index = 0; content && index < content->size(); ++index) {
    _t_PDEElement& element = *content->Get(index);
    switch (element.GetType()) {
      case kPDEPath:
        text += "p";
        break;
      case kPDEContainer: {
        auto& container = static_cast<_t_PDEContainer&>(element);
        // The star needs a dictionary that is not inline, so /Span<<>> stays unstarred, and so
        // does an OC container that has lost its membership.
        const bool marked = !container.is_inline && container.GetCosObjValue() != kCosNullObj &&
                            CosValue(container.GetCosObjValue()).IsDict();
        text += std::string(KSAtomGetString(container.tag)) + (marked ? "*" : "") + "(" +
                Describe(container.group().content()) + ")";
        break;
      }
      case kPDEForm: {
        // The entry is read from the XObject's dictionary, so the star reflects what the document
        // holds at this moment.
        const bool marked = CosDict(element.GetCosObjValue()).Has(atoms::OC);
        text += std::string("F") + (marked ? "*" : "") + "(" +
                Describe(element.GetContent().get()) + ")";
        break;
      }
      case kPDEGroup:
        text += "G(" + Describe(element.GetContent().get()) + ")";
        break;
      default:
        // An element of any other type shows as a question mark and fails the comparison instead
        // of going unnoticed.
        text += "?";
    }
  }
  return text;
}

// Builds pages whose groups A, B and C are objects 4, 5 and 6. The page content is object 7, the
// two forms are 8 and 9, and the three annotations are 10 to 12. The tests use these numbers
// directly, so the order in which OpenPage adds objects must not change.
class FlattenLayersTest : public LayersTest {
 protected:
  // B is off in the default configuration. The page draws `content`; its resources name the
  // groups a, b, c, and the forms F1 and F2 (objects 8 and 9) that draw `form1` and `form2`
  // with the OC entries `oc1` and `oc2`.
  PDDoc OpenPage(const std::string& content, const std::string& form1 = "",
                 const std::string& oc1 = "", const std::string& form2 = "",
                 const std::string& oc2 = "", const std::string& annots = "") {
    Layers layers;
    layers.properties = "/D<</OFF[$B]>>";
    // Page and forms get the same resources, so a form can use the group names and can also draw
    // F1 or F2, itself included.
    const std::string resources =
        "/Resources<</Properties<</a $A/b $B/c $C>>/XObject<</F1 8 0 R/F2 9 0 R>>>>";
    layers.page = resources + "/Contents 7 0 R" + annots;
    const std::string form = "/Type/XObject/Subtype/Form/BBox[0 0 9 9]" + resources;
    // The position in this list decides the object number: content 7, then forms 8 and 9, with the
    // annotations following.
    layers.more = {StreamObject("", content), StreamObject(form + oc1, form1),
                   StreamObject(form + oc2, form2)};
    // Annotation 10 belongs to A, 11 to hidden B, and 12 to no group.
    for (int i = 0; i < 3; ++i)
      layers.more.push_back("<</Type/Annot/Subtype/Square/Rect[0 0 1 1]" +
                            std::string(i == 0   ? "/OC $A"
                                        : i == 1 ? "/OC $B"
                                                 : "") +
                            ">>");
    return OpenLayers(layers);
  }

  // What page 1 draws once the document has been saved and opened again.
  std::string Reopened() {
    const PDDoc copy = OpenPath(SaveCopy(doc_));
    const PDPage page = PDDocAcquirePage(copy, 0);
    // The text has to be built before the page content is released, since Describe walks the
    // elements themselves.
    const std::string text =
        Describe(reinterpret_cast<_t_PDEContent*>(PDPageAcquirePDEContent(page, nullptr)));
    PDPageReleasePDEContent(page, nullptr);
    // Checked for every caller: a flattened document must come back without optional-content
    // properties in its catalog.
    EXPECT_FALSE(CosDict(copy->catalog).Has(atoms::OCProperties));
    PDPageRelease(page);
    return text;
  }
};

TEST_F(FlattenLayersTest, DeletesWhatIsHiddenAndUnmarksWhatShows) {
  struct Case {
    std::string content, form1, oc1, form2, oc2, flat;
  };
  // Each case lists the page content, both forms with their OC entries, and the expected
  // description after reopening. No expected string has a star, because flattening removes the
  // marking of whatever it keeps. The containers themselves remain, even empty ones: "OC(Span()p)"
  // still has the Span whose hidden path is gone.
  const Case cases[] = {
      {"/OC /a BDC 0 0 1 1 re f EMC /OC /b BDC 0 0 1 1 re f EMC 0 0 2 2 re f", "", "", "", "",
       "OC(p)p"},
      // Hidden content nested in unmarked containers inside visible content, and in groups.
      {"/OC /a BDC /Span<<>> BDC /OC /b BDC 0 0 1 1 re f EMC EMC 0 0 1 1 re f EMC", "", "", "", "",
       "OC(Span()p)"},
      {"/OC /a BDC q /OC /b BDC 0 0 1 1 re f EMC Q EMC", "", "", "", "", "OC()"},
      // A hidden form goes; a visible one, or an unmarked one, loses what it hides.
      {"/F1 Do /F2 Do", "0 0 1 1 re f", "/OC 4 0 R", "/OC /b BDC 0 0 1 1 re f EMC", "/OC 5 0 R",
       "F(p)"},
      {"/OC /a BDC /F1 Do EMC /F2 Do", "/OC /b BDC 0 0 1 1 re f EMC 0 0 1 1 re f", "", "",
       "/OC 4 0 R", "OC(F(p))F()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    // The annotations are present in every case so that PDDocHasOC can turn false only if their
    // memberships are cleared as well.
    OpenPage(c.content, c.form1, c.oc1, c.form2, c.oc2, "/Annots[10 0 R 11 0 R 12 0 R]");
    // With a null context the document's default configuration applies, in which B is off.
    EXPECT_TRUE(PDDocFlattenOC(doc_, nullptr));
    EXPECT_FALSE(PDDocHasOC(doc_));
    EXPECT_EQ(Reopened(), c.flat);
  }
}

TEST_F(FlattenLayersTest, AnnotationsFollowTheGroupStates) {
  OpenPage("0 0 1 1 re f", "", "", "", "", "/Annots[10 0 R 11 0 R 12 0 R]");
  const PDOCContext everything = PDOCContextNew(kOCInitFromConfig, nullptr, config_, doc_);
  // Although this context draws everything, the annotation of B is still removed below:
  // annotations go by the state of their group, not by the draw type.
  PDOCContextSetOCDrawEnumType(everything, kOCDrawAll);
  EXPECT_TRUE(PDDocFlattenOC(doc_, everything));
  const PDPage page = PDDocAcquirePage(doc_, 0);
  ASSERT_EQ(PDPageGetNumAnnots(page), 2);  // the one of hidden B is gone
  // The annotation of visible A stays but loses its OC entry.
  EXPECT_FALSE(CosDict(PDPageGetAnnot(page, 0)).Has(atoms::OC));
  // Annotation 12 had no membership and moves up to index 1 after the removal.
  EXPECT_TRUE(CosDict(PDPageGetAnnot(page, 1)) == Object(12));
  PDPageRelease(page);
  PDOCContextFree(everything);
}

TEST_F(FlattenLayersTest, AppearancesOfAnnotationsThatStayAreFlattened) {
  // Annotation 12 has no membership of its own; its appearance hides B and shows A.
  OpenPage("0 0 1 1 re f", "", "", "/OC /b BDC 0 0 1 1 re f EMC /OC /a BDC 0 0 1 1 re f EMC", "",
           "/Annots[10 0 R 11 0 R 12 0 R]");
  // Object 9 becomes the normal appearance. EnsureDict creates the AP dictionary, which the
  // annotation lacks at first.
  CosDict(Object(12)).EnsureDict(atoms::AP).Put(atoms::N, CosValue(Object(9)));
  EXPECT_TRUE(PDDocFlattenOC(doc_, nullptr));
  const CosObj appearance = Object(9);
  constexpr double kIdentity[6] = {1, 0, 0, 1, 0, 0};
  // The form is built anew from object 9, so the result shows what flattening wrote to the
  // document rather than elements held in memory.
  const Ref<_t_PDEForm> form = PDEFormCreate(&appearance, nullptr, kIdentity);
  EXPECT_EQ(Describe(form->GetContent().get()), "OC(p)");
}

TEST_F(FlattenLayersTest, FormsThatNothingDrawsLoseTheirMarkingOrGo) {
  // The page names F1 and F2 in its resources but draws neither, so walking the page content alone
  // would miss them.
  OpenPage("0 0 1 1 re f", "", "/OC $A", "", "/OC $B");
  EXPECT_TRUE(PDDocFlattenOC(doc_, nullptr));
  const CosDict xobjects = CosDict(Object(3)).FindDict(atoms::Resources).FindDict(atoms::XObject);
  // The form of visible A stays under its name and loses only its OC entry.
  EXPECT_EQ(xobjects.Get(KSAtomFromString("F1")), CosValue(Object(8)));
  EXPECT_FALSE(CosDict(Object(8)).Has(atoms::OC));
  EXPECT_FALSE(xobjects.Has(KSAtomFromString("F2")));  // hidden B's
}

TEST_F(FlattenLayersTest, DrawingTypesAndContentOutsideLayers) {
  // Visible content of A holds a path and hidden content of B; then come hidden content of B on
  // its own and an unmarked path.
  const std::string content =
      "/OC /a BDC 0 0 1 1 re f /OC /b BDC 0 0 1 1 re f EMC EMC /OC /b BDC 0 0 1 1 re f EMC "
      "0 0 1 1 re f";
  struct Case {
    PDOCDrawEnumType type;
    bool other_content;
    std::string flat;
  };
  // The three draw types are run on the same content. With kOCDrawVisible both parts of B go,
  // leaving "OC(p)" and the bare path; turning other content off removes that path too. With
  // kOCDrawNone only the bare path survives.
  const Case cases[] = {
      {kOCDrawVisible, true, "OC(p)p"},
      {kOCDrawVisible, false, "OC(p)"},         // unmarked content inside visible content stays
      {kOCDrawAll, true, "OC(pOC*(p))OC(p)p"},  // marked content inside keeps its marking
      {kOCDrawNone, true, "p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flat);
    // Flattening changes the page content, so each case needs a newly opened document.
    OpenPage(content);
    const PDOCContext context = PDOCContextNew(kOCInitFromConfig, nullptr, config_, doc_);
    PDOCContextSetOCDrawEnumType(context, c.type);
    PDOCContextSetNonOCDrawing(context, c.other_content);
    const PDPage page = PDDocAcquirePage(doc_, 0);
    const PDEContent elements = PDPageAcquirePDEContent(page, nullptr);
    EXPECT_TRUE(PDEContentFlattenOC(elements, context));
    // The elements are described in place, without saving, since this call works on acquired
    // content and not on the document.
    EXPECT_EQ(Describe(reinterpret_cast<_t_PDEContent*>(elements)), c.flat);
    PDPageReleasePDEContent(page, nullptr);
    PDPageRelease(page);
    PDOCContextFree(context);
  }
}

TEST_F(FlattenLayersTest, ChangedFormsAreMarkedAndUnchangedOnesLeftAlone) {
  OpenPage("/F1 Do /F2 Do", "/OC /b BDC 0 0 1 1 re f EMC", "", "0 0 1 1 re f", "");
  const PDPage page = PDDocAcquirePage(doc_, 0);
  const PDEContent elements = PDPageAcquirePDEContent(page, nullptr);
  EXPECT_TRUE(PDEContentFlattenOC(elements, context_));
  auto& list = *reinterpret_cast<_t_PDEContent*>(elements);
  // F1 lost its hidden path and so has the flag set; F2 had nothing to lose and must not have it.
  EXPECT_EQ(static_cast<_t_PDEForm*>(list.Get(0))->flags() & 0x1000, 0x1000u);
  EXPECT_EQ(static_cast<_t_PDEForm*>(list.Get(1))->flags() & 0x1000, 0u);
  // A second pass finds nothing left to change and reports false.
  EXPECT_FALSE(PDEContentFlattenOC(elements, context_));
  PDPageReleasePDEContent(page, nullptr);
  PDPageRelease(page);
}

TEST_F(FlattenLayersTest, WithoutGroupsOnlyThePropertiesGo) {
  doc_ = Open(MakePdf({"<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[]/D<<>>>>>>",
                       "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>"}));
  // The result is false as there are no groups to flatten, yet the properties are still removed
  // from the catalog. A null document is also answered with false, not with a raise.
  EXPECT_FALSE(PDDocFlattenOC(doc_, nullptr));
  EXPECT_FALSE(CosDict(doc_->catalog).Has(atoms::OCProperties));
  EXPECT_FALSE(PDDocFlattenOC(nullptr, nullptr));
}

// A page that cannot be flattened keeps its content and ends the flattening: the pages after it
// are left as they were, and its failure is raised. The document keeps its optional-content
// properties, or what the kept pages hide (the path of hidden B here) would show.
TEST_F(FlattenLayersTest, APageWithAFormThatDrawsItselfKeepsItsContent) {
  // Within F1 the name F1 leads to object 8 again, so the form draws itself without end.
  OpenPage("/F1 Do", "/OC /b BDC 0 0 1 1 re f EMC /F1 Do", "");
  const CosObj contents = CosDict(Object(3)).Get(atoms::Contents);
  // The new page comes after page 0, so it is reached only if flattening goes on past the failure.
  const PDPage second = PDDocCreatePage(doc_, 0, Rect(0, 0, 9, 9));
  const CosDict dict = PDPageGetCosObj(second);
  PDPageRelease(second);
  // The second page needs its own resources to give the name b a meaning; without them its content
  // would not be hidden by B.
  const CosDict properties = CosDict::New(doc_->cos, {{KSAtomFromString("b"), Object(5)}});
  dict.Put(atoms::Resources, CosDict::New(doc_->cos, {{atoms::Properties, properties}}));
  const CosStream hidden =
      CosStream::New(doc_->cos, std::string_view("/OC /b BDC 0 0 1 1 re f EMC"));
  dict.Put(atoms::Contents, hidden);
  EXPECT_EQ(Try([&] { PDDocFlattenOC(doc_, nullptr); }), kErrBadNestedContent);
  EXPECT_TRUE(PDDocHasOC(doc_));
  EXPECT_TRUE(CosDict(doc_->catalog).Has(atoms::OCProperties));
  // Both the reference to the content stream and the bytes in it are compared, since either could
  // have been changed.
  EXPECT_EQ(CosDict(Object(3)).Get(atoms::Contents), CosValue(contents));
  const Bytes kept = CosStream(Object(7)).ReadAll();
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "/F1 Do");
  EXPECT_EQ(dict.Get(atoms::Contents), CosValue(hidden));
  const Bytes after = hidden.ReadAll();
  EXPECT_EQ(std::string(after.begin(), after.end()), "/OC /b BDC 0 0 1 1 re f EMC");
  // The error has been raised to the caller, so it must not be logged as well.
  EXPECT_EQ(PDDocErrLogCount(doc_), 0);
}

// Content that drawing reads is flattened, whatever operators in it fail.
TEST_F(FlattenLayersTest, ContentWithOperatorsThatFailIsFlattened) {
  // ri takes a name, so the number 1 makes it fail. The content of A after it must still be read
  // and kept, while the content of B before it goes.
  OpenPage("/OC /b BDC 0 0 1 1 re f EMC 1 ri /OC /a BDC 0 0 1 1 re f EMC");
  EXPECT_TRUE(PDDocFlattenOC(doc_, nullptr));
  EXPECT_FALSE(PDDocHasOC(doc_));
  EXPECT_EQ(Reopened(), "OC(p)");
}

// Adds a page whose content stays acquired for the whole test, so that single elements can be
// examined and changed.
class ElementLayersTest : public FlattenLayersTest {
 protected:
  // Opens the document and keeps the page in page_; TearDown releases both the content and the
  // page, so a test must not do so itself.
  PDEContent PageContent(const std::string& content, const std::string& form1 = "",
                         const std::string& oc1 = "") {
    OpenPage(content, form1, oc1);
    page_ = PDDocAcquirePage(doc_, 0);
    return PDPageAcquirePDEContent(page_, nullptr);
  }
  void TearDown() override {
    // page_ is null when a test has not asked for page content. The content is released before the
    // page that it belongs to.
    if (page_) {
      PDPageReleasePDEContent(page_, nullptr);
      PDPageRelease(page_);
    }
  }
  static PDEElement At(PDEContent content, int32_t index) {
    return PDEContentGetElem(content, index);
  }
  static PDEContent Inner(PDEElement element) {
    // The reference taken here ends with the call, so the returned pointer is valid only while the
    // element keeps its content.
    return reinterpret_cast<PDEContent>(
        reinterpret_cast<_t_PDEElement*>(element)->GetContent().get());
  }

  PDPage page_ = nullptr;
};

TEST_F(ElementLayersTest, VisibilityWhereTheElementStands) {
  // A path in a form that B hides, inside content that A shows.
  const PDEContent page = PageContent("/OC /a BDC /F1 Do EMC", "0 0 1 1 re f", "/OC 5 0 R");
  // Goes down from the container of A to the form, and from there to the path inside the form.
  const PDEElement form = PDEContentGetElem(Inner(At(page, 0)), 0);
  const PDEElement path = PDEContentGetElem(Inner(form), 0);
  EXPECT_EQ(PDEElementGetOCMD(form), Membership(5));
  EXPECT_EQ(PDEElementGetOCMD(At(page, 0)), Membership(4));
  // The path has no membership of its own; what hides it comes from the elements around it.
  EXPECT_EQ(PDEElementGetOCMD(path), nullptr);
  // Given the page content, the form around the path counts, and B hides it. With null content the
  // element is judged by itself: the path is then visible, while the form stays hidden by its own
  // OC entry.
  EXPECT_FALSE(PDEElementIsCurrentlyVisible(path, page, context_));
  EXPECT_TRUE(PDEElementIsCurrentlyVisible(path, nullptr, context_));
  EXPECT_FALSE(PDEElementIsCurrentlyVisible(form, nullptr, context_));
  EXPECT_TRUE(PDEElementIsCurrentlyVisible(At(page, 0), page, context_));

  // Elsewhere it does not occur.
  const PDEContent other = PDEContentCreate();
  // An element that does not occur in the given content is reported as not visible, with no
  // occurrences, and cannot be made visible.
  EXPECT_FALSE(PDEElementIsCurrentlyVisible(path, other, context_));
  EXPECT_EQ(PDEElementGetAllVisibilities(path, other, context_, nullptr, 0), 0);
  EXPECT_EQ(PDEElementGetAllVisibilities(nullptr, page, context_, nullptr, 0), 0);
  EXPECT_FALSE(PDEElementMakeVisible(path, other, context_));
  PDERelease(reinterpret_cast<PDEObject>(other));

  // Making it visible turns B on, in the context given.
  const PDOCContext context = PDOCContextMakeCopy(context_);
  EXPECT_TRUE(PDEElementMakeVisible(path, page, context));
  EXPECT_TRUE(PDEElementIsCurrentlyVisible(path, page, context));
  EXPECT_TRUE(PDOCGGetCurrentState(b_, context));
  EXPECT_FALSE(PDOCGGetCurrentState(b_, context_));
  PDOCContextFree(context);
}

TEST_F(ElementLayersTest, EveryOccurrenceOfASharedContent) {
  const PDEContent page = PageContent("/OC /b BDC 0 0 1 1 re f EMC /Span<<>>BDC EMC");
  const PDEElement hidden = At(page, 0), open = At(page, 1);
  const PDEContent shared = Inner(hidden);
  const PDEElement path = PDEContentGetElem(shared, 0);
  // Both containers now hold the same content, so the path occurs twice on the page: first under
  // hidden B, then in the unmarked Span.
  PDEContainerSetContent(reinterpret_cast<PDEContainer>(open), shared);
  // Starts with the opposite of the expected values, so an entry that is not written fails the
  // test.
  KSBool seen[2] = {true, false};
  EXPECT_EQ(PDEElementGetAllVisibilities(path, page, context_, seen, 2), 2);
  EXPECT_FALSE(seen[0]);
  EXPECT_TRUE(seen[1]);
  // With room for one result only the first occurrence is stored, but the return value still
  // counts both. A caller can use it to size the array.
  KSBool first[1] = {true};
  EXPECT_EQ(PDEElementGetAllVisibilities(path, page, context_, first, 1), 2);
  EXPECT_FALSE(first[0]);
}

TEST_F(ElementLayersTest, SettingAndRemovingMemberships) {
  // The elements are, in order, a path, a Span with three paths, an empty container of A, and an
  // inline image of a single gray byte.
  const PDEContent page = PageContent(
      "0 0 1 1 re f /Span<<>>BDC 0 0 1 1 re f 1 1 1 1 re f 2 2 1 1 re f EMC /OC /a BDC EMC "
      "q 1 0 0 1 0 0 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI Q");
  const PDEElement path = At(page, 0);
  // A path has nowhere to keep a membership: the call changes nothing and raises nothing.
  PDEElementSetOCMD(path, Membership(4));
  EXPECT_EQ(PDEElementGetOCMD(path), nullptr);

  // An unmarked container gets one marked container around what it held.
  const PDEElement span = At(page, 1);
  PDEElementSetOCMD(span, Membership(5));
  EXPECT_EQ(Describe(reinterpret_cast<_t_PDEContent*>(Inner(span))), "OC*(ppp)");
  // Removal looks at the Span itself and not inside it, so the marked container just added stays.
  PDEElementRemoveOCMD(span);  // unmarked itself: nothing happens
  EXPECT_EQ(Describe(reinterpret_cast<_t_PDEContent*>(Inner(span))), "OC*(ppp)");

  const PDEElement marked = At(page, 2);
  // A container already marked takes the new membership in place of A's, with no further container
  // around its content.
  PDEElementSetOCMD(marked, Membership(6));
  EXPECT_EQ(PDEElementGetOCMD(marked), Membership(6));
  PDEElementRemoveOCMD(marked);
  EXPECT_EQ(PDEElementGetOCMD(marked), nullptr);
  // Removing the membership leaves the OC tag, which is why flattened content still describes as
  // "OC(...)".
  EXPECT_EQ(PDEContainerGetMCTag(reinterpret_cast<PDEContainer>(marked)), KSAtom{atoms::OC});

  // A std::function, because the lambda has to call itself by name. It searches groups and
  // containers depth first, as the image need not stand at the top level of the page.
  std::function<PDEElement(PDEContent)> find = [&](PDEContent content) -> PDEElement {
    for (int32_t i = 0; content && i < PDEContentGetNumElems(content); ++i) {
      const PDEElement element = At(content, i);
      const PDEType type = PDEObjectGetType(reinterpret_cast<PDEObject>(element));
      if (type == kPDEImage) return element;
      if (type == kPDEGroup || type == kPDEContainer) {
        if (const PDEElement found = find(Inner(element))) return found;
      }
    }
    return nullptr;
  };
  const PDEElement inline_image = find(page);
  ASSERT_NE(inline_image, nullptr);
  EXPECT_EQ(PDEElementGetOCMD(inline_image), nullptr);
  // Reading the membership of an inline image just gives null, but setting or removing one raises,
  // unlike the silent refusal for a path.
  EXPECT_EQ(Try([&] { PDEElementSetOCMD(inline_image, Membership(4)); }), kErrImageIsInline);
  EXPECT_EQ(Try([&] { PDEElementRemoveOCMD(inline_image); }), kErrImageIsInline);
}

TEST_F(ElementLayersTest, AFormGetsItsMembershipFromItsOwnDocument) {
  const PDEContent page = PageContent("/F1 Do", "0 0 1 1 re f");
  const PDEElement form = At(page, 0);
  // The membership goes into the XObject's dictionary, object 8, and so holds wherever that form
  // is drawn.
  PDEElementSetOCMD(form, Membership(5));
  EXPECT_EQ(PDEElementGetOCMD(form), Membership(5));
  EXPECT_FALSE(PDEElementIsCurrentlyVisible(form, page, context_));
  PDEElementRemoveOCMD(form);
  EXPECT_FALSE(CosDict(Object(8)).Has(atoms::OC));

  // A second document with one group of its own, whose membership cannot be used for a form of the
  // first.
  const PDDoc other =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[4 0 R]>>>>",
                    "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>", "<</Type/OCG/Name(X)>>"}));
  const PDOCMD foreign = PDOCMDGetFromCosObj(CosDocGetObjByID(other->cos, 4));
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(Try([&] { PDEElementSetOCMD(form, foreign); }), kErrDifferentDocuments);

  // Changing the marking of an XObject is editing the document's optional content, whether or
  // not the XObject has a marking to lose.
  PDDocDenyPermFlags(doc_, kPDPermEdit);
  EXPECT_EQ(Try([&] { PDEElementSetOCMD(form, Membership(5)); }), kErrNotPermitted);
  EXPECT_EQ(Try([&] { PDEElementRemoveOCMD(form); }), kErrNotPermitted);
  // The refused calls must leave the XObject as it was, without an OC entry.
  EXPECT_FALSE(CosDict(Object(8)).Has(atoms::OC));
}

}  // namespace
}  // namespace zolf::test
