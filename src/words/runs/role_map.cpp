#include "words/runs/role_map.h"

#include <algorithm>

#include "runtime/atoms.h"

namespace zolf::words {
namespace {

// clang-format off
constexpr std::string_view kBlockTypes[] = {
    "Group", "StructureRoot", "TBody", "TD", "TFoot", "TH", "THead", "TR", "Art", "BlockQuote",
    "Caption", "Document", "Div", "Index", "NonStruct", "Part", "Private", "Sect", "TOC", "TOCI",
    "H", "H1", "H2", "H3", "H4", "H5", "H6", "L", "LBody", "LI", "Lbl", "P", "Table"};
constexpr std::string_view kInlineTypes[] = {
    "Annot", "BibEntry", "Code", "Figure", "Form", "Formula", "Link", "Note", "Quote", "Reference",
    "RB", "RP", "RT", "Ruby", "Span", "Warichu", "WP", "WT"};
// clang-format on
constexpr std::string_view kOlderBlockTypes[] = {"Article", "Division", "Label", "List", "Section"};

bool IsAmong(std::string_view type, std::span<const std::string_view> types) {
  return std::ranges::find(types, type) != types.end();
}

}  // namespace

// The first standard type along the document's mappings; the type itself if they lead to none.
std::string_view RoleMap::Resolve(KSAtom type) const {
  HashSet<KSAtom> seen;
  for (auto role = roles_.FindName(type); role && seen.insert(*role).second;
       role = roles_.FindName(*role)) {
    const std::string_view name = AtomName(*role);
    if (IsAmong(name, kBlockTypes) || IsAmong(name, kInlineTypes)) return name;
  }
  return AtomName(type);
}

bool RoleMap::IsBlock(KSAtom type) {
  if (const auto known = answers_.find(type); known != answers_.end()) return known->second;
  const std::string_view name = Resolve(type);
  return answers_[type] = IsAmong(name, kBlockTypes) || IsAmong(name, kOlderBlockTypes);
}

}  // namespace zolf::words
