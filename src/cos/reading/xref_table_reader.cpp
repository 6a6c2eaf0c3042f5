#include "cos/reading/xref_table_reader.h"

#include <array>

#include "runtime/error.h"
#include "syntax/parser.h"

namespace zolf {
namespace {

using EntryBytes = std::array<uint8_t, kXrefTableEntrySize>;

uint64_t TakeDigits(const uint8_t*& next, int count) {
  uint64_t value = 0;
  for (; count > 0; --count, ++next) {
    Require(IsDecimalDigit(*next), kErrBadXrefEntry);
    value = value * 10 + (*next - '0');
  }
  Require(*next++ == ' ', kErrBadXrefEntry);
  return value;
}

XrefEntry ParseEntry(const EntryBytes& bytes, uint32_t number) {
  // A line end of the wrong length shifts the entries by a byte or two.
  const uint8_t* next = bytes.data();
  while (next < bytes.data() + 2 && static_cast<int8_t>(*next) <= ' ') ++next;

  XrefEntry entry{.number = number, .negative_offset = *next == '-'};
  entry.second = entry.negative_offset ? TakeDigits(++next, 9) : TakeDigits(next, 10);
  entry.third = TakeDigits(next, 5);
  Require(*next == 'n' || *next == 'f', kErrBadXrefEntry);
  if (entry.negative_offset) {
    entry.second = 0;
    entry.third = kMaxGeneration;
  } else if (*next == 'n') {
    entry.type = XrefEntry::Type::kInUse;
  }
  return entry;
}

// An entry is 20 bytes with its two-byte line end. Where the letter is followed by a single CR or
// LF and then by no white space, the line ends are one byte long.
uint8_t MeasureEntries(ByteCursor& input, uint64_t position) {
  EntryBytes bytes{};
  input.Seek(position);
  if (input.Read(bytes.data(), bytes.size()) != bytes.size()) return kXrefTableEntrySize;
  const bool is_short = (bytes[17] == 'n' || bytes[17] == 'f') &&
                        (bytes[18] == '\r' || bytes[18] == '\n') &&
                        !HasClass(bytes[19], kWhiteSpace);
  return is_short ? kXrefTableEntrySize - 1 : kXrefTableEntrySize;
}

uint32_t TakeHeaderNumber(CosTokenSource& source) {
  const Token& token = source.Next();
  Require(token.IsIntegerIn(0, kMaxObjectNumber), kErrBadXrefHeader);
  return static_cast<uint32_t>(token.integer);
}

}  // namespace

void ReadXrefTableLayout(CosTokenSource& source, XrefSection& table) {
  table.data_start = table.keyword_position;
  Require(source.Next().Is("xref"), kErrBadXrefHeader);
  while (!source.Peek().Is("trailer")) {
    XrefSubsection subsection;
    subsection.first = TakeHeaderNumber(source);
    subsection.count = TakeHeaderNumber(source);
    Require(subsection.count <= kMaxObjectNumber - subsection.first + 1, kErrBadXrefHeader);
    source.input().SkipWhiteSpace();
    subsection.position = source.Tell();
    if (subsection.count > 0)
      subsection.entry_size = MeasureEntries(source.input(), subsection.position);
    // A count that the file cannot hold leads past its end, where no trailer is.
    source.Seek(subsection.position + uint64_t{subsection.count} * subsection.entry_size);
    if (subsection.count > 0) table.subsections.push_back(subsection);
  }
  table.data_end = source.Next().start;
  Require(CosParseObject(source, table.trailer).Is(ParsedType::kDict), kErrSyntaxExpectedDict);
}

void WalkXrefSubsection(ByteCursor& input, const XrefSubsection& subsection, uint32_t skip,
                        uint32_t count, const XrefEntryHandler& handler) {
  input.Seek(subsection.position + uint64_t{skip} * subsection.entry_size);
  EntryBytes bytes{};
  for (uint32_t i = 0; i < count; ++i) {
    Require(input.Read(bytes.data(), subsection.entry_size) == subsection.entry_size,
            kErrBadXrefEntry);
    handler(ParseEntry(bytes, subsection.first + skip + i));
  }
}

}  // namespace zolf
