// Warning handlers as a plug-in registers them, through their function table.

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/warnings.h"
#include "support/library.h"
#include "zolf/atom.h"
#include "zolf/hft.h"

namespace zolf {
namespace {

using Heard = std::vector<std::pair<uint32_t, void*>>;
Heard heard;

void First(uint32_t kind, uint32_t, void*, uint32_t, uint16_t, void*, void* client_data) {
  heard.emplace_back(kind, client_data);
}
void Second(uint32_t kind, uint32_t, void*, uint32_t, uint16_t, void*, void* client_data) {
  heard.emplace_back(kind | 0x100, client_data);
}

struct WarningTable {
  using Add = void (*)(KSExternalWarningProc, uint32_t, void*);
  using Remove = void (*)(KSExternalWarningProc, void*);
  using GetFlags = uint32_t (*)(KSExternalWarningProc, void*);

  HFT table = KSGetHFTByNameAndVersion(KSAtomFromString("KSExternalWarningHandler"), 0x70000);
  Add add = reinterpret_cast<Add>(table[1]);
  Remove remove = reinterpret_cast<Remove>(table[2]);
  Add set_flags = reinterpret_cast<Add>(table[3]);
  GetFlags get_flags = reinterpret_cast<GetFlags>(table[4]);
};

TEST(WarningHandlers, TableKeepsOneMaskPerPairAndCallsInAddressOrder) {
  ASSERT_EQ(KSGetHFTByNameAndVersion(KSAtomFromString("KSExternalWarningHandler"), 0x70001),
            nullptr);
  const WarningTable t;
  ASSERT_NE(t.table, nullptr);
  EXPECT_EQ(HFTGetVersion(t.table), 0x70000u);
  int a = 0;
  int b = 0;
  heard.clear();
  EXPECT_FALSE(KSExternalWarningHasHandlers());
  t.add(&Second, kKSWarningCrossReference, &a);
  t.add(&First, kKSWarningCrossReference, &b);
  t.add(&First, kKSWarningCrossReference | kKSWarningMetadata, &a);
  t.add(&First, kKSWarningMetadata, &b);  // the pair is known: its mask stays
  EXPECT_EQ(t.get_flags(&First, &b), uint32_t{kKSWarningCrossReference});
  EXPECT_EQ(t.get_flags(&Second, &b), 0u);

  KSExternalWarningReport(kKSWarningCrossReference, 7, nullptr, 0, 0, nullptr);
  // In order of procedure address, then of client data; not in order of registration.
  struct Entry {
    KSExternalWarningProc proc;
    void* data;
    uint32_t tag;
  };
  std::vector<Entry> entries = {{&Second, &a, 0x100}, {&First, &b, 0}, {&First, &a, 0}};
  std::ranges::sort(entries, [](const Entry& x, const Entry& y) {
    const auto px = reinterpret_cast<uintptr_t>(x.proc);
    const auto py = reinterpret_cast<uintptr_t>(y.proc);
    return px != py ? px < py
                    : reinterpret_cast<uintptr_t>(x.data) < reinterpret_cast<uintptr_t>(y.data);
  });
  Heard expected;
  for (const Entry& entry : entries) expected.emplace_back(2 | entry.tag, entry.data);
  EXPECT_EQ(heard, expected);

  heard.clear();
  EXPECT_FALSE(KSExternalWarningIsWanted(kKSWarningFont));
  t.set_flags(&Second, kKSWarningMetadata, &a);
  t.set_flags(&Second, kKSWarningFont, &b);  // unknown pair: ignored
  EXPECT_EQ(t.get_flags(&Second, &b), 0u);
  KSExternalWarningReport(kKSWarningMetadata, 8, nullptr, 0, 0, nullptr);
  EXPECT_EQ(heard.size(), 2u);  // (First, a) and (Second, a); (First, b) listens for 2 only

  // Another thread has its own set.
  std::thread([] {
    const test::StartedLibrary library;
    EXPECT_FALSE(KSExternalWarningHasHandlers());
    KSExternalWarningReport(kKSWarningMetadata, 8, nullptr, 0, 0, nullptr);
  }).join();
  EXPECT_EQ(heard.size(), 2u);

  t.remove(&First, &a);
  t.remove(&First, &b);
  t.remove(&Second, &b);  // unknown: ignored
  EXPECT_TRUE(KSExternalWarningHasHandlers());
  t.remove(&Second, &a);
  EXPECT_FALSE(KSExternalWarningHasHandlers());
  heard.clear();
  KSExternalWarningReport(kKSWarningMetadata, 8, nullptr, 0, 0, nullptr);
  EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace zolf
