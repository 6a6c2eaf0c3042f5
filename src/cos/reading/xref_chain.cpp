/*
 * Finds a file's last end marker and follows Prev from the section it names to the oldest, giving
 * a chain that runs newest first. Reading a section records its layout and trailer; the entries
 * themselves are read from the input when WalkEntries hands them to a handler. Hybrid sections
 * carry their extra stream with them, and the total of listed entries is bounded while the chain
 * is read. End markers are matched to sections only after the whole chain is known.
 */
#include "cos/reading/xref_chain.h"

#include <algorithm>
#include <array>
#include <limits>

#include "cos/reading/damage.h"
#include "cos/reading/xref_stream_reader.h"
#include "cos/reading/xref_table_reader.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// Never raises for what it meets: anything may follow a section.
std::optional<EOFSectionRec> ReadEndMarker(ByteCursor& input) {
  // Below this bound another digit still fits in an int64_t. A longer number leaves digits unread,
  // so the test for "%%EOF" fails and there is no marker.
  constexpr uint64_t kTooLarge = std::numeric_limits<int64_t>::max() / 10;
  SkipWhiteSpaceAndComments(input);
  EOFSectionRec marker{.position = input.Tell()};
  if (!input.Accept("startxref")) return std::nullopt;
  SkipWhiteSpaceAndComments(input);
  while (IsDecimalDigit(input.Peek()) && marker.startxref < kTooLarge) {
    marker.startxref = marker.startxref * 10 + (input.Get() - '0');
  }
  input.SkipWhiteSpace();
  // Zero names no section; the first part of a linearized file ends with such a marker.
  if (marker.startxref == 0 || !input.Accept("%%EOF")) return std::nullopt;
  // The line end counts as part of the marker: of a CR LF pair, Get takes the CR and Accept the
  // LF.
  if (HasClass(input.Peek(), kWhiteSpace)) input.Get();
  input.Accept('\n');
  marker.end = input.Tell();
  return marker;
}

// Leaves the input where an end marker would stand.
XrefSection ReadSection(ByteCursor& input, uint64_t offset) {
  CosTokenSource source(input);
  source.Seek(offset);
  XrefSection section;
  section.offset = offset;
  // Offset is kept as the file states it, and may point at white space before this first token.
  // Comparisons elsewhere therefore try both places.
  section.keyword_position = source.Peek().start;
  // A cross-reference stream is an indirect object, so it opens with its object number, where a
  // table opens with "xref".
  section.is_stream = source.Peek().IsIntegerIn(1, kMaxObjectNumber);
  if (section.is_stream) {
    ReadXrefStreamLayout(source, section);
  } else {
    Require(source.Peek().Is("xref"), kErrMissingXref);
    ReadXrefTableLayout(source, section);
  }
  return section;
}

void ReadHybridStream(ByteCursor& input, XrefSection& section) {
  const Obj hybrid = section.Trailer().Find("XRefStm");
  if (!hybrid.IsValid() || section.is_stream) return;
  const auto read = [&] {
    section.hybrid_stream = std::make_unique<XrefSection>(ReadSection(input, hybrid.GetUns64()));
    // This check follows the assignment, so a failure leaves a section in hybrid_stream, which the
    // tolerant path below has to reset.
    Require(section.hybrid_stream->is_stream, kErrBadXrefStream);
  };
  // With older sections behind it the table is not the whole file, so a stream that cannot be read
  // raises.
  if (section.Trailer().Find("Prev").IsValid()) return read();
  // A table that is the whole file lists all that a reader without cross-reference streams needs
  // (ISO 32000-1, 7.5.8.4), so a stream that cannot be read leaves it as it is.
  if (TryDamaged(read) != kNoError) section.hybrid_stream.reset();
}

// Streams of zeros could list billions of entries in a few kilobytes.
void AddEntries(uint64_t& entries, const XrefSection& section, uint64_t file_size) {
  // The total runs over the whole chain, so many modest sections are held to the same bound as a
  // single large one.
  entries += CountEntries(section);
  if (section.hybrid_stream) entries += CountEntries(*section.hybrid_stream);
  Require(entries <= limits::kXrefEntriesInAnyFile + file_size * limits::kXrefEntriesPerByte,
          kErrBadXrefStream);
}

// Many producers get the first number of a table's only subsection wrong.
void RebaseOldestTable(ByteCursor& input, XrefChain& chain) {
  XrefSection& oldest = chain.back();
  if (oldest.is_stream || oldest.subsections.size() != 1) return;
  XrefSubsection& subsection = oldest.subsections.front();
  if (subsection.first == 0) return;

  // A lone section has to begin at object 0. In a longer chain the first entry must prove it by
  // being the head of the free list: a header "1 5" over such an entry becomes 0 to 4.
  bool starts_at_zero = chain.size() == 1;
  WalkXrefSubsection(input, subsection, 0, 1, [&](const XrefEntry& entry) {
    starts_at_zero |= entry.type == XrefEntry::Type::kFree && entry.third == kMaxGeneration;
  });
  if (!starts_at_zero) return;
  subsection.first = 0;
  oldest.was_rebased = true;
}

}  // namespace

