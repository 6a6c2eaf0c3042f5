#include <atomic>
#include <fstream>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/atoms.h"
#include "runtime/containers.h"
#include "runtime/error.h"
#include "runtime/hash_table.h"
#include "runtime/hft.h"
#include "runtime/host_memory.h"
#include "runtime/notifications.h"
#include "runtime/purge.h"
#include "runtime/slots.h"
#include "runtime/thread.h"
#include "runtime/warnings.h"
#include "runtime/workers.h"
#include "support/failing_allocator.h"
#include "support/library.h"

namespace zolf {
namespace {

class Runtime : public testing::Test {
 public:
  static inline std::string trace;
  static void Note(void* letter) { trace += *static_cast<const char*>(letter); }
  static void* Letter(char letter) {
    static char letters[] = "abcd";
    return &letters[letter - 'a'];
  }

  Runtime() { trace.clear(); }
};

TEST_F(Runtime, AtomsKeepTheirNumbers) {
  const std::pair<const char*, KSAtom> pinned[] = {
      {"", 0},        {"startxref", 1},       {"F", 7},
      {"f", 8},       {"Type0", 258},         {"C", 556},
      {"space", 663}, {"daggerdbl", 740},     {"Euro", 1925},
      {"OC", 2045},   {"VRNL_FT_Annot", 3571}};
  for (const auto& [name, atom] : pinned) EXPECT_EQ(KSAtomFromString(name), atom) << name;
  for (KSAtom atom = 1; atom < kFirstRunTimeAtom; ++atom) ASSERT_EQ(FindAtom(AtomName(atom)), atom);

  const KSAtom next = KSAtomGetCount();
  EXPECT_EQ(KSAtomGetString(next), nullptr);
  EXPECT_FALSE(KSAtomExistsForString("startXref", nullptr));
  EXPECT_EQ(KSAtomFromString("startXref"), next);
  EXPECT_STREQ(KSAtomGetString(KSAtomNull), "");
}

// Four thousand million atoms are more than a test can make, so the number is asked for directly.
TEST_F(Runtime, TheLastAtomIsTheOneBeforeTheNumberOfNoAtom) {
  EXPECT_EQ(NextRunTimeAtom(kFirstRunTimeAtom), kFirstRunTimeAtom);
  EXPECT_EQ(NextRunTimeAtom(KSAtomNull - 1), KSAtomNull - 1);
  EXPECT_EQ(Try([] { NextRunTimeAtom(KSAtomNull); }), kErrNoMemory);
}

TEST_F(Runtime, BlocksOfAHostsAllocatorAreAlignedAndKeepTheirBytes) {
  test::FailEachAllocation([] {
    Vector<Bytes> blocks(300);
    for (size_t size = 1; size < blocks.size(); size += 7) {
      for (Bytes& block : std::span(blocks).first(size < 20 ? blocks.size() : 2)) {
        block.reserve(size);
        block.resize(size, 7);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(block.data()) % 16, 0u);
        ASSERT_EQ(std::count(block.begin(), block.end(), 7), static_cast<ptrdiff_t>(size));
      }
    }
    EXPECT_EQ(KScalloc(0x10000, 0x10000), nullptr);
    EXPECT_EQ(KScalloc((size_t{1} << 32) + 1, 1), nullptr);
  });
}

// A host that counts its blocks gets back, at the last shut-down, the large ones that were never
// freed, also after they were moved; only pages that still hold a small block stay out.
TEST_F(Runtime, TheLastShutdownGivesTheHostBackItsLargeBlocks) {
  test::StopLibrary();
  test::FailingAllocator allocator;
  const ZolfMemProcs procs = allocator.procs();
  ZolfInitData data = test::InitDataWithMemory(procs);
  ASSERT_EQ(ZolfInit(&data), kNoError);
  KSmalloc(129);
  void* moved = KSrealloc(KSmalloc(5000), 70000);
  ASSERT_NE(moved, nullptr);
  void* freed = KSmalloc(300);
  KSfree(freed);
  ZolfTerm();
  EXPECT_EQ(allocator.live_blocks(), 0);
  EXPECT_EQ(BlocksGivenBackAtLastShutdown(), 2u);
}

// Moving a block takes a new one and frees the old, as the host can tell from its own procedures:
// its realloc is never called, and a block shrunk to a small size comes from the pool.
TEST_F(Runtime, AMovedBlockIsANewBlockWithTheOldBytes) {
  struct Counts {
    int mallocs = 0, reallocs = 0, frees = 0;
  };
  static Counts counts;
  counts = {};
  static const ZolfMemProcs procs = {[](void*, size_t size) {
                                       ++counts.mallocs;
                                       return std::malloc(size);
                                     },
                                     [](void*, void* block, size_t size) {
                                       ++counts.reallocs;
                                       return std::realloc(block, size);
                                     },
                                     [](void*, void* block) {
                                       ++counts.frees;
                                       std::free(block);
                                     },
                                     nullptr, nullptr};
  test::RestartLibrary(test::InitDataWithMemory(procs));
#ifdef ZOLF_SANITIZED
  constexpr bool kPooled = false;
#else
  constexpr bool kPooled = true;
#endif
  // A live block of each small size, so that the pool has a page for them.
  void* kept[] = {KSmalloc(50), KSmalloc(20), KSmalloc(100)};
  struct Move {
    size_t from, to;
    bool host_block_after;  // with small blocks pooled
  };
  const Move moves[] = {{200, 400, true}, {400, 50, false}, {50, 100, false},
                        {100, 20, false}, {20, 300, true},  {300, 129, true}};
  for (const Move& move : moves) {
    auto* block = static_cast<uint8_t*>(KSmalloc(move.from));
    ASSERT_NE(block, nullptr);
    for (size_t i = 0; i < move.from; ++i) block[i] = static_cast<uint8_t>(i * 7 + 1);
    const Counts before = counts;
    auto* moved = static_cast<uint8_t*>(KSrealloc(block, move.to));
    ASSERT_NE(moved, nullptr);
    const bool host_block = !kPooled || move.host_block_after;
    EXPECT_EQ(counts.mallocs - before.mallocs, host_block ? 1 : 0) << move.from << "->" << move.to;
    EXPECT_EQ(counts.frees - before.frees, !kPooled || move.from > 128 ? 1 : 0)
        << move.from << "->" << move.to;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) % 16, 0u);
    for (size_t i = 0; i < std::min(move.from, move.to); ++i) {
      ASSERT_EQ(moved[i], static_cast<uint8_t>(i * 7 + 1)) << move.from << "->" << move.to;
    }
    KSfree(moved);
  }
  EXPECT_EQ(counts.reallocs, 0);
  for (void* block : kept) KSfree(block);
}

