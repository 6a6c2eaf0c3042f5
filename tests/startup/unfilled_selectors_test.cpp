// Which selectors of the built-in tables still raise kErrUnfilledSelector, table by table, against
// the list kept in unfilled_selectors.txt, and how many selectors each table has and fills. A
// selector that is filled, or emptied, without the list changing fails here, and so does a line
// that says nothing of why the selector is empty.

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
  int32_t selectors;
  int32_t filled;
};

// Every table the library serves, asked at the version it is built at, with its count of
// selectors and of those that hold a procedure.
constexpr TableForm kTables[] = {
    {"Core", 0x50000, 14, 14},
    {"KestSupport", 0xA0000, 130, 130},
    {"KSExternalWarningHandler", 0x70000, 4, 4},
    {"Cos", 0x90000, 109, 109},
    {"PDModel", 0x800D0000, 670, 666},
    {"RaroRudu", 0x800D0000, 549, 541},
    {"CustomTool", 0xB0000, 4, 4},
    {"KSExtra", 0x90000, 148, 148},
    {"PDSRead", 0xD0000, 53, 53},
    {"PDSWrite", 0xD0000, 54, 54},
    {"ZolfLibrary", 0xD0000, 56, 56},
    {"ZolfPriv", 0xB0000, 67, 66},
    {"PDAlternatesPrivate", 0x800D0000, 55, 55},
    {"PDDynamicViewPrivate", 0x800D0000, 33, 33},
    {"RavloCreationPrivate", 0x800D0000, 30, 30},
    {"PDMetadata", 0x80000, 14, 14},
    {"KestColorHFT", 0xC0000, 64, 63},
    {"KestColorPrivateHFT", 0x60000, 9, 9},
    {"ExtPrint", 0x50000, 1, 1},
    {"PagePDEContent", 0x60000, 15, 15},
    {"PDBates", 0x90000, 2, 2},
    {"PDSysFont", 0x40000, 15, 15},
    {"ZEZOvodRead", 0xC0000, 164, 164},
    {"ZEZOvodWrite", 0xA0000, 168, 168},
    {"ZEZOvodPrivate", 0x80000, 36, 34},  // the editing layer leaves 4 and 5 empty
    {"PD3D", 0x80000, 38, 38},
    {"PDGeospatial", 0x90000, 17, 17},
};

// Why a selector may hold the stub.
const std::set<std::string> kReasons = {
    "unfilled",  // the interface leaves it empty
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
    int32_t selector = 1;
    for (; HFTHasEntry(table, selector); ++selector) {
      if (table[selector] == stub) empty.insert(selector);
    }
    EXPECT_EQ(selector - 1, form.selectors) << form.name;
    EXPECT_EQ(selector - 1 - static_cast<int32_t>(empty.size()), form.filled) << form.name;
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
