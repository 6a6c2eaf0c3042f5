#include "words/runs/role_map.h"

#include "runtime/atoms.h"
#include "runtime/error.h"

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

// Older or longer names of standard types, which a document's own mapping overrides.
constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
    {"Article", "Art"}, {"Division", "Div"}, {"Image", "Figure"},
    {"Label", "Lbl"},   {"List", "L"},       {"Section", "Sect"}};

}  // namespace

RoleMap::RoleMap(CosDict roles) {
  for (const std::string_view name : kBlockTypes) inline_[Intern(name)] = false;
  for (const std::string_view name : kInlineTypes) inline_[Intern(name)] = true;
  if (roles) {
    HashSet<KSAtom> types;
    for (const auto& [key, value] : roles) {
      types.insert(key.Atom());
      const auto name = value.AsName();
      if (name && !inline_.contains(*name)) types.insert(*name);
    }
    // A damaged entry ends the resolving, and the types resolved so far keep their standard ones.
    Try([&] {
      for (const KSAtom type : types) {
        const auto standard = ResolveChain(roles, type);
        if (standard && *standard != type) roles_.emplace(type, *standard);
      }
    });
  }
  for (const auto& [name, standard] : kAliases) {
    const KSAtom type = Intern(name);
    if (!Resolve(type)) roles_.emplace(type, Intern(standard));
  }
}

// The first standard type that the dictionary leads to from the type; none on a cycle or where
// the chain ends in a type that is not standard.
std::optional<KSAtom> RoleMap::ResolveChain(CosDict roles, KSAtom type) const {
  if (const auto known = roles_.find(type); known != roles_.end()) return known->second;
  HashSet<KSAtom> seen;
  for (KSAtom at = type;;) {
    const auto next = roles.FindName(at);
    if (!next || !seen.insert(*next).second) return std::nullopt;
    if (inline_.contains(*next)) return *next;
    at = *next;
  }
}

std::optional<KSAtom> RoleMap::Resolve(KSAtom type) const {
  if (const auto known = roles_.find(type); known != roles_.end()) return known->second;
  if (inline_.contains(type)) return type;
  return std::nullopt;
}

bool RoleMap::IsBlock(KSAtom type) const {
  const auto standard = Resolve(type);
  return standard && !inline_.at(*standard);
}

}  // namespace zolf::words
