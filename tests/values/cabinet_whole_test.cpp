/*
 * Checks operations that take a cabinet as a whole: walking its keys, pruning empty children,
 * duplicating, comparing, merging by an action and building from an entry list. Each test fills
 * small cabinets through the put calls and reads the outcome back, often as a string of keys from
 * KeysOf. CabPtr holds the outermost cabinets, while nested cabinets and strings from Owned are
 * handed over to the cabinet they are put in. Pointer entries carry a destroy procedure that
 * counts its calls, which shows when the last holder lets go.
 */
#include <cstring>
#include <string>

#include "support/library.h"
#include "values/cabinet/cab_ptr.h"
#include "zolf/memory.h"
#include "zolf/text.h"

namespace zolf {
namespace {

// A string that a cabinet can own.
char* Owned(const char* text) {
  // The extra byte takes the terminator along, and memcpy answers its destination, so the new
  // block is what is returned.
  return static_cast<char*>(
      std::memcpy(KSmalloc(std::strlen(text) + 1), text, std::strlen(text) + 1));
}

// Each key is followed by a space, the last one too, so expected strings end in one. The string
// travels through the untyped client argument.
std::string KeysOf(KSCab cab) {
  std::string keys;
  KSConstCabEnum(
      cab,
      [](KSCab, const char* key, KSCabValueType, void* keys) -> KSBool {
        *static_cast<std::string*>(keys) += std::string(key) + " ";
        // True asks for the next key; a false answer ends the walk.
        return true;
      },
      &keys);
  return keys;
}

TEST(WholeCabinets, AreWalkedNumbersFirstAndSurviveChangesOnTheWay) {
  const CabPtr cab(KSCabNew());
  // Put out of order on purpose. Keys that are numbers sort by value, so 10 comes after 2, and the
  // rest by character code: 'B' is 66, '_' 95, 'a' 97.
  for (const char* key : {"10", "2", "1", "b", "a", "_x", "B"}) KSCabPutInt(cab.get(), key, 0);
  EXPECT_EQ(KeysOf(cab.get()), "1 2 10 B _x a b ");

  // Removing the next key skips it; added keys wait for the next walk.
  std::string seen;
  KSCabEnum(
      cab.get(),
      [](KSCab cab, const char* key, KSCabValueType, void* seen) -> KSBool {
        // "10" is next in line when "2" is visited, so it must never be seen. "9" is put on every
        // visit, starting before the walk reaches the place where it sorts.
        if (std::string(key) == "2") KSCabRemove(cab, "10");
        KSCabPutInt(cab, "9", 0);
        *static_cast<std::string*>(seen) += std::string(key) + " ";
        // Stops at "a", so "b" is missing from what was seen although it is still in the cabinet.
        return std::string(key) != "a";
      },
      &seen);
  EXPECT_EQ(seen, "1 2 B _x a ");
  EXPECT_EQ(KeysOf(cab.get()), "1 2 9 B _x a b ");

  KSCabMakeEmpty(cab.get());
  EXPECT_EQ(KSCabNumEntries(cab.get()), 0);
  EXPECT_RAISES(kErrBadParameter, KSCabEnum(nullptr, nullptr, nullptr));
}

TEST(WholeCabinets, EmptyCabinetsArePrunedFromTheInsideOut) {
  for (const bool recurse : {false, true}) {
    const CabPtr cab(KSCabNew());
    const KSCab outer = KSCabNew();
    KSCabPutCab(outer, "inner", KSCabNew());
    KSCabPutCab(cab.get(), "outer", outer);
    KSCabPutCab(cab.get(), "empty", KSCabNew());
    KSCabPutInt(cab.get(), "n", 1);
    // Without recursion just "empty" goes, since "outer" still holds "inner". With it "inner" is
    // removed first, which leaves "outer" empty and lets it go too.
    KSCabDestroyEmpties(cab.get(), recurse);
    EXPECT_EQ(KeysOf(cab.get()), recurse ? "n " : "n outer ") << recurse;
  }
  EXPECT_RAISES(kErrBadParameter, KSCabDestroyEmpties(nullptr, true));
}

// A host can nest cabinets as deep as memory goes; nothing that walks them goes as deep on the
// stack.
TEST(WholeCabinets, NestAsDeepAsAHostBuildsThem) {
  static int destroyed = 0;
  CabPtr chain(KSCabNew());
  KSCabPutPointerRaw(chain.get(), "p", "T", &destroyed, [](void*) { ++destroyed; });
  KSCabPutCab(chain.get(), "empty", KSCabNew());
  // Each round puts the chain under "k" of a new cabinet, so the first one, with the pointer and
  // the empty child, ends up 200000 levels deep.
  for (int depth = 1; depth < 200000; ++depth) {
    CabPtr outer(KSCabNew());
    CabPutCab(outer.get(), "k", std::move(chain));
    chain = std::move(outer);
  }
  const CabPtr copy(KSCabDup(chain.get()));
  EXPECT_TRUE(KSCabEqual(chain.get(), copy.get()));
  // Removes the empty child at the very bottom, so the comparison has to go all the way down to
  // find the difference.
  KSCabDestroyEmpties(copy.get(), true);
  EXPECT_FALSE(KSCabEqual(chain.get(), copy.get()));
  // Both tops hold the single key "k". Copying makes the two values equal again, and removing
  // equal ones then leaves the copy with no entries.
  KSCabMunge(copy.get(), chain.get(), kKSMungeCopy);
  EXPECT_TRUE(KSCabValueEqual(chain.get(), "k", copy.get(), "k"));
  KSCabMunge(copy.get(), chain.get(), kKSMungeRemoveEqual);
  EXPECT_EQ(KSCabNumEntries(copy.get()), 0);
  // The copy has lost its "k" by now, so the chain is the last holder of the pointer and the count
  // reaches 1. Releasing it first keeps CabPtr from destroying it again.
  KSCabDestroy(chain.release());
  EXPECT_EQ(destroyed, 1);
}

// So can a host that builds them from the top: a put refuses a cabinet that holds the one that it
// goes into without walking all that lies above that one.
TEST(WholeCabinets, GrowFromTheTopAsDeepAsAHostBuildsThem) {
  const CabPtr root(KSCabNew());
  KSCab deepest = root.get();
  for (int depth = 1; depth < 300000; ++depth) {
    KSCabPutCab(deepest, "k", KSCabNew());
    // The child just put is read back as the cabinet itself, not a duplicate, so the next round
    // extends the same tree.
    deepest = KSCabGetCab(deepest, "k");
  }
  const KSCab pair = KSCabNew();
  KSCabPutCab(pair, "inner", KSCabNew());
  KSCabPutCab(deepest, "pair", pair);
  // The root already holds "inner" through the whole chain, so this put would close a loop. The
  // next one tries the same a single level below the root.
  EXPECT_RAISES(kErrBadParameter, KSCabPutCab(KSCabGetCab(pair, "inner"), "c", root.get()));
  EXPECT_RAISES(kErrBadParameter, KSCabPutCab(KSCabGetCab(root.get(), "k"), "c", root.get()));
  EXPECT_EQ(KSCabGetCab(deepest, "pair"), pair);
}

TEST(WholeCabinets, DuplicatesShareTheirPointers) {
  static int destroyed = 0;
  const CabPtr cab(KSCabNew());
  KSCabPutPointerRaw(cab.get(), "p", "T", &destroyed, [](void*) { ++destroyed; });
  KSCabPutString(cab.get(), "s", Owned("abc"));
  const CabPtr copy(KSCabDup(cab.get()));
  EXPECT_TRUE(KSCabEqual(cab.get(), copy.get()));
  // This duplicate of a duplicate is destroyed at once; two cabinets still hold the pointer, so
  // its destroy procedure must not run.
  KSCabDestroy(KSCabDup(copy.get()));
  EXPECT_EQ(destroyed, 0);
  KSCabPutString(copy.get(), "s", Owned("ABC"));
  EXPECT_FALSE(KSCabEqual(cab.get(), copy.get()));
  EXPECT_TRUE(KSCabEqual(cab.get(), cab.get()));
  EXPECT_RAISES(kErrBadParameter, KSCabEqual(cab.get(), nullptr));
  KSCabRemove(cab.get(), "p");
  EXPECT_EQ(destroyed, 0);
  // The first removal left this cabinet as the last holder, so only now is the pointer destroyed.
  KSCabRemove(copy.get(), "p");
  EXPECT_EQ(destroyed, 1);
}

TEST(WholeCabinets, ValuesCompareByType) {
  const CabPtr a(KSCabNew()), b(KSCabNew());
  const auto equal = [&] { return KSCabValueEqual(a.get(), "k", b.get(), "k"); };
  KSCabPutDouble(a.get(), "k", 1.0);
  // Doubles compare with a tolerance: a difference of 0.0000005 passes as equal and 0.000002 does
  // not.
  KSCabPutDouble(b.get(), "k", 1.0000005);
  EXPECT_TRUE(equal());
  KSCabPutDouble(b.get(), "k", 1.000002);
  EXPECT_FALSE(equal());
  // The number is the same, but a signed and an unsigned entry are of different types and so
  // unequal.
  KSCabPutInt(a.get(), "k", 1);
  KSCabPutUns(b.get(), "k", 1);
  EXPECT_FALSE(equal());
  KSCabPutString(a.get(), "k", Owned(""));
  KSCabPutString(b.get(), "k", Owned(""));
  EXPECT_TRUE(equal());
  // 2 and 1 both mean true, and compare as such.
  KSCabPutBool(a.get(), "k", 2);
  KSCabPutBool(b.get(), "k", 1);
  EXPECT_TRUE(equal());
  EXPECT_FALSE(KSCabValueEqual(a.get(), "k", b.get(), "absent"));
}

TEST(WholeCabinets, MungeActsOnTheFirstByTheSecond) {
  // Builds both cabinets afresh for each action, with one key for every case: equal, different, in
  // one cabinet only, and null in the second.
  const auto munged = [](KSCabMungeAction action) {
    const CabPtr first(KSCabNew()), second(KSCabNew());
    KSCabPutInt(first.get(), "same", 1);
    KSCabPutInt(first.get(), "differs", 1);
    KSCabPutInt(first.get(), "own", 1);
    KSCabPutInt(first.get(), "nulled", 1);
    KSCabPutInt(second.get(), "same", 1);
    KSCabPutInt(second.get(), "differs", 2);
    KSCabPutInt(second.get(), "new", 3);
    KSCabPutNull(second.get(), "nulled");
    KSCabMunge(first.get(), second.get(), action);
    std::string text;
    for (const char* key : {"differs", "new", "nulled", "own", "same"}) {
      // A key that is absent adds no text, while a null entry is known but has no integer, so it
      // shows the default as "nulled=-1".
      if (KSCabKnown(first.get(), key))
        text += std::string(key) + "=" + std::to_string(KSCabGetInt(first.get(), key, -1)) + " ";
    }
    return text;
  };
  EXPECT_EQ(munged(kKSMungeRemove), "own=1 ");
  EXPECT_EQ(munged(kKSMungeRemoveUnknown), "differs=1 nulled=1 same=1 ");
  EXPECT_EQ(munged(kKSMungeRemoveEqual), "differs=1 nulled=1 own=1 ");
  // "own" stays because the second cabinet has nothing to compare it with.
  EXPECT_EQ(munged(kKSMungeRemoveUnequal), "own=1 same=1 ");
  EXPECT_EQ(munged(kKSMungeCopy), "differs=2 new=3 nulled=-1 own=1 same=1 ");
  // Unlike a copy, a replace touches just the keys that the first cabinet already has, so "new" is
  // not added.
  EXPECT_EQ(munged(kKSMungeReplace), "differs=2 nulled=-1 own=1 same=1 ");
  EXPECT_EQ(munged(kKSMungeCopyNew), "differs=1 new=3 nulled=1 own=1 same=1 ");
  EXPECT_EQ(munged(kKSMungeRemoveNulls), "differs=1 own=1 same=1 ");
  EXPECT_EQ(munged(8), "differs=1 nulled=1 own=1 same=1 ");
}

TEST(WholeCabinets, AreBuiltFromEntryLists) {
  const CabPtr none(KSCabFromEntryList(nullptr));
  EXPECT_EQ(KSCabNumEntries(none.get()), 0);
  // The empty record ends the list. Both unsigned types take their number from doubleValue, and a
  // binary entry without a pointer takes its length from intValue.
  const KSCabEntryRec entries[] = {
      {.key = "u", .type = kKSCabValueUns, .doubleValue = -1.0},
      {.key = "w", .type = kKSCabValueUns64, .doubleValue = 4294967296.5},
      {.key = "b", .type = kKSCabValueBinary, .intValue = 3},
      {.key = "s", .type = kKSCabValueString, .pointerValue = "str"},
      {.key = "f", .type = kKSCabValueBool, .intValue = 0x10000},
      {.key = "t", .type = kKSCabValueText, .intValue = 0, .pointerValue = "caf\xE9"},
      {}};
  const CabPtr cab(KSCabFromEntryList(entries));
  // -1.0 wraps round to the largest 32-bit value instead of being held at 0.
  EXPECT_EQ(KSCabGetUns(cab.get(), "u", 0), 0xFFFFFFFFu);
  // The fraction is dropped, and 2^32 comes through whole although it needs a 33rd bit.
  EXPECT_EQ(KSCabGetUns64(cab.get(), "w", 0), 4294967296u);
  uint32_t length = 0;
  const auto* block = static_cast<const uint8_t*>(KSCabGetBinary(cab.get(), "b", &length));
  ASSERT_EQ(length, 3u);
  EXPECT_EQ(block[0] | block[1] | block[2], 0);
  EXPECT_STREQ(KSCabGetString(cab.get(), "s"), "str");
  // The low 16 bits of 0x10000 are zero and the entry reads as false; the default of true shows
  // that the answer comes from the entry.
  EXPECT_FALSE(KSCabGetBool(cab.get(), "f", true));
  EXPECT_STREQ(KSTextGetScriptText(KSCabGetText(cab.get(), "t"), 0), "caf\xE9");
  EXPECT_EQ(KSTextGetUnicode(KSCabGetText(cab.get(), "t"))[3], u'\u00E9');

  // The valid first entry does not save the list: a nested cabinet cannot be given this way, and
  // the whole call raises.
  const KSCabEntryRec refused[] = {{.key = "a", .type = kKSCabValueInt, .intValue = 1},
                                   {.key = "c", .type = kKSCabValueCab},
                                   {}};
  EXPECT_RAISES(kErrBadParameter, KSCabFromEntryList(refused));
  const KSCabEntryRec bad_key[] = {{.key = "a-b", .type = kKSCabValueInt}, {}};
  EXPECT_RAISES(kErrBadParameter, KSCabFromEntryList(bad_key));
}

}  // namespace
}  // namespace zolf
