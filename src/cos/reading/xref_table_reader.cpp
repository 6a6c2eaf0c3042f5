/*
 * Reads classic tables in two passes. The layout pass notes where each subsection's entries start
 * and how wide they are, jumps over them and parses the trailer. WalkXrefSubsection and
 * ReadXrefWindow later compute an entry's place from that position and width, so one width has to
 * hold for a whole subsection.
 */
#include "cos/reading/xref_table_reader.h"

#include <array>

#include "runtime/error.h"
#include "syntax/parser.h"

namespace zolf {
namespace {

using EntryBytes = std::array<uint8_t, kXrefTableEntrySize + 1>;

// Takes exactly `count` digits and the one space after them, leaving `next` at the following
// field. Ten digits cannot overflow the result.
uint64_t TakeDigits(const uint8_t*& next, int count) {
  uint64_t value = 0;
  for (; count > 0; --count, ++next) {
    Require(IsDecimalDigit(*next), kErrBadXrefEntry);
    value = value * 10 + (*next - '0');
  }
  Require(*next++ == ' ', kErrBadXrefEntry);
  return value;
}

// "0000000017 00000 n" gives an entry in use with `second` 17 and `third` 0. The skip at the start
// also passes over bytes from 0x80 up, which are negative as int8_t.
XrefEntry ParseEntry(const EntryBytes& bytes, uint32_t number) {
  // A line end of the wrong length shifts the entries by a byte or two.
  const uint8_t* next = bytes.data();
  while (next < bytes.data() + 2 && static_cast<int8_t>(*next) <= ' ') ++next;

  XrefEntry entry{.number = number, .negative_offset = *next == '-'};
  // The minus sign stands in the place of the first digit, so nine are left.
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

// An entry is 20 bytes with its two-byte line end, but some writers end it with one byte or
// three. The first entry's line end tells, unless white space follows the last entry.
uint8_t MeasureEntries(ByteCursor& input, uint64_t position) {
  // Two bytes more than the usual entry, so that the byte after a 21-byte entry can be seen too.
  // If white space runs on to the end of what was read, the width stays at 20.
  std::array<uint8_t, kXrefTableEntrySize + 2> bytes{};
  input.Seek(position);
  const size_t read = input.Read(bytes.data(), bytes.size());
  if (read < kXrefTableEntrySize - 1 || (bytes[17] != 'n' && bytes[17] != 'f')) {
    return kXrefTableEntrySize;
  }
  size_t end = 18;
  while (end < read && HasClass(bytes[end], kWhiteSpace)) ++end;
  return end >= kXrefTableEntrySize - 1 && end <= kXrefTableEntrySize + 1 && end < read
             ? static_cast<uint8_t>(end)
             : kXrefTableEntrySize;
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
    // `first` is at most kMaxObjectNumber, so the subtraction cannot wrap, and the last number of
    // the subsection stays within the limit too.
    Require(subsection.count <= kMaxObjectNumber - subsection.first + 1, kErrBadXrefHeader);
    source.input().SkipWhiteSpace();
    subsection.position = source.Tell();
    // Measuring moves the cursor, so the seek below starts from the noted position: 5 entries of
    // 20 bytes at 1000 lead to 1100.
    if (subsection.count > 0)
      subsection.entry_size = MeasureEntries(source.input(), subsection.position);
    // A count that the file cannot hold leads past its end, where no trailer is.
    source.Seek(subsection.position + uint64_t{subsection.count} * subsection.entry_size);
    if (subsection.count > 0) table.subsections.push_back(subsection);
  }
  table.data_end = source.Next().start;
  Require(CosParseObject(source, table.trailer).Is(ParsedType::kDict), kErrSyntaxExpectedDict);
}

// Unlike ReadXrefTableLayout, this returns an empty subsection as well and needs no trailer.
XrefSubsection ReadXrefTableHeader(CosTokenSource& source) {
  Require(source.Next().Is("xref"), kErrBadXrefHeader);
  XrefSubsection subsection;
  subsection.first = TakeHeaderNumber(source);
  subsection.count = TakeHeaderNumber(source);
  source.input().SkipWhiteSpace();
  subsection.position = source.Tell();
  if (subsection.count > 0)
    subsection.entry_size = MeasureEntries(source.input(), subsection.position);
  return subsection;
}

// The handler must not move `input`, since each read goes on where the last one stopped. The
// caller keeps `skip` + `count` within the subsection.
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

void ReadXrefWindow(ByteCursor& input, const XrefSubsection& subsection, uint32_t start,
                    uint32_t end, XrefReadSet& read, const XrefEntryHandler& handler) {
  input.Seek(subsection.position + uint64_t{start} * subsection.entry_size);
  input.SkipWhiteSpace();
  Require(input.Peek() != kEndOfInput, kErrMissingXref);
  EntryBytes bytes{};
  // `end` is included and must be below the size of `read`. An entry read before ends the loop,
  // even if unread ones follow it.
  for (uint32_t i = start; i <= end && !read.Contains(i); ++i) {
    Require(input.Read(bytes.data(), subsection.entry_size) == subsection.entry_size,
            kErrBadXrefEntry);
    handler(ParseEntry(bytes, subsection.first + i));
    // Marked last, so that an entry whose parsing or handler raises is handed over again by a
    // later call.
    read.Insert(i);
  }
}

}  // namespace zolf
