// A finder's configuration, and the character types and ligatures that follow from it.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/containers.h"
#include "zolf/word_finder.h"

namespace zolf::words {

class CharacterRules {
 public:
  // `config` may be null. Raises kErrBadParameter for a malformed table, and kErrNoMemory when a
  // table finds no memory for its copy.
  explicit CharacterRules(const PDWordFinderConfig* config);
  CharacterRules(const CharacterRules&) = delete;

  // Its tables are the finder's own copies.
  const PDWordFinderConfig& config() const { return config_; }

  // A character is one unit or a surrogate pair. Gives CharFlag flags.
  uint32_t TypeOf(std::u16string_view character) const;
  uint32_t TypeOf(char16_t unit) const { return TypeOf({&unit, 1}); }
  // The character's replacement, or the character itself.
  std::u16string_view Decompose(std::u16string_view character) const;

  // In a tagged document the structure and explicit spaces end words, and the geometry does not.
  bool follows_structure = false;

 private:
  struct TypeRange {
    uint32_t first, last;
    uint16_t type;
    uint32_t order;  // in the caller's table
    uint32_t reach;  // the greatest last character of this range and those sorted before it
  };

  void IndexTypes();
  void IndexDecompositions();
  const TypeRange* FindRange(uint32_t key) const;

  PDWordFinderConfig config_ = {};
  U16String type_table_, decomposition_table_;
  Vector<TypeRange> type_ranges_;
  HashMap<uint32_t, std::u16string_view> decompositions_;
};

// Takes a surrogate pair, or else one unit, off a text that is not empty.
std::u16string_view TakeUnits(std::u16string_view& text);

}  // namespace zolf::words
