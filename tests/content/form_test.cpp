/*
 * Checks form elements over form streams: their matrix, box, flags, group and resources, the
 * content read from them, and how they are written back in place or copied into another document.
 * PostScript elements and soft masks, which also stand on such objects, are covered too. Most
 * tests open a small document whose own objects start at number 4, build elements over them and
 * compare through public calls or, by CheckedAs, through the object's methods. Owned gives
 * references back at the end of a scope, so several tests close a document while its elements are
 * still held. Tests of read forms must first give the page its contents and resources, as
 * GivePageItsContent does.
 */
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "content/fixtures.h"
#include "content/gray_image.h"
#include "content/model/form.h"
#include "runtime/atoms.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_elements.h"
#include "zolf/content_forms.h"
#include "zolf/content_images.h"
#include "zolf/content_path.h"
#include "zolf/content_transparency.h"
#include "zolf/content_writer.h"
#include "zolf/page.h"

namespace zolf::test {
namespace {

// Holds the one reference that a create or acquire call hands out and gives it back when the scope
// ends. Copying is deleted because two owners would release the same reference twice. The
// conversion to the plain handle adds no reference, so a handle taken from it must not be used on
// the strength of an owner that is gone.
template <class T>
struct Owned {
  explicit Owned(T object) : object(object) {}
  ~Owned() { PDERelease(reinterpret_cast<PDEObject>(object)); }
  Owned(const Owned&) = delete;
  operator T() const { return object; }
  T object;
};

// Fixed numbers have 16 fraction bits: F(5) is 327680 and F(0.5) is 32768. The cast drops what is
// smaller than 1/65536.
constexpr KSFixed F(double value) { return static_cast<KSFixed>(value * 65536); }

KSFixedMatrix Translate(double h, double v) { return {F(1), 0, 0, F(1), F(h), F(v)}; }

TEST_F(ContentTest, AnIndexPastTheEndAppendsHoweverLargeItIs) {
  const Owned<PDEContent> content(PDEContentCreate());
  const Owned<PDEClip> clip(PDEClipCreate());
  // In the three passes the lists already hold 0, 1 and 2 elements, so all three indexes lie past
  // the end and the new element has to come last.
  for (const int32_t index : {INT32_MAX, INT32_MAX - 1, 5}) {
    const Owned<PDEPath> path(PDEPathCreate());
    const auto element = reinterpret_cast<PDEElement>(path.object);
    PDEContentAddElem(content, index, element);
    PDEClipAddElem(clip, index, element);
    EXPECT_EQ(PDEContentGetElem(content, PDEContentGetNumElems(content) - 1), element);
    EXPECT_EQ(PDEClipGetElem(clip, PDEClipGetNumElems(clip) - 1), element);
  }
  EXPECT_EQ(PDEContentGetNumElems(content), 3);
  EXPECT_EQ(PDEClipGetNumElems(clip), 3);
}

class FormTest : public ContentTest {
 protected:
  // Object 4 of a document is the form, object 5 a transparency group.
  PDDoc FormDoc(const std::string& entries) {
    return OpenObjects({StreamObject("/Type/XObject/Subtype/Form" + entries, "0 0 m"),
                        "<</Type/Group/S/Transparency/I true>>"});
  }
  PDEForm FormOf(PDDoc doc, KSFixedMatrix matrix = Translate(0, 0), const CosObj* res = nullptr) {
    const CosObj obj = Object(doc, 4);
    return PDEFormCreateFromCosObj(&obj, res, &matrix);
  }
  // Gives page object 3 the contents 4 and the resources 5 of a document of `OpenObjects`.
  void GivePageItsContent(PDDoc doc) {
    // The dictionary wraps page object 3 itself, so the two Puts change the opened document and
    // must come before the page is read.
    const CosDict page(Object(doc, 3));
    page.Put(atoms::Contents, Object(doc, 4));
    page.Put(atoms::Resources, Object(doc, 5));
  }
  // That page's content, read; the caller releases it.
  PDEContent ReadPageContent(PDDoc doc) {
    GivePageItsContent(doc);
    const CosObj page = Object(doc, 3);
    return PDEContentCreateFromCosObj(&page, nullptr);
  }
};

TEST_F(FormTest, TheFullMatrixAndTheBoxFollowTheFormsMatrixAndTheElements) {
  const PDDoc doc = FormDoc("/BBox[0 0 100 100]/Matrix[2 0 0 2 10 10]");
  const Owned<PDEForm> form(FormOf(doc, Translate(5, 0)));
  KSFixedMatrix full;
  // The form's own Matrix applies first and the element's after it: h is 10 + 5 = 15. In the
  // opposite order the 5 would be scaled too, giving 2 * 5 + 10 = 20.
  PDEFormGetMatrix(form, &full);
  EXPECT_EQ(full.a, F(2));
  EXPECT_EQ(full.d, F(2));
  EXPECT_EQ(full.h, F(15));
  EXPECT_EQ(full.v, F(10));
  KSFixedRect box;
  PDEElementGetBBox(reinterpret_cast<PDEElement>(form.object), &box);
  // The BBox corner (100, 100) goes to 2 * 100 + 15 = 215 and 2 * 100 + 10 = 210.
  EXPECT_EQ(box, Rect(15, 10, 215, 210));
  PDEFormGetBBox(reinterpret_cast<PDEObject>(form.object), &box);
  EXPECT_EQ(box, Rect(15, 10, 215, 210));

  // Setting the element's matrix moves the box; the form's own Matrix stays in front.
  const double moved[6] = {1, 0, 0, 1, 0, 0};
  // The identity replaces the earlier shift by 5 instead of adding to it, so the left edge goes
  // back from 15 to 10.
  zolf::PDEElementSetMatrixDouble(reinterpret_cast<PDEElement>(form.object), moved);
  PDEElementGetBBox(reinterpret_cast<PDEElement>(form.object), &box);
  EXPECT_EQ(box, Rect(10, 10, 210, 210));
  double values[6];
  zolf::PDEFormGetMatrixDouble(form, values);
  EXPECT_EQ(values[4], 10);
}

TEST_F(FormTest, BoxesOfFormsWithoutAUsableBBoxOrMatrix) {
  // A BBox that is absent, too short or not all numbers gives the empty box without an error.
  // Reading the content of such a form is stricter, as
  // ReadingNeedsABoxAndTakesAMalformedMatrixAsTheIdentity shows.
  const struct {
    const char* entries;
    KSFixedRect box;
  } cases[] = {
      {"", kEmptyBox},
      {"/BBox[0 0 1]", kEmptyBox},
      {"/BBox[0 0 10 /x]", kEmptyBox},
      {"/BBox[10 20 0 0]/Matrix[1 0 0]", Rect(0, 0, 10, 20)},  // normalised, Matrix ignored
  };
  for (const auto& c : cases) {
    const PDDoc doc = FormDoc(c.entries);
    const Owned<PDEForm> form(FormOf(doc));
    KSFixedRect box;
    PDEElementGetBBox(reinterpret_cast<PDEElement>(form.object), &box);
    EXPECT_EQ(box, c.box) << c.entries;
    PDDocClose(doc);
  }
}

TEST_F(FormTest, FlagsMustKeepBitOneAndClearBitZero) {
  const PDDoc doc = FormDoc("/BBox[0 0 1 1]");
  const Owned<PDEForm> form(FormOf(doc));
  EXPECT_EQ(zolf::PDEFormGetFlags(form), 0x12u);
  // 0x13 is the current 0x12 with bit 0 set, and 0x10 is 0x12 without bit 1, so each value breaks
  // one of the two rules.
  EXPECT_RAISES(kErrBadParameter, zolf::PDEFormSetFlags(form, 0x13));
  EXPECT_RAISES(kErrBadParameter, zolf::PDEFormSetFlags(form, 0x10));
  // A refused value leaves the old flags in place. Bit 4, by contrast, may be dropped, as 0x2
  // shows.
  EXPECT_EQ(zolf::PDEFormGetFlags(form), 0x12u);
  zolf::PDEFormSetFlags(form, 0x2);
  EXPECT_EQ(zolf::PDEFormGetFlags(form), 0x2u);
}

TEST_F(FormTest, HandlesOfTheWrongKindAreRefused) {
  const PDDoc doc = FormDoc("/BBox[0 0 1 1]");
  const Owned<PDEContent> content(PDEContentCreate());
  // The cast changes just the static type. The object is still a content, and the library has to
  // find that out from the object itself.
  auto* not_form = reinterpret_cast<PDEForm>(content.object);
  KSFixedMatrix matrix;
  double values[6];
  EXPECT_RAISES(kErrPDEWrongType, PDEFormGetMatrix(not_form, &matrix));
  // A null handle counts as the wrong type, whereas a null place for the result, further down, is
  // a bad parameter.
  EXPECT_RAISES(kErrPDEWrongType, PDEFormGetMatrix(nullptr, &matrix));
  EXPECT_RAISES(kErrPDEWrongType, zolf::PDEFormGetMatrixDouble(not_form, values));
  EXPECT_RAISES(kErrPDEWrongType, PDEFormHasXGroup(not_form));
  const Owned<PDEForm> form(FormOf(doc));
  EXPECT_RAISES(kErrBadParameter, PDEFormGetMatrix(form, nullptr));
  EXPECT_RAISES(kErrPDEWrongType, PDEFormSetXGroup(not_form, nullptr));
  // The second argument is checked as well: the form is right here, but a content stands in for
  // the group.
  EXPECT_RAISES(kErrPDEWrongType,
                PDEFormSetXGroup(form, reinterpret_cast<PDEXGroup>(content.object)));
  EXPECT_RAISES(kErrBadParameter, PDEFormCreateFromCosObj(nullptr, nullptr, &matrix));
  CosObj obj;
  EXPECT_RAISES(kErrBadParameter, PDEFormGetCosObj(form, nullptr));
  PDEFormGetCosObj(form, &obj);
  EXPECT_EQ(obj, Object(doc, 4).handle());
}

TEST_F(FormTest, GroupsAreSetIntoTheDictionaryAndAcquiredFromIt) {
  const PDDoc doc = FormDoc("/BBox[0 0 1 1]");
  const PDDoc other = FormDoc("/BBox[0 0 1 1]");
  const Owned<PDEForm> form(FormOf(doc));
  EXPECT_FALSE(PDEFormHasXGroup(form));
  EXPECT_EQ(PDEFormAcquireXGroup(form), nullptr);

  // A group of another document is copied into the form's.
  const CosObj group_obj = Object(other, 5);
  const Owned<PDEXGroup> group(PDEXGroupCreateFromCosObj(&group_obj));
  PDEFormSetXGroup(form, group);
  EXPECT_TRUE(PDEFormHasXGroup(form));
  // Read from the document's dictionary and not through the form, to show that setting a group
  // writes the Group entry of the stream.
  const CosValue stored = CosDict(Object(doc, 4)).Get(atoms::Group);
  EXPECT_EQ(stored.Doc(), doc->cos);
  EXPECT_TRUE(CosDict(stored).FindBool(atoms::I).value_or(false));
  // Acquire gives the caller a reference of its own, so the result needs an owner; the form
  // without a group gave null above.
  const Owned<PDEXGroup> acquired(PDEFormAcquireXGroup(form));
  ASSERT_NE(acquired.object, nullptr);
  EXPECT_TRUE(PDEXGroupGetIsolated(acquired));
  PDDocClose(other);
}

TEST_F(FormTest, GivenResourcesGoIntoAFormThatHasNone) {
  // Object 4 is a form without Resources, object 5 one with an empty Resources, and object 6 the
  // resources that are offered to both.
  const PDDoc doc =
      OpenObjects({StreamObject("/Subtype/Form/BBox[0 0 1 1]", ""),
                   StreamObject("/Subtype/Form/BBox[0 0 1 1]/Resources<<>>", ""), "<</Font<<>>>>"});
  const PDDoc other = FormDoc("");
  const CosObj resources = Object(doc, 6);
  {
    const Owned<PDEForm> form(FormOf(doc, Translate(0, 0), &resources));
    // Equal handles mean that the form's entry refers to the given dictionary itself and not to a
    // copy of it.
    EXPECT_EQ(CosDict(Object(doc, 4)).Get(atoms::Resources).handle(), resources);
  }
  {
    // A form with Resources of its own keeps them.
    const CosObj second = Object(doc, 5);
    const KSFixedMatrix identity = Translate(0, 0);
    const Owned<PDEForm> form(PDEFormCreateFromCosObj(&second, &resources, &identity));
    // An empty dictionary still counts as having Resources: had the offered one replaced it, its
    // Font entry would make the count 1.
    EXPECT_TRUE(CosDict(Object(doc, 5)).FindDict(atoms::Resources).Count() == 0);
  }
  // The resources belong to `doc` and the form to `other`; a direct reference across documents is
  // refused.
  EXPECT_RAISES(kErrBadParameter, FormOf(other, Translate(0, 0), &resources));
  PDDocClose(other);
}

TEST_F(FormTest, CopiesAndClones) {
  const PDDoc doc = FormDoc("/BBox[0 0 10 10]");
  const Owned<PDEForm> form(FormOf(doc, Translate(3, 4)));
  const CosObj group_obj = Object(doc, 5);
  const Owned<PDEXGroup> group(PDEXGroupCreateFromCosObj(&group_obj));
  // 0x32 differs from the initial 0x12, so the checks can tell that the copy takes over the flags
  // while the clone starts again from 0x12.
  zolf::PDEFormSetFlags(form, 0x32);

  const Owned<PDEElement> copy(PDEElementCopy(reinterpret_cast<PDEElement>(form.object), 0));
  auto& copied = CheckedAs<_t_PDEForm>(copy.object);
  EXPECT_EQ(copied.flags(), 0x32u);
  EXPECT_EQ(copied.xgroup(), nullptr);
  // A copy is a second element over the same stream. The clone below gets a new stream in the same
  // document, with the same data.
  EXPECT_EQ(copied.GetCosObjValue(), Object(doc, 4).handle());
  EXPECT_EQ(copied.GetMatrix()[4], 3);

  const Owned<PDEForm> clone(PDEFormCreateClone(form));
  CosObj stream;
  PDEFormGetCosObj(clone, &stream);
  EXPECT_NE(stream, Object(doc, 4).handle());
  EXPECT_EQ(CosObjGetDoc(stream), doc->cos);
  EXPECT_EQ(CosStream(stream).ReadAll(), Bytes({'0', ' ', '0', ' ', 'm'}));
  KSFixedRect box;
  PDEElementGetBBox(reinterpret_cast<PDEElement>(clone.object), &box);
  // The clone keeps the shift by (3, 4) as well as the BBox, so the 10 by 10 box stands at (3, 4).
  EXPECT_EQ(box, Rect(3, 4, 13, 14));
  EXPECT_EQ(zolf::PDEFormGetFlags(clone), 0x12u);
}

// A clone is a deep copy, whose resources are its own; the content walks' clone shares them.
TEST_F(FormTest, AClonesResourcesAreItsOwn) {
  const PDDoc doc =
      OpenObjects({StreamObject("/Subtype/Form/BBox[0 0 1 1]/Resources 5 0 R", "0 0 m"),
                   "<</Font<</F1 6 0 R>>>>", "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"});
  const Owned<PDEForm> form(FormOf(doc));
  // Goes through the element to its stream, so that the same question can be put to the deep clone
  // and to the sharing one.
  const auto resources_of = [](PDEForm of) {
    CosObj stream;
    PDEFormGetCosObj(of, &stream);
    return CosStream(stream).Get(atoms::Resources);
  };
  const Owned<PDEForm> clone(PDEFormCreateClone(form));
  const CosValue own = resources_of(clone);
  ASSERT_TRUE(own.IsDict());
  EXPECT_NE(own.handle(), Object(doc, 5).handle());
  const CosValue font = CosDict(own).FindDict(atoms::Font).Get("F1");
  EXPECT_TRUE(font.IsDict());
  // The copy reaches below the resources: the font they name is a new object too, not a reference
  // to object 6.
  EXPECT_NE(font.handle(), Object(doc, 6).handle());
  // Taking the fonts out of the clone's resources must leave those of object 5 as they were, which
  // would fail if the two shared a dictionary.
  CosDict(own).Remove(atoms::Font);
  EXPECT_TRUE(CosDict(Object(doc, 5)).Has(atoms::Font));

  const Owned<PDEForm> sharing(PDEFormCreateSharingClone(form));
  EXPECT_EQ(resources_of(sharing).handle(), Object(doc, 5).handle());
}

TEST_F(FormTest, PostScriptElementsOnlyCarryTheirStream) {
  const PDDoc doc = OpenObjects({StreamObject("/Subtype/PS", "showpage")});
  EXPECT_RAISES(kErrBadParameter, PDEPSCreateFromCosObj(nullptr));
  const CosObj obj = Object(doc, 4);
  const Owned<PDEPS> ps(PDEPSCreateFromCosObj(&obj));
  auto* element = reinterpret_cast<PDEElement>(ps.object);
  EXPECT_EQ(PDEObjectGetType(reinterpret_cast<PDEObject>(element)), kPDEPS);
  EXPECT_RAISES(kErrBadParameter, PDEElementCopy(element, 0));
  int resources = 0;
  // The lambda captures nothing, so it can serve as a plain function. The counter therefore comes
  // in through the untyped last argument, and one call is expected.
  CheckedElement(element).EnumResources(
      [](_t_PDEObject* resource, _t_PDEObject* owner, void* count) {
        ++*static_cast<int*>(count);
        return resource == owner;
      },
      &resources);
  EXPECT_EQ(resources, 1);
}

TEST_F(FormTest, AFormOutlivesItsDocument) {
  const PDDoc doc = FormDoc("/BBox[0 0 100 100]/Matrix[2 0 0 2 10 10]");
  const Owned<PDEForm> form(FormOf(doc, Translate(5, 0)));
  // Closed while the form is held: the box, the stream and the document found from that stream
  // must all still be available afterwards.
  PDDocClose(doc);
  KSFixedRect box;
  PDEElementGetBBox(reinterpret_cast<PDEElement>(form.object), &box);
  EXPECT_EQ(box, Rect(15, 10, 215, 210));
  CosObj obj;
  PDEFormGetCosObj(form, &obj);
  EXPECT_TRUE(PDDocFromCosDoc(CosObjGetDoc(obj)));
  EXPECT_FALSE(PDEFormHasXGroup(form));
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

class FormContentTest : public FormTest {
 protected:
  // A content of one image XObject made from two gray samples.
  static PDEContent ImageContent() {
    const PDEImage image = TwoSampleGrayImage({F(10), 0, 0, F(10), 0, 0});
    const PDEContent content = PDEContentCreate();
    PDEContentAddElem(content, 0, reinterpret_cast<PDEElement>(image));
    // Adding gave the content a reference of its own, so the local one is returned here. The
    // content then keeps the image alive, and the caller has to release the content.
    PDERelease(reinterpret_cast<PDEObject>(image));
    return content;
  }
};

TEST_F(FormContentTest, SetContentWritesTheStreamAndKeepsTheContent) {
  const PDDoc doc = FormDoc("/BBox[0 0 1 1]/Ref<</F(other.pdf)/Page 0>>");
  const Owned<PDEForm> form(FormOf(doc));
  const Owned<PDEContent> content(ImageContent());
  PDEFormSetContent(form, content);
  const CosStream stream(Object(doc, 4));
  const std::string data(AsChars(stream.ReadAll()));
  // The stream began as "0 0 m"; a Do shows that it now draws the image, whose name must then
  // stand among the form's XObjects.
  EXPECT_NE(data.find(" Do"), std::string::npos) << data;
  const CosDict xobjects = stream.FindDict(atoms::Resources).FindDict(atoms::XObject);
  EXPECT_EQ(xobjects.Count(), 1);
  EXPECT_TRUE(stream.Has(atoms::BBox));
  // The content is kept: a read gives it, with a reference for the caller.
  const PDEContent got = PDEFormGetContent(form);
  EXPECT_EQ(got, content.object);
  // The three references are those of `content`, of the form that keeps it, and of `got`.
  EXPECT_EQ(reinterpret_cast<_t_PDEObject*>(got)->ref_count(), 3);
  PDERelease(reinterpret_cast<PDEObject>(got));
  EXPECT_RAISES(kErrPDEWrongType,
                PDEFormSetContent(form, reinterpret_cast<PDEContent>(form.object)));

  // Another document gets a form of its own, with the form's box, matrix and reference.
  const PDDoc other = FormDoc("");
  // The form copied is the one just rewritten, so its copy must carry the new image resource along
  // with the entries it had from the start.
  const CosValue copy = CheckedAs<_t_PDEForm>(form.object).GetCosObjForDoc(other->cos);
  ASSERT_TRUE(copy.IsStream());
  EXPECT_EQ(copy.Doc(), other->cos);
  EXPECT_TRUE(CosDict(copy).Has(atoms::BBox));
  EXPECT_EQ(CosDict(copy).FindDict(atoms::Resources).FindDict(atoms::XObject).Count(), 1);
  const CosDict ref = CosDict(copy).FindDict(atoms::Ref);
  // Ref becomes an object of its own in the other document, and its file name arrives unchanged.
  EXPECT_TRUE(ref.IsIndirect());
  EXPECT_EQ(ref.FindString(atoms::F), "other.pdf");
  // A second request gives the copy already made and does not add another to the document.
  EXPECT_EQ(CheckedAs<_t_PDEForm>(form.object).GetCosObjForDoc(other->cos), copy.handle());
  // Within its own document a form that the reader did not make is its stream.
  EXPECT_EQ(CheckedAs<_t_PDEForm>(form.object).GetCosObjForDoc(doc->cos), stream.handle());
  PDDocClose(other);
}

TEST_F(FormContentTest, AddingAPageLeavesNoPageBehindWhenItFails) {
  const PDDoc doc = OpenObjects({});
  // Contents of which a part has an unknown filter are refused, as drawing refuses them.
  const PDDoc source = OpenObjects({StreamObject("", "0 0 1 1 re f"),
                                    StreamObject("/Filter/NoSuchFilter", "q"), "[4 0 R 5 0 R]"});
  // Page object 3 of the source gets an array of two streams. The first is readable and the second
  // is not, so the failure comes from a part of the contents.
  CosDict(Object(source, 3)).Put(atoms::Contents, Object(source, 6));
  const Owned<PDEContent> content(PDEContentCreate());
  const PDPage page = PDDocAcquirePage(source, 0);
  const KSErrorCode code =
      Try([&] { PDEContentAddPage(content, -1, doc->cos, page, nullptr, nullptr, 0, nullptr); });
  PDPageRelease(page);
  EXPECT_NE(code, kNoError);
  // The document opened with one page and must still have one, and the content must still be
  // empty: a failure leaves neither half of the work behind.
  EXPECT_EQ(PDDocGetNumPages(doc), 1);
  EXPECT_EQ(PDEContentGetNumElems(content), 0);
  EXPECT_RAISES(kErrPDEWrongType,
                PDEContentAddPage(nullptr, 0, doc->cos, page, nullptr, nullptr, 0, nullptr));
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

TEST_F(FormTest, TheContentIsReadOnceAndAgainAfterTheGroupChanges) {
  const PDDoc doc = FormDoc("/BBox[0 0 100 50]/Matrix[2 0 0 2 10 10]");
  CosDict(Object(doc, 4)).Put(atoms::Resources, CosDict::New(doc->cos));
  const Owned<PDEForm> form(FormOf(doc));
  const PDEContent first = PDEFormGetContent(form);
  const PDEContent second = PDEFormGetContent(form);
  EXPECT_EQ(first, second);
  // One reference is the form's own and two went out with the calls above, which returned the same
  // content.
  EXPECT_EQ(reinterpret_cast<_t_PDEObject*>(first)->ref_count(), 3);
  PDEContentAttrs attrs;
  PDEContentGetAttrs(first, &attrs, sizeof attrs);
  EXPECT_TRUE(attrs.flags & kPDEContentHasFormMatrix);
  EXPECT_EQ(attrs.form_matrix.a, F(2));
  EXPECT_EQ(attrs.form_matrix.h, F(10));
  // The box is the BBox as the dictionary has it, before Matrix; the scale of 2 is reported
  // separately in form_matrix.
  EXPECT_EQ(attrs.form_bbox, Rect(0, 0, 100, 50));
  PDERelease(reinterpret_cast<PDEObject>(second));

  const CosObj group_obj = Object(doc, 5);
  const Owned<PDEXGroup> group(PDEXGroupCreateFromCosObj(&group_obj));
  PDEFormSetXGroup(form, group);
  EXPECT_TRUE(PDEFormHasXGroup(form));
  // Setting a group makes the form drop the content it kept, so this call reads the stream anew.
  const PDEContent again = PDEFormGetContent(form);
  // `first` is still held at this point, so its address cannot have been used again and different
  // handles do mean different contents.
  EXPECT_NE(again, first);
  PDERelease(reinterpret_cast<PDEObject>(again));
  PDERelease(reinterpret_cast<PDEObject>(first));
}

TEST_F(FormTest, ReadingNeedsABoxAndTakesAMalformedMatrixAsTheIdentity) {
  for (const char* entries : {"", "/BBox[0 0 1]"}) {
    const PDDoc doc = FormDoc(entries);
    const Owned<PDEForm> form(FormOf(doc));
    EXPECT_RAISES(kErrBadParameter, PDEFormGetContent(form)) << entries;
    PDDocClose(doc);
  }
  // As where the form is drawn: a Matrix that is not six numbers is the identity.
  for (const char* entries : {"/BBox[0 0 1 1]/Matrix[2 0 0 2]", "/BBox[0 0 1 1]/Matrix 3",
                              "/BBox[0 0 1 1]/Matrix[2 0 0 2 0 /x]"}) {
    const PDDoc doc = FormDoc(entries);
    const Owned<PDEForm> form(FormOf(doc));
    const Owned<PDEContent> content(PDEFormGetContent(form));
    PDEContentAttrs attrs{};
    PDEContentGetAttrs(content, &attrs, sizeof attrs);
    // 0x10000 is 1 in fixed numbers. Two of the entries begin with a 2, which must not be taken
    // over from a matrix that is refused as a whole.
    EXPECT_EQ(attrs.form_matrix.a, 0x10000) << entries;
    EXPECT_EQ(attrs.form_matrix.d, 0x10000) << entries;
    PDDocClose(doc);
  }
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

TEST_F(FormTest, AFormThatTheReaderMadeIsWrittenBackInPlaceOnce) {
  // Object 4 is the page's contents, object 5 its resources and object 6 the form that the page
  // draws as F0.
  const PDDoc doc =
      OpenObjects({StreamObject("", "/F0 Do"), "<</XObject<</F0 6 0 R>>>>",
                   StreamObject("/Subtype/Form/BBox[0 0 10 10]/Resources<<>>", "0 0 10 10 re f")});
  const Owned<PDEContent> content(ReadPageContent(doc));
  ASSERT_EQ(PDEContentGetNumElems(content), 1);
  auto& form = CheckedAs<_t_PDEForm>(PDEContentGetElem(content, 0));
  EXPECT_TRUE(form.made_by_reader());
  EXPECT_TRUE(form.flags() & kPDEFormReadFlags);
  const CosObj stream = Object(doc, 6);
  // The first request writes the form's content into the stream it was read from and returns that
  // same stream.
  EXPECT_EQ(form.GetCosObjForDoc(doc->cos), stream);
  const Ref<_t_PDECosObj> wrapper = PDECosObjFindOrCreate(stream);
  // The document's resources record the form as written back. The request at the end finds it so
  // and gives the same stream once more.
  EXPECT_TRUE(PDEDocFromCosDoc(doc->cos).resources().IsWrittenBack(wrapper.get()));
  const std::string data(AsChars(CosStream(stream).ReadAll()));
  EXPECT_NE(data.find("re"), std::string::npos) << data;
  EXPECT_EQ(form.GetCosObjForDoc(doc->cos), stream);
}

// A form whose writing into another document fails part way leaves no half-made copy behind:
// asked again, it fails again rather than giving the copy without its resources.
TEST_F(FormContentTest, AFailedCopyIntoAnotherDocumentIsNotKept) {
  // This F is a dictionary that names no file, which makes the copy raise. In
  // SetContentWritesTheStreamAndKeepsTheContent the same entry is a string and is copied.
  const PDDoc doc = FormDoc("/BBox[0 0 1 1]/OPI<</Version 1.3>>/Ref<</F<</Foo 1>>/Page 0>>");
  const Owned<PDEForm> form(FormOf(doc));
  const PDDoc other = OpenObjects({});
  auto& element = CheckedAs<_t_PDEForm>(form.object);
  const CosObj stream = Object(doc, 4);
  const Ref<_t_PDECosObj> wrapper = PDECosObjFindOrCreate(stream);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_RAISES(kErrBadFileSpec, element.GetCosObjForDoc(other->cos)) << attempt;
    CosObj recorded = kCosNullObj;
    // After the failure the other document must have no copy on record for this stream, as a
    // recorded one would be handed out in the second attempt.
    EXPECT_FALSE(PDEDocFindCopy(other->cos, wrapper.get(), &recorded)) << attempt;
  }
  PDDocClose(other);
}

// A damaged file can have a form draw itself, or two forms draw each other: each is written
// back once, naming itself, and the page that draws them is written.
TEST_F(FormTest, FormsThatDrawThemselvesAreWrittenBackOnce) {
  // Object 6 draws itself by the page's name F0, having no Resources of its own. Objects 7 and 8
  // draw each other through theirs, as F2 and F1.
  const PDDoc doc = OpenObjects(
      {StreamObject("", "/F0 Do /F1 Do"), "<</XObject<</F0 6 0 R/F1 7 0 R>>>>",
       StreamObject("/Subtype/Form/BBox[0 0 10 10]", "0 0 5 5 re f /F0 Do"),
       StreamObject("/Subtype/Form/BBox[0 0 10 10]/Resources<</XObject<</F2 8 0 R>>>>", "/F2 Do"),
       StreamObject("/Subtype/Form/BBox[0 0 10 10]/Resources<</XObject<</F1 7 0 R>>>>", "/F1 Do")});
  const Owned<PDEContent> content(ReadPageContent(doc));
  ASSERT_EQ(PDEContentGetNumElems(content), 2);
  CosObj contents = kCosNullObj;
  CosObj resources = kCosNullObj;
  // Writing the page also writes the forms it draws, and would not come to an end if a form were
  // entered again while it is being written.
  PDEContentToCosObj(content, 0, nullptr, 0, doc->cos, nullptr, &contents, &resources);
  const CosDict xobjects = CosDict(resources).FindDict(atoms::XObject);
  ASSERT_TRUE(static_cast<bool>(xobjects));
  EXPECT_EQ(xobjects.Count(), 2);
  for (const uint32_t number : {6u, 7u, 8u}) {
    const CosStream stream(Object(doc, number));
    const std::string data(AsChars(stream.ReadAll()));
    EXPECT_NE(data.find("Do"), std::string::npos) << number << ": " << data;
    const CosDict own = stream.FindDict(atoms::Resources).FindDict(atoms::XObject);
    // Object 6 had no Resources before, so finding its one XObject here shows that writing back
    // gave it some.
    ASSERT_TRUE(static_cast<bool>(own)) << number;
    EXPECT_EQ(own.Count(), 1) << number;
  }
  // The form's own path must survive beside the Do that draws itself.
  EXPECT_NE(std::string(AsChars(CosStream(Object(doc, 6)).ReadAll())).find("re"),
            std::string::npos);

  // Into another document each is copied once, its copy naming itself or the other copy.
  const PDDoc other = OpenObjects({});
  // The same elements are written a second time, now for a document in which none of these forms
  // exists yet.
  PDEContentToCosObj(content, 0, nullptr, 0, other->cos, nullptr, &contents, &resources);
  const CosDict copies = CosDict(resources).FindDict(atoms::XObject);
  ASSERT_EQ(copies.Count(), 2);
  const CosStream self_copy = copies.FindStream("Fm0");
  ASSERT_TRUE(static_cast<bool>(self_copy));
  EXPECT_EQ(self_copy.Doc(), other->cos);
  EXPECT_TRUE(self_copy.HasName(atoms::Subtype, atoms::Form));
  EXPECT_TRUE(self_copy.Has(atoms::BBox));
  const std::string data(AsChars(self_copy.ReadAll()));
  EXPECT_NE(data.find("re"), std::string::npos) << data;
  const CosDict own = self_copy.FindDict(atoms::Resources).FindDict(atoms::XObject);
  ASSERT_EQ(own.Count(), 1);
  // The loop is closed inside the new document: the name leads to the copy itself, not to the
  // original and not to a second copy.
  EXPECT_EQ((*own.begin()).value.handle(), self_copy.handle());
  PDDocClose(other);
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

TEST_F(FormTest, SoftMasksTakeAFormAsTheirGroupAndGiveItBack) {
  const PDDoc doc = FormDoc("/BBox[0 0 10 10]");
  const PDDoc other = OpenObjects({"<</Type/Mask/S/Alpha>>", "<</Type/Group/G 4 0 R>>"});
  const Owned<PDEForm> form(FormOf(doc));
  // The kind 1 is accepted and becomes Luminosity below, while 3 is out of range. A missing form
  // counts as a wrong type.
  EXPECT_RAISES(kErrBadParameter, PDESoftMaskCreate(doc->cos, 3, form));
  EXPECT_RAISES(kErrPDEWrongType, PDESoftMaskCreate(doc->cos, 1, nullptr));
  const Owned<PDESoftMask> mask(PDESoftMaskCreate(doc->cos, 1, form));
  CosObj obj;
  PDESoftMaskGetCosObj(mask, &obj);
  const CosDict dict(obj);
  EXPECT_TRUE(dict.IsIndirect());
  EXPECT_TRUE(dict.HasName(atoms::S, atoms::Luminosity));
  // The mask's G refers to the form's own stream, since both are in the same document; no copy is
  // made.
  EXPECT_EQ(dict.Get(atoms::G).handle(), Object(doc, 4).handle());

  const KSFixedMatrix shift = Translate(5, 0);
  // The given matrix places the acquired form, so its BBox from 0 to 10 comes out as 5 to 15.
  const Owned<PDEForm> acquired(PDESoftMaskAcquireForm(mask, &shift));
  CosObj stream;
  PDEFormGetCosObj(acquired, &stream);
  EXPECT_EQ(stream, Object(doc, 4).handle());
  KSFixedRect box;
  PDEElementGetBBox(reinterpret_cast<PDEElement>(acquired.object), &box);
  EXPECT_EQ(box, Rect(5, 0, 15, 10));

  // A mask that is a name has no form to give, and the answer is null instead of an error.
  const Owned<PDESoftMask> none(PDESoftMaskCreateFromName(atoms::None));
  EXPECT_EQ(PDESoftMaskAcquireForm(none, &shift), nullptr);
  // A name mask's setter does nothing, whatever form it is handed.
  PDESoftMaskSetXGroup(none, nullptr);
  PDESoftMaskSetXGroup(none, reinterpret_cast<PDEForm>(mask.object));
  CosObj none_obj;
  PDESoftMaskGetCosObj(none, &none_obj);
  EXPECT_TRUE(CosValue(none_obj).IsName());
  // Only a soft mask gives its form: a group over a dictionary with "G" is the wrong object.
  const CosObj grouped = Object(other, 5);
  const Owned<PDEXGroup> group_object(PDEXGroupCreateFromCosObj(&grouped));
  EXPECT_RAISES(kErrPDEWrongType,
                PDESoftMaskAcquireForm(reinterpret_cast<PDESoftMask>(group_object.object), &shift));
  const CosObj bare = Object(other, 4);
  const Owned<PDESoftMask> without_group(PDESoftMaskCreateFromCosObj(&bare));
  // Object 4 of `other` is a mask dictionary without G, which is an error here and not a null
  // result. The setter that follows gives it one.
  EXPECT_RAISES(kErrBadParameter, PDESoftMaskAcquireForm(without_group, &shift));
  // A form of another document is copied into the mask's.
  PDESoftMaskSetXGroup(without_group, form);
  const CosValue group = CosDict(bare).Get(atoms::G);
  EXPECT_TRUE(group.IsStream());
  EXPECT_EQ(group.Doc(), other->cos);
  PDDocClose(other);
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// Forms and images of each thread's own documents, written and copied at once.
TEST_F(FormContentTest, TwoThreadsWriteFormsAndImagesAtOnce) {
  // Object 4 is the form and object 5 the image. The file is written once, and both threads open
  // it for themselves.
  const std::string path = Write(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>",
       StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 10 10]", "0 0 m"),
       StreamObject("/Subtype/Image/Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray",
                    "ab")}));
  const auto edit = [&path] {
    // Each thread starts the library for itself. Declared first, this object goes last, after the
    // elements that the rounds create.
    const StartedLibrary library;
    // Try turns an error into a code on the thread that met it, so that none has to leave the
    // thread's function.
    const KSErrorCode code = Try([&] {
      for (int round = 0; round < 10; ++round) {
        const PDDoc doc = OpenPath(path);
        const PDDoc target = PDDocCreate();
        const CosObj form_obj = CosDocGetObjByID(doc->cos, 4);
        const KSFixedMatrix identity = Translate(0, 0);
        const Owned<PDEForm> form(PDEFormCreateFromCosObj(&form_obj, nullptr, &identity));
        const Owned<PDEContent> content(ImageContent());
        PDEFormSetContent(form, content);
        const CosValue copy = CheckedAs<_t_PDEForm>(form.object).GetCosObjForDoc(target->cos);
        EXPECT_EQ(copy.Doc(), target->cos);
        const CosObj image_obj = CosDocGetObjByID(doc->cos, 5);
        const Owned<PDEImage> image(
            PDEImageCreateFromCosObj(&image_obj, &identity, nullptr, nullptr));
        // Both documents are closed before the image is asked for its data, so the samples "ab"
        // must still be reachable without them.
        PDDocClose(doc);
        PDDocClose(target);
        uint8_t data[2];
        PDEImageGetData(image, 0, data);
        EXPECT_EQ(data[1], 'b');
      }
    });
    EXPECT_EQ(code, kNoError);
  };
  std::thread first(edit);
  std::thread second(edit);
  // Both joins are needed before the test returns, because the threads read `path` by reference
  // from this scope.
  first.join();
  second.join();
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

TEST_F(FormTest, ReadFormsKeepThePlacingResourcesOnlyWhenTheyHaveNone) {
  const PDDoc doc = OpenObjects({StreamObject("/Subtype/Form/BBox[0 0 1 1]", ""),
                                 StreamObject("/Subtype/Form/BBox[0 0 1 1]/Resources<<>>", ""),
                                 "<</Font<<>>>>", "<</Type/Group/S/Transparency>>"});
  const double identity[6] = {1, 0, 0, 1, 0, 0};
  const CosObj resources = Object(doc, 6);
  const Ref<_t_PDEXGroup> group = MakeRef<_t_PDEXGroup>(Object(doc, 7));
  // The arguments after the stream are the placing resources, the matrix, the reader's mark, the
  // group and the line offset.
  const auto bare =
      MakeRef<_t_PDEForm>(Object(doc, 4), &resources, identity, true, group.get(), -12.0);
  const auto own = MakeRef<_t_PDEForm>(Object(doc, 5), &resources, identity, true, nullptr, 0.0);
  EXPECT_EQ(bare->fallback_resources(), resources);
  EXPECT_EQ(bare->ReadResources(), resources);
  // An empty Resources is enough: the form made over object 5 drops the resources it was offered.
  EXPECT_EQ(own->fallback_resources(), kCosNullObj);
  EXPECT_EQ(bare->xgroup(), group.get());
  EXPECT_EQ(bare->line_offset(), -12.0);
  // A copy keeps the resources and the reader's mark, but not the group or the offset.
  const Ref<_t_PDEElement> copy = bare->Copy(0);
  auto& copied = static_cast<_t_PDEForm&>(*copy);
  EXPECT_EQ(copied.fallback_resources(), resources);
  EXPECT_TRUE(copied.made_by_reader());
  EXPECT_EQ(copied.xgroup(), nullptr);
  EXPECT_EQ(copied.line_offset(), 0.0);
  // The clone keeps the fallback resources too, so its names can still be found, but it no longer
  // counts as made by the reader.
  const Ref<_t_PDEForm> clone = bare->Clone();
  EXPECT_EQ(clone->fallback_resources(), resources);
  EXPECT_FALSE(clone->made_by_reader());
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// Text in a form that moves to its next lines with the leading it inherits: written back with
// T*, so that it follows the leading where the form is drawn, and measured with the leading of
// the form that holds it.
class FormLeadingTest : public FormTest {
 protected:
  // Object 6 is a form drawn under 12 TL, object 8 an empty form.
  PDDoc LeadingDoc(const std::string& text) {
    const PDDoc doc = OpenObjects(
        {StreamObject("", "/F1 10 Tf 12 TL /F0 Do"), "<</XObject<</F0 6 0 R>>/Font<</F1 7 0 R>>>>",
         StreamObject("/Subtype/Form/BBox[0 0 500 500]/Resources<</Font<</F1 7 0 R>>>>",
                      "BT /F1 10 Tf " + text + " ET"),
         "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
         StreamObject("/Subtype/Form/BBox[0 0 1 1]", "")});
    GivePageItsContent(doc);
    return doc;
  }
  // The form returned belongs to `content_`, so the reference lasts until the next ReadForm or the
  // end of the test.
  _t_PDEForm& ReadForm(PDDoc doc) {
    const CosObj page = Object(doc, 3);
    // Adopt takes over the reference that the create call hands out; taking one more would leave
    // the content unreleased.
    content_ = Ref<_t_PDEContent>::Adopt(PDEContentCreateFromCosObj(&page, nullptr));
    return CheckedAs<_t_PDEForm>(content_->Get(0));
  }
  // Moves the content of the form drawn under 12 TL into one drawn under none.
  void MoveToAFormWithoutLeading(const char* text);
  Ref<_t_PDEContent> content_;
};

TEST_F(FormLeadingTest, InheritedLineAdvancesAreWrittenAsTStar) {
  // In the second row T* may come before the Td, as two plain moves add up in either order. In the
  // third the Tm must come first: it sets the position outright and scales the moves after it. In
  // the last, 100 - 20 gives 80.
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"0 100 Td (a) Tj T* (a) Tj T* (a) Tj", "0 100 Td\n(a)Tj\nT*\n(a)Tj\nT*\n(a)Tj\n"},
      {"1 0 0 1 0 100 Tm T* (a) Tj", "T*\n0 100 Td\n(a)Tj\n"},
      {"2 0 0 2 0 100 Tm T* T* (a) Tj", "2 0 0 2 0 100 Tm\nT*\nT*\n(a)Tj\n"},
      // A leading of its own is no longer the inherited one.
      {"0 100 Td 20 TL T* (a) Tj", "0 80 TD\n(a)Tj\n"},
  };
  for (const auto& c : cases) {
    const PDDoc doc = LeadingDoc(c.text);
    _t_PDEForm& form = ReadForm(doc);
    // The page's 12 TL reaches the form as an offset of -12, since a next line lies below. The
    // last row has it too, although its text sets a leading of 20.
    EXPECT_EQ(form.line_offset(), -12) << c.text;
    const CosObj stream = form.GetCosObjForDoc(doc->cos);
    const std::string data(AsChars(CosStream(stream).ReadAll()));
    EXPECT_NE(data.find(c.written), std::string::npos) << c.text << "\n" << data;
  }
}

TEST_F(FormLeadingTest, ContentMovedToAFormWithoutLeadingStandsOnOneLine) {
  for (const char* text : {"0 100 Td (a) Tj T* (a) Tj T* (a) Tj",
                           // A nested container's advances count once.
                           "0 100 Td (a) Tj /P BMC T* (a) Tj EMC T* (a) Tj"}) {
    SCOPED_TRACE(text);
    MoveToAFormWithoutLeading(text);
  }
}

void FormLeadingTest::MoveToAFormWithoutLeading(const char* text) {
  const PDDoc doc = LeadingDoc(text);
  _t_PDEForm& read = ReadForm(doc);
  const Owned<PDEContent> content(PDEFormGetContent(reinterpret_cast<PDEForm>(&read)));
  KSFixedRect box;
  PDEElementGetBBox(reinterpret_cast<PDEElement>(&read), &box);
  // Two advances of 12 make 24, and the height of the glyphs comes on top.
  EXPECT_GT(box.top - box.bottom, F(24));  // three lines, 12 apart
  // Measuring again gives the same box.
  KSFixedRect again;
  // Measured twice, because advances added into the content by the first measurement would make
  // the second box differ.
  reinterpret_cast<_t_PDEObject*>(content.object)->GetBBox(&box);
  reinterpret_cast<_t_PDEObject*>(content.object)->GetBBox(&again);
  EXPECT_EQ(box, again);

  // Where T* moves by 0 the three runs stand on the first line, and the form's box says so.
  const CosObj target = Object(doc, 8);
  const KSFixedMatrix identity = {F(1), 0, 0, F(1), 0, 0};
  const Owned<PDEForm> moved(PDEFormCreateFromCosObj(&target, nullptr, &identity));
  // The content now belongs to a form over object 8 with no leading to inherit, so the same T*
  // operators no longer move down.
  PDEFormSetContent(moved, content);
  PDEFormGetBBox(reinterpret_cast<PDEObject>(moved.object), &box);
  // Text of size 10 on a single line is less than 12 high. Its baseline stays at 100, so the top
  // must lie above that.
  EXPECT_LT(box.top - box.bottom, F(12));
  EXPECT_GT(box.top, F(100));
  const std::string data(AsChars(CosStream(target).ReadAll()));
  // Nothing moves down a line: the runs are placed by T* of leading 0 at most.
  for (const char* move : {"-12", "88", "76"}) {
    // -12 is one advance, 88 is 100 - 12 and 76 is 100 - 24: numbers that would appear if the old
    // line positions had been written into the stream.
    EXPECT_EQ(data.find(move), std::string::npos) << data;
  }
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

PDEType TypeOf(PDEContent content, int32_t index) {
  return PDEObjectGetType(reinterpret_cast<PDEObject>(PDEContentGetElem(content, index)));
}

// A form without Resources reads its names in the resources of the page or form that draws it,
// through any depth of such forms; a form with Resources of its own reads only those.
TEST_F(FormTest, FormsWithoutResourcesReadThoseOfWhatDrawsThem) {
  // Objects 6 and 7 are the nested forms Fx and Fy without Resources, 8 the font, 9 the graphics
  // state, 10 the image, and 11 the form Fz, whose Resources hold the image but no font.
  const PDDoc doc = OpenObjects(
      {StreamObject("", "/Fx Do /Fz Do"),
       "<</Font<</F1 8 0 R>>/ExtGState<</G1 9 0 R>>/XObject<</Fx 6 0 R/Fy 7 0 R/Fz 11 0 R"
       "/Im 10 0 R>>>>",
       StreamObject("/Subtype/Form/BBox[0 0 9 9]", "/G1 gs BT /F1 12 Tf (a) Tj ET /Fy Do"),
       StreamObject("/Subtype/Form/BBox[0 0 9 9]", "/G1 gs /Im Do"),
       "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>", "<</Type/ExtGState/CA 0.5>>",
       StreamObject("/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8",
                    "x"),
       StreamObject("/Subtype/Form/BBox[0 0 9 9]/Resources<</XObject<</Im 10 0 R>>>>",
                    "/Im Do BT /F1 12 Tf (a) Tj ET")});
  const Owned<PDEContent> content(ReadPageContent(doc));
  ASSERT_EQ(PDEContentGetNumElems(content), 2);
  const auto outer = reinterpret_cast<PDEForm>(PDEContentGetElem(content, 0));
  const Owned<PDEContent> outer_content(PDEFormGetContent(outer));
  ASSERT_EQ(PDEContentGetNumElems(outer_content), 2);
  EXPECT_EQ(TypeOf(outer_content, 0), kPDEText);
  ASSERT_EQ(TypeOf(outer_content, 1), kPDEForm);
  // Fy is two levels below the page: its names Im and G1 can be found just by going through Fx to
  // the page's resources.
  const Owned<PDEContent> inner_content(
      PDEFormGetContent(reinterpret_cast<PDEForm>(PDEContentGetElem(outer_content, 1))));
  ASSERT_EQ(PDEContentGetNumElems(inner_content), 1);
  ASSERT_EQ(TypeOf(inner_content, 0), kPDEImage);
  PDEGraphicState state;
  PDEElementGetGState(PDEContentGetElem(inner_content, 0), &state, sizeof state);
  // The image shows that Im was found; this shows the same for G1, which leaves no element of its
  // own.
  EXPECT_NE(state.ext_gstate, nullptr);
  // The font that only the page holds is missing from the form's own resources: as in drawing,
  // it is found where the form is drawn.
  const auto own = reinterpret_cast<PDEForm>(PDEContentGetElem(content, 1));
  const Owned<PDEContent> own_content(PDEFormGetContent(own));
  ASSERT_EQ(PDEContentGetNumElems(own_content), 2);
  EXPECT_EQ(TypeOf(own_content, 0), kPDEImage);
  EXPECT_EQ(TypeOf(own_content, 1), kPDEText);
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// The text-state operators among the tokens of a content stream.
std::set<std::string> TextStateOperators(const std::string& data) {
  std::set<std::string> found;
  // Tokens are cut at white space alone, so an operator counts when it stands apart from its
  // operands. A text string with a separate word such as Tc in it would count as well.
  std::istringstream tokens(data);
  for (std::string token; tokens >> token;) {
    if (token == "Tc" || token == "Tw" || token == "Tz" || token == "Ts" || token == "Tr" ||
        token == "Tf" || token == "TL") {
      found.insert(token);
    }
  }
  return found;
}

// A form drawn by two pages, read where one of them draws it under a text state of its own and
// written back in place as that page is edited: what the form's content does not set stays the
// other page's to set, and what it sets is written even where it equals the page's.
TEST_F(FormTest, AFormWrittenBackLeavesTheTextStateItDoesNotSetToWhatDrawsIt) {
  // The first form sets no text state and must write none. The second sets exactly the page's
  // values, 20 Tf, 3 Tr and 2 Tc, and they must still be written. The third draws another form
  // that sets nothing either.
  const struct {
    const char* form;
    std::set<std::string> written;
  } cases[] = {
      {"BT 5 5 Td (a b) Tj T* (c) Tj ET", {}},
      {"BT /F1 20 Tf 3 Tr 2 Tc 5 5 Td (a) Tj ET", {"Tf", "Tr", "Tc"}},
      // A form drawn by the form: its font and leading are the page's too.
      {"/Fm1 Do", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    const PDDoc doc = OpenObjects(
        {StreamObject("", "BT /F1 20 Tf 3 Tr 2 Tc 3 Tw 50 Tz 4 Ts 12 TL ET /Fm0 Do"),
         "<</XObject<</Fm0 6 0 R>>/Font<</F1 7 0 R>>>>",
         StreamObject("/Subtype/Form/BBox[0 0 80 80]/Resources<</XObject<</Fm1 8 0 R>>"
                      "/Font<</F1 7 0 R>>>>",
                      c.form),
         "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
         StreamObject("/Subtype/Form/BBox[0 0 80 80]", "BT 5 5 Td (b) Tj T* (c) Tj ET")});
    const Owned<PDEContent> content(ReadPageContent(doc));
    ASSERT_EQ(PDEContentGetNumElems(content), 1);
    auto& form = CheckedAs<_t_PDEForm>(PDEContentGetElem(content, 0));
    // The form is written by itself before the page, so what it holds can be compared without the
    // page's own operators.
    const CosObj stream = form.GetCosObjForDoc(doc->cos);
    ASSERT_EQ(stream, Object(doc, 6));
    const std::string data(AsChars(CosStream(stream).ReadAll()));
    EXPECT_EQ(TextStateOperators(data), c.written) << data;
    // The page that drew the form sets its state before the form again.
    CosObj written = kCosNullObj, resources = kCosNullObj;
    PDEContentToCosObj(content, 0, nullptr, 0, doc->cos, nullptr, &written, &resources);
    const std::string page_data(AsChars(CosStream(written).ReadAll()));
    const size_t draw = page_data.find("Do");
    // Cut before the first Do, so that only what is set ahead of the form counts. All seven
    // operators must be there, because the form no longer carries those it merely inherited.
    EXPECT_EQ(TextStateOperators(page_data.substr(0, draw)),
              (std::set<std::string>{"Tf", "Tr", "Tc", "Tw", "Tz", "Ts", "TL"}))
        << page_data;
  }
}

}  // namespace
}  // namespace zolf::test
