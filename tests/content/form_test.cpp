#include <string>

#include "content/fixtures.h"
#include "content/model/form.h"
#include "runtime/atoms.h"
#include "zolf/content_elements.h"
#include "zolf/content_forms.h"
#include "zolf/content_transparency.h"

namespace zolf::test {
namespace {

template <class T>
struct Owned {
  explicit Owned(T object) : object(object) {}
  ~Owned() { PDERelease(reinterpret_cast<PDEObject>(object)); }
  Owned(const Owned&) = delete;
  operator T() const { return object; }
  T object;
};

constexpr KSFixed F(double value) { return static_cast<KSFixed>(value * 65536); }

KSFixedMatrix Translate(double h, double v) { return {F(1), 0, 0, F(1), F(h), F(v)}; }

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
};

TEST_F(FormTest, TheFullMatrixAndTheBoxFollowTheFormsMatrixAndTheElements) {
  const PDDoc doc = FormDoc("/BBox[0 0 100 100]/Matrix[2 0 0 2 10 10]");
  const Owned<PDEForm> form(FormOf(doc, Translate(5, 0)));
  KSFixedMatrix full;
  PDEFormGetMatrix(form, &full);
  EXPECT_EQ(full.a, F(2));
  EXPECT_EQ(full.d, F(2));
  EXPECT_EQ(full.h, F(15));
  EXPECT_EQ(full.v, F(10));
  KSFixedRect box;
  PDEElementGetBBox(reinterpret_cast<PDEElement>(form.object), &box);
  EXPECT_EQ(box, Rect(15, 10, 215, 210));
  PDEFormGetBBox(reinterpret_cast<PDEObject>(form.object), &box);
  EXPECT_EQ(box, Rect(15, 10, 215, 210));

  // Setting the element's matrix moves the box; the form's own Matrix stays in front.
  const double moved[6] = {1, 0, 0, 1, 0, 0};
  zolf::PDEElementSetMatrixDouble(reinterpret_cast<PDEElement>(form.object), moved);
  PDEElementGetBBox(reinterpret_cast<PDEElement>(form.object), &box);
  EXPECT_EQ(box, Rect(10, 10, 210, 210));
  double values[6];
  zolf::PDEFormGetMatrixDouble(form, values);
  EXPECT_EQ(values[4], 10);
}

TEST_F(FormTest, BoxesOfFormsWithoutAUsableBBoxOrMatrix) {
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
  EXPECT_RAISES(kErrBadParameter, zolf::PDEFormSetFlags(form, 0x13));
  EXPECT_RAISES(kErrBadParameter, zolf::PDEFormSetFlags(form, 0x10));
  EXPECT_EQ(zolf::PDEFormGetFlags(form), 0x12u);
  zolf::PDEFormSetFlags(form, 0x2);
  EXPECT_EQ(zolf::PDEFormGetFlags(form), 0x2u);
}

TEST_F(FormTest, HandlesOfTheWrongKindAreRefused) {
  const PDDoc doc = FormDoc("/BBox[0 0 1 1]");
  const Owned<PDEContent> content(PDEContentCreate());
  auto* not_form = reinterpret_cast<PDEForm>(content.object);
  KSFixedMatrix matrix;
  double values[6];
  EXPECT_RAISES(kErrPDEWrongType, PDEFormGetMatrix(not_form, &matrix));
  EXPECT_RAISES(kErrPDEWrongType, PDEFormGetMatrix(nullptr, &matrix));
  EXPECT_RAISES(kErrPDEWrongType, zolf::PDEFormGetMatrixDouble(not_form, values));
  EXPECT_RAISES(kErrPDEWrongType, PDEFormHasXGroup(not_form));
  const Owned<PDEForm> form(FormOf(doc));
  EXPECT_RAISES(kErrBadParameter, PDEFormGetMatrix(form, nullptr));
  EXPECT_RAISES(kErrPDEWrongType, PDEFormSetXGroup(not_form, nullptr));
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
  const CosValue stored = CosDict(Object(doc, 4)).Get(atoms::Group);
  EXPECT_EQ(stored.Doc(), doc->cos);
  EXPECT_TRUE(CosDict(stored).FindBool(atoms::I).value_or(false));
  const Owned<PDEXGroup> acquired(PDEFormAcquireXGroup(form));
  ASSERT_NE(acquired.object, nullptr);
  EXPECT_TRUE(PDEXGroupGetIsolated(acquired));
  PDDocClose(other);
}

TEST_F(FormTest, GivenResourcesGoIntoAFormThatHasNone) {
  const PDDoc doc =
      OpenObjects({StreamObject("/Subtype/Form/BBox[0 0 1 1]", ""),
                   StreamObject("/Subtype/Form/BBox[0 0 1 1]/Resources<<>>", ""), "<</Font<<>>>>"});
  const PDDoc other = FormDoc("");
  const CosObj resources = Object(doc, 6);
  {
    const Owned<PDEForm> form(FormOf(doc, Translate(0, 0), &resources));
    EXPECT_EQ(CosDict(Object(doc, 4)).Get(atoms::Resources).handle(), resources);
  }
  {
    // A form with Resources of its own keeps them.
    const CosObj second = Object(doc, 5);
    const KSFixedMatrix identity = Translate(0, 0);
    const Owned<PDEForm> form(PDEFormCreateFromCosObj(&second, &resources, &identity));
    EXPECT_TRUE(CosDict(Object(doc, 5)).FindDict(atoms::Resources).Count() == 0);
  }
  EXPECT_RAISES(kErrBadParameter, FormOf(other, Translate(0, 0), &resources));
  PDDocClose(other);
}

TEST_F(FormTest, CopiesAndClones) {
  const PDDoc doc = FormDoc("/BBox[0 0 10 10]");
  const Owned<PDEForm> form(FormOf(doc, Translate(3, 4)));
  const CosObj group_obj = Object(doc, 5);
  const Owned<PDEXGroup> group(PDEXGroupCreateFromCosObj(&group_obj));
  zolf::PDEFormSetFlags(form, 0x32);

  const Owned<PDEElement> copy(PDEElementCopy(reinterpret_cast<PDEElement>(form.object), 0));
  auto& copied = CheckedAs<_t_PDEForm>(copy.object);
  EXPECT_EQ(copied.flags(), 0x32u);
  EXPECT_EQ(copied.xgroup(), nullptr);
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
  EXPECT_EQ(box, Rect(3, 4, 13, 14));
  EXPECT_EQ(zolf::PDEFormGetFlags(clone), 0x12u);
}

TEST_F(FormTest, PostScriptElementsOnlyCarryTheirStream) {
  const PDDoc doc = OpenObjects({StreamObject("/Subtype/PS", "showpage")});
  EXPECT_RAISES(kErrBadParameter, PDEPSCreateFromCosObj(nullptr));
  const CosObj obj = Object(doc, 4);
  const Owned<PDEPS> ps(PDEPSCreateFromCosObj(&obj));
  auto* element = reinterpret_cast<PDEElement>(ps.object);
  EXPECT_EQ(PDEObjectGetType(reinterpret_cast<PDEObject>(element)), kPDEPS);
  EXPECT_RAISES(0, PDEElementCopy(element, 0));
  int resources = 0;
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
