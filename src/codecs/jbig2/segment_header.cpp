/*
 * Reads the framing of a stream by moving one byte reader over it: an optional file header, then
 * for each segment its header and its data. The header has to come first, because it gives the
 * data's length and tells whether that length may be open. An open length is measured with a
 * second reader over the same bytes, so that the caller's reader moves only once the length is
 * known.
 */
#include "codecs/jbig2/segment_header.h"

#include <algorithm>

#include "codecs/jbig2/generic_region.h"
#include "runtime/limits.h"

namespace zolf::jbig2 {
namespace {

uint32_t ReadReferredCount(ByteReader& reader) {
  constexpr unsigned kMaxShortCount = 4;
  constexpr unsigned kLongForm = 7;
  const uint8_t first = reader.ReadByte();
  // The top three bits hold a count up to 4, and 7 announces the long form; 5 and 6 are refused.
  // The byte 0x60 gives 3, while e0 00 00 09 gives 9.
  const unsigned short_count = BitField(first, 5, 3);
  if (short_count <= kMaxShortCount) return short_count;
  Expect(short_count == kLongForm, "a count of references has a known form");
  const uint32_t count = BitField(first, 0, 5) << 24 | reader.ReadNumber(3);
  Expect(count <= limits::kJbig2References, "the number of references is within bounds");
  // One flag for each reference and one for the segment itself, in whole bytes: 8 references need
  // 9 bits, so 2 bytes.
  reader.ReadBytes(count / 8 + 1);  // the retention flags: everything is kept until the page ends
  return count;
}

// 7.2.7
size_t MeasureGenericRegion(ByteSpan data) {
  ByteReader reader(data);
  reader.ReadBytes(kRegionInformationSize);
  const uint8_t flags = reader.ReadByte();
  const bool mmr = BitField(flags, 0);
  // The adaptive pixels are passed over first, since their offsets could hold the same two bytes
  // as the end marker.
  if (!mmr) GenericParams(BitField(flags, 1, 2)).ReadAdaptivePixels(reader);
  const uint32_t end_marker = mmr ? 0x0000 : 0xffac;
  // The window starts out empty, that is as two zero bytes: a first byte 0 ends fax coded data.
  uint32_t last_two = 0;
  do {
    last_two = (last_two & 0xff) << 8 | reader.ReadByte();
  } while (last_two != end_marker);
  // The row count behind the marker is part of the data, so it counts towards the length.
  reader.Read32();
  return data.size() - reader.rest().size();
}

}  // namespace

bool IsRegion(SegmentType type) {
  return type == SegmentType::kTextRegion || type == SegmentType::kHalftoneRegion ||
         type == SegmentType::kGenericRegion || type == SegmentType::kRefinementRegion;
}

bool StartsWithFileId(ByteSpan data) {
  return data.size() >= kFileId.size() && std::equal(kFileId.begin(), kFileId.end(), data.begin());
}

uint8_t ReadFileHeader(ByteReader& reader, uint32_t* page_count) {
  reader.ReadBytes(kFileId.size());
  const uint8_t flags = reader.ReadByte();
  if ((flags & kFilePageCountUnknown) == 0) {
    const uint32_t count = reader.Read32();
    if (page_count) *page_count = count;
  }
  return flags;
}

SegmentHeader ReadSegmentHeader(ByteReader& reader) {
  SegmentHeader header;
  header.number = reader.Read32();
  const uint8_t flags = reader.ReadByte();
  const unsigned type = BitField(flags, 0, 6);
  // Clearing the low two bits gives a region's intermediate number: 38 and 39 both become 36. A 37
  // is not immediate, so it stays 37, which CheckType refuses.
  const auto as_region = static_cast<SegmentType>(type & ~3u);
  header.immediate = IsRegion(as_region) && (type & kImmediateRegion) != 0;
  header.lossless = header.immediate && (type & kLosslessRegion) != 0;
  header.type = header.immediate ? as_region : static_cast<SegmentType>(type);

  const uint32_t count = ReadReferredCount(reader);
  // References go to lower numbers, so the segment's own number sets their size: segment 256 can
  // name 255 at most, which fits in one byte.
  const size_t number_size = header.number <= 256 ? 1 : header.number <= 65536 ? 2 : 4;
  for (uint32_t i = 0; i < count; ++i)
    header.referred_numbers.push_back(reader.ReadNumber(number_size));
  header.page = reader.ReadNumber(BitField(flags, 6) ? 4 : 1);
  header.data_length = reader.Read32();
  return header;
}

ByteSpan ReadSegmentData(ByteReader& reader, const SegmentHeader& header) {
  // Only an immediate generic region, and not its lossless form, may leave its length open.
  const bool unknown = header.data_length == kUnknownSize && header.immediate && !header.lossless &&
                       header.type == SegmentType::kGenericRegion;
  return reader.ReadBytes(unknown ? MeasureGenericRegion(reader.rest()) : header.data_length);
}

}  // namespace zolf::jbig2
