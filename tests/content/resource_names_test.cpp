/*
 * Checks how a content hands out resource names and how one resources dictionary is merged into
 * another. A naming pass runs from PDEContentStartNaming to PDEContentFinishNaming; each name
 * asked for in between also stores the object in the given dictionary, which the tests then read.
 * The counters live in the content, so they carry over to the next pass unless the start call asks
 * for new ones. The merge tests need no pass: they build two dictionaries and look at the
 * destination afterwards.
 */
#include <string>

#include "content/fixtures.h"
#include "content/model/containers.h"
#include "content/model/form.h"
#include "content/model/resource_names.h"
#include "runtime/atoms.h"

namespace zolf::test {
namespace {

// Objects given to OpenObjects are numbered from 4. Here 4 and 5 are property lists, 6 is a
// resources dictionary whose MC0 is object 5, and 7 is one whose MC0 is object 4.
class ResourceNamesTest : public ContentTest {
 protected:
  void SetUp() override {
    doc_ = OpenObjects({"<</MCID 0>>", "<</MCID 1>>", "<</Properties<</MC0 5 0 R>>>>",
                        "<</Properties<</MC0 4 0 R>>>>"});
    content_ = Ref<_t_PDEContent>::Adopt(PDEContentCreate());
  }

  Ref<_t_PDEPlace> Place(CosObj dict) {
    // Adopt takes over the one reference that the create call hands out, which is why a place
    // counts 1 outside a pass in the checks below.
    return Ref<_t_PDEPlace>::Adopt(PDEPlaceCreate(atoms::Artifact, &dict, false));
  }
  // This is not a mere query: the call also puts the object into resources under its category.
  std::string Name(_t_PDEObject& object, CosDict resources) {
    return std::string(AtomName(PDEContentResourceName(*content_, object, doc_->cos, resources)));
  }

