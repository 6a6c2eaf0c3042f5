/*
 * Tests the reference-counted wrappers around Cos objects: their counts, tags, identity and what
 * becomes of them when their document goes away. A wrapper for an indirect object is registered
 * with its document, can produce a remembered copy for another document, and moves into a global
 * scratch document when its own is closed or purged. The tests therefore share process-wide state
 * through PDEGetGlobals, and several expect it to be empty when they begin. Interned attribute
 * records, which live in the same globals, are checked last.
 */
#include <string>
#include <vector>

#include "content/fixtures.h"
#include "content/model/containers.h"
#include "content/model/deep_copy.h"
#include "content/model/utilities.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"

namespace zolf::test {
namespace {

TEST_F(ContentTest, NullHandlesAndWrongTypes) {
  // Releasing null does nothing, while the calls below raise on a null object.
  PDERelease(nullptr);
  EXPECT_RAISES(kErrPDEWrongType, PDEAcquire(nullptr));
  EXPECT_RAISES(kErrPDEWrongType, PDEObjectGetType(nullptr));
  EXPECT_RAISES(kErrPDEWrongType, PDEAddTag(nullptr, this, 1, this));
  EXPECT_RAISES(kErrPDEWrongType, PDEFormGetBBox(nullptr, nullptr));
  const PDDoc doc = OpenObjects({"<</A 1>>"});
  const Ref<_t_PDECosObj> wrapper = Wrap(Object(doc, 4));
  EXPECT_EQ(PDEObjectGetType(wrapper.get()), kPDECosObj);
  // Both checked casts have to refuse a real object of the wrong type, not just null.
  EXPECT_EQ(Try([&] { CheckedType(wrapper.get(), kPDEClip); }), kErrPDEWrongType);
  EXPECT_EQ(Try([&] { CheckedElementObject(wrapper.get()); }), kErrPDEWrongType);
  // A wrapper has no box; a host must be able to tell that failure from success.
  KSFixedRect box;
  EXPECT_RAISES(kErrBadParameter, PDEFormGetBBox(wrapper.get(), &box));
}

TEST_F(ContentTest, CountsAndTags) {
  const PDDoc doc = OpenObjects({"<</A 1>>"});
  // Leak hands the reference to the raw pointer, so the PDERelease at the end of the test is what
  // frees the wrapper.
  _t_PDECosObj* wrapper = Wrap(Object(doc, 4)).Leak();
  EXPECT_EQ(wrapper->ref_count(), 1);
  PDEAcquire(wrapper);
  EXPECT_EQ(wrapper->ref_count(), 2);
  PDERelease(wrapper);

  int first = 1, second = 2;
  PDEAddTag(wrapper, nullptr, 7, nullptr);  // nothing to remove
  EXPECT_EQ(PDEGetTag(wrapper, this, 7), nullptr);
  // A second value under the same owner and key does not replace the first. Get returns the first
  // until it is removed, and then the second shows.
  PDEAddTag(wrapper, this, 7, &first);
  PDEAddTag(wrapper, this, 7, &second);
  PDEAddTag(wrapper, this, 8, &second);
  EXPECT_EQ(PDEGetTag(wrapper, this, 7), &first);
  EXPECT_EQ(PDEGetTag(wrapper, nullptr, 7), nullptr);
  PDERemoveTag(wrapper, this, 7);
  EXPECT_EQ(PDEGetTag(wrapper, this, 7), &second);
  // Adding a null value removes the tag under that owner and key; key 8 of the same owner stays.
  PDEAddTag(wrapper, this, 7, nullptr);
  EXPECT_EQ(PDEGetTag(wrapper, this, 7), nullptr);
  EXPECT_EQ(PDEGetTag(wrapper, this, 8), &second);
  PDERelease(wrapper);
}

TEST_F(ContentTest, DumpsTypeAndCount) {
  const PDDoc doc = OpenObjects({"<</A 1>>"});
  const Ref<_t_PDECosObj> wrapper = Wrap(Object(doc, 4));
  std::vector<std::string> lines;
  const auto collect = [](PDEObject, const char* text, void* data) {
    static_cast<std::vector<std::string>*>(data)->push_back(text);
  };
  PDEObjectDump(wrapper.get(), 0, collect, &lines);
  // A null callback is accepted and adds nothing, so the two expected lines come from the object
  // dump and the log dump.
  PDEObjectDump(wrapper.get(), 0, nullptr, &lines);
  PDELogDump(collect, &lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"    Type: PDECosObj   Refcount: 1",
                                             "    Type: PDECosObj   Refcount: 1"}));
}

