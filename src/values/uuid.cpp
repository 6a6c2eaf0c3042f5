// Universally unique identifiers (RFC 4122).
#include "zolf/uuid.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "crypto/md5.h"
#include "crypto/random.h"
#include "runtime/error.h"
#include "values/numbers/scan.h"
#include "values/time/clock.h"

using namespace zolf;

namespace {

// A UUID in network byte order.
using Octets = std::array<uint8_t, 16>;

constexpr std::string_view kTextForm = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
constexpr uint8_t kFixedTimeOctet = 0x11;
enum Version : uint8_t { kFromName = 3, kRandom = 4 };

// The first eight octets are big-endian fields: 12 34 56 78 becomes timeLow 0x12345678. The last
// eight are copied as they stand.
KSUUID FromOctets(const Octets& octets) {
  const auto word = [&](int i) { return static_cast<uint16_t>(octets[i] << 8 | octets[i + 1]); };
  KSUUID uuid = {uint32_t{word(0)} << 16 | word(2), word(4), word(6), {}};
  std::copy(octets.begin() + 8, octets.end(), uuid.bytes);
  return uuid;
}

Octets ToOctets(const KSUUID& uuid) {
  const uint64_t fields =
      uint64_t{uuid.timeLow} << 32 | uint64_t{uuid.timeMid} << 16 | uuid.timeHighAndVersion;
  Octets octets;
  // Octet 0 is the packed fields shifted down by 56, the top of timeLow; octet 6 is shifted by 8
  // and gives the high byte of timeHighAndVersion, where the version sits.
  for (int i = 0; i < 8; ++i) octets[i] = static_cast<uint8_t>(fields >> (56 - 8 * i));
  std::copy_n(uuid.bytes, 8, octets.begin() + 8);
  return octets;
}

// Sets the version and the variant (RFC 4122, 4.1).
KSUUID Stamp(Octets octets, Version version) {
  octets[6] = static_cast<uint8_t>((octets[6] & 0x0F) | version << 4);
  octets[8] = (octets[8] & 0x3F) | 0x80;
  return FromOctets(octets);
}

}  // namespace

KSBool KSUUIDGenUnique(KSUUID* result) {
  return Guard([&] {
    Require(result);
    if (!KSGetFixedTimeMode())
      return Try([&] { *result = Stamp(RandomBytes<16>(), kRandom); }) == kNoError;
    // Fixed time mode gives the same value on each call, with 0x11 in all octets and without
    // Stamp, so results repeat.
    Octets fixed;
    fixed.fill(kFixedTimeOctet);
    *result = FromOctets(fixed);
    return true;
  });
}

KSBool KSUUIDGenFromName(KSUUID* result, const KSUUID* name_space, const void* name,
                         uint32_t length) {
  return Guard([&] {
    Require(result && name_space && (name || length == 0));
    Md5 hash;
    // The name space goes in first and in network order, so the result does not depend on the
    // machine's byte order.
    hash.Update(ToOctets(*name_space)).Update({static_cast<const uint8_t*>(name), length});
    *result = Stamp(hash.Finish(), kFromName);
    return true;
  });
}

KSBool KSUUIDGenFromHash(KSUUID* result, const uint8_t* hash) {
  return Guard([&] {
    Require(result && hash);
    Octets octets;
    // Reads 16 bytes, which the caller must supply; Stamp then overwrites six of their bits.
    std::copy_n(hash, octets.size(), octets.begin());
    *result = Stamp(octets, kFromName);
    return true;
  });
}

// The buffer needs 37 bytes: 36 characters and the terminator, which the returned length leaves
// out.
int32_t KSUUIDToCString(char* buffer, const KSUUID* uuid) {
  return Guard([&] {
    Require(buffer && uuid);
    const Octets octets = ToOctets(*uuid);
    // Counts hex digits without the hyphens: digit 9 is the low half of octet 4.
    size_t digits = 0;
    for (const char place : kTextForm) {
      if (place == '-') {
        *buffer++ = place;
        continue;
      }
      *buffer++ = "0123456789abcdef"[octets[digits / 2] >> (digits % 2 ? 0 : 4) & 0xF];
      ++digits;
    }
    *buffer = '\0';
    return static_cast<int32_t>(kTextForm.size());
  });
}

// Read as scanf would read the written form: a field may be shorter than its width or carry
// leading blanks and a sign, but nothing may follow the last pair of digits.
KSBool KSUUIDFromCString(KSUUID* result, const char* text) {
  if (!result || !text) return false;
  uint16_t cells[8] = {};
  // Target of a twelfth conversion: text after the last pair raises the count from 11 to 12 and is
  // refused. The first three fields of the result may be overwritten even then.
  char trailing = 0;
  const int32_t assigned = KSsscanf(
      text, "%08lx-%04hx-%04hx-%02hx%02hx-%02hx%02hx%02hx%02hx%02hx%02hx%c", &result->timeLow,
      &result->timeMid, &result->timeHighAndVersion, &cells[0], &cells[1], &cells[2], &cells[3],
      &cells[4], &cells[5], &cells[6], &cells[7], &trailing);
  constexpr int32_t kFieldCount = 11;
  if (assigned != kFieldCount) return false;
  for (int i = 0; i < 8; ++i) result->bytes[i] = static_cast<uint8_t>(cells[i]);
  return true;
}
