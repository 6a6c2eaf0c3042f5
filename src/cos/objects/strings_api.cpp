// The exported makers and readers of strings, and the copies of names.
#include <algorithm>
#include <cstring>

#include "cos/objects/contents.h"
#include "cos/objects/lifetime.h"
#include "cos/objects/names.h"
#include "cos/objects/utilities.h"
#include "runtime/error.h"
#include "values/c_strings.h"

namespace zolf {
namespace {

// Enough to end the copy whether it is read as bytes or as 16-bit units.
constexpr size_t kStringTerminatorSize = 3;
// Fills the part of a caller's buffer that the string does not reach.
constexpr int kUnusedByte = 0x88;

// The length reported leaves out the added zeros, and `length` may be null. Ownership of the copy
// passes to the caller, who frees it with KSfree.
char* TerminatedCopy(std::string_view bytes, size_t zeros, int32_t* length) {
  if (length) *length = static_cast<int32_t>(bytes.size());
  return KSstrdup(bytes, zeros).release();
}

// Without a zero byte, find gives npos and substr keeps the whole view.
std::string_view UpToZero(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

}  // namespace

std::string_view CosNameObjGetString(CosObj name) { return ExpectName(name).Text(); }

std::string_view CosStringBytes(CosObj string) {
  const Stored found = ExpectResident(string, kCosString);
  // The view returned points into the body, so the body is pinned before the caller gets it. The
  // copying functions below need only hold it while they copy.
  Pin(found);
  return found->bytes();
}

char* CosStringToCString(CosObj string) {
  const HeldBody body(ExpectResident(string, kCosString));
  return TerminatedCopy(UpToZero(body->bytes()), 1, nullptr);
}

}  // namespace zolf

using namespace zolf;

CosObj CosNewString(CosDoc doc, KSBool indirect, const char* bytes, uint32_t length) {
  return Guard([&] {
    // The readers report lengths as int32_t, so a longer string could not be described by them.
    Require(length <= INT32_MAX, kErrNumberOutOfRange);
    Require(bytes != nullptr || length == 0);
    return NewString(doc, indirect, {bytes, length}).obj;
  });
}

const char* CosStringValue(CosObj obj, int32_t* length) {
  return Guard([&] {
    const std::string_view bytes = CosStringBytes(obj);
    if (length) *length = static_cast<int32_t>(bytes.size());
    return bytes.data();
  });
}

char* CosCopyStringValue(CosObj obj, int32_t* length) {
  return Guard([&] {
    const HeldBody body(ExpectResident(obj, kCosString));
    // Zero bytes inside the string are copied like any others, so the caller needs `length` to
    // find the real end; CosStringToCString stops at the first one instead.
    return TerminatedCopy(body->bytes(), kStringTerminatorSize, length);
  });
}

char* CosStringValueSafe(CosObj obj, char* buffer, int32_t buffer_size, int32_t* length) {
  return Guard([&] {
    Require(buffer_size >= 0 && length != nullptr);
    const std::string_view bytes = ExpectResident(obj, kCosString)->bytes();
    // A null buffer only asks for the length. Otherwise at most `buffer_size` bytes are copied,
    // with no terminator, and `length` still gets the full size: a 10-byte string and a buffer of
    // 4 give 4 bytes and a length of 10. A 3-byte string in a buffer of 8 leaves five filler
    // bytes.
    if (buffer != nullptr) {
      std::memset(buffer, kUnusedByte, buffer_size);
      bytes.copy(buffer, buffer_size);
    }
    *length = static_cast<int32_t>(bytes.size());
    return buffer;
  });
}

char* CosCopyNameStringValue(CosObj obj, int32_t* length) {
  // The length is that of the shortened copy, not of the whole name.
  return Guard([&] { return TerminatedCopy(UpToZero(CosNameObjGetString(obj)), 1, length); });
}

KSBool CosStringGetHexFlag(CosObj obj) {
  return Guard([&] { return ExpectResident(obj, kCosString)->Has(CosBody::kHex); });
}

KSBool CosStringSetHexFlag(CosObj obj, KSBool hex) {
  return Guard([&] {
    ExpectResident(obj, kCosString)->Set(CosBody::kHex, hex);
    return hex;
  });
}
