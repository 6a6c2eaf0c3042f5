// The linearization parameter dictionary at the start of a file (ISO 32000-1, F.2).
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/bytes.h"
#include "syntax/parsed_object.h"

namespace zolf {

// Positions count from the header.
struct LinParameters {
  uint32_t header_offset = 0;
  uint32_t first_xref = 0;  // of the first page's cross-reference section
  uint32_t length = 0;      // less than the file's if that has been updated since
  uint32_t hint_start = 0;
  uint32_t hint_length = 0;
  uint32_t first_page_object = 0;
  uint32_t first_page_end = 0;
  uint32_t first_page_number = 0;
  uint32_t page_count = 0;
  uint32_t main_xref = 0;
};

// Nothing unless `start` begins a linearized file that fits into `file_length` bytes.
std::optional<LinParameters> ReadLinParameters(ByteSpan start, uint64_t file_length);

}  // namespace zolf
