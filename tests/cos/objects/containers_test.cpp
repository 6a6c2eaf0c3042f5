/*
 * Exercises the arrays, dictionaries, containment, orphans, enumeration, weak marks and object
 * numbers of the Cos object store through both its C calls and its C++ views. The tests run on the
 * fixture's document `doc`, building values with helpers such as `Array`, `Dict` and
 * `IndirectDict`. Many compare the text from `Describe`, which shows contents and order at once.
 * Failures are expected as raised error codes, and several tests then go on with the same objects
 * to show that the failed call left them usable. Calls within a test build on each other, so
 * changing their order changes the expected results.
 */
#include <functional>

#include "cos/new_document.h"
#include "cos/objects/body_access.h"
#include "cos/objects/loading.h"
#include "cos/objects/object_services.h"
#include "cos/objects/utilities.h"
#include "zolf/cos_file.h"

namespace zolf::test {
namespace {

using CosContainers = NewDocument;

// Carries a C++ callable through the C callback: `proc` captures nothing, so it converts to a
// function pointer, and the callable travels as `data`. The pointer refers to the parameter
// `visit`, which lives until this function returns, so it must not be kept beyond the enumeration.
// The callback returns true to keep the walk going.
bool Enumerate(CosObj obj, std::function<void(CosValue, CosValue)> visit) {
  const auto proc = [](CosObj first, CosObj second, void* data) -> KSBool {
    (*static_cast<decltype(visit)*>(data))(first, second);
    return true;
  };
  return CosObjEnum(obj, proc, &visit);
}

TEST_F(CosContainers, ArraysPadAppendAndIgnoreWhatIsOutside) {
  const CosArray array = Array();
  // Putting at 2 in an empty array fills 0 and 1 with nulls, giving [null null 1]. Inserting at
  // 100 appends instead of padding, and inserting at 0 shifts the rest.
  CosArrayPut(array, 2, Int(1));
  CosArrayInsert(array, 100, Int(2));
  CosArrayInsert(array, 0, Int(3));
  EXPECT_EQ(Describe(array), "[3 null null 1 2]");
  // Removing by value must not take both nulls, since [3 1 2] would end as [3 1]. Position 9 is
  // outside and ignored, and the range is cut at the end of the array.
  CosArrayRemove(array, CosNewNull());
  CosArrayRemoveNth(array, 9);
  array.RemoveRange(2, 99);
  EXPECT_EQ(Describe(array), "[3 null]");
  // A negative index reads as null but raises on a write. The largest index fails as a memory
  // error, because the array would have to be padded up to it.
  EXPECT_EQ(CosArrayGet(array, -1), kCosNullObj);
  EXPECT_RAISES(kErrArrayBoundsClass4, CosArrayPut(array, -1, Int(0)));
  EXPECT_RAISES(kErrMemoryManager, CosArrayPut(array, INT32_MAX, Int(0)));
}

TEST_F(CosContainers, ViewsReadNothingFromTheWrongType) {
  const CosDict dict = Dict({{atoms::Kids, Int(1)}, {atoms::Count, CosValue::Real(1.5)}});
  // `Kids` holds an integer, so asking for an array or dictionary there gives an empty view, and
  // lookups chained on such a view stay empty instead of raising.
  EXPECT_TRUE(dict.FindArray(atoms::Kids).empty());
  EXPECT_FALSE(dict.FindDict(atoms::Kids).FindDict("Any").FindString(atoms::T));
  // The real 1.5 is rounded to 2, and the text "Count" finds the entry stored under the atom.
  // Writing is stricter than reading: a put through the empty view raises.
  EXPECT_EQ(dict.FindInt("Count"), 2);
  EXPECT_RAISES(kErrExpectedDict, dict.FindDict(atoms::Kids).PutInt(atoms::N, 1));
}

TEST_F(CosContainers, LargeDictionariesKeepTheirOrderThroughRemovals) {
  const CosDict dict = Dict();
  constexpr int kKeys = 5000;
  const auto key = [](int i) { return String("k" + std::to_string(i)); };
  for (int i = 0; i < kKeys; ++i) {
    dict.PutInt(key(i), i);
    // Each step removes the key ten places back unless it is a multiple of ten: i = 13 removes k3,
    // while i = 20 leaves k10. What remains is the 500 multiples of ten and the nine others among
    // the last ten keys.
    if (i >= 10 && i % 10 != 0) dict.Remove(key(i - 10));
  }
  // Values equal the insertion number, so a strictly rising sequence proves that the order
  // survived. Starting at -1 lets the value 0 pass.
  int last = -1;
  for (const CosEntry entry : dict) {
    EXPECT_GT(*entry.value.AsInt(), last);
    last = *entry.value.AsInt();
  }
  for (int i = 0; i < kKeys; ++i) EXPECT_EQ(dict.Has(key(i)), i % 10 == 0 || i >= kKeys - 10);
  // 509 entries are left of 5000, so a size below 2500 shows that removed entries do not pile up
  // in the record.
  EXPECT_LT(FindRecord(dict)->size, kKeys / 2);
}

TEST_F(CosContainers, ARefusedValueChangesNothing) {
  const CosDict inner = Dict();
  const CosArray old_value = Array();
  const CosDict outer = Dict({{atoms::A, Array({inner})}, {atoms::B, old_value}});
  CosDoc other = CosDocCreate(0);
  // Three reasons for refusal share one error: `inner` already has a container, `outer` would end
  // up inside itself, and the last value belongs to another document. The final checks show that
  // `old_value` was neither replaced nor padded by the put at 3.
  for (const CosValue refused : {inner.handle(), outer.handle(), CosDocGetRoot(other)}) {
    EXPECT_RAISES(kErrAlreadyContained, outer.Put(atoms::B, refused));
    EXPECT_RAISES(kErrAlreadyContained, inner.Put(atoms::B, refused));
    EXPECT_RAISES(kErrAlreadyContained, old_value.Put(3, refused));
  }
  // The second element copies the first, which is already initialised by then. The repeat is
  // refused, and the dictionary must be left without a container, so the range goes in completely
  // or not at all.
  const CosObj twice[] = {Dict(), twice[0]};
  EXPECT_RAISES(kErrAlreadyContained, old_value.InsertRange(0, twice));
  EXPECT_EQ(CosObjGetContainer(twice[0]), kCosNullObj);
  EXPECT_EQ(CosObjGetContainer(old_value), outer);
  EXPECT_EQ(Describe(outer), "<</A [<<>>]/B []>>");
}

TEST_F(CosContainers, ARemovedValueLivesUntilOrphansAreCollected) {
  const CosDict root = CosDocGetRoot(doc);
  const CosDict moved = Dict();
  const CosDict acquired = Dict();
  const CosArray dropped = Array({Str("x"), acquired});
  root.Put(atoms::A, moved);
  // Replacing `moved` takes it out of the root without destroying it. It then has no container,
  // which is why the next line can put it under another key.
  root.Put(atoms::A, dropped);
  root.Put(atoms::B, moved);
  root.Remove(atoms::A);
  {
    // While `keep` holds the dictionary, destroying it raises and collection spares it, even
    // though the array that contained it is collected. Once the scope ends, the second collection
    // takes it and leaves `moved`, which the root still reaches, as the one live direct object.
    const CosRef keep(acquired);
    EXPECT_RAISES(kErrInvalidObject, CosObjDestroy(acquired));
    CosStoreCollectOrphans(doc);
    EXPECT_TRUE(!dropped && acquired && moved);
  }
  CosStoreCollectOrphans(doc);
  EXPECT_EQ(doc->direct.live_count(), 1u);
}

TEST_F(CosContainers, DestroyingDoesNotRecurse) {
  // Deep destruction takes the indirect `target` it meets in the nest but not the indirect object
  // that `target` refers to, so `beyond` must survive.
  const CosDict target = IndirectDict({{atoms::Next, IndirectDict()}});
  const CosDict beyond = target.Get(atoms::Next);
  CosArray nest = Array({target});
  // At this depth, one stack frame or more per level could exhaust the stack, so the arrays have
  // to be taken apart iteratively.
  for (int i = 0; i < 200'000; ++i) nest = Array({nest});
  CosObjDestroyDeep(nest);
  EXPECT_TRUE(!target && beyond);
  EXPECT_EQ(doc->direct.live_count(), 0u);
}

TEST_F(CosContainers, NestedEnumerationsSeeEachElementOnceWhateverChanges) {
  const CosArray array = Array({Int(1), Int(2), Int(3)});
  std::string seen;
  Enumerate(array, [&](CosValue outer, CosValue) {
    seen += Describe(outer) + ":";
    // The inner walk empties the array during the outer walk's first visit, yet both still see the
    // elements present when they began. Visits to 2 and 3 therefore find nothing left inside,
    // which gives "2: 3: ".
    Enumerate(array, [&](CosValue inner, CosValue) {
      seen += Describe(inner);
      array.Remove(inner);
    });
    seen += " ";
  });
  EXPECT_EQ(seen, "1:123 2: 3: ");
}

TEST_F(CosContainers, AnEnumerationGuardsWhatItWalksUntilItEnds) {
  const CosDict dict = Dict({{atoms::A, Int(1)}, {atoms::B, Int(2)}});
  // Destroying the dictionary or closing its document from inside the walk raises, and the error
  // leaves through the enumeration. The guard has to be released on that path too, or the destroy
  // and close at the end of the test would fail.
  EXPECT_RAISES(kErrInvalidObject,
                Enumerate(dict, [&](CosValue, CosValue) { CosObjDestroy(dict); }));
  EXPECT_RAISES(kErrInvalidObject, Enumerate(dict, [&](CosValue, CosValue) { CosDocClose(doc); }));
  int visits = 0;
  // Changing entries during the walk is allowed. The visits to A and B each remove their key and
  // set C, to 1 and then 2; C was added during the walk and is not visited, otherwise its value
  // would be higher.
  Enumerate(dict, [&](CosValue key, CosValue) {
    CosDictRemoveKey(dict, key);
    dict.PutInt(atoms::C, ++visits);
  });
  EXPECT_EQ(Describe(dict), "<</C 2>>");
  CosObjDestroy(dict);
  CosDocClose(doc);
}

TEST_F(CosContainers, WeakMarksFollowTheirMembers) {
  const CosArray array = Array({Int(0), Int(1), Int(2), Int(3), Int(4)});
  array.SetWeak(2, true);
  array.SetWeak(4, true);
  // The insertion moves the marks from 2 and 4 to 3 and 5. Removing position 3 drops that member
  // with its mark and moves the other back to 4.
  array.Insert(2, Int(9));
  array.RemoveAt(3);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(array.IsWeak(i), i == 4);

  const CosDict dict = Dict({{atoms::P, Int(1)}});
  // In a dictionary the mark belongs to the key: it is still there after the entry is removed and
  // put again with another value.
  CosDictSetWeakReference(dict, "P", true);
  dict.Remove(atoms::P);
  dict.PutInt(atoms::P, 2);
  EXPECT_TRUE(CosDictIsWeakReference(dict, "P"));
  EXPECT_TRUE(CosDocHasWeakReferences(doc));
}

// A run-time atom is kept as the extended name with its text, which a closed document may free and
// another text may take over.
TEST_F(CosContainers, RunTimeAtomKeysFollowTheirTextAcrossDocuments) {
  const KSAtom first = Intern("ZolfKeyOfTheFirstDocument");
  const CosDict dict = Dict();
  dict.Put(first, Int(1));
  dict.Put(first, Int(2));
  // The text and the atom must lead to the same entry, and the second put replaces the value
  // instead of adding a duplicate key.
  EXPECT_EQ(dict.FindInt("ZolfKeyOfTheFirstDocument"), 2);
  EXPECT_EQ(Describe(dict), "<</ZolfKeyOfTheFirstDocument 2>>");
  CosDocClose(doc);

  doc = CosDocCreate(0);
  const CosDict other = Dict();
  // This key enters the new document as text before an atom is used for it. The later put by atom
  // must find that entry, so 5 replaces 3 and keeps its first place. `first` comes from before the
  // close and must still stand for its own text.
  other.Put("ZolfKeyOfTheSecondDocument", Int(3));
  other.Put(first, Int(4));
  other.Put(Intern("ZolfKeyOfTheSecondDocument"), Int(5));
  EXPECT_EQ(Describe(other), "<</ZolfKeyOfTheSecondDocument 5/ZolfKeyOfTheFirstDocument 4>>");
  EXPECT_EQ(other.Get(first), Int(4));
  other.Remove(first);
  other.Remove(Intern("ZolfKeyNeverPut"));
  EXPECT_EQ(Describe(other), "<</ZolfKeyOfTheSecondDocument 5>>");
  // A name built by hand with the extended bit but no text behind it is refused as a key.
  EXPECT_RAISES(kErrInvalidObject,
                other.Put(CosName(cos_handle::kExtendedNameBit | 0x7fff), Int(1)));
}

TEST_F(CosContainers, AChangeReachesTheIndirectOwner) {
  const CosArray array = Array({Int(1)});
  const CosDict owner = IndirectDict({{atoms::A, Dict({{atoms::B, array}})}});
  CosObjWatch(owner);
  CosDocSetDirty(doc, false);
  // Putting an equal value counts as no change, and changing an array that has no container does
  // not mark the document dirty.
  array.Put(0, Int(1));
  Array().Append(Int(1));
  EXPECT_FALSE(CosDocIsDirty(doc));
  EXPECT_EQ(CosDocWatchedChanges(doc), 0u);

  // The change passes through the direct dictionary in between up to `owner`, which gets the new
  // stamp and counts as one watched change.
  array.Put(0, Int(2));
  EXPECT_TRUE(CosDocIsDirty(doc));
  EXPECT_EQ(FindRecord(owner)->change_stamp, CosDocChangeCounter(doc));
  EXPECT_EQ(CosDocWatchedChanges(doc), 1u);
  EXPECT_EQ(CosObjGetIndirectContainer(array), owner);
}

// Asking for the number or the generation numbers an object made in memory; the library's own
// reading of the generation does not.
TEST_F(CosContainers, TheNumberOrTheGenerationGivesAnObjectMadeInMemoryItsNumber) {
  const CosObj first = IndirectDict();
  const CosObj second = IndirectDict();
  // Until it is numbered, an object reports `kMaxGeneration` as its known generation and 0 as its
  // file number; neither of these calls assigns anything.
  EXPECT_EQ(CosObjGetKnownGeneration(second), kMaxGeneration);
  EXPECT_EQ(CosObjGetFileObjNum(second), 0u);
  // `second` is asked first, so it gets the lower number although it was created later. `first`
  // then gets the next one, and a third object the one after.
  EXPECT_EQ(CosObjGetGeneration(second), 0);
  const uint32_t number = CosObjGetFileObjNum(second);
  ASSERT_NE(number, 0u);
  EXPECT_EQ(CosObjGetKnownGeneration(second), 0);
  EXPECT_EQ(CosObjGetFileObjNum(first), 0u);
  EXPECT_EQ(CosObjGetID(first), number + 1);
  EXPECT_EQ(CosObjGetGeneration(first), 0);
  EXPECT_EQ(CosObjGetIDAndGeneration(second), (FileObjNumAndGen{number, 0}));
  EXPECT_EQ(CosObjGetIDAndGeneration(IndirectDict()).number, number + 2);
  for (const CosObj direct : {CosObj{Array()}, CosObj{Int(1)}}) {
    EXPECT_RAISES(kErrInvalidObject, CosObjGetIDAndGeneration(direct));
    EXPECT_RAISES(kErrInvalidObject, CosObjGetGeneration(direct));
    EXPECT_RAISES(kErrInvalidObject, CosObjGetKnownGeneration(direct));
  }
}

TEST_F(CosContainers, ArraysAreSearchedCutPaddedAndReadAsFixedNumbers) {
  const CosArray array = Array();
  for (const int value : {3, 7, 7}) CosArrayInsert(array, 100, Int(value));
  EXPECT_EQ(CosArrayFind(array, Int(7)), 1);
  EXPECT_EQ(CosArrayFind(array, Int(8)), -1);
  // Three elements fill three places as 16.16 values, so 3 becomes 3 << 16, and the fourth place
  // keeps its -1. A shorter count and a null buffer are accepted as well.
  KSFixed numbers[4] = {-1, -1, -1, -1};
  CosArrayGetFixeds(array, numbers, 4);
  EXPECT_EQ(std::vector<KSFixed>(numbers, numbers + 4),
            (std::vector<KSFixed>{3 << 16, 7 << 16, 7 << 16, -1}));
  CosArrayGetFixeds(array, numbers, 1);
  CosArrayGetFixeds(array, nullptr, 3);
  CosArrayTruncate(array, 1);
  EXPECT_EQ(Describe(array), "[3]");
  // Truncating to a greater length pads with nulls.
  CosArrayTruncate(array, 3);
  EXPECT_EQ(Describe(array), "[3 null null]");
  EXPECT_RAISES(kErrArrayBoundsClass4, CosArrayTruncate(array, -1));
  EXPECT_RAISES(kErrExpectedArray, CosArrayFind(Dict(), Int(7)));
}

TEST_F(CosContainers, DictionariesAnswerValuesStringsAndWeakMarksByAnyKey) {
  const CosDict dict = Dict({{atoms::N, Int(1)}});
  CosDictPutNewString(dict, "T", "a\0b", 3);
  EXPECT_EQ(CosDictCountEntries(dict), 2);
  int32_t length = -1;
  const char* bytes = CosDictGetStringByName(dict, "T", &length);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(bytes, length), std::string("a\0b", 3));
  EXPECT_EQ(CosObjGetDoc(CosDictGet(dict, atoms::T)), doc);
  // An entry of another type, a missing key and a holder that is no dictionary all answer null
  // with length 0, without raising.
  for (const CosObj holder : {dict.handle(), Int(1).handle()}) {
    for (const char* key : {"N", "Q"}) {
      length = -1;
      EXPECT_EQ(CosDictGetStringByName(holder, key, &length), nullptr);
      EXPECT_EQ(length, 0);
    }
  }

  // Starts as 5 so that a value left untouched would show. A missing key resets it to null, and a
  // null output pointer asks just whether the key is present.
  CosObj value = Int(5);
  EXPECT_TRUE(CosDictGetValue(dict, atoms::N, &value));
  EXPECT_EQ(value, CosDictGet(dict, atoms::N));
  EXPECT_FALSE(CosDictGetValueByString(dict, "Q", &value));
  EXPECT_EQ(CosObjGetType(value), kCosNull);
  EXPECT_TRUE(CosDictGetValueByString(dict, "T", nullptr));
  const CosObj stream = CosNewStream(doc, true, nullptr, 0, false, dict, kCosNullObj, 0);
  EXPECT_TRUE(CosDictGetValue(stream, atoms::N, &value));
  EXPECT_EQ(CosDictCountEntries(stream), CosDictCountEntries(dict));

  const CosDict other = Dict({{atoms::N, Int(1)}});
  CosDictSetWeakReference(other, "N", true);
  EXPECT_TRUE(CosDictIsWeakReferenceKey(other, CosNewName(doc, false, atoms::N)));
  EXPECT_FALSE(CosDictIsWeakReferenceKey(other, CosNewNameFromString(doc, false, "T")));
  EXPECT_RAISES(kErrExpectedName, CosDictIsWeakReferenceKey(other, Int(1)));
  EXPECT_RAISES(kErrExpectedDict, CosDictCountEntries(Int(1)));
  EXPECT_RAISES(kErrExpectedDict, CosDictPutNewString(Array(), "T", "x", 1));
}

TEST_F(CosContainers, NullPutsStreamsSharingWeakMarksAndHoldsBehave) {
  const CosDict dict = Dict({{atoms::N, Int(1)}, {atoms::T, Int(2)}});
  // Putting null removes the entry, so it no longer counts.
  CosDictPut(dict, atoms::N, CosNewNull());
  EXPECT_FALSE(CosDictKnown(dict, atoms::N));
  EXPECT_EQ(CosDictCountEntries(dict), 1);

  const CosDict inner = Dict();
  const CosArray holder = Array();
  // Putting a value where it already stands is accepted, although it has a container; any other
  // place is refused. The same holds for a dictionary key below.
  CosArrayPut(holder, 0, inner);
  CosArrayPut(holder, 0, inner);
  EXPECT_EQ(CosArrayLength(holder), 1);
  EXPECT_RAISES(kErrAlreadyContained, CosArrayPut(holder, 1, inner));
  EXPECT_RAISES(kErrAlreadyContained, CosDictPut(Dict(), atoms::N, inner));
  const CosDict owner = Dict();
  const CosDict entry = Dict();
  CosDictPut(owner, atoms::K, entry);
  CosDictPut(owner, atoms::K, entry);
  EXPECT_EQ(CosDictGet(owner, atoms::K), entry);

  const CosObj attrs = CosNewDict(doc, false, 1);
  CosDictPut(attrs, atoms::N, Int(4));
  const CosObj stream = CosNewStream(doc, true, nullptr, 0, false, attrs, kCosNullObj, 0);
  EXPECT_EQ(CosIntegerValue(CosDictGet(stream, atoms::N)), 4);
  int calls = 0;
  // A stream is visited once, with its dictionary as the first argument. Null and integers give no
  // visits but still report success.
  EXPECT_TRUE(Enumerate(stream, [&](CosValue first, CosValue) {
    ++calls;
    EXPECT_TRUE(first.IsDict());
  }));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(Enumerate(CosNewNull(), [&](CosValue, CosValue) { ++calls; }));
  EXPECT_TRUE(Enumerate(Int(3), [&](CosValue, CosValue) { ++calls; }));
  EXPECT_EQ(calls, 1);
  EXPECT_RAISES(kErrExpectedProcedure, CosObjEnum(dict, nullptr, nullptr));
  CosObjSetCompressibility(stream, true);
  EXPECT_FALSE(CosObjGetCompressibility(stream));

  EXPECT_EQ(CosObjHash(Int(7)), 7u);
  EXPECT_NE(CosObjGetID(Array()), 0);
  EXPECT_FALSE(CosObjEqual(CosNewInteger(doc, false, 5), CosNewInteger(doc, true, 5)));
  EXPECT_TRUE(CosObjEqual(CosNewInteger(doc, false, 5), CosNewInteger(doc, false, 5)));

  const CosArray weak = Array({IndirectDict()});
  // Marks do not add up: after setting twice, clearing once is enough.
  CosArraySetWeakReference(weak, 0, true);
  CosArraySetWeakReference(weak, 0, true);
  EXPECT_TRUE(CosArrayIsWeakReference(weak, 0));
  CosArraySetWeakReference(weak, 0, false);
  EXPECT_FALSE(CosArrayIsWeakReference(weak, 0));

  const CosObj held = IndirectDict();
  // A release without a matching acquire must do no harm, and balanced pairs afterwards leave the
  // object alive.
  CosObjRelease(held);
  CosObjAcquire(held);
  CosObjAcquire(held);
  CosObjRelease(held);
  CosObjRelease(held);
  EXPECT_TRUE(CosObjGetType(held) == kCosDict);

  const CosObjCollection collection = CosNewObjCollection(doc);
  const CosObj member = IndirectDict();
  CosObjSetCompressibility(member, true);
  ASSERT_TRUE(CosObjAddToCollection(collection, member));
  EXPECT_TRUE(CosObjIsCompressed(member));
  // Clearing compressibility also takes the object out of its collection, which becomes empty.
  CosObjSetCompressibility(member, false);
  EXPECT_EQ(CosObjCollectionSize(collection), 0u);
  EXPECT_FALSE(CosObjIsCompressed(member));

  EXPECT_EQ(static_cast<uint32_t>(collection), 0xC0110000u | doc->slot);
  EXPECT_FALSE(CosObjAddToCollection(collection, Dict()));
  const CosObj later = CosNewDict(doc, true, 0);
  CosObjSetCompressibility(later, true);
  const CosObj again = CosNewDict(doc, true, 0);
  CosObjSetCompressibility(again, true);
  ASSERT_TRUE(CosObjAddToCollection(collection, later) && CosObjAddToCollection(collection, again));
  int visits = 0;
  const auto first_only = [](CosObj, CosObj, void* count) -> KSBool {
    // Returns false on the first call, where the count becomes 1, so the walk must stop there and
    // report false despite the two members.
    return ++*static_cast<int*>(count) > 1;
  };
  EXPECT_FALSE(CosObjCollectionEnum(collection, first_only, &visits));
  EXPECT_EQ(visits, 1);
  CosDoc other = CosDocCreate(0);
  const CosObj foreign = CosNewDict(other, true, 0);
  CosObjSetCompressibility(foreign, true);
  EXPECT_RAISES(kErrInvalidObjectClass2, CosObjAddToCollection(collection, foreign));
  CosDocClose(other);
}

}  // namespace
}  // namespace zolf::test
