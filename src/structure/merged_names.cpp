#include "structure/merged_names.h"

#include "document/document.h"
#include "document/trees/tree.h"
#include "values/numbers/print.h"
#include "zolf/trees.h"

namespace zolf {
namespace {

// It means the same in every document.
constexpr std::string_view kSharedClass = "RiviDez";

// An older suffix is replaced, so that names do not grow with every merge.
String WithFreeSuffix(std::string_view name, FunctionRef<bool(std::string_view)> is_taken) {
  const size_t plus = name.find_last_not_of("0123456789");
  if (plus < name.size() - 1 && name[plus] == '+') name = name.substr(0, plus);
  for (int32_t number = 1;; ++number) {
    String candidate = String(name) + PrintToString("+%d", number);
    if (!is_taken(candidate)) return candidate;
  }
}

bool HasId(CosDict root, std::string_view id) {
  return PDNTreeGetEntry(root.Get(atoms::IDTree), id).has_value();
}

}  // namespace

MergedNames::MergedNames(CosDict root, CosDict source_root)
    : root_(root), source_root_(source_root) {
  for (const CosEntry& role : source_root.FindDict(atoms::RoleMap).Entries()) {
    const std::optional<CosName> target = role.value.AsCosName();
    if (target && RoleClashes(role.key, *target))
      roles_.emplace(role.key.Text(), NewName(role.key));
  }
  for (const CosEntry& entry : source_root.FindDict(atoms::ClassMap).Entries()) {
    const std::string_view name = entry.key.Text();
    if (name == kSharedClass || !root.FindDict(atoms::ClassMap).Has(name)) continue;
    const auto role = roles_.find(name);
    classes_.emplace(name, role != roles_.end() ? role->second : NewName(entry.key));
  }
}

// Mappings that agree in their first step still clash if there is a further one.
bool MergedNames::RoleClashes(CosName role, CosName target) const {
  const CosValue ours = root_.FindDict(atoms::RoleMap).Get(role.Text());
  if (!ours) return false;
  const auto leads_on = [&](CosDict root) {
    const CosValue next = root.FindDict(atoms::RoleMap).Get(target.Text());
    return next.IsName() && next.AsCosName()->Text() != role.Text();
  };
  const bool agrees = ours.IsName() && ours.AsCosName()->Text() == target.Text();
  return !agrees || leads_on(root_) || leads_on(source_root_);
}

// Free in both documents' maps of both kinds: the source's own "Heading+1" is written beside the
// renamed "Heading", and a class takes the new name of a role of the same name. Maps are renamed
// whatever their size, since a clash left in place remaps the destination's own elements.
String MergedNames::NewName(CosName name) {
  const auto is_taken = [&](std::string_view candidate) {
    for (const CosDict root : {root_, source_root_}) {
      for (const KSAtom map : {atoms::RoleMap, atoms::ClassMap}) {
        if (root.FindDict(map).Has(candidate)) return true;
      }
    }
    return handed_out_.contains(candidate);
  };
  return *handed_out_.insert(WithFreeSuffix(name.Text(), is_taken)).first;
}

CosName MergedNames::Renamed(const Renames& renames, CosName name) const {
  const auto found = renames.find(name.Text());
  return CosName::FromText(root_.Doc(), found == renames.end() ? name.Text() : found->second);
}

void MergedNames::AssignId(CosDict copy, std::string_view source_id) {
  const auto [known, is_new] = ids_.emplace(source_id, source_id);
  String& id = known->second;
  if (is_new) {
    if (HasId(root_, id)) {
      id = WithFreeSuffix(source_id, [&](std::string_view candidate) {
        return HasId(root_, candidate) || HasId(source_root_, candidate);
      });
    }
    if (!root_.FindDict(atoms::IDTree))
      root_.Put(atoms::IDTree, PDNameTreeNew(FindDocument(root_)));
    PDNTreePutEntry(root_.Get(atoms::IDTree), CosValue::NewString(root_.Doc(), id), copy);
  }
  copy.PutString(atoms::ID, id);
}

std::string_view MergedNames::Id(std::string_view source_id) const {
  const auto found = ids_.find(source_id);
  return found == ids_.end() ? source_id : found->second;
}

}  // namespace zolf
