// The first line of a PDF file (ISO 32000-1, 7.5.2).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "syntax/byte_cursor.h"

namespace zolf {

inline constexpr std::string_view kPdfHeaderPrefix = "%PDF-";

struct FileHeader {
  enum class Flaw { kNone, kMajorNumber, kMinorNumber };

  // Every offset that the file states counts from here.
  uint32_t offset = 0;
  int16_t major = 0;
  int16_t minor = 0;
  // With a flaw, the version numbers mean nothing.
  Flaw flaw = Flaw::kNone;
};

// Raises unless `prefix` and a version stand near the start of the input.
FileHeader ReadFileHeader(ByteCursor& input, std::string_view prefix);

// Whether `prefix`, by default "%PDF-", stands in the first 1024 bytes of a buffer, and where.
KSBool CosCheckHeaderInBuffer(const char* buffer, int32_t length, const char* prefix,
                              uint32_t* offset, void* client_data);

}  // namespace zolf