// Neither allocator can tell the size of a block that it did not hand out through the library, so
// moving one is refused rather than read from memory in front of it or handed to the C library,
// which would abort the process.
TEST_F(Runtime, MovingABlockThatTheLibraryDidNotMakeRaises) {
  static const ZolfMemProcs procs = {
      [](void*, size_t size) { return std::malloc(size); },
      [](void*, void* block, size_t size) { return std::realloc(block, size); },
      [](void*, void* block) { std::free(block); }, nullptr, nullptr};
  for (const bool host : {false, true}) {
    SCOPED_TRACE(host ? "the host's allocator" : "the C library's allocator");
    test::RestartLibrary(host ? test::InitDataWithMemory(procs) : test::InitData());
    alignas(16) std::array<uint8_t, 256> foreign = {};
    for (const size_t offset : {64, 128}) {
      EXPECT_RAISES(kErrInternal, KSrealloc(foreign.data() + offset, 500));
      foreign.fill(0xA5);
    }
#ifndef ZOLF_SANITIZED  // the sanitizer rightly reports the read in front of the block
    void* const hosts_own = std::malloc(64);
    EXPECT_RAISES(kErrInternal, KSrealloc(hosts_own, 100));
    std::free(hosts_own);
#endif
    for (const size_t size : {40, 4000}) {
      void* ours = KSrealloc(KSmalloc(size), 300);
      EXPECT_NE(ours, nullptr);
      KSfree(ours);
    }
  }
}

