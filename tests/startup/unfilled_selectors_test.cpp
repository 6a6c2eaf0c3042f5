// Which selectors of the built-in tables still raise kErrUnfilledSelector, table by table, against
// the list kept in unfilled_selectors.txt. A selector that is filled, or emptied, without the list
// changing fails here, and so does a line that says nothing of why the selector is empty.

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "runtime/atoms.h"
#include "runtime/hft.h"
#include "support/library.h"

namespace zolf {
namespace {

struct TableForm {
  const char* name;
  uint32_t version;
};

// Every table the library serves, asked at the version it is built at.
constexpr TableForm kTables[] = {
    {"Core", 0x50000},
    {"KestSupport", 0xA0000},
    {"KSExternalWarningHandler", 0x70000},
    {"Cos", 0x90000},
    {"PDModel", 0x800D0000},
    {"RaroRudu", 0x800D0000},
    {"CustomTool", 0xB0000},
    {"KSExtra", 0x90000},
    {"PDSRead", 0xD0000},
    {"PDSWrite", 0xD0000},
    {"ZolfLibrary", 0xD0000},
    {"ZolfPriv", 0xB0000},
    {"PDAlternatesPrivate", 0x800D0000},
    {"PDDynamicViewPrivate", 0x800D0000},
    {"RavloCreationPrivate", 0x800D0000},
    {"PDMetadata", 0x80000},
    {"KestColorHFT", 0xC0000},
    {"KestColorPrivateHFT", 0x60000},
    {"ExtPrint", 0x50000},
    {"PagePDEContent", 0x60000},
    {"PDBates", 0x90000},
    {"PDSysFont", 0x40000},
    {"ZEZOvodRead", 0xC0000},
    {"ZEZOvodWrite", 0xA0000},
    {"ZEZOvodPrivate", 0x80000},
    {"PD3D", 0x80000},
    {"PDGeospatial", 0x90000},
};

// Why a selector may hold the stub.
const std::set<std::string> kReasons = {
    "unfilled",  // the interface leaves it empty, or names no procedure for it
    "unnamed",   // a "RaroRudu" selector that no part of the interface names
    "later",     // filled by later work, whose area follows
};

using Selectors = std::map<std::string, std::set<int32_t>>;

Selectors Listed() {
  std::ifstream in(ZOLF_UNFILLED_SELECTORS);
  EXPECT_TRUE(in) << ZOLF_UNFILLED_SELECTORS;
  Selectors listed;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string table, reason, area;
    int32_t selector = 0;
    fields >> table >> selector >> reason >> area;
    EXPECT_TRUE(kReasons.count(reason)) << "line " << number << ": " << line;
    EXPECT_EQ(reason == "later", !area.empty()) << "line " << number << ": " << line;
    EXPECT_TRUE(listed[table].insert(selector).second) << "line " << number << " repeats";
  }
  return listed;
}

Selectors Unfilled() {
  const HFT model = KSGetHFTByNameAndVersion(atoms::PDModel, 0xD0000);
  const HFTEntry stub = model[277];  // left empty by the interface
  EXPECT_RAISES(kErrUnfilledSelector, stub());
  Selectors unfilled;
  for (const TableForm& form : kTables) {
    const HFT table = KSGetHFTByNameAndVersion(KSAtomFromString(form.name), form.version);
    EXPECT_TRUE(table) << form.name;
    if (!table) continue;
    std::set<int32_t>& empty = unfilled[form.name];
    for (int32_t selector = 1; HFTHasEntry(table, selector); ++selector) {
      if (table[selector] == stub) empty.insert(selector);
    }
  }
  return unfilled;
}

TEST(UnfilledSelectors, AreThoseTheListNames) {
  Selectors listed = Listed();
  const Selectors unfilled = Unfilled();
  for (const auto& [table, selectors] : unfilled) {
    const std::set<int32_t>& expected = listed[table];
    for (const int32_t selector : selectors) {
      EXPECT_TRUE(expected.count(selector)) << table << " " << selector << " holds the stub";
    }
    for (const int32_t selector : expected) {
      EXPECT_TRUE(selectors.count(selector)) << table << " " << selector << " is filled now";
    }
  }
  for (const auto& [table, selectors] : listed) {
    EXPECT_TRUE(unfilled.count(table)) << "no table " << table;
  }
}

}  // namespace
}  // namespace zolf
