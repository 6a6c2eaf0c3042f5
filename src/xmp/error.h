// The toolkit's own failures. They never leave the toolkit's callers as library raises: the
// metadata layer turns them into its error codes.
#pragma once

#include <cstdint>

namespace zolf::xmp {

enum XmpErrorId : int32_t {
  kXmpErrBadParam = 4,
  kXmpErrBadValue = 5,
  kXmpErrInternal = 9,
  kXmpErrBadSchema = 101,
  kXmpErrBadXPath = 102,
  kXmpErrBadOptions = 103,
  kXmpErrBadIndex = 104,
  kXmpErrBadSerialize = 107,
  kXmpErrBadXml = 201,
  kXmpErrBadRdf = 202,
  kXmpErrBadXmp = 203,
};

struct XmpError {
  int32_t id;
  const char* message;
};

[[noreturn]] inline void ThrowXmp(int32_t id, const char* message) { throw XmpError{id, message}; }

}  // namespace zolf::xmp