TEST_F(Runtime, PurgeProceduresRunByPriorityAndMayRaise) {
  const KSPurgeProc purge = [](uint64_t, void* letter) -> KSBool {
    Note(letter);
    KSPurgeMemory(UINT64_MAX);
    Raise(kErrInternal);
  };
  KSMemoryRegisterPurgeProc(purge, Letter('b'), 5);
  KSMemoryRegisterPurgeProc(purge, Letter('a'), 9);
  KSMemoryRegisterPurgeProc(purge, Letter('c'), 5);
  KSPurgeMemory(1 << 20);
  KSPurgeMemory(UINT64_MAX);
  EXPECT_EQ(trace, "abc");
}

template <Layer kOfLayer, char kLetter>
struct Noted {
  static constexpr Layer kLayer = kOfLayer;
  ~Noted() { Runtime::trace += kLetter; }
};

TEST_F(Runtime, SlotsGoFromTheHighestLayerDown) {
  SlotSet slots;
  slots.Get<Noted<Layer::kCos, 'c'>>();
  slots.Get<Noted<Layer::kWords, 'a'>>();
  slots.Get<Noted<Layer::kCos, 'b'>>();
  slots.Clear();
  EXPECT_EQ(trace, "abc");
}

template <int kId>
struct Numbered {
  static constexpr Layer kLayer = Layer::kRuntime;
  int id = kId;
};

