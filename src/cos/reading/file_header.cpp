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
  // The prefix stands in the window; its version may run on past it.
  constexpr size_t kWindow = limits::kHeaderWindow - 1;
  std::array<uint8_t, kWindow + limits::kHeaderVersionBytes> buffer;
  input.Seek(0);
  const size_t size = input.Read(buffer.data(), buffer.size());
  const std::string_view start = AsChars({buffer.data(), size});
  const size_t offset = start.substr(0, kWindow).find(prefix);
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
