#include "document/security/permissions.h"
#include "runtime/atoms.h"
#include "runtime/hft.h"
#include "support/library.h"
#include "zolf/document.h"

namespace zolf {
namespace {

constexpr uint32_t kModelVersion = 0xD0000;
constexpr int kSetInfo = 105;
constexpr int kUnfilled = 277;

template <auto Function>
auto EntryLike(HFT table, int selector) {
  return reinterpret_cast<decltype(Function)>(table[selector]);
}

TEST(Tables, OnlyTheClientsFormAsksForPermission) {
  const HFT client = KSGetHFTByNameAndVersion(atoms::PDModel, kModelVersion);
  const HFT unchecked = KSGetHFTByNameAndVersionEx(atoms::PDModel, kModelVersion);
  const PDDoc doc = PDDocCreate();
  EntryLike<PDDocSetInfo>(client, kSetInfo)(doc, "Title", "a", 1);

  PDDocDenyPermission(doc, kPDPermObjDoc, kPDPermOpModify);
  EXPECT_RAISES(kErrNotPermitted, EntryLike<PDDocSetInfo>(client, kSetInfo)(doc, "Title", "bb", 2));
  EXPECT_EQ(PDDocGetInfo(doc, "Title", nullptr, 0), 1);
  EntryLike<PDDocSetInfo>(unchecked, kSetInfo)(doc, "Title", "ccc", 3);
  EXPECT_EQ(PDDocGetInfo(doc, "Title", nullptr, 0), 3);

  EXPECT_RAISES(kErrUnfilledSelector, client[kUnfilled]());
  PDDocClose(doc);
}

}  // namespace
}  // namespace zolf
