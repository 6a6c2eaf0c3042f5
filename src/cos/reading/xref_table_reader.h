// Reading classic cross-reference tables.
#pragma once

#include "cos/reading/xref_section.h"
#include "syntax/token_source.h"

namespace zolf {

inline constexpr uint32_t kXrefTableEntrySize = 20;

// Reads the subsection headers and the trailer of the table at the source's position, stepping
// over the entries.
void ReadXrefTableLayout(CosTokenSource& source, XrefSection& table);

// The first subsection of the table at the source's position, from the lines that open it alone.
XrefSubsection ReadXrefTableHeader(CosTokenSource& source);

// Hands over `count` entries of a subsection, from its entry `skip` on.
void WalkXrefSubsection(ByteCursor& input, const XrefSubsection& subsection, uint32_t skip,
                        uint32_t count, const XrefEntryHandler& handler);

// The entries of a subsection that have been read, for one that is read a window at a time.
class XrefReadSet {
 public:
  XrefReadSet() = default;
  explicit XrefReadSet(uint32_t size) : read_(size) {}

  bool Contains(uint32_t index) const { return read_[index]; }
  void Insert(uint32_t index) {
    if (!read_[index]) ++count_;
    read_[index] = true;
  }
  bool IsFull() const { return count_ == read_.size(); }

 private:
  Vector<bool> read_;
  size_t count_ = 0;
};

// Hands over the entries `start` to `end` of a subsection, up to the first that has been read
// already, and adds each to `read` once the handler has taken it. White space before the entry
// `start` is skipped.
void ReadXrefWindow(ByteCursor& input, const XrefSubsection& subsection, uint32_t start,
                    uint32_t end, XrefReadSet& read, const XrefEntryHandler& handler);

}  // namespace zolf
