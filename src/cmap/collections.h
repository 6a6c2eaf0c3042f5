// The four predefined CJK character collections (ISO 32000-1, 9.7.5.2) and what is known of them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/containers.h"

namespace zolf {

// Character class flags for the CIDs from `first` to `last`.
struct CIDClassRange {
  uint16_t flags;
  uint16_t first;
  uint16_t last;
};

// One-byte host codes whose CIDs follow each other.
struct BasicCIDRange {
  uint16_t first_code;
  uint16_t last_code;
  uint16_t first_cid;
};

struct CharacterCollection {
  // "Registry-Ordering".
  String Name() const;

  std::string_view ordering;
  int32_t script;  // A KSScript.
  uint32_t code_page;
  int32_t last_known_supplement;
  std::string_view host_to_ucs_cmap;
  std::string_view ucs_to_host_cmap;
  std::string_view host_cmap_base;
  std::span<const CIDClassRange> cid_classes;  // Ascending.
  BasicCIDRange basic_cids[2];
};

// Each gives null for anything but the four.
const CharacterCollection* FindCollection(std::string_view name);
const CharacterCollection* FindCollectionOfScript(int32_t script);
const CharacterCollection* FindCollectionOfCodePage(uint32_t code_page);

// "Registry-Ordering" for an ordering of the registry that the four belong to.
String CollectionName(std::string_view ordering);

// By collection name. Any other name gives code page 1252, and nothing from the rest.
uint32_t EncOrderingCodePage(std::string_view collection);
std::string_view EncOrderingHostCMapBase(std::string_view collection);
std::span<const CIDClassRange> EncOrderingCIDClasses(std::string_view collection);
std::span<const BasicCIDRange> EncOrderingBasicCIDs(std::string_view collection);

}  // namespace zolf
