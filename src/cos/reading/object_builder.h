// Turning parsed objects into a document's objects.
#pragma once

#include <array>
#include <cstring>
#include <string_view>

#include "cos/objects/body.h"
#include "cos/objects/cipher.h"
#include "syntax/parser.h"

namespace zolf {

class CosFileContext;

// The atoms of names met lately, which are the same few over and over. Only atoms that every
// document shares are kept, for they stand for their text without the document's help.
class RecentNames {
 public:
  // Zero if the name is not there.
  uint32_t Find(std::string_view text) const {
    const Slot& slot = slots_[SlotOf(text)];
    return slot.length == text.size() && text.size() <= kLongest &&
                   std::memcmp(slot.text, text.data(), text.size()) == 0
               ? slot.atom
               : 0;
  }
  void Add(std::string_view text, uint32_t atom) {
    if (text.size() > kLongest) return;
    Slot& slot = slots_[SlotOf(text)];
    slot.atom = atom;
    slot.length = static_cast<uint8_t>(text.size());
    std::memcpy(slot.text, text.data(), text.size());
  }

 private:
  static constexpr size_t kLongest = 19;
  static constexpr size_t kSlots = 128;
  struct Slot {
    uint32_t atom = 0;
    uint8_t length = 0xff;
    char text[kLongest];
  };

  static size_t SlotOf(std::string_view text) {
    if (text.empty()) return 0;
    const size_t mixed = text.size() * 31 + uint8_t(text.front()) * 7 + uint8_t(text.back()) +
                         uint8_t(text[text.size() / 2]) * 3;
    return mixed % kSlots;
  }

  std::array<Slot, kSlots> slots_;
};

// What one load works in; kept for the next, so that loading allocates only the objects.
struct LoadBuffers {
  ParsedTree tree;
  Vector<CosObj> elements;    // of the arrays being built, innermost last
  Vector<DictEntry> entries;  // likewise of the dictionaries
  RecentNames names;
};

class ObjectBuilder {
 public:
  // With a cipher, strings are decrypted as those of the indirect object `id`.
  ObjectBuilder(CosFileContext& context, LoadBuffers& buffers, CosCipher* cipher = nullptr,
                FileObjNumAndGen id = {});

  // A new direct object; or, for a reference, the object that it stands for, which is not read.
  CosObj Build(Obj parsed);
  // Gives an unread object its value.
  void Fill(CosObj unread, Obj parsed);
  // The stream must have been parsed from the context's input just now.
  void FillStream(CosObj unread, const IndirectObject& stream);

 private:
  // With an unread object, its record is filled instead of a new direct one.
  CosObj BuildArray(Obj parsed, CosObj unread = kCosNullObj);
  CosObj BuildDict(Obj parsed, CosObj unread = kCosNullObj);
  // The word of a name as a key, or as a value.
  uint32_t NameWord(std::string_view text, bool as_key);
  uint64_t MendLength(CosObj dict, uint64_t data_start);

  CosFileContext& context_;
  const CosDoc doc_;
  LoadBuffers& buffers_;
  CosCipher* cipher_;
  const FileObjNumAndGen id_;
  bool in_signature_ = false;  // building the value of a signature dictionary's /Contents
};

}  // namespace zolf