  PDDoc doc_ = nullptr;
  Ref<_t_PDEContent> content_;
};

TEST_F(ResourceNamesTest, OneNameForEachCosObject) {
  const Ref<_t_PDEPlace> first = Place(Object(doc_, 4));
  // Two separate places over object 4: the name has to follow the Cos object, not the place.
  const Ref<_t_PDEPlace> same = Place(Object(doc_, 4));
  const Ref<_t_PDEPlace> other = Place(Object(doc_, 5));
  for (int pass = 0; pass < 2; ++pass) {
    // A pass with a new dictionary starts the counters again and gives the same names.
    PDEContentStartNaming(*content_, true);
    const CosDict resources = CosDict::New(doc_->cos);
    EXPECT_EQ(Name(*first, resources), "MC0");
    EXPECT_EQ(Name(*same, resources), "MC0");
    EXPECT_EQ(Name(*other, resources), "MC1");
    // The lookup takes no dictionary. It answers from what the running pass has recorded, so it
    // gives KSAtomNull once the pass is finished.
    EXPECT_EQ(PDEContentLookupResourceName(*content_, *same), Intern("MC0"));
    EXPECT_EQ(resources.FindDict(atoms::Properties).Count(), 2);
    EXPECT_EQ(resources.FindDict(atoms::Properties).Get("MC1"), Object(doc_, 5));
    EXPECT_EQ(first->ref_count(), 2);  // the pass holds what it named
    PDEContentFinishNaming(*content_);
    EXPECT_EQ(first->ref_count(), 1);
    EXPECT_EQ(PDEContentLookupResourceName(*content_, *same), KSAtomNull);
  }
}

TEST_F(ResourceNamesTest, ANameInTheCallersDictionaryIsNotTakenOver) {
  const Ref<_t_PDEPlace> place = Place(Object(doc_, 4));
  // MC0 stands for another object: the counter goes on.
  PDEContentStartNaming(*content_, true);
  EXPECT_EQ(Name(*place, Object(doc_, 6)), "MC1");
  // The entry that was there must still point at object 5, or content already using MC0 would
  // change its meaning.
  EXPECT_EQ(CosDict(Object(doc_, 6)).FindDict(atoms::Properties).Get("MC0"), Object(doc_, 5));
  PDEContentFinishNaming(*content_);
  // MC0 stands for this one already: it is used as it is.
  PDEContentStartNaming(*content_, true);
  EXPECT_EQ(Name(*place, Object(doc_, 7)), "MC0");
  EXPECT_EQ(CosDict(Object(doc_, 7)).FindDict(atoms::Properties).Count(), 1);
  PDEContentFinishNaming(*content_);
  // Adding to a caller's dictionary keeps the counters where they stood.
  PDEContentStartNaming(*content_, false);
  // The pass before gave out MC0, so the counter stands at 1 and even an empty dictionary gets
  // MC1.
  EXPECT_EQ(Name(*place, CosDict::New(doc_->cos)), "MC1");
  const Ref<_t_PDEContent> next = Ref<_t_PDEContent>::Adopt(PDEContentCreate());
  PDEContentCopyResourceCountersEntry(content_.get(), next.get());
  // After MC1 the counter reads 2, the next number to try, and the copy gives the new content the
  // same value.
  EXPECT_EQ(next->resource_counters[13], 2u);
  EXPECT_RAISES(kErrPDEWrongType, PDEContentCopyResourceCountersEntry(
                                      content_.get(), reinterpret_cast<PDEContent>(place.get())));
}

TEST_F(ResourceNamesTest, WhatHasNoNameOrNoKind) {
  // A place without a dictionary has nothing to store, so it gets a null name and no error. A
  // wrapped Cos object, below, belongs to no resource category and raises.
  const Ref<_t_PDEPlace> bare = Ref<_t_PDEPlace>::Adopt(PDEPlaceCreate(atoms::P, nullptr, false));
  const CosDict resources = CosDict::New(doc_->cos);
  EXPECT_EQ(PDEContentResourceName(*content_, *bare, doc_->cos, resources), KSAtomNull);
  const Ref<_t_PDECosObj> wrapper = Wrap(Object(doc_, 4));
  EXPECT_RAISES(kErrPDEUnknownResourceType, Name(*wrapper, resources));
  // A direct dictionary is copied into the category: it can have one container only.
  const CosDict direct = CosDict::New(doc_->cos, {{Intern("MCID"), CosValue::Int(7)}});
  const Ref<_t_PDEPlace> place = Place(direct);
  // Neither of the two objects before used up a number, so this one still gets MC0.
  EXPECT_EQ(Name(*place, resources), "MC0");
  const CosDict put = resources.FindDict(atoms::Properties).Get("MC0");
  EXPECT_NE(put, direct);
  EXPECT_EQ(put.FindInt("MCID"), 7);
  EXPECT_EQ(PDEContentGetResources(content_.get(), kPDEContentFonts, nullptr), 0);
  EXPECT_RAISES(kErrBadParameter, PDEContentGetResources(content_.get(), 3, nullptr));
}

// In the writer's mode that marks forms, naming a form marks it, named before or not.
TEST_F(ResourceNamesTest, TheWritersModeMarksTheFormsItNames) {
  const PDDoc doc = OpenObjects({StreamObject("/Subtype/Form/BBox[0 0 1 1]", "")});
  const CosObj stream = Object(doc, 4);
  const double identity[6] = {1, 0, 0, 1, 0, 0};
  const Ref<_t_PDEForm> form = PDEFormCreate(&stream, nullptr, identity);
  // The baseline for both checks: the first naming leaves the flags alone, the second may add one
  // flag and nothing else.
  const uint32_t flags = form->flags();
  const CosDict resources = CosDict::New(doc->cos);
  PDEContentStartNaming(*content_, true);
  // Spelled out because Name would pass the fixture's document, not the one that holds this form.
  EXPECT_EQ(std::string(AtomName(PDEContentResourceName(*content_, *form, doc->cos, resources))),
            "Fm0");
  EXPECT_EQ(form->flags(), flags);
  content_->writer_mode = kWriterModeMarksForms;
  EXPECT_EQ(std::string(AtomName(PDEContentResourceName(*content_, *form, doc->cos, resources))),
            "Fm0");
  EXPECT_EQ(form->flags(), flags | kPDEFormNamedByWriter);
  PDEContentFinishNaming(*content_);
}

TEST_F(ResourceNamesTest, MergingAddsWhatIsMissing) {
  const CosDict into = CosDict::New(doc_->cos);
  const CosDict fonts = into.EnsureDict(atoms::Font);
  // F1 is on both sides with different objects. The destination's own entry wins, while F2 and the
  // XObject category are missing there and come over.
  fonts.Put("F1", Object(doc_, 4));
  into.Put(atoms::ProcSet, CosArray::New(doc_->cos, {CosValue::Name(atoms::PDF)}));
  const CosDict from = CosDict::New(doc_->cos);
  from.EnsureDict(atoms::Font).Put("F1", Object(doc_, 5));
  from.FindDict(atoms::Font).Put("F2", Object(doc_, 5));
  from.EnsureDict(atoms::XObject).Put("Im0", Object(doc_, 4));
  from.Put(atoms::ProcSet,
           CosArray::New(doc_->cos, {CosValue::Name(atoms::PDF), CosValue::Name(atoms::Text)}));
  // The merge takes pointers to CosObj, so the dictionaries are first converted into variables
  // that have an address.
  const CosObj into_obj = into, from_obj = from;
  PDEMergeResourcesDict(&into_obj, doc_->cos, &from_obj);
  EXPECT_EQ(fonts.Get("F1"), Object(doc_, 4));
  EXPECT_EQ(fonts.Get("F2"), Object(doc_, 5));
  EXPECT_EQ(into.FindDict(atoms::XObject).Get("Im0"), Object(doc_, 4));
  const CosArray procs = into.FindArray(atoms::ProcSet);
  // ProcSet is merged name by name: PDF is on both sides and stays single, Text is appended, which
  // makes 2. The assertion stops the test before procs[1] is read from a shorter array.
  ASSERT_EQ(procs.size(), 2);
  EXPECT_TRUE(procs[1].IsName(atoms::Text));
}

TEST_F(ResourceNamesTest, AFailedMergeLeavesTheDestinationAsItWas) {
  // An indirect font of another document cannot go into this one: the ProcSet names and the
  // category added before it are taken back.
  const PDDoc other = OpenObjects({"<</Type/Font>>"});
  const CosDict into = CosDict::New(doc_->cos);
  into.Put(atoms::ProcSet, CosArray::New(doc_->cos, {CosValue::Name(atoms::PDF)}));
  into.EnsureDict(atoms::Font).Put("F1", Object(doc_, 4));
  const CosDict from = CosDict::New(other->cos);
  from.Put(atoms::ProcSet,
           CosArray::New(other->cos, {CosValue::Name(atoms::PDF), CosValue::Name(atoms::Text)}));
  from.EnsureDict(atoms::XObject).Put("Im0", CosDict::New(other->cos));
  from.EnsureDict(atoms::Font).Put("F2", Object(other, 4));
  const CosObj into_obj = into, from_obj = from;
  // Which error is raised does not matter here, only that there is one.
  EXPECT_NE(Try([&] { PDEMergeResourcesDict(&into_obj, doc_->cos, &from_obj); }), kNoError);
  EXPECT_EQ(into.FindArray(atoms::ProcSet).size(), 1);
  EXPECT_FALSE(into.Has(atoms::XObject));
  EXPECT_EQ(into.FindDict(atoms::Font).Count(), 1);
  // ProcSet and Font, the two keys from before the merge.
  EXPECT_EQ(into.Count(), 2);
}

TEST_F(ResourceNamesTest, MergingSkipsWhatIsNotOfItsKind) {
  // Categories of the wrong kind on either side are left alone, and nothing is lost.
  const CosDict into = CosDict::New(doc_->cos);
  into.Put(atoms::Font, CosArray::New(doc_->cos, {CosValue::Int(1)}));
  into.Put(atoms::ProcSet, CosValue::Int(5));
  // The reverse case: a proper dictionary here meets the number 3 in the source, and Im0 has to
  // survive.
  into.EnsureDict(atoms::XObject).Put("Im0", Object(doc_, 4));
  const CosDict from = CosDict::New(doc_->cos);
  from.EnsureDict(atoms::Font).Put("F2", Object(doc_, 5));
  from.Put(atoms::ProcSet, CosValue::Name(atoms::PDF));
  from.Put(atoms::XObject, CosValue::Int(3));
  // The one category that can be added: the destination has none, and object 6 is a dictionary.
  // Its Properties key shows below that it arrived.
  from.Put(atoms::ExtGState, Object(doc_, 6));
  const CosObj into_obj = into, from_obj = from;
  PDEMergeResourcesDict(&into_obj, doc_->cos, &from_obj);
  EXPECT_EQ(into.FindArray(atoms::Font).size(), 1);
  EXPECT_EQ(into.Get(atoms::ProcSet).AsInt(), 5);
  EXPECT_EQ(into.FindDict(atoms::XObject).Get("Im0"), Object(doc_, 4));
  EXPECT_EQ(into.FindDict(atoms::ExtGState).Get(atoms::Properties).IsNull(), false);
}

}  // namespace
}  // namespace zolf::test
