/*
 * Turns a stream into a list of segments whose types are checked and whose references are resolved
 * to pointers. The globals are parsed first, as a page looks up numbers in its own list and then
 * in theirs. Each list is filled completely before it is linked, because the pointers lead into
 * its vector and would not survive its growth. Parsing a page also marks what it needs, in its own
 * list and in the globals.
 */
#include "codecs/jbig2/segment_list.h"

#include <algorithm>
#include <string_view>

#include "runtime/limits.h"

namespace zolf::jbig2 {
namespace {

// A type that is no enumerator, such as 37, matches no case and reaches the failing check at the
// end.
void CheckType(const SegmentHeader& header) {
  switch (header.type) {
    case SegmentType::kSymbolDictionary:
    case SegmentType::kTextRegion:
    case SegmentType::kHalftoneRegion:
    case SegmentType::kRefinementRegion:
    case SegmentType::kExtension:
      return;
    case SegmentType::kPatternDictionary:
    case SegmentType::kGenericRegion:
    case SegmentType::kPageInformation:
    case SegmentType::kEndOfPage:
    case SegmentType::kEndOfStripe:
    case SegmentType::kEndOfFile:
    case SegmentType::kProfiles:
    case SegmentType::kCodeTable:
      return Expect(header.referred_numbers.empty(),
                    "only segments that take references have them");
  }
  Expect(false, "a segment's type is known");
}

bool BelongsOnPage(SegmentType type) {
  return IsRegion(type) || type == SegmentType::kPageInformation ||
         type == SegmentType::kEndOfPage || type == SegmentType::kEndOfStripe;
}

// A stream whose length is given wrongly takes in a stray byte, or the keyword behind it.
bool AtEndOfPageData(ByteSpan rest) {
  constexpr std::string_view kKeyword = "\r\nendstream\r";
  // A segment header takes at least 11 bytes, so a single byte that is left cannot be the start of
  // one.
  return rest.size() <= 1 || (rest.size() >= kKeyword.size() &&
                              std::equal(kKeyword.begin(), kKeyword.end(), rest.begin()));
}

}  // namespace

SegmentList SegmentList::ParseGlobals(ByteSpan data) {
  SegmentList list(data.size());
  for (ByteReader reader(data); !reader.rest().empty();) {
    const SegmentHeader& header = list.Append(reader);
    Expect(header.page == 0 && !BelongsOnPage(header.type), "a global segment belongs to no page");
  }
  list.Link(nullptr);
  return list;
}

SegmentList SegmentList::ParsePage(ByteSpan data, SegmentList& globals) {
  ByteReader reader(data);
  // Where a file's header gives the number of pages, its page information is not counted.
  bool counts_pages = true;
  if (StartsWithFileId(data)) {
    // ReadFileHeader leaves this 1 alone when the count is unknown, so the check below passes and
    // the page information is counted instead.
    uint32_t page_count = 1;
    const uint8_t flags = ReadFileHeader(reader, &page_count);
    Expect((flags & kFileIsSequential) != 0 && page_count == 1,
           "a file is sequential and has one page");
    counts_pages = (flags & kFilePageCountUnknown) != 0;
  }
  SegmentList list(data.size());
  size_t pages = 0;
  while (!AtEndOfPageData(reader.rest())) {
    const SegmentHeader& header = list.Append(reader);
    Expect(header.page == 1, "all segments belong to page 1");
    pages += header.type == SegmentType::kPageInformation;
  }
  Expect(!counts_pages || pages == 1, "the data holds one page");
  list.Link(&globals);

  // The globals serve several pages, so marks left by an earlier page are cleared first. Results
  // already decoded are not touched.
  for (Segment& segment : globals.segments_) segment.needed = false;
  for (Segment& segment : list.segments_) segment.needed = true;
  // The page's list goes first: its pass marks the globals it refers to directly, and the globals'
  // own pass then marks what those depend on.
  list.PassNeedsOn();
  globals.PassNeedsOn();
  return list;
}

// The returned header lies in the vector, so it is valid only until the next call.
const SegmentHeader& SegmentList::Append(ByteReader& reader) {
  Expect(segments_.size() < limits::kJbig2Segments, "the number of segments is within bounds");
  Segment& segment = segments_.emplace_back();
  segment.header = ReadSegmentHeader(reader);
  CheckType(segment.header);
  segment.data = ReadSegmentData(reader, segment.header);
  return segment.header;
}

void SegmentList::Link(SegmentList* globals) {
  for (size_t index = 0; index < segments_.size(); ++index) {
    Segment& segment = segments_[index];
    // Only earlier segments are in the index so far, so references cannot form a loop.
    for (const uint32_t number : segment.header.referred_numbers) {
      Segment* referred = Find(number);
      // A number in the page's own list hides the same number among the globals.
      if (!referred && globals) referred = globals->Find(number);
      Expect(referred != nullptr, "a segment that is referred to exists");
      segment.referred.push_back(referred);
    }
    // A segment enters the index only after its own references are resolved, so it cannot find
    // itself there. The insertion fails if the list already has the number.
    Expect(index_by_number_.emplace(segment.header.number, index).second, "segment numbers differ");
  }
}

Segment* SegmentList::Find(uint32_t number) {
  const auto found = index_by_number_.find(number);
  return found == index_by_number_.end() ? nullptr : &segments_[found->second];
}

// References point backwards, so one pass from the end reaches all that is needed.
void SegmentList::PassNeedsOn() {
  // If 3 refers to 2 and 2 to 1, visiting 3 marks 2 before 2 is visited, so 1 is marked too. A
  // forward pass would miss 1.
  for (auto segment = segments_.rbegin(); segment != segments_.rend(); ++segment) {
    if (!segment->needed) continue;
    for (Segment* referred : segment->referred) referred->needed = true;
  }
}

}  // namespace zolf::jbig2
