// The standard structure types with their categories and HTML tags, one table for the process;
// where a type leads through a document's role map; and who owns a structure attribute object.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "cos/objects/handle.h"
#include "zolf/atom.h"
#include "zolf/cos.h"
#include "zolf/structure.h"

namespace zolf::description {

struct StandardStructureType {
  const char* name;
  int32_t category;
  const char* alias;     // empty for every standard type
  const char* html_tag;  // empty for none
};

// The 59 rows, in their fixed order.
std::span<const StandardStructureType> StandardStructureTypes();

// The category, alias and HTML tag maps that the table fills.
struct StandardTypeMaps {
  // By name: the atoms of these types are made at run time and numbered anew after a shut-down,
  // while the maps last for the process.
  std::map<std::string, int32_t> categories;
  std::map<std::string, std::string> aliases;
  std::map<std::string, std::string> html_tags;
};

// Fills the maps from the table, a later row replacing an earlier one; true when it has rows.
bool LoadStandardTypes(StandardTypeMaps& maps);
// Filled once, on first use, and never changed after.
const StandardTypeMaps& ProcessStandardTypes();

// Where `type` leads through the role map (a null object for none), stopping when a type comes
// back; then, unmapped, through the alias map.
KSAtom MapRole(PDSRoleMap role_map, KSAtom type, const StandardTypeMaps& maps);
// The HTML tag of a type name, empty for none.
std::string GetHTMLTag(const std::string& type, const StandardTypeMaps& maps);

// One attribute object and the tests on its owner's name (case-sensitive).
class CPDFStructureElementAttribute {
 public:
  explicit CPDFStructureElementAttribute(CosObj attributes) : attributes_(attributes) {}
  virtual ~CPDFStructureElementAttribute() = default;

  virtual CosObj GetCosObj() const { return attributes_; }
  // O when it is a name, else KSAtomNull.
  KSAtom GetOwner() const;
  bool IsCSSOwner() const;
  bool IsStyleOwner() const;
  bool IsLayoutOwner() const;
  bool IsListOwner() const;
  bool IsTableOwner() const;

 private:
  std::string OwnerName() const;

  CosObj attributes_ = kCosNullObj;
};

}  // namespace zolf::description
