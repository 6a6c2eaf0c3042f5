// The framing of JBIG2 data: file headers and segment headers (ITU-T T.88, 7.2 and annex D).
#pragma once

#include <array>

#include "codecs/jbig2/byte_reader.h"

namespace zolf::jbig2 {

inline constexpr std::array<uint8_t, 8> kFileId = {0x97, 0x4a, 0x42, 0x32, 0x0d, 0x0a, 0x1a, 0x0a};
// The flags that follow it. A four-byte page count comes next unless it is unknown.
inline constexpr uint8_t kFileIsSequential = 0x01;
inline constexpr uint8_t kFilePageCountUnknown = 0x02;

// Stands for a segment's data length or a page's height.
inline constexpr uint32_t kUnknownSize = 0xffffffff;
inline constexpr size_t kRegionInformationSize = 17;

// A region's number is that of its intermediate form; immediate forms add 2, or 3 when lossless.
enum class SegmentType : uint8_t {
  kSymbolDictionary = 0,
  kTextRegion = 4,
  kPatternDictionary = 16,
  kHalftoneRegion = 20,
  kGenericRegion = 36,
  kRefinementRegion = 40,
  kPageInformation = 48,
  kEndOfPage = 49,
  kEndOfStripe = 50,
  kEndOfFile = 51,
  kProfiles = 52,
  kCodeTable = 53,
  kExtension = 62,
};
inline constexpr uint8_t kImmediateRegion = 2;
inline constexpr uint8_t kLosslessRegion = 1;  // of an immediate one

bool IsRegion(SegmentType type);

struct SegmentHeader {
  uint32_t number = 0;
  SegmentType type = SegmentType::kSymbolDictionary;
  bool immediate = false;  // a region that is drawn on the page, and not kept for a refinement
  bool lossless = false;   // an immediate region whose type says it is coded without loss
  Vector<uint32_t> referred_numbers;
  uint32_t page = 0;
  uint32_t data_length = 0;
};

bool StartsWithFileId(ByteSpan data);
// Reads a header that starts with the identification, and gives its flags.
uint8_t ReadFileHeader(ByteReader& reader, uint32_t* page_count = nullptr);

SegmentHeader ReadSegmentHeader(ByteReader& reader);
// A generic region of unknown length is searched for its end, and its data ends in its row count.
ByteSpan ReadSegmentData(ByteReader& reader, const SegmentHeader& header);

}  // namespace zolf::jbig2
