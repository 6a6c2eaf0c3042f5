#include "startup/tables/built_in_table.h"

#include <mutex>

#include "runtime/error.h"
#include "runtime/hft.h"
#include "runtime/hft_records.h"

namespace zolf::startup {
namespace {

constexpr uint32_t kPrivateLine = 0x80000000;

enum class Forms { kOne, kTwo };

struct Table {
  const char* name;
  uint32_t version;
  uint32_t selector_count;
  Forms forms = Forms::kOne;
  TableEntries (*entries)() = nullptr;
  TableEntries (*checked_entries)() = nullptr;  // what differs in the form that clients get
  uint32_t oldest_version = 0;                  // on the private line, if the table is on it
  uint32_t newest_version = version;
  HFT built[2] = {};

  bool Serves(uint32_t asked) const {
    const bool is_public_version_of_private = (version & kPrivateLine) && !(asked & kPrivateLine);
    if (is_public_version_of_private) return asked <= (version & ~kPrivateLine);
    return asked >= oldest_version && asked <= newest_version;
  }
};

constexpr uint32_t kPrivate12 = kPrivateLine | 0xC0000;
constexpr uint32_t kPrivate13 = kPrivateLine | 0xD0000;

Table private_table = {"ZolfPriv", 0xB0000, 67, Forms::kOne, LibraryPrivateEntries};

Table tables[] = {
    {"Core", 0x50000, 14, Forms::kOne, CoreEntries},
    {"KestSupport", 0xA0000, 130, Forms::kOne, SupportEntries},
    {"KSExternalWarningHandler", 0x70000, 4, Forms::kOne, WarningHandlerEntries},
    {"Cos", 0x90000, 109, Forms::kOne, CosEntries},
    {"PDModel", kPrivate13, 670, Forms::kTwo, ModelEntries, CheckedModelEntries, kPrivate12},
    {"RaroRudu", kPrivate13, 549, Forms::kTwo, PrivateServiceEntries, CheckedPrivateServiceEntries,
     kPrivate12},
    {"CustomTool", 0xB0000, 4, Forms::kTwo, CustomToolEntries},
    {"KSExtra", 0x90000, 148, Forms::kOne, ExtraEntries},
    {"PDSRead", 0xD0000, 53, Forms::kOne, StructureReadEntries},
    {"PDSWrite", 0xD0000, 54, Forms::kTwo, StructureWriteEntries},
    {"ZolfLibrary", 0xD0000, 56, Forms::kOne, LibraryEntries},
    {"PDAlternatesPrivate", kPrivate13, 55, Forms::kOne, AlternatesPrivateEntries, nullptr,
     kPrivate13},
    {"PDDynamicViewPrivate", kPrivate13, 33, Forms::kOne, DynamicViewPrivateEntries, nullptr,
     kPrivate13},
    {"RavloCreationPrivate", kPrivate13, 30, Forms::kOne, RavloCreationPrivateEntries, nullptr,
     kPrivate13},
    {"PDMetadata", 0x80000, 14, Forms::kOne, MetadataEntries},
    {"KestColorHFT", 0xC0000, 64, Forms::kOne, ColorEntries},
    {"KestColorPrivateHFT", 0x60000, 9, Forms::kOne, ColorPrivateEntries},
    {"ExtPrint", 0x50000, 1, Forms::kOne, ExtPrintEntries, nullptr, 0, 0x60000},
    {"PagePDEContent", 0x60000, 15, Forms::kTwo, PageContentEntries, CheckedPageContentEntries},
    {"PDBates", 0x90000, 2, Forms::kOne, BatesEntries},
    {"PDSysFont", 0x40000, 15, Forms::kTwo, SysFontEntries},
    {"ZEZOvodRead", 0xC0000, 164, Forms::kTwo, ContentReadEntries, CheckedContentReadEntries},
    {"ZEZOvodWrite", 0xA0000, 168, Forms::kTwo, ContentWriteEntries, CheckedContentWriteEntries},
    {"ZEZOvodPrivate", 0x80000, 36, Forms::kTwo, ContentPrivateEntries, nullptr, 6},
    {"PD3D", 0x80000, 38, Forms::kOne, ThreeDEntries},
    {"PDGeospatial", 0x90000, 17, Forms::kOne, GeospatialEntries},
};

void Fill(HFT table, TableEntries (*entries)()) {
  if (!entries) return;
  for (const TableEntry& entry : entries())
    HFTSetEntry(table, entry.selector, entry.proc, entry.flags);
}

template <bool kChecked>
HFT Provide(HFTServer server, uint32_t version, void* client_data) {
  Table& table = *static_cast<Table*>(client_data);
  if (!table.Serves(version)) return nullptr;
  const std::lock_guard lock(hft_lock);
  if (HFT built = table.built[kChecked]) return built;
  const HFTCreateRec record{sizeof record, table.selector_count, table.version, nullptr};
  HFT fresh = HFTNewEx(server, &record);
  ScopeExit discard([&] { server->tables.pop_back(); });
  Fill(fresh, table.entries);
  if (kChecked) Fill(fresh, table.checked_entries);
  discard.Dismiss();
  return table.built[kChecked] = fresh;
}

void Destroy(HFTServer, void* client_data) {
  for (HFT& built : static_cast<Table*>(client_data)->built)
    HFTDestroy(std::exchange(built, nullptr));
}

void Register(Table& table) {
  const HFTServerProvideProc unchecked = table.forms == Forms::kTwo ? Provide<false> : nullptr;
  HFTServerNewEx(table.name, Provide<true>, Destroy, unchecked, nullptr, &table);
}

}  // namespace

void AssertFalse() { KSAssertFailed(__FILE_NAME__, __LINE__, "false"); }

uint64_t AssertFalseReturnZero() {
  AssertFalse();
  return 0;
}

void RegisterBuiltInTables(bool with_private_table) {
  for (Table& table : tables) Register(table);
  if (with_private_table) Register(private_table);
}

}  // namespace zolf::startup