TEST_F(ContentTest, OneWrapperForEachIndirectObject) {
  const PDDoc doc = OpenObjects({"<</A 1/D<</B 2>>>>"});
  const CosDict dict = Object(doc, 4);
  const Ref<_t_PDECosObj> first = Wrap(dict);
  EXPECT_EQ(Wrap(dict), first);
  // The temporary from the line above shared this wrapper and has already given its reference
  // back.
  EXPECT_EQ(first->ref_count(), 1);
  const CosValue direct = dict.Get("D");
  // Both temporaries live until the end of the statement, so the pointers cannot match through
  // reuse of freed memory. A direct object gets a new wrapper at each call.
  EXPECT_NE(Wrap(direct), Wrap(direct));
  _t_PDEObject* found = nullptr;
  EXPECT_TRUE(PDEDocLookupCosObj(dict, &found));
  EXPECT_EQ(found, first.get());
  EXPECT_FALSE(PDEDocLookupCosObj(direct, &found));
}

TEST_F(ContentTest, ACosDocumentWithoutADocumentHasNoRecord) {
  // This Cos document has no PDDoc around it, and so no record in which a wrapper could be
  // registered.
  const CosDoc bare = CosDocCreate(0);
  const ScopeExit close([&] { CosDocClose(bare); });
  const CosObj dict = CosNewDict(bare, true, 1);
  EXPECT_EQ(Try([&] { Wrap(dict); }), kErrBadParameter);
  // Nor a log: a failure handled in it is noted nowhere, and costs no raise.
  EXPECT_EQ(Try([&] { PELogHandled(bare, kErrBadParameter, __FILE_NAME__, __LINE__); }), kNoError);
  // An object in its handle belongs to no document.
  EXPECT_EQ(Wrap(CosValue::Int(3))->cos_obj(), CosValue::Int(3));
}

TEST_F(ContentTest, ACopyForADocumentIsMadeOnce) {
  const PDDoc doc = OpenObjects({"<</A 1/Next 5 0 R>>", "<</B 2>>"});
  const PDDoc target = PDDocCreate();
  const ScopeExit close([&] { PDDocClose(target); });
  const Ref<_t_PDECosObj> wrapper = Wrap(Object(doc, 4));
  // The copy takes along what it refers to: Next leads to a copied dictionary whose B is still 2.
  const CosDict copy = wrapper->GetCosObjForDoc(target->cos);
  EXPECT_EQ(copy.Doc(), target->cos);
  EXPECT_EQ(copy.FindDict("Next").FindInt("B"), 2);
  // A second request returns the same copy, and a request for the object's own document returns
  // the original without copying.
  EXPECT_EQ(wrapper->GetCosObjForDoc(target->cos), copy.handle());
  EXPECT_EQ(wrapper->GetCosObjForDoc(doc->cos), Object(doc, 4).handle());
  CosObj found = kCosNullObj;
  EXPECT_TRUE(PDEDocFindCopy(target->cos, wrapper.get(), &found));
  EXPECT_EQ(found, copy.handle());
}

TEST_F(ContentTest, ObjectsOutliveTheirDocument) {
  PDDoc doc = OpenObjects({"<</A 1/Next 5 0 R>>", "<</B 2/Back 4 0 R>>"});
  const Ref<_t_PDECosObj> first = Wrap(Object(doc, 4));
  const Ref<_t_PDECosObj> second = Wrap(Object(doc, 5));
  // Both wrappers exist before the close, so closing has to move their objects. They refer to each
  // other, which means the move must cope with a cycle.
  PDDocClose(doc);
  const PDDoc scratch = PDEGetGlobals().FindScratchDoc();
  ASSERT_NE(scratch, nullptr);
  const CosDict moved = first->cos_obj();
  EXPECT_EQ(moved.Doc(), scratch->cos);
  EXPECT_EQ(moved.FindInt("A"), 1);
  // The two copies point at each other, as the originals did.
  EXPECT_EQ(moved.Get("Next"), second->cos_obj());
  EXPECT_EQ(CosDict(second->cos_obj()).Get("Back"), moved);
  // The registration moves too: wrapping the moved object finds the old wrapper rather than making
  // another.
  EXPECT_EQ(Wrap(moved), first);
}