std::optional<EOFSectionRec> FindLastEndMarker(FileCursor& input) {
  const uint64_t size = input.size();
  std::array<uint8_t, limits::kTailWindow> buffer;
  // A file shorter than the window is read from its start.
  const uint64_t tail_start = size - std::min<uint64_t>(size, buffer.size());
  input.Seek(tail_start);
  const size_t tail_size = input.Read(buffer.data(), size - tail_start);
  const std::string_view tail = AsChars({buffer.data(), tail_size});

  const size_t eof = tail.rfind("%%EOF");
  const size_t keyword = tail.rfind("startxref");
  // A missing keyword is npos, the largest value, so the second test catches that too.
  if (eof == std::string_view::npos || keyword > eof) return std::nullopt;
  input.Seek(tail_start + keyword);
  // The marker must reach past the last "%%EOF" and name a place inside the file.
  const std::optional<EOFSectionRec> marker = ReadEndMarker(input);
  // An earlier revision's marker would hide what came after it.
  if (!marker || marker->end <= tail_start + eof || marker->startxref >= size) return std::nullopt;
  return marker;
}

XrefChain ReadXrefChain(FileCursor& input, const EOFSectionRec& last_marker,
                        bool repair_numbering) {
  XrefChain chain;
  HashSet<uint64_t> visited;
  uint64_t entries = 0;
  HashMap<uint64_t, EOFSectionRec> markers{{last_marker.startxref, last_marker}};
  for (uint64_t offset = last_marker.startxref;;) {
    XrefSection& section = chain.emplace_back(ReadSection(input, offset));
    // The token's position is compared, not the offset, so a loop is noticed even if its links
    // point at different white space before one section.
    Require(visited.insert(section.keyword_position).second, kErrMissingXref);
    // This must come before the hybrid stream is read, which moves the input away from the
    // section's end.
    if (const std::optional<EOFSectionRec> marker = ReadEndMarker(input)) {
      markers.emplace(marker->startxref, *marker);
    }
    ReadHybridStream(input, section);
    AddEntries(entries, section, input.size());

    const Obj previous = section.Trailer().Find("Prev");
    if (!previous.IsValid()) break;
    offset = previous.GetUns64();
  }

  // A marker may follow a different section from the one it names, as in linearized files, so
  // matching waits until all are read.
  for (XrefSection& section : chain) {
    auto marker = markers.find(section.offset);
    if (marker == markers.end()) marker = markers.find(section.keyword_position);
    if (marker != markers.end() && marker->second.in_file) section.end_marker = marker->second;
  }
  if (repair_numbering) RebaseOldestTable(input, chain);
  return chain;
}

// Reads one section with its hybrid stream, without following Prev, looking for an end marker or
// correcting the numbering.
XrefSection ReadLoneXrefSection(FileCursor& input, uint64_t offset) {
  XrefSection section = ReadSection(input, offset);
  ReadHybridStream(input, section);
  uint64_t entries = 0;
  AddEntries(entries, section, input.size());
  return section;
}

uint32_t HighestListed(std::span<const XrefSection> sections) {
  uint32_t highest = 0;
  for (const XrefSection& section : sections) {
    for (const XrefSubsection& subsection : section.subsections) {
      // An empty subsection starting at 0 would wrap round to the largest number. One with first
      // 10 and count 5 gives 14.
      if (subsection.count > 0)
        highest = std::max(highest, subsection.first + subsection.count - 1);
    }
    if (section.hybrid_stream) {
      highest = std::max(highest, HighestListed({section.hybrid_stream.get(), 1}));
    }
  }
  return highest;
}

void WalkEntries(FileCursor& input, const XrefSection& section, const XrefEntryHandler& handler) {
  if (section.is_stream) return WalkXrefStream(input, section, handler);

  auto walk_table = [&](const XrefEntryHandler& table_handler) {
    for (const XrefSubsection& subsection : section.subsections) {
      WalkXrefSubsection(input, subsection, 0, subsection.count, table_handler);
    }
  };
  if (!section.hybrid_stream) return walk_table(handler);

  // A table hides the objects of its stream from old readers by calling them free (7.5.8.4).
  walk_table([&](const XrefEntry& entry) {
    if (entry.type != XrefEntry::Type::kFree) handler(entry);
  });
  WalkXrefStream(input, *section.hybrid_stream, handler);
  // Free entries come last for handlers that keep the first entry of each number. If the table
  // calls 12 free and the stream defines it, the stream's entry arrives first and wins.
  walk_table([&](const XrefEntry& entry) {
    if (entry.type == XrefEntry::Type::kFree) handler(entry);
  });
}

}  // namespace zolf
