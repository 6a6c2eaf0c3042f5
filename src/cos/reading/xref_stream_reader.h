// Reading cross-reference streams.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "cos/reading/file_cursor.h"
#include "cos/reading/xref_section.h"
#include "syntax/token_source.h"

namespace zolf {

// Reads the dictionary of the stream object at the source's position and steps over its data.
void ReadXrefStreamLayout(CosTokenSource& source, XrefSection& stream);

// The bytes of one entry, as the stream's /W gives them.
uint32_t XrefStreamEntrySize(Obj dict);

// The bytes of the entries. There are too few if the data is damaged.
Bytes DecodeXrefStream(FileCursor& input, const XrefSection& stream);

void WalkXrefStream(FileCursor& input, const XrefSection& stream, const XrefEntryHandler& handler);

// A stream's entries, decoded once, to be handed over a run at a time and in any order.
class XrefStreamEntries {
 public:
  // Raises as WalkXrefStream does.
  XrefStreamEntries(FileCursor& input, const XrefSection& stream);

  const Vector<XrefSubsection>& subsections() const { return subsections_; }
  uint64_t count() const { return count_; }
  // Hands over `count` entries from the `skip`th on, counting across the subsections.
  void Walk(uint64_t skip, uint64_t count, const XrefEntryHandler& handler) const;
  // As Walk, with a visitor that the compiler can inline: a large stream's entries are many.
  template <typename Visitor>
  void ForEach(uint64_t skip, uint64_t count, Visitor visit) const;

 private:
  // How to cut an entry into its fields. A field is at most eight bytes wide, so where eight bytes
  // follow the entry, as they do for all but the last few, each field is read in one load.
  class EntryReader {
   public:
    explicit EntryReader(const std::array<uint32_t, 3>& widths);
    uint32_t size() const { return size_; }
    // How many of the entries from `next` on can be read whole.
    uint64_t WholeEntries(const uint8_t* next, const uint8_t* end) const {
      const auto left = static_cast<uint64_t>(end - next);
      return left < sizeof(uint64_t) ? 0 : (left - sizeof(uint64_t)) / size_;
    }
    XrefEntry ReadWhole(const uint8_t* next, uint32_t number) const {
      return {.number = number,
              .type = static_cast<XrefEntry::Type>(std::min(Load(next, 0) | untyped_, kOther)),
              .second = Load(next + offsets_[1], 1),
              .third = Load(next + offsets_[2], 2)};
    }
    XrefEntry ReadBytewise(const uint8_t* next, uint32_t number) const;

   private:
    static constexpr auto kOther = static_cast<uint64_t>(XrefEntry::Type::kOther);
    uint64_t Load(const uint8_t* field, int i) const {
      uint64_t word;
      std::memcpy(&word, field, sizeof(word));
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
      return word >> shifts_[i] & masks_[i];
    }

    std::array<uint32_t, 3> widths_;
    std::array<uint32_t, 3> offsets_;
    std::array<uint32_t, 3> shifts_;
    std::array<uint64_t, 3> masks_;
    uint32_t size_;
    // A stream without a type field lists objects in use: the type that its entries read as.
    uint64_t untyped_;
  };

  std::array<uint32_t, 3> widths_;
  Vector<XrefSubsection> subsections_;
  uint64_t count_;
  Bytes data_;
};

template <typename Visitor>
void XrefStreamEntries::ForEach(uint64_t skip, uint64_t count, Visitor visit) const {
  const EntryReader reader(widths_);
  const uint8_t* next = data_.data() + std::min(skip, count_) * reader.size();
  const uint8_t* const data_end = data_.data() + data_.size();
  for (const XrefSubsection& subsection : subsections_) {
    if (count == 0) break;
    if (skip >= subsection.count) {
      skip -= subsection.count;
      continue;
    }
    const auto end = static_cast<uint32_t>(std::min<uint64_t>(subsection.count, skip + count));
    count -= end - skip;
    auto i = static_cast<uint32_t>(skip);
    const auto whole_end =
        static_cast<uint32_t>(std::min<uint64_t>(end, i + reader.WholeEntries(next, data_end)));
    for (; i < whole_end; ++i, next += reader.size()) {
      const XrefEntry entry = reader.ReadWhole(next, subsection.first + i);
      visit(entry);
    }
    for (; i < end; ++i, next += reader.size()) {
      const XrefEntry entry = reader.ReadBytewise(next, subsection.first + i);
      visit(entry);
    }
    skip = 0;
  }
}

}  // namespace zolf
