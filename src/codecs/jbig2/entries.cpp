#include "codecs/jbig2/entries.h"

#include <algorithm>
#include <optional>

#include "codecs/jbig2/decoder.h"
#include "codecs/jbig2/encoder.h"
#include "runtime/error.h"
#include "runtime/memory.h"

namespace zolf {
namespace {

using jbig2::ByteReader;

ByteSpan SpanOf(const uint8_t* bytes, uint32_t length) {
  return bytes ? ByteSpan(bytes, length) : ByteSpan();
}

// Null when memory is short or the length does not fit. The buffer ends in a spare zero.
uint8_t* JoinForHost(std::initializer_list<ByteSpan> pieces, uint32_t* out_length) {
  size_t length = 0;
  for (const ByteSpan piece : pieces) length += piece.size();
  auto* buffer = length < UINT32_MAX ? static_cast<uint8_t*>(KSmalloc(length + 1)) : nullptr;
  if (!buffer) return nullptr;
  uint8_t* end = buffer;
  for (const ByteSpan piece : pieces) end = std::copy(piece.begin(), piece.end(), end);
  *end = 0;
  *out_length = static_cast<uint32_t>(length);
  return buffer;
}

// Running out of memory is a failure like any other here, not a raise.
template <typename Make>
uint8_t* NullIfMemoryIsShort(Make make) {
  uint8_t* buffer = nullptr;
  const KSErrorCode code = Try([&] { buffer = make(); });
  Require(code == 0 || code == kErrNoMemory, code);
  return buffer;
}

// Passes over segments for as long as their page number satisfies `passes`. False when the data
// ends first. A segment whose data runs past the end fails the search, or with `raise_if_short`
// raises kErrJBIG2EndOfData.
template <typename Passes>
bool SkipSegments(ByteReader& reader, Passes passes, bool raise_if_short = false) {
  while (!reader.rest().empty()) {
    ByteReader ahead = reader;
    const jbig2::SegmentHeader header = jbig2::ReadSegmentHeader(ahead);
    if (!passes(header.page)) return true;
    try {
      jbig2::ReadSegmentData(ahead, header);
    } catch (const jbig2::Failure&) {
      if (raise_if_short) Raise(kErrJBIG2EndOfData);
      throw;
    }
    reader = ahead;
  }
  return false;
}

bool HasWholeHeader(ByteSpan rest) {
  ByteReader reader(rest);
  try {
    jbig2::ReadSegmentHeader(reader);
    return true;
  } catch (const jbig2::Failure&) {
    return false;
  }
}

// The page of a segment whose header the end cuts short, where the part that is there names it:
// when at most the four bytes of its data length, which come last, are missing.
std::optional<uint32_t> PageOfCutHeader(ByteSpan rest) {
  Bytes completed(rest.begin(), rest.end());
  for (int missing = 1; missing <= 4; ++missing) {
    completed.push_back(0);
    if (HasWholeHeader(completed)) {
      ByteReader reader(completed);
      return jbig2::ReadSegmentHeader(reader).page;
    }
  }
  return std::nullopt;
}

// Runs `find` on the segments behind the file's header.
template <typename Find>
int32_t Locate(const uint8_t* file, uint32_t length, Find find) {
  if (!file) return kJBIG2NoFile;
  if (!jbig2::StartsWithFileId({file, length})) return kJBIG2NotAFile;
  try {
    ByteReader reader({file, length});
    jbig2::ReadFileHeader(reader);
    return find(reader);
  } catch (const jbig2::Failure&) {
    return kJBIG2NotFound;
  }
}

uint32_t OffsetOf(const ByteReader& reader, const uint8_t* file) {
  return static_cast<uint32_t>(reader.rest().data() - file);
}

}  // namespace

uint8_t* JBIG2MakeFile(const uint8_t* globals, uint32_t globals_length, const uint8_t* page,
                       uint32_t page_length, uint32_t* out_length) {
  Require(out_length, kErrBadParameter);
  *out_length = 0;
  if (!page) return nullptr;
  constexpr uint8_t kOnePage[] = {jbig2::kFileIsSequential, 0, 0, 0, 1};
  return JoinForHost(
      {jbig2::kFileId, kOnePage, SpanOf(globals, globals_length), SpanOf(page, page_length)},
      out_length);
}

uint8_t* JBIG2DecodeToBuffer(const uint8_t* globals, uint32_t globals_length, const uint8_t* data,
                             uint32_t data_length, uint32_t* out_width, uint32_t* out_height,
                             uint32_t* out_size) {
  Require(out_width && out_height && out_size, kErrBadParameter);
  *out_width = *out_height = *out_size = 0;
  return NullIfMemoryIsShort([&]() -> uint8_t* {
    JBIG2Globals global_segments(SpanOf(globals, globals_length));
    const std::optional<JBIG2Image> image =
        JBIG2DecodeEmbedded(global_segments, SpanOf(data, data_length));
    if (!image) return nullptr;
    *out_width = image->width;
    *out_height = image->height;
    return JoinForHost({image->rows}, out_size);
  });
}

uint8_t* JBIG2EncodeBuffer(const uint8_t* image, uint32_t image_length, uint32_t width,
                           uint32_t height, uint64_t, KSBool black_is_1, KSBool omit_blank,
                           uint32_t* out_length) {
  Require(out_length, kErrBadParameter);
  *out_length = 0;
  return NullIfMemoryIsShort([&] {
    const JBIG2EncodeParams params = {.width = width,
                                      .height = height,
                                      .black_is_1 = black_is_1 != 0,
                                      .omit_blank = omit_blank != 0};
    const std::optional<Bytes> coded = JBIG2EncodeImage(SpanOf(image, image_length), params);
    return coded ? JoinForHost({*coded}, out_length) : nullptr;
  });
}

int32_t JBIG2FindGlobals(const uint8_t* file, uint32_t length, uint32_t* out_header_length,
                         uint32_t* out_globals_length) {
  Require(out_header_length && out_globals_length, kErrBadParameter);
  *out_header_length = *out_globals_length = 0;
  return Locate(file, length, [&](ByteReader& reader) {
    *out_header_length = OffsetOf(reader, file);
    if (!SkipSegments(reader, [](uint32_t page) { return page == 0; })) return kJBIG2NotFound;
    *out_globals_length = OffsetOf(reader, file) - *out_header_length;
    return kJBIG2Found;
  });
}

int32_t JBIG2FindPage(const uint8_t* file, uint32_t length, uint32_t page, uint32_t* out_offset,
                      uint32_t* out_length) {
  Require(out_offset && out_length, kErrBadParameter);
  *out_offset = *out_length = 0;
  return Locate(file, length, [&](ByteReader& reader) {
    // The segments of earlier pages must be whole.
    if (!SkipSegments(
            reader, [&](uint32_t other) { return other < page; }, true))
      return kJBIG2NotFound;
    *out_offset = OffsetOf(reader, file);
    try {
      SkipSegments(reader, [&](uint32_t other) { return other == page; });
    } catch (const jbig2::Failure& failure) {
      // Data that runs past the end fails the search. A header that the end cuts short ends the
      // page before it where the part that is there names another page; otherwise the search has
      // passed the end.
      if (failure.kind != jbig2::Failure::Kind::kEndOfData || HasWholeHeader(reader.rest())) throw;
      if (PageOfCutHeader(reader.rest()).value_or(page) == page) return kJBIG2PastTheEnd;
    }
    *out_length = OffsetOf(reader, file) - *out_offset;
    return kJBIG2Found;
  });
}

}  // namespace zolf
