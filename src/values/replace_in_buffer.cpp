#include "values/replace_in_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "runtime/error.h"

namespace zolf {

void KSReplaceInBuffer(char* buffer, size_t capacity, const char* at, const char* found,
                       const char* replacement) {
  constexpr size_t kSlack = 200;
  const size_t length = strnlen(buffer, std::numeric_limits<int32_t>::max());
  const auto offset = static_cast<uint64_t>(at - buffer);
  if (at < buffer || offset + 1 > std::numeric_limits<uint32_t>::max()) {
    KSAssertFailed(__FILE__, __LINE__, "rangecheck::in_range<_DstType>(v)");
    Raise(kErrNumberOutOfRange);
  }
  std::string work;
  try {
    work.reserve(length + kSlack);
  } catch (const std::bad_alloc&) {
    Raise(kErrNoMemory);
  }
  const size_t bound = length + kSlack;
  auto append = [&](const char* text, size_t count) {
    work.append(text, std::min(count, bound - 1 - std::min(work.size(), bound - 1)));
  };
  append(buffer, std::min<size_t>(offset, length));
  append(replacement, std::strlen(replacement));
  const size_t found_length = std::strlen(found);
  if (offset + found_length < length) append(at + found_length, length - offset - found_length);
  if (capacity == 0) return;
  const size_t copied = std::min(work.size(), capacity - 1);
  std::memcpy(buffer, work.data(), copied);
  buffer[copied] = '\0';
}

}  // namespace zolf