TEST_F(ContentTest, ElementsOutliveTheirDocument) {
  PDDoc doc = OpenObjects({"<</MCID 2/Kid 5 0 R>>", "<</K 1>>"});
  const CosObj dict = Object(doc, 4);
  // Adopt takes over the reference that the create call returns, without adding one.
  const Ref<_t_PDEContainer> container =
      Ref<_t_PDEContainer>::Adopt(PDEContainerCreate(Intern("Span"), &dict, false));
  const Ref<_t_PDEContent> content = Ref<_t_PDEContent>::Adopt(PDEContentCreate());
  PDEContentAddElem(content.get(), 0, container.get());
  PDDocClose(doc);
  // The old handle in dict belongs to the closed document, so the container has to be asked for
  // its dictionary again.
  CosObj moved = kCosNullObj;
  ASSERT_TRUE(PDEContainerGetDict(container.get(), &moved, nullptr));
  EXPECT_EQ(CosValue(moved).Doc(), PDEGetGlobals().FindScratchDoc()->cos);
  EXPECT_EQ(CosDict(moved).FindDict("Kid").FindInt("K"), 1);
  const Ref<_t_PDEElement> copy = Ref<_t_PDEElement>::Adopt(PDEElementCopy(container.get(), 0));
  // A copy of the element shares the moved dictionary instead of duplicating it.
  EXPECT_EQ(copy->GetCosObjValue(), moved);
}

TEST_F(ContentTest, TheScratchDocumentGoesWithItsLastObject) {
  PDDoc doc = OpenObjects({"<</A 1>>"});
  Ref<_t_PDECosObj> wrapper = Wrap(Object(doc, 4));
  PDDocClose(doc);
  ASSERT_NE(PDEGetGlobals().FindScratchDoc(), nullptr);
  // The scratch document is now empty; closing the next document is what gets it closed.
  wrapper.reset();
  // A document that leaves nothing behind closes an empty scratch document.
  doc = OpenObjects({"<</A 1>>"});
  PDDocClose(doc);
  EXPECT_EQ(PDEGetGlobals().FindScratchDoc(), nullptr);
}

TEST_F(ContentTest, PurgingMovesObjectsAndForgetsCopies) {
  PDEPurgeCache(nullptr);
  PDEScratchDocCleanup();  // there is no scratch document yet
  EXPECT_EQ(PDEGetGlobals().FindScratchDoc(), nullptr);
  const PDDoc doc = OpenObjects({"<</A 1>>"});
  const PDDoc target = PDDocCreate();
  const ScopeExit close([&] { PDDocClose(target); });
  const Ref<_t_PDECosObj> wrapper = Wrap(Object(doc, 4));
  const CosObj copy = wrapper->GetCosObjForDoc(target->cos);
  // Purging the target drops the remembered copy, so the next request makes a new one.
  PDEPurgeCache(target);
  EXPECT_NE(wrapper->GetCosObjForDoc(target->cos), copy);
  // Purging the source moves the live wrapper's object into the scratch document, although the
  // source stays open.
  PDEPurgeCache(doc);
  const PDDoc scratch = PDEGetGlobals().FindScratchDoc();
  ASSERT_NE(scratch, nullptr);
  EXPECT_EQ(wrapper->cos_obj().Doc(), scratch->cos);
  // Purging the scratch document itself must leave its objects in place, and the cleanup below
  // must not close it while a wrapper still uses it.
  PDEPurgeCache(scratch);
  EXPECT_EQ(wrapper->cos_obj().Doc(), scratch->cos);
  PDEScratchDocCleanup();
  EXPECT_EQ(CosDict(wrapper->cos_obj()).FindInt("A"), 1);
}

