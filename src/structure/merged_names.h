// The roles, classes and identifiers of a structure tree that is copied into another. Those that
// clash get a suffix, as in "Heading+1".
#pragma once

#include "cos/objects/views.h"

namespace zolf {

class MergedNames {
 public:
  // Decides the names of roles and classes. It changes neither tree.
  MergedNames(CosDict root, CosDict source_root);

  // As names of the destination.
  CosName Role(CosName source_role) const { return Renamed(roles_, source_role); }
  CosName Class(CosName source_class) const { return Renamed(classes_, source_class); }

  // Gives a copied element its identifier, and lists it in the destination's index.
  void AssignId(CosDict copy, std::string_view source_id);
  // What an identifier has become.
  std::string_view Id(std::string_view source_id) const;

 private:
  using Renames = HashMap<String, String>;

  CosName Renamed(const Renames& renames, CosName name) const;
  bool RoleClashes(CosName role, CosName target) const;
  String NewName(CosName name);

  const CosDict root_;
  const CosDict source_root_;
  Renames roles_;
  Renames classes_;
  Renames ids_;
  HashSet<String> handed_out_;
};

}  // namespace zolf
