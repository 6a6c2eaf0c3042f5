#include "cos/reading/file_header.h"

#include <algorithm>
#include <array>
#include <limits>

#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// No digits read as 0; a number that is negative or too large gives nothing.
std::optional<int16_t> ReadVersionNumber(ByteCursor& input) {
  constexpr int kLargest = std::numeric_limits<int16_t>::max();
  input.SkipWhiteSpace();
  const bool negative = input.Accept('-');
  if (!negative) input.Accept('+');
  input.SkipWhiteSpace();
  int value = 0;
  while (IsDecimalDigit(input.Peek()) && value <= kLargest) value = value * 10 + input.Get() - '0';
  if (value > kLargest || (negative && value != 0)) return std::nullopt;
  return static_cast<int16_t>(value);
}

}  // namespace

FileHeader ReadFileHeader(ByteCursor& input, std::string_view prefix) {
  // One byte short of the window is read and the rest stays zero, so a version that would run past
  // the bytes read ends at a NUL.
  std::array<uint8_t, limits::kHeaderWindow> buffer{};
  Require(prefix.size() <= buffer.size(), kErrNoHeader);
  input.Seek(0);
  input.Read(buffer.data(), buffer.size() - 1);
  const std::string_view start = AsChars({buffer.data(), buffer.size()});
  const size_t offset = start.find(prefix);
  Require(offset != std::string_view::npos, kErrNoHeader);

  FileHeader header;
  header.offset = static_cast<uint32_t>(offset);
  ByteCursor version(start.substr(offset + prefix.size()));
  header.major = ReadVersionNumber(version).value_or(0);
  if (header.major == 0) {
    header.flaw = FileHeader::Flaw::kMajorNumber;
    return header;
  }
  Require(version.Accept('.'), kErrNoHeader);
  if (const std::optional<int16_t> minor = ReadVersionNumber(version)) {
    header.minor = *minor;
  } else {
    header.flaw = FileHeader::Flaw::kMinorNumber;
  }
  return header;
}

KSBool CosCheckHeaderInBuffer(const char* buffer, int32_t length, const char* prefix,
                              uint32_t* offset, void* /*client_data*/) {
  if (!buffer || length <= 0) return false;
  const std::string_view start(buffer, std::min<size_t>(length, limits::kHeaderWindow));
  const size_t found = start.find(prefix ? prefix : kPdfHeaderPrefix);
  if (found == std::string_view::npos) return false;
  if (offset) *offset = static_cast<uint32_t>(found);
  return true;
}

}  // namespace zolf