// An object whose data cannot be copied into the scratch document is left with the null object,
// and the failure goes into the log of the document that it leaves; the others still move.
TEST_F(ContentTest, AnObjectThatCannotMoveIsLogged) {
  // Builds arrays that each refer to the next. Object numbers start at 4: the dictionary inserted
  // afterwards takes 4, so array i is object 5 + i and points at 6 + i. Ten links more than the
  // copy depth make the copy fail.
  Strings chain;
  for (int i = 0; i < limits::kContentCopyDepth + 10; ++i) {
    chain.push_back("[" + std::to_string(6 + i) + " 0 R]");
  }
  chain.insert(chain.begin(), "<</A 1>>");
  const PDDoc doc = OpenObjects(chain);
  const Ref<_t_PDECosObj> plain = Wrap(Object(doc, 4));
  const Ref<_t_PDECosObj> deep = Wrap(Object(doc, 5));
  // Cleared so that the single entry expected below can only come from the purge.
  PDDocErrLogClear(doc);
  PDEPurgeCache(doc);
  EXPECT_TRUE(deep->cos_obj().IsNull());
  EXPECT_EQ(plain->cos_obj().Doc(), PDEGetGlobals().FindScratchDoc()->cos);
  ASSERT_EQ(PDDocErrLogCount(doc), 1);
  const LoggedError logged = LoggedAt(doc, 0);
  EXPECT_EQ(logged.code, kErrTooComplex);
  EXPECT_EQ(logged.text.rfind("HANDLER document_record.cpp line ", 0), 0u) << logged.text;
}

TEST_F(ContentTest, ALinearizedSaveForgetsCopies) {
  const PDDoc doc = OpenObjects({"<</A 1>>"});
  const PDDoc target = PDDocCreate();
  const ScopeExit close([&] { PDDocClose(target); });
  const Ref<_t_PDECosObj> wrapper = Wrap(Object(doc, 4));
  const CosObj copy = wrapper->GetCosObjForDoc(target->cos);
  // An ordinary full save keeps the remembered copies; adding the linearized flag discards them.
  PDEDocWillSave(target, kPDSaveFull);
  EXPECT_EQ(wrapper->GetCosObjForDoc(target->cos), copy);
  PDEDocWillSave(target, kPDSaveFull | kPDSaveLinearized);
  EXPECT_NE(wrapper->GetCosObjForDoc(target->cos), copy);
}

TEST_F(ContentTest, AttributesAreInterned) {
  // Counts records by enumeration. The callback captures nothing, as a plain function pointer
  // requires, and reaches the counter through its data argument.
  const auto count = [] {
    int records = 0;
    PDEAttrEnumTable(
        [](const void*, uint32_t, uint32_t, void* data) { ++*static_cast<int*>(data); }, &records);
    return records;
  };
  EXPECT_EQ(count(), 0);
  PDEImageAttrs attrs{};
  attrs.width = 7;
  PDEGlobals& globals = PDEGetGlobals();
  const uint8_t* first = globals.InternAttrs(&attrs, sizeof attrs);
  // Equal bytes give the same pointer and raise the record's count to 2.
  EXPECT_EQ(globals.InternAttrs(&attrs, sizeof attrs), first);
  attrs.width = 8;
  const uint8_t* other = globals.InternAttrs(&attrs, sizeof attrs);
  EXPECT_NE(other, first);
  // The size is part of a record's identity: the first 4 bytes of attrs make a record of their
  // own.
  const uint8_t* shorter = globals.InternAttrs(&attrs, 4);
  std::vector<std::pair<uint32_t, uint32_t>> seen;  // size, count
  PDEAttrEnumTable([](const void*, uint32_t refs, uint32_t size,
                      void* data) { static_cast<decltype(seen)*>(data)->emplace_back(size, refs); },
                   &seen);
  // The order matters in this comparison: the 4-byte record, then width 7 with two references,
  // then width 8 with one.
  EXPECT_EQ(seen, (decltype(seen){{4, 1}, {52, 2}, {52, 1}}));
  // Released twice because it was interned twice; the table empties only when every reference has
  // been returned.
  globals.ReleaseAttrs(first);
  globals.ReleaseAttrs(first);
  globals.ReleaseAttrs(other);
  globals.ReleaseAttrs(shorter);
  EXPECT_EQ(count(), 0);
}

}  // namespace
}  // namespace zolf::test