// A slot type gets its number when a set first makes its slot; sets on other threads making theirs
// at the same moment find each where they put it, and a type that no set has made is in none.
TEST_F(Runtime, SlotTypesNumberedOnManyThreadsAtOnceKeepApart) {
  std::atomic<int> wrong = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      SlotSet slots;
      if (slots.Find<Numbered<1>>()) ++wrong;
      slots.Get<Numbered<1>>();
      slots.Get<Numbered<2>>();
      slots.Get<Numbered<3>>();
      if (slots.Find<Numbered<1>>()->id != 1 || slots.Find<Numbered<2>>()->id != 2 ||
          slots.Find<Numbered<3>>()->id != 3) {
        ++wrong;
      }
      slots.Erase<Numbered<4>>();
      slots.Erase<Numbered<2>>();
      if (slots.Find<Numbered<2>>() || slots.Find<Numbered<4>>()) ++wrong;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

void LeaveAndRaise(void* letter) {
  Runtime::Note(letter);
  Unsubscribe(kPDDocDidOpen, LeaveAndRaise, letter);
  Unsubscribe(kPDDocDidOpen, Runtime::Note, Runtime::Letter('d'));
  KSRaise(kErrInternal);
}

TEST_F(Runtime, ClientsAreCalledInOrderWhateverOneOfThemDoes) {
  Subscribe(kPDDocDidOpen, Note, Letter('c'), 5);
  Subscribe(kPDDocDidOpen, Note, Letter('a'), -3);
  Subscribe(kPDDocDidOpen, Note, Letter('d'));
  Subscribe(kPDDocDidOpen, LeaveAndRaise, Letter('b'));
  testing::internal::CaptureStderr();
  Broadcast(kPDDocDidOpen);
  // The failure is logged, once, with its code, at the header line that declares the notification.
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_EQ(logged, "HANDLER notifications.h line " + std::to_string(DeclaredAt(kPDDocDidOpen)) +
                        " (err 0x40000001)\n");
  Broadcast(kPDDocDidOpen);
  EXPECT_EQ(trace, "abcac");
  EXPECT_RAISES(kErrBadParameter, PINotifyRegisterMain(
                                      137, nullptr, [] {}, nullptr, 0));
}

// Every selector that the public header declares is known by the line that declares it.
TEST_F(Runtime, NotificationsKnowWhereTheHeaderDeclaresThem) {
  std::ifstream header(ZOLF_INCLUDE_DIR "/zolf/notifications.h");
  ASSERT_TRUE(header);
  const std::regex table("typedef enum (\\w+) \\{"), entry("\\s+k\\w+ = (\\d+),.*");
  std::string line, kind;
  int checked = 0;
  for (int number = 1; std::getline(header, line); ++number) {
    std::smatch match;
    if (std::regex_match(line, match, table)) {
      kind = match[1];
    } else if (line.starts_with("}")) {
      kind.clear();
    } else if (!kind.empty() && std::regex_match(line, match, entry)) {
      const int value = std::stoi(match[1]);
      const Notification notification =
          kind == "KVNotification" ? Notification(static_cast<KVNotification>(value))
          : kind == "KVPrivateNotification"
              ? Notification(static_cast<KVPrivateNotification>(value))
              : Notification(static_cast<KVFontNotification>(value));
      EXPECT_EQ(DeclaredAt(notification), number) << line;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

void LeaveItself(void* letter) {
  Runtime::Note(letter);
  Unsubscribe(kPDDocDidOpen, LeaveItself, letter);
}

// A client that leaves during a broadcast is called no more; one that is taken out before its turn
// is not called; of two equal registrations one leave takes out the first.
TEST_F(Runtime, ClientsThatLeaveDuringABroadcast) {
  static const auto leave = [](void* letter) {
    Note(letter);
    Unsubscribe(kPDDocDidOpen, Note, Letter('c'));
  };
  Subscribe(kPDDocDidOpen, LeaveItself, Letter('a'), 1);
  Subscribe(kPDDocDidOpen, +leave, Letter('b'), 2);
  Subscribe(kPDDocDidOpen, Note, Letter('c'), 3);
  Subscribe(kPDDocDidOpen, Note, Letter('d'), 4);
  Subscribe(kPDDocDidOpen, Note, Letter('d'), 4);
  EXPECT_EQ(PINotifyCountMainClients(kPDDocDidOpen), 5);
  Broadcast(kPDDocDidOpen);
  EXPECT_EQ(trace, "abdd");
  Unsubscribe(kPDDocDidOpen, Note, Letter('d'));
  Unsubscribe(kPDDocDidOpen, +leave, Letter('b'));
  Broadcast(kPDDocDidOpen);
  EXPECT_EQ(trace, "abddd");
  EXPECT_EQ(PINotifyCountMainClients(kPDDocDidOpen), 1);
  EXPECT_EQ(PINotifyCountMainClients(137), 0);
  EXPECT_RAISES(kErrBadParameter, PINotifyRegisterMain(
                                      -1, nullptr, [] {}, nullptr, 0));
  Unsubscribe(kPDDocDidOpen, Note, Letter('d'));
}

// Client records come from an element pool: when the host refuses it more memory, registering
// raises the pool's own code and links nothing, and the clients already there are still called.
TEST_F(Runtime, RegisteringWhenTheClientPoolCannotGrowRaisesItsCode) {
  static test::RefusingSizes memory;
  memory.Restart();
  Subscribe(kPDDocDidOpen, Note, Letter('a'));
  memory.refused_from = 0;
  int registered = 0;
  KSErrorCode code = kNoError;
  while (!code && registered < 100000) {
    code = Try([&] {
      KVExtensionMgrRegisterNotification(kPDDocDidOpen, nullptr,
                                         reinterpret_cast<KVNotificationProc>(Note), Letter('b'));
    });
    if (!code) ++registered;
  }
  memory.refused_from = SIZE_MAX;
  EXPECT_EQ(code, kErrPoolExhausted);
  EXPECT_EQ(PINotifyCountMainClients(kPDDocDidOpen), registered + 1);
  Broadcast(kPDDocDidOpen);
  EXPECT_EQ(trace, std::string(registered, 'b') + "a");
  Unsubscribe(kPDDocDidOpen, Note, Letter('a'));
  for (int i = 0; i < registered; ++i) Unsubscribe(kPDDocDidOpen, Note, Letter('b'));
  EXPECT_EQ(PINotifyCountMainClients(kPDDocDidOpen), 0);
}

// A replacement is a pool element too: a table that cannot record one raises the pool's code and
// keeps the entry that it had.
TEST_F(Runtime, AReplacementThatCannotBeRecordedRaisesThePoolsCode) {
  static test::RefusingSizes memory;
  memory.Restart();
  HFTServer server = HFTServerNewEx(
      "Refused", [](HFTServer, uint32_t, void*) { return HFT(); }, nullptr, nullptr, nullptr,
      nullptr);
  const HFT table = HFTNew(server, 1);
  const HFTEntry entries[] = {[] { trace += 'a'; }, [] { trace += 'b'; }};
  memory.refused_from = 0;
  KSErrorCode code = kNoError;
  HFTEntry last = table[1];
  for (int i = 0; !code && i < 100000; ++i) {
    code = Try([&] { HFTReplaceEntry(table, 1, entries[i % 2], kHFTEntryReplaceable); });
    if (!code) last = entries[i % 2];
  }
  memory.refused_from = SIZE_MAX;
  EXPECT_EQ(code, kErrPoolExhausted);
  EXPECT_EQ(table[1], last);
  HFTDestroy(table);
}

TEST_F(Runtime, ReplacementsChainAndReachBothFormsOfATable) {
  static HFT forms[2];
  HFTServer server = HFTServerNewEx(
      "Twins", [](HFTServer, uint32_t, void*) { return forms[0]; }, nullptr,
      [](HFTServer, uint32_t, void*) { return forms[1]; }, nullptr, nullptr);
  for (HFT& form : forms) form = HFTNew(server, 1);
  const HFTEntry stub = forms[0][1], a = [] { trace += 'a'; }, b = [] { trace += 'b'; };
  HFTReplaceEntry(forms[0], 1, a, kHFTEntryReplaceable);
  HFTReplaceEntry(forms[1], 1, b, 0);
  EXPECT_RAISES(kErrNotReplaceable, HFTReplaceEntry(forms[0], 1, a, 0));
  EXPECT_EQ(HFTGetReplacedEntry(forms[0], 1, b), a);
  HFTUnreplaceEntry(forms[0], 1, a, nullptr);
  HFTUnreplaceEntry(forms[0], 2, b, nullptr);
  EXPECT_EQ(forms[1][1], b);
  EXPECT_EQ(HFTGetReplacedEntry(forms[1], 1, b), stub);

  HFTDestroy(forms[0]);
  EXPECT_EQ(HFTGetReplacedEntry(forms[0], 1, b), nullptr);
  EXPECT_RAISES(kErrUnfilledSelector, forms[0][1]());
}

// A host's procedure that waits for another thread to look a table up.
bool OtherThreadLooksUp() {
  auto lookup = std::async(std::launch::async, [] {
    const test::StartedLibrary library;
    return KSGetHFTByNameAndVersion(atoms::Core, 0) != nullptr;
  });
  const bool finished = lookup.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  static std::future<bool> stuck;
  if (!finished) stuck = std::move(lookup);  // joined once the lock is given up
  return finished && lookup.get();
}

TEST_F(Runtime, TablesTakeTheirProceduresFromARecordLongerThanSixteenBytes) {
  const HFTServer server = HFTServerNew(
      "Plain", [](HFTServer, uint32_t, void*) -> HFT { return nullptr; }, nullptr, nullptr);
  const HFTEntry a = [] { trace += 'a'; };
  HFTEntry procedures[] = {a, a};
  HFTCreateRec record = {16, 2, 0x10000, procedures};
  const HFT bare = HFTNewEx(server, &record);
  EXPECT_RAISES(kErrUnfilledSelector, bare[1]());
  // Any record longer than 16 bytes has the procedures.
  record.size = 17;
  const HFT longer = HFTNewEx(server, &record);
  longer[1]();
  EXPECT_EQ(trace, "a");
  record.size = sizeof record;
  const HFT filled = HFTNewEx(server, &record);
  filled[2]();
  EXPECT_EQ(trace, "aa");
  EXPECT_EQ(HFTGetVersion(filled), 0x10000u);
  for (const int32_t selector : {0, 3})
    EXPECT_RAISES(kErrNotReplaceable, HFTReplaceEntry(filled, selector, a, 0)) << selector;
  HFTDestroy(filled);
  EXPECT_EQ(HFTGetVersion(filled), kHFTNoVersion);
  HFTDestroy(longer);
  HFTDestroy(bare);
  HFTServerDestroy(server);
}

TEST_F(Runtime, ServersCallTheirHostsProceduresWithoutTheLock) {
  static HFT forms[2];
  static bool looked_up[2];
  HFTServer server = HFTServerNewEx(
      "Waiting", [](HFTServer, uint32_t, void*) { return forms[0]; },
      [](HFTServer, void*) { looked_up[0] = OtherThreadLooksUp(); },
      [](HFTServer, uint32_t, void*) {
        if (forms[1]) looked_up[1] = OtherThreadLooksUp();
        return forms[1];
      },
      nullptr, nullptr);
  forms[0] = HFTNew(server, 1);
  forms[1] = HFTNew(server, 1);
  HFTReplaceEntryEx(
      forms[0], 1, [] {}, nullptr, 0);
  EXPECT_TRUE(looked_up[1]);
  HFTServerDestroy(server);
  EXPECT_TRUE(looked_up[0]);
}

TEST_F(Runtime, AWorkersFirstFailureStays) {
  using namespace GXThreading;
  for (const WorkerKind kind : {WorkerKind::kGeneric, WorkerKind::kInline}) {
    const auto worker = CreateWorker(kind);
    worker->Schedule({nullptr, [](void*) { return 7u; }, "fails"});
    for (int i = 0; i < 50; ++i) worker->Schedule({nullptr, [](void*) { return 0u; }, "succeeds"});
    worker->Wait();
    EXPECT_EQ(worker->GetStatus(), 7u);
  }
  std::atomic<size_t> sum = 0;
  ParallelFor(1000, [&](size_t index) { sum += index; });
  EXPECT_EQ(sum, 499500u);
  EXPECT_RAISES(kErrTooComplex,
                ParallelFor(99, [](size_t index) { Require(index != 50, kErrTooComplex); }));
}

TEST_F(Runtime, WarningsReachTheHandlersThatWantThem) {
  const KSExternalWarningProc handler = [](uint32_t, uint32_t, void*, uint32_t, uint16_t, void*,
                                           void* letter) { Note(letter); };
  KSExternalWarningAddHandler(handler, kKSWarningFont, Letter('b'));
  KSExternalWarningAddHandler(handler, kKSWarningOpening, Letter('a'));
  KSExternalWarningAddHandler(handler, kKSWarningFont, Letter('a'));
  KSExternalWarningReport(kKSWarningFont, 0, nullptr, 0, 0, nullptr);
  KSExternalWarningSetFlags(handler, kKSWarningFont, Letter('a'));
  KSExternalWarningReport(kKSWarningFont, 0, nullptr, 0, 0, nullptr);
  EXPECT_EQ(trace, "bab");
}

TEST_F(Runtime, APlugInsHashTableKeepsItsWalkOrder) {
  KSHashTable* table = KSHashTableNew(1, 1, 0, nullptr, nullptr);
  for (const char* key : {"a", "b", "c", "d"}) KSHashTableAdd(table, key, nullptr);
  EXPECT_NE(KSHashTableFind(table, "c"), nullptr);
  EXPECT_TRUE(KSHashTableRemove(table, "c"));
  EXPECT_EQ(KSHashTableFind(table, "c"), nullptr);
  KSHashTableEnum(
      table, [](void*, void* key, void*) -> KSBool { return Note(key), true; }, nullptr);
  EXPECT_EQ(trace, "adb");
  EXPECT_EQ(KSHashTableHashKey("\1\2", 2, 7), 6);
  KSHashTableDestroy(table);
}

// Past the last found record, only a compare answer of exactly 1 is a match.
TEST_F(Runtime, APlugInsHashTableMatchesOnlyWhereItsCompareAnswersOne) {
  KSHashTable* table =
      KSHashTableNew(7, 1, 0, nullptr, [](const void* key, const void* record, uint16_t) -> KSBool {
        return *static_cast<const char*>(key) == *static_cast<const char*>(record) ? 2 : 0;
      });
  KSHashTableAdd(table, "A", nullptr);
  EXPECT_EQ(KSHashTableFind(table, "A"), nullptr);
  EXPECT_FALSE(KSHashTableRemove(table, "A"));
  KSHashTableDestroy(table);
}

// A null table is reported and gives nothing, as the other containers do.
TEST_F(Runtime, APlugInsNullHashTableIsReportedAndLeftAlone) {
  static int reports;
  reports = 0;
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) { ++reports; };
  EXPECT_EQ(KSHashTableFind(nullptr, "A"), nullptr);
  EXPECT_FALSE(KSHashTableRemove(nullptr, "A"));
  KSHashTableAdd(nullptr, "A", nullptr);
  KSHashTableEnum(
      nullptr, [](void*, void*, void*) -> KSBool { return true; }, nullptr);
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(reports, 4);
}

}  // namespace
}  // namespace zolf
