/*
 * Checks cabinets: values stored under keys, where a colon in a key leads into a nested cabinet.
 * The tests cover key and number rules, ownership of strings, pointers, path names and nested
 * cabinets, the text form, and conversion to file properties and colours. Destroy procedures and
 * assert hooks are plain functions without captures, so what they read and record lives in static
 * variables that each test must reset before use. Tests that set the thread's assert hook clear it
 * again before they end.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "io/files/path_name.h"
#include "io/streams/memory_streams.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "runtime/thread.h"
#include "support/files.h"
#include "support/library.h"
#include "values/c_strings.h"
#include "values/cabinet/cab_ptr.h"
#include "values/color_value.h"
#include "values/text/text_ptr.h"
#include "zolf/cabinet_io.h"

namespace zolf {
namespace {

using namespace std::string_view_literals;

std::string TextOf(KSCab cab) {
  Bytes bytes;
  // The writer is a temporary that goes at the end of this statement, before `bytes` is copied.
  KSCabWriteToStream(cab, OpenMemoryWriter(bytes).get());
  return {bytes.begin(), bytes.end()};
}

CabPtr Read(std::string_view text) {
  // Null when the text is malformed.
  return CabPtr(KSCabReadFromStream(OpenMemoryReader(AsBytes(text)).get()));
}

// A text of `length` letters and its terminator, in which one megabyte of memory is mapped again
// and again: long enough to pass the 31 bits of a string's length at little cost.
class RepeatedText {
 public:
  // Rounds up to whole chunks and always leaves room for the terminator. For 0x7FFFFFFF letters,
  // 2047 full chunks and one more make 2 GiB, with the terminator in the last byte. For an exact
  // multiple of a chunk, the extra chunk begins with the terminator.
  explicit RepeatedText(size_t length) : size_((length / kChunk + 1) * kChunk) {
    const int letters = Chunk(kChunk);
    const int last = Chunk(length % kChunk);
    // Reserves the whole range first. The fixed mappings below replace whatever lies at their
    // address, so they may only land inside a range this object owns.
    void* base =
        mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return;
    text_ = static_cast<char*>(base);
    for (size_t offset = 0; offset < size_; offset += kChunk) {
      // Each chunk but the last maps the same file, so the text is contiguous in addresses while
      // only two megabytes stand behind it.
      const int file = offset + kChunk == size_ ? last : letters;
      if (mmap(text_ + offset, kChunk, PROT_READ, MAP_SHARED | MAP_FIXED, file, 0) == MAP_FAILED) {
        // Also reached when `Chunk` returned -1, since a file mapping without a file fails. All or
        // nothing is kept: a half-mapped text would fault when read.
        Unmap();
        break;
      }
    }
    // The mappings hold the files, so the descriptors can go at once.
    close(letters);
    close(last);
  }
  ~RepeatedText() { Unmap(); }
  // A copy would unmap the same range a second time.
  RepeatedText(const RepeatedText&) = delete;
  RepeatedText& operator=(const RepeatedText&) = delete;

  // Null when the system would not map it.
  char* get() const { return text_; }

 private:
  static constexpr size_t kChunk = size_t{1} << 20;

  // A megabyte of letters, with a terminator at `end` unless that is kChunk.
  static int Chunk(size_t end) {
    const int file = memfd_create("letters", 0);
    std::string bytes(kChunk, 'a');
    if (end < kChunk) bytes[end] = '\0';
    // A short write counts as failure, because mapped bytes that were not written would read as
    // zero and end the text early.
    if (file < 0 || pwrite(file, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(kChunk)) {
      return -1;
    }
    return file;
  }

  void Unmap() {
    if (text_) munmap(text_, size_);
    // Clearing the pointer lets the destructor follow a failed constructor without unmapping
    // twice.
    text_ = nullptr;
  }

  size_t size_;
  char* text_ = nullptr;
};

// A string's length and its terminator make a signed 32-bit number; a longer string is refused
// before the key's value changes, and stays the caller's. A path through a value that is no
// cabinet stores nothing and refuses nothing, whatever the string.
TEST(Cabinet, RefusesAStringTooLongToMeasure) {
  // With its terminator this takes 0x80000000 bytes, one more than a signed 32-bit number holds;
  // the next one takes 0x7FFFFFFF, which just fits.
  const RepeatedText too_long(0x7FFFFFFF);
  const RepeatedText longest(0x7FFFFFFE);
  ASSERT_TRUE(too_long.get() && longest.get());
  ASSERT_EQ(std::strlen(too_long.get()), 0x7FFFFFFFu);
  const CabPtr cab(KSCabNew());
  KSCabPutInt(cab.get(), "s", 1);
  EXPECT_RAISES(kErrBadParameter, KSCabPutString(cab.get(), "s", too_long.get()));
  // The nested cabinet "n" must not be left behind by the refused put, which the count of one
  // entry below confirms.
  EXPECT_RAISES(kErrBadParameter, KSCabPutString(cab.get(), "n:s", too_long.get()));
  // "s" holds a number, so the path leads nowhere, and that is found before the length matters. In
  // the next line the empty component is likewise reported ahead of the length.
  EXPECT_RAISES(kNoError, KSCabPutString(cab.get(), "s:t", too_long.get()));
  EXPECT_RAISES(kErrInternal, KSCabPutString(cab.get(), "n::s", too_long.get()));
  EXPECT_RAISES(kErrBadParameter,
                CabPutString(cab.get(), "s", std::string_view(too_long.get(), 0x7FFFFFFF)));
  EXPECT_EQ(KSCabGetInt(cab.get(), "s", 0), 1);
  EXPECT_EQ(KSCabNumEntries(cab.get()), 1);
  KSCabPutString(cab.get(), "s", longest.get());
  // The cabinet took the pointer itself, not a copy. Detaching it is necessary: the memory is
  // mapped, not allocated, and must not be released by the cabinet.
  EXPECT_EQ(KSCabDetachString(cab.get(), "s"), longest.get());
}

TEST(Cabinet, RefusesToContainItself) {
  const CabPtr cab(KSCabNew());
  KSCabPutInt(cab.get(), "a:b", 1);
  EXPECT_RAISES(kErrBadParameter, KSCabPutCab(cab.get(), "c", cab.get()));
  // The second try goes through a descendant: "a" lies inside `cab`, so holding `cab` there would
  // close a ring in which each owns the other.
  EXPECT_RAISES(kErrBadParameter, KSCabPutCab(KSCabGetCab(cab.get(), "a"), "c", cab.get()));
}

TEST(Cabinet, PathsMakeNestedCabinetsAndNullKeysCount) {
  const CabPtr cab(KSCabNew());
  KSCabPutInt(cab.get(), "a:b", 1);
  EXPECT_EQ(KSCabNumEntries(cab.get()), 1);
  EXPECT_EQ(KSCabNumEntries(KSCabGetCab(cab.get(), "a")), 1);
  EXPECT_EQ(KSCabGetInt(cab.get(), "a:b", 0), 1);
  KSCabPutInt(cab.get(), "n", 2);
  // "n" is a number and is not turned into a cabinet to make room for "b". The put is dropped
  // silently and the number stays.
  KSCabPutInt(cab.get(), "n:b", 3);
  EXPECT_FALSE(KSCabKnown(cab.get(), "n:b"));
  EXPECT_EQ(KSCabGetInt(cab.get(), "n", 0), 2);

  const CabPtr numbered(KSCabNew());
  for (int32_t value : {10, 11, 12}) KSCabPutInt(numbered.get(), nullptr, value);
  // A null key becomes the number of entries before the put, so the third value is under "2".
  EXPECT_EQ(KSCabGetInt(numbered.get(), "2", 0), 12);
  const CabPtr named(KSCabNew());
  KSCabPutInt(named.get(), "x", 0);
  KSCabPutInt(named.get(), "y", 0);
  // Two named entries are already there, so the first null key is "2" and not "0".
  KSCabPutInt(named.get(), nullptr, 7);
  EXPECT_EQ(KSCabGetInt(named.get(), "2", 0), 7);
}

TEST(Cabinet, NumbersAreReadOnlyWhenExact) {
  const CabPtr cab(KSCabNew());
  KSCabPutBool(cab.get(), "bool", 5);
  // A bool is stored as 0 or 1, whatever number was put.
  EXPECT_EQ(KSCabGetBool(cab.get(), "bool", 0), 1);
  KSCabPutUns(cab.get(), "big", 0x80000000u);
  // One above the largest 32-bit integer. A value that does not fit gives the caller's default
  // rather than a wrapped number, and the unlike defaults in this test make that visible.
  EXPECT_EQ(KSCabGetInt(cab.get(), "big", -7), -7);
  KSCabPutDouble(cab.get(), "three", 3.0);
  // A double is read as an integer only when it is whole: 3.0 is, while 3.5 and NaN give the
  // default.
  EXPECT_EQ(KSCabGetInt(cab.get(), "three", -7), 3);
  KSCabPutDouble(cab.get(), "half", 3.5);
  EXPECT_EQ(KSCabGetInt(cab.get(), "half", -7), -7);
  KSCabPutDouble(cab.get(), "nan", std::nan(""));
  EXPECT_EQ(KSCabGetInt(cab.get(), "nan", -7), -7);
  KSCabPutInt(cab.get(), "minus", -1);
  EXPECT_EQ(KSCabGetUns(cab.get(), "minus", 9), 9u);
  KSCabPutUns64(cab.get(), "huge", uint64_t{1} << 63);
  EXPECT_EQ(KSCabGetInt64(cab.get(), "huge", -7), -7);
  KSCabPutInt64(cab.get(), "odd", (int64_t{1} << 53) + 1);
  // 2^53 + 1 is the first whole number a double cannot hold, so this read would be rounded and is
  // refused.
  EXPECT_EQ(KSCabGetDouble(cab.get(), "odd", -7.0), -7.0);
}

TEST(Cabinet, KeysThatArePutAreChecked) {
  const CabPtr cab(KSCabNew());
  for (const char* bad : {"", " a", "a ", "a-b"}) {
    EXPECT_RAISES(kErrBadParameter, KSCabPutInt(cab.get(), bad, 1)) << '"' << bad << '"';
  }
  // The hyphen that is refused in "a-b" passes here, because the strict check is made on the first
  // component and not on those after a colon.
  KSCabPutInt(cab.get(), "x:a-b", 1);
  EXPECT_EQ(KSCabGetInt(cab.get(), "x:a-b", 0), 1);
  // 1023 characters is the longest key; one more is refused.
  KSCabPutInt(cab.get(), std::string(1023, 'k').c_str(), 1);
  EXPECT_RAISES(kErrBadParameter, KSCabPutInt(cab.get(), std::string(1024, 'k').c_str(), 1));
  EXPECT_RAISES(0x40000001, KSCabPutInt(cab.get(), "a::b", 1));
  EXPECT_RAISES(0x40000001, KSCabGetInt(cab.get(), "a::b", 0));
  EXPECT_RAISES(0x40000001, KSCabGetInt(cab.get(), "", 0));

  KSCabPutNull(cab.get(), "null");
  // A stored null is an entry like others. Putting a null string, as below, instead removes the
  // entry.
  EXPECT_TRUE(KSCabKnown(cab.get(), "null"));
  EXPECT_EQ(KSCabGetType(cab.get(), "null"), 9);
  KSCabPutString(cab.get(), "null", nullptr);
  EXPECT_FALSE(KSCabKnown(cab.get(), "null"));
}

int destroyed = 0;

TEST(Cabinet, SharedPointersAreDestroyedOnceByTheLastEntry) {
  destroyed = 0;
  // Only the address matters; both entries share one record of it, and the destroy procedure waits
  // until the last of them goes.
  static int object;
  const auto destroy = [](void*) { ++destroyed; };
  const CabPtr cab(KSCabNew());
  KSCabPutPointerRaw(cab.get(), "p", "T", &object, destroy);
  KSCabPutPointerRaw(cab.get(), "q", "T", &object, destroy);
  KSCabRemove(cab.get(), "p");
  EXPECT_EQ(destroyed, 0);
  KSCabRemove(cab.get(), "q");
  EXPECT_EQ(destroyed, 1);

  KSCabPutPointerRaw(cab.get(), "p", "T", &object, destroy);
  KSCabPutPointerRaw(cab.get(), "q", "T", &object, destroy);
  KSBool was_last = true;
  // Detaching hands the pointer to the caller without calling the destroy procedure. `was_last`
  // tells whether other entries still hold it: "q" does after the first call, none does after the
  // second, and the count stays at 1.
  EXPECT_EQ(KSCabDetachPointerRaw(cab.get(), "p", "T", &was_last), &object);
  EXPECT_FALSE(was_last);
  EXPECT_EQ(KSCabGetPointerRaw(cab.get(), "q", "T"), &object);
  EXPECT_EQ(KSCabDetachPointerRaw(cab.get(), "q", "T", &was_last), &object);
  EXPECT_TRUE(was_last);
  EXPECT_EQ(destroyed, 1);

  // Asking for a pointer by a type name makes that name known to the thread, found or not.
  KSCabPutPointerRaw(cab.get(), "p", "T", &object, nullptr);
  EXPECT_EQ(KSCabGetPointerRaw(cab.get(), "p", "asked type"), nullptr);
  EXPECT_EQ(KSCabDetachPointerRaw(cab.get(), "p", "detached type", &was_last), nullptr);
  // `KSCabRename` raises for a key the thread has never met, so getting through both calls is the
  // proof. No entry has these keys, so nothing is renamed.
  for (const char* type : {"asked type", "detached type"}) KSCabRename(cab.get(), type, "r");
  EXPECT_FALSE(KSCabKnown(cab.get(), "r"));
}

// A destroy procedure may read the cabinet that holds its pointer, however that cabinet goes: the
// cabinet stands until its last value has gone.
TEST(Cabinet, ADestroyProcedureFindsItsCabinetWhole) {
  static KSCab watched;
  static std::vector<int32_t> seen;
  seen.clear();
  const auto fill = [](KSCab cab) {
    static int object;
    watched = cab;
    KSCabPutInt(cab, "other", 7);
    // The procedure reads "other" from the cabinet that is going; a cabinet emptied too early
    // would give -1 instead of 7.
    KSCabPutPointerRaw(cab, "a", "T", &object,
                       [](void*) { seen.push_back(KSCabGetInt(watched, "other", -1)); });
  };
  // The four ways to go: the cabinet itself destroyed, its entry removed from the outer cabinet,
  // its entry overwritten by a number, and the outer cabinet destroyed.
  fill(KSCabNew());
  KSCabDestroy(watched);

  const KSCab outer = KSCabNew();
  // Putting a null at "n:x" is only a way to have the nested cabinet made.
  KSCabPutNull(outer, "n:x");
  fill(KSCabGetCab(outer, "n"));
  KSCabRemove(outer, "n");
  KSCabPutNull(outer, "n:x");
  fill(KSCabGetCab(outer, "n"));
  KSCabPutInt(outer, "n", 1);
  KSCabPutNull(outer, "m:x");
  fill(KSCabGetCab(outer, "m"));
  KSCabDestroy(outer);
  // Four values of 7, one for each way.
  EXPECT_EQ(seen, std::vector<int32_t>(4, 7));
}

// While its value is released, an entry stays as it was and still counts: a destroy procedure
// finds its own pointer. Once the cabinet is destroyed, what it released holds nothing any more.
TEST(Cabinet, ADestroyProcedureFindsItsOwnEntry) {
  static KSCab watched;
  static std::vector<std::string> seen;
  static int first, second;
  seen.clear();
  const auto look = [](void* object) {
    // The pointer's address tells which entry is going, since one procedure serves both.
    const char* key = object == &first ? "p" : "q";
    seen.push_back(std::string(key) + " n=" + std::to_string(KSCabNumEntries(watched)) +
                   " type=" + std::to_string(KSCabGetType(watched, key)) +
                   " own=" + std::to_string(KSCabGetPointerRaw(watched, key, "T") == object) +
                   " p known=" + std::to_string(KSCabKnown(watched, "p")));
  };
  watched = KSCabNew();
  KSCabPutInt(watched, "k", 1);
  KSCabPutPointerRaw(watched, "p", "T", &first, look);
  KSCabPutPointerRaw(watched, "q", "T", &second, look);
  KSCabRemove(watched, "p");
  EXPECT_EQ(KSCabNumEntries(watched), 2);
  // Put back so that the destruction below has two pointers to release, one after the other.
  KSCabPutPointerRaw(watched, "p", "T", &first, look);
  KSCabDestroy(watched);
  // The first line is from the removal, the others from the destruction. When "q" goes, "p" has
  // been released and is unknown, yet the count is still 3, because entries are not taken out one
  // by one.
  EXPECT_EQ(seen, (std::vector<std::string>{"p n=3 type=7 own=1 p known=1",
                                            "p n=3 type=7 own=1 p known=1",
                                            "q n=3 type=7 own=1 p known=0"}));
}

// What a destroy procedure does to the cabinet that is releasing its value: nothing is freed twice
// or read once freed (the sanitizer builds tell), each procedure runs once, and what it puts stays
// where the cabinet stays and is released where the cabinet goes.
TEST(Cabinet, ADestroyProcedureMayChangeItsCabinet) {
  static KSCab watched;
  static std::vector<std::string> calls;
  // What the procedure does to the cabinet, set by each case. Only the release of `object` runs
  // it, so releasing `other` or `late` cannot set off another round.
  static void (*change)() = nullptr;
  static int object, other, late;
  static const KSCabPointerDestroyProc destroy = [](void* pointer) {
    calls.push_back(pointer == &object ? "object" : pointer == &late ? "late" : "other");
    if (pointer == &object && change) change();
  };
  const auto fill = [&](KSCab cab) {
    watched = cab;
    // Clearing here means `calls` covers just one case. "p" triggers the change and "q" is the
    // bystander that must be released exactly once.
    calls.clear();
    KSCabPutPointerRaw(cab, "p", "T", &object, destroy);
    KSCabPutPointerRaw(cab, "q", "T", &other, destroy);
  };
  struct Case {
    const char* name;
    void (*change)();
    std::vector<std::string> calls;  // when "p" is removed
    int32_t left;                    // entries then
  };
  // In "is put again" the pointer of "q" gets a second entry, "r", without a procedure of its own;
  // the two share one record. A `left` of -1 marks the case in which the cabinet is gone.
  const Case cases[] = {
      {"removes itself", [] { KSCabRemove(watched, "p"); }, {"object"}, 1},
      {"replaces itself", [] { KSCabPutInt(watched, "p", 5); }, {"object"}, 2},
      {"removes another", [] { KSCabRemove(watched, "q"); }, {"object", "other"}, 0},
      {"puts another",
       [] { KSCabPutString(watched, "s", KSstrdup("x").release()); },
       {"object"},
       2},
      {"is put again",
       [] { KSCabPutPointerRaw(watched, "r", "T", &other, nullptr); },
       {"object"},
       2},
      {"destroys it", [] { KSCabDestroy(watched); }, {"object", "other"}, -1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    change = test.change;
    fill(KSCabNew());
    KSCabRemove(watched, "p");
    EXPECT_EQ(calls, test.calls);
    // The change destroyed the cabinet, so `watched` must not be touched again.
    if (test.left < 0) continue;
    EXPECT_EQ(KSCabNumEntries(watched), test.left);
    // Only "replaces itself" leaves a value under "p", the number 5. The count of 2 alone would
    // not tell, as other cases end with two entries and no "p".
    EXPECT_EQ(KSCabGetType(watched, "p"), test.left == 2 && KSCabGetInt(watched, "p", 0) == 5
                                              ? kKSCabValueInt
                                              : kKSCabValueUnknown);
    calls.clear();
    // The rest is released without interference: what remains is `other`, released once, unless
    // "q" was already removed.
    change = nullptr;
    KSCabDestroy(watched);
    EXPECT_EQ(calls.size(), std::string_view(test.name) == "removes another" ? 0u : 1u);
  }

  // As the cabinet is destroyed, a second destroy is refused; whatever is put is released too.
  static std::vector<KSErrorCode> codes;
  // Runs while the first value is being released. The pointer put under "a" has its own procedure,
  // so its release shows in `calls` as "late", after the two that were there before.
  change = [] {
    codes.push_back(Try([] { KSCabDestroy(watched); }));
    // The put is accepted although the cabinet is going. The string below takes the same way, and
    // its release leaves no trace in `calls`.
    KSCabPutPointerRaw(watched, "a", "T", &late, destroy);
    KSCabPutString(watched, "z", KSstrdup("late").release());
  };
  fill(KSCabNew());
  KSCabDestroy(watched);
  EXPECT_EQ(codes, std::vector<KSErrorCode>{kErrBadParameter});
  EXPECT_EQ(calls, (std::vector<std::string>{"object", "other", "late"}));

  // A nested cabinet under release: its pointer is found through the path, and the entry that
  // holds the cabinet may be replaced meanwhile.
  const CabPtr outer(KSCabNew());
  // The procedure looks from the outer cabinet, so "n:p" must still lead through the entry being
  // removed.
  watched = outer.get();
  change = [] {
    calls.push_back(std::to_string(KSCabGetPointerRaw(watched, "n:p", "T") == &object));
    KSCabPutInt(watched, "n", 3);
  };
  calls.clear();
  KSCabPutPointerRaw(outer.get(), "n:p", "T", &object, destroy);
  KSCabPutInt(outer.get(), "n:k", 1);
  KSCabRemove(outer.get(), "n");
  EXPECT_EQ(calls, (std::vector<std::string>{"object", "1"}));
  // The number was put during the removal of "n" and outlives it: the removal takes away only the
  // value it began with.
  EXPECT_EQ(KSCabGetInt(outer.get(), "n", 0), 3);
  change = nullptr;
}

// A destroy procedure that puts its value back every time it runs, under its own key or a new
// one, does not keep the cabinet from going: after some rounds the cabinet refuses the puts.
TEST(Cabinet, ADestroyProcedureThatAlwaysPutsBackStillLetsItGo) {
  static KSCab watched;
  static int object;
  static int calls;
  static std::vector<KSErrorCode> codes;
  static const char* key;
  static const KSCabPointerDestroyProc destroy = [](void* pointer) {
    ++calls;
    // `Try` turns a raised error into its code, so the refusal is recorded and the procedure
    // returns normally. Each run puts the pointer back with this same procedure, which asks for
    // one more run.
    codes.push_back(Try([&] { KSCabPutPointerRaw(watched, key, "T", pointer, destroy); }));
  };
  // Null gives the pointer a fresh numbered key each time, so the limit cannot depend on one key
  // coming back.
  for (const char* again : {"p", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(again ? again : "a new key");
    key = again;
    calls = 0;
    codes.clear();
    watched = KSCabNew();
    KSCabPutInt(watched, "k", 1);
    KSCabPutPointerRaw(watched, "p", "T", &object, destroy);
    KSCabDestroy(watched);
    ASSERT_GT(calls, 1);
    EXPECT_LT(calls, 100);
    ASSERT_EQ(codes.size(), static_cast<size_t>(calls));
    // The first put is accepted, and the refusal of the last one is what ends the rounds. The
    // bounds on `calls` leave the number of rounds open.
    EXPECT_EQ(codes.front(), kNoError);
    EXPECT_EQ(codes.back(), kErrBadParameter);
  }
}

// Sharing one pointer under another type or destroy procedure, and a key component with a space
// at either end, are told to the assert hook; the operation goes on all the same.
TEST(Cabinet, SlipsAreToldToTheAssertHook) {
  static std::vector<std::string> heard;
  heard.clear();
  // The plus sign makes the lambda a plain function pointer. The hook belongs to the thread, not
  // to the cabinet, so it hears each cabinet used on it until cleared.
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  static int object;
  const auto destroy = [](void*) {};
  const auto other_destroy = [](void*) {};
  const CabPtr cab(KSCabNew());
  KSCabPutPointerRaw(cab.get(), "p", "T", &object, destroy);
  KSCabPutPointerRaw(cab.get(), "q", "T", &object, destroy);
  // Takes what was heard and leaves the list empty, so each put is judged alone.
  const std::vector<std::string> alike = std::exchange(heard, {});
  KSCabPutPointerRaw(cab.get(), "r", "U", &object, other_destroy);
  const std::vector<std::string> other = std::exchange(heard, {});
  KSCabPutPointerRaw(cab.get(), "s", "T", &object, nullptr);
  const std::vector<std::string> without = std::exchange(heard, {});
  // The component " m " has a blank at both ends. The put and the read below each report both,
  // which makes four messages. In a first component such blanks are refused outright.
  KSCabPutInt(cab.get(), "n: m ", 1);
  EXPECT_EQ(KSCabGetInt(cab.get(), "n: m ", 0), 1);
  // Cleared before the expectations, so nothing that follows reports to this test's list.
  current_thread->globals->assert_hook = nullptr;

  EXPECT_TRUE(alike.empty());
  EXPECT_EQ(other, (std::vector<std::string>{"pointerRef->destroyProc == destroyProc",
                                             "pointerRef->itsType == typeKey"}));
  EXPECT_EQ(without, std::vector<std::string>{"pointerRef->destroyProc == NULL"});
  const std::string leading = "thisBit[0] != ' '";
  const std::string trailing = "thisBit[numCharsInThisBit - 1] != ' '";
  EXPECT_EQ(heard, (std::vector<std::string>{leading, trailing, leading, trailing}));
  // All four entries share the first record, which its own procedure destroys once.
  EXPECT_EQ(KSCabGetPointerDestroyProc(cab.get(), "r"), +destroy);
  EXPECT_EQ(KSCabGetPointerRaw(cab.get(), "s", "T"), &object);
}

TEST(Cabinet, RenamingReplacesAndRefusesPaths) {
  const CabPtr cab(KSCabNew());
  KSCabPutInt(cab.get(), "a", 1);
  KSCabPutText(cab.get(), "b", KSTextNew());
  // The number takes the place of the text that stood under "b", and one entry remains.
  KSCabRename(cab.get(), "a", "b");
  EXPECT_EQ(KSCabNumEntries(cab.get()), 1);
  EXPECT_EQ(KSCabGetInt(cab.get(), "b", 0), 1);
  // A key the thread has never met is an error, while a known key that this cabinet lacks, as "a"
  // is further down, is no error and changes nothing.
  EXPECT_RAISES(kErrBadParameter, KSCabRename(cab.get(), "never put on this thread", "b"));
  // A pointer refused for its key leaves its type key as unknown as it was.
  EXPECT_RAISES(kErrBadParameter, KSCabPutPointerRaw(cab.get(), "bad-key", "type of a refused put",
                                                     nullptr, nullptr));
  EXPECT_RAISES(kErrBadParameter, KSCabRename(cab.get(), "type of a refused put", "b"));
  KSCabRename(cab.get(), "a", "c");
  EXPECT_EQ(KSCabNumEntries(cab.get()), 1);
  EXPECT_RAISES(kErrBadParameter, KSCabRename(cab.get(), "x:y", "b"));
  EXPECT_RAISES(kErrBadParameter, KSCabRename(cab.get(), "b", "x:y"));
  // A pointer's type is known to the thread whole, but as a key it is still a path.
  KSCabPutPointerRaw(cab.get(), "p", "x:y", nullptr, nullptr);
  EXPECT_RAISES(kErrBadParameter, KSCabRename(cab.get(), "x:y", "b"));

  const CabPtr other(KSCabNew());
  const KSCab nested = KSCabNew();
  KSCabPutCab(cab.get(), "n", nested);
  // `cab` owns the nested cabinet by now. A second owner, or a direct destroy as below, would free
  // it twice.
  EXPECT_RAISES(kErrBadParameter, KSCabPutCab(other.get(), "n", nested));
  EXPECT_RAISES(kErrBadParameter, KSCabDestroy(KSCabGetCab(cab.get(), "n")));
}

TEST(CabinetText, HasAFixedLayoutAndKeepsEveryValue) {
  const CabPtr cab(KSCabNew());
  KSCabPutInt(cab.get(), "a", 1);
  KSCabPutBool(cab.get(), "b:c", true);
  KSCabPutInt64(cab.get(), "wide", 1);
  // The 64-bit integer is missing from the text. It is therefore removed before the round trip
  // below, which could not be equal with it.
  EXPECT_EQ(TextOf(cab.get()), "<</a [/i 1]\n/b [/c <<\t/c [/b true]\n>>]\n>>");

  KSCabRemove(cab.get(), "wide");
  KSCabPutUns(cab.get(), "with space", UINT32_MAX);
  KSCabPutDouble(cab.get(), "d", -0.1);
  // These values hold what the text form uses as marks: a blank and a hash in an atom,
  // parentheses, a backslash and line ends in a string, and a zero byte in the binary value.
  KSCabPutAtom(cab.get(), "atom", Intern("a b#c"));
  CabPutString(cab.get(), "s", ")(\\\r\n");
  CabPutTextCopy(cab.get(), "t", TextFromUtf8("größer ≥").get());
  CabPutBinary(cab.get(), "r", "\0\xFF"sv);
  CabPutBinary(cab.get(), "empty", "");
  KSCabPutNull(cab.get(), "n");
  EXPECT_TRUE(KSCabEqual(Read(TextOf(cab.get())).get(), cab.get()));

  // What a reader must also accept: a comment, an octal escape (\101 is A), a backslash that joins
  // lines, CR LF read as one line feed, and hex digits with blanks between them. The odd digit at
  // the end, the 4 after 42, is dropped.
  const CabPtr loose = Read("% note\n<</s[/s(a\\101\\\n\r\n)]/h[/s<41 424>]>>");
  EXPECT_STREQ(KSCabGetString(loose.get(), "s"), "aA\n");
  EXPECT_STREQ(KSCabGetString(loose.get(), "h"), "AB");
}

TEST(CabinetText, MalformedTextGivesNull) {
  std::string deep;
  // Opened 100000 times and never closed, so a reader that went down without a limit would exhaust
  // the stack.
  for (int i = 0; i < 100000; ++i) deep += "<</a[/c";
  // Among these are a fraction where an integer is due, 2147483648, which is one too large for 32
  // bits, an unknown type letter, missing ends, and a key with a character it may not have.
  for (const char* text : {"", "[", "<</a[/i 5.0]>>", "<</a[/i 2147483648]>>", "<</a[/z 1]>>",
                           "<</a[/i 1>>", "<</a[/s(", "<</a$[/i 1]>>", deep.c_str()}) {
    EXPECT_FALSE(Read(text)) << std::string_view(text).substr(0, 40);
  }
}

// What is nested deeper than the reader takes is refused, not written, and depth costs the writer
// no stack.
TEST(CabinetText, IsWrittenOnlyAsDeepAsItIsRead) {
  const auto chain = [](int depth) {
    // Built from the inside out in a loop. `depth` counts the wrappings, so the result is `depth`
    // + 1 cabinets deep.
    CabPtr cab(KSCabNew());
    KSCabPutInt(cab.get(), "i", 1);
    for (int level = 0; level < depth; ++level) {
      CabPtr outer(KSCabNew());
      CabPutCab(outer.get(), "k", std::move(cab));
      cab = std::move(outer);
    }
    return cab;
  };
  // One wrapping fewer than the limit makes exactly `kCabinetNesting` cabinets, the deepest that
  // passes; the first depth in the loop below is one cabinet more.
  const CabPtr deepest = chain(limits::kCabinetNesting - 1);
  EXPECT_TRUE(KSCabEqual(Read(TextOf(deepest.get())).get(), deepest.get()));
  for (const int depth : {limits::kCabinetNesting, 200000}) {
    EXPECT_RAISES(kErrTooComplex, TextOf(chain(depth).get())) << depth;
  }
}

TEST(CabinetPaths, AreMadeAgainFromTextAndHaveProperties) {
  const test::TempFolder folder;
  test::WriteFile(folder / "file", "0123456789");
  const PathName file = PathName::FromString((folder / "file").c_str());
  const CabPtr cab(KSCabNew());
  // The cabinet takes over the path name it is given, so it gets a copy and `file` keeps its own.
  KSCabPutPathName(cab.get(), "p", nullptr, KSFileSysCopyPathName(nullptr, file.GetKSPathName()));

  const CabPtr back = Read(TextOf(cab.get()));
  KSFileSys fs;
  KSPathName path;
  KSCabDetachPathName(back.get(), "p", &fs, &path);
  // Detaching emptied the entry and left the path name to the caller; adopting it sees to its
  // release.
  const PathName detached = PathName::Adopt(fs, path);
  EXPECT_TRUE(detached.IsSameFile(file));
  EXPECT_EQ(KSCabNumEntries(back.get()), 0);

  // The keys say which properties are wanted. Known ones are filled in, here 10 for the ten bytes
  // written above, and "other" is taken out.
  const CabPtr wanted = Read("<</fileSize[/n null]/other[/n null]>>");
  EXPECT_EQ(KSFileSysGetItemPropsAsCab(fs, path, wanted.get()), kNoError);
  EXPECT_EQ(TextOf(wanted.get()), "<</fileSize [/u 10]\n>>");

  // The stated size ends the record just before `fileSizeHigh`, as an older, shorter record would.
  // The 7 must survive, since the conversion may not write beyond that size.
  KSFileSysItemPropsRec props = {.size = offsetof(KSFileSysItemPropsRec, fileSizeHigh),
                                 .fileSizeHigh = 7};
  EXPECT_EQ(KSFileSysConvertCabToItemProps(&props, wanted.get()), kNoError);
  EXPECT_EQ(props.fileSize, 10u);
  EXPECT_EQ(props.fileSizeHigh, 7u);
}

// A host's file system whose path names are its own strings, which counts what it gets back.
struct CountingFileSys {
  // A deque, because adding at its end leaves the earlier strings where they are. The path names
  // are pointers into these strings, and a growing vector would move them.
  static inline std::deque<std::string> names;
  static inline int released = 0;

  static KSPathName Make(std::string name) {
    return reinterpret_cast<KSPathName>(names.emplace_back(std::move(name)).data());
  }
  static const char* NameOf(KSPathName path) { return reinterpret_cast<const char*>(path); }

  KSFileSysRec record = {
      .size = sizeof(KSFileSysRec),
      .copyPathName = [](KSPathName path) { return Make(NameOf(path)); },
      .diPathFromPath = [](KSPathName path,
                           KSPathName) { return KSstrdup(NameOf(path)).release(); },
      .releasePathName = [](KSPathName) { ++released; },
      .getFileSysName = [] { return KSAtomFromString("CountingFileSys"); },
  };
};

// A path name goes back to its file system only while that file system is registered: one that
// has been unregistered may be gone, procedures and all.
TEST(CabinetPaths, GoBackOnlyToARegisteredFileSystem) {
  static CountingFileSys host;
  CountingFileSys::released = 0;
  ASSERT_TRUE(KSFileRegisterFileSys(nullptr, &host.record));
  const CabPtr cab(KSCabNew());
  for (const char* key : {"a", "b", "c"}) {
    // Each path name is handed over to the cabinet, which should give it back once.
    KSCabPutPathName(cab.get(), key, &host.record, CountingFileSys::Make("/folder/file"));
  }
  KSCabRemove(cab.get(), "a");
  EXPECT_EQ(CountingFileSys::released, 1);

  ASSERT_TRUE(KSFileUnregisterFileSys(nullptr, &host.record));
  KSFileSys fs = nullptr;
  KSPathName path = nullptr;
  KSCabGetPathNameCopy(cab.get(), "b", &fs, &path);
  // Copying needs the host's own procedure, so without registration there is no copy and the path
  // is null.
  EXPECT_EQ(path, nullptr);
  KSCabRemove(cab.get(), "b");
  // Neither removing "b" nor putting below "c" may call the host, so the count stays at the one
  // release made while it was registered.
  KSCabPutInt(cab.get(), "c:Bundle", 0);
  EXPECT_EQ(CountingFileSys::released, 1);
}

TEST(CabinetUtilities, ItemPropertiesBothWays) {
  KSFileSysItemPropsRec props = {
      .size = sizeof(KSFileSysItemPropsRec), .isThere = true, .fileSize = 10};
  const CabPtr all(KSCabNew());
  EXPECT_EQ(KSFileSysConvertItemPropsToCab(all.get(), &props), kNoError);
  // An empty cabinet asks for everything. One that has entries, as `some` does below, is a list of
  // wishes: the two known keys are filled in and "other" is dropped.
  EXPECT_EQ(KSCabNumEntries(all.get()), 9);
  EXPECT_EQ(KSCabGetUns(all.get(), "fileSize", 0), 10u);

  const CabPtr some = Read("<</fileSize[/n null]/folderSize[/n null]/other[/n null]>>");
  EXPECT_EQ(KSFileSysConvertItemPropsToCab(some.get(), &props), kNoError);
  EXPECT_EQ(KSCabNumEntries(some.get()), 2);
  EXPECT_FALSE(KSCabKnown(some.get(), "other"));

  props.creationDateKnown = true;
  props.creationDate = {2024, 1, 2, 3, 4, 5, 0, 2, 3};
  const CabPtr dated(KSCabNew());
  EXPECT_EQ(KSFileSysConvertItemPropsToCab(dated.get(), &props), kNoError);
  // Starts with both dates unknown, so `creationDateKnown` can only come from the cabinet, and
  // `modDateKnown` must stay false because no such date was put.
  KSFileSysItemPropsRec back = {.size = sizeof back};
  EXPECT_EQ(KSFileSysConvertCabToItemProps(&back, dated.get()), kNoError);
  ASSERT_TRUE(back.creationDateKnown);
  const KSTimeRec& date = back.creationDate;
  EXPECT_EQ(std::tuple(date.year, date.month, date.day, date.hour, date.minute, date.second,
                       date.utcOffset),
            std::tuple(2024, 1, 2, 3, 4, 5, 3));
  EXPECT_FALSE(back.modDateKnown);

  // A date that cannot be read is refused, and the record does not call it known.
  KSCabPutInt(dated.get(), "creationDate", 1);
  // The conversion above set this to true; without the reset the check below would prove nothing.
  back.creationDateKnown = false;
  EXPECT_EQ(KSFileSysConvertCabToItemProps(&back, dated.get()), kErrBadParameter);
  EXPECT_FALSE(back.creationDateKnown);
  const CabPtr garbled(KSCabNew());
  CabPutString(garbled.get(), "modDate", "garbage");
  EXPECT_EQ(KSFileSysConvertCabToItemProps(&back, garbled.get()), kErrBadParameter);
  EXPECT_FALSE(back.modDateKnown);
  // A size of zero and one beyond the known record are refused both ways, while the shorter record
  // in the path test is accepted.
  for (const size_t size : {size_t{0}, sizeof(KSFileSysItemPropsRec) + 1}) {
    props.size = back.size = size;
    EXPECT_EQ(KSFileSysConvertItemPropsToCab(all.get(), &props), kErrBadParameter);
    EXPECT_EQ(KSFileSysConvertCabToItemProps(&back, all.get()), kErrBadParameter);
  }
}

TEST(CabinetUtilities, TolerantReadsAndColours) {
  const CabPtr cab(KSCabNew());
  KSCabPutText(cab.get(), "text", KSTextFromUnicode("RGB", kKSUTF8));
  KSCabPutInt(cab.get(), "int", 4);
  EXPECT_EQ(KSCabGetAtomTolerant(cab.get(), "text", 0), KSAtomFromString("RGB"));
  EXPECT_EQ(KSCabGetAtomTolerant(cab.get(), "int", 0), 0u);
  KSCabPutDouble(cab.get(), "up", 2.9);
  KSCabPutDouble(cab.get(), "down", -2.9);
  KSCabPutUns(cab.get(), "all", 0xFFFFFFFFu);
  // The tolerant read cuts off the fraction toward zero, 2.9 to 2 and -2.9 to -2, and takes
  // 0xFFFFFFFF by its bits as -1. `KSCabGetInt` would return the default for all three.
  EXPECT_EQ(KSCabGetIntTolerant(cab.get(), "up", 0), 2);
  EXPECT_EQ(KSCabGetIntTolerant(cab.get(), "down", 0), -2);
  EXPECT_EQ(KSCabGetIntTolerant(cab.get(), "all", 0), -1);
  // An absent key is no mistake; a value of another type is, and the assertion hook hears of it.
  static int reports = 0;
  current_thread->globals->assert_hook = [](const char*, int32_t, const char* expression) {
    // Counts only reports whose expression is "false", the form in which a value of the wrong type
    // is told.
    reports += std::string_view(expression) == "false";
  };
  EXPECT_EQ(KSCabGetAtomTolerant(cab.get(), "none", 7), 7u);
  EXPECT_EQ(KSCabGetIntTolerant(cab.get(), "none", 7), 7);
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(KSCabGetAtomTolerant(cab.get(), "up", 7), 7u);
  EXPECT_EQ(KSCabGetIntTolerant(cab.get(), "text", 7), 7);
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(reports, 2);

  const PDColorValue orange = {kPDDeviceRGB, {kKSFixedOne, kKSFixedOne / 2, 0}};
  const CabPtr colour(KSCabFromDeviceColor(&orange));
  // The name of the colour space under "0" and the three components after it.
  EXPECT_EQ(KSCabNumEntries(colour.get()), 4);
  PDColorValue read = {};
  ASSERT_TRUE(KSCabToDeviceColor(&read, colour.get()));
  EXPECT_EQ(read.space, kPDDeviceRGB);
  EXPECT_EQ(read.value[0], kKSFixedOne);
  EXPECT_EQ(read.value[1], kKSFixedOne / 2);
  EXPECT_EQ(read.value[2], 0);
  // Half is 127.5 of 255 and is cut to 127, which is 7F.
  EXPECT_EQ(KSCabGetPackedColor(colour.get(), kPDDeviceRGB, -1), 0xFF7F00);

  const CabPtr lab(KSCabNew());
  KSCabPutAtom(lab.get(), "0", KSAtomFromString("Lab"));
  KSCabPutDouble(lab.get(), "1", 0.5);
  // Lab is no device space, so nothing is converted, and the packed form gives back the caller's
  // default.
  EXPECT_FALSE(KSCabToDeviceColor(&read, lab.get()));
  EXPECT_EQ(KSCabGetPackedColor(lab.get(), kPDDeviceRGB, -5), -5);
}

}  // namespace
}  // namespace zolf
