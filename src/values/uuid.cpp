// Universally unique identifiers (RFC 4122).
#include "zolf/uuid.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "crypto/md5.h"
#include "crypto/random.h"
#include "runtime/error.h"
#include "values/c_strings.h"
#include "values/time/clock.h"

using namespace zolf;

namespace {

// A UUID in network byte order.
using Octets = std::array<uint8_t, 16>;

constexpr std::string_view kTextForm = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
constexpr uint8_t kFixedTimeOctet = 0x11;
enum Version : uint8_t { kFromName = 3, kRandom = 4 };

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
    hash.Update(ToOctets(*name_space)).Update({static_cast<const uint8_t*>(name), length});
    *result = Stamp(hash.Finish(), kFromName);
    return true;
  });
}

KSBool KSUUIDGenFromHash(KSUUID* result, const uint8_t* hash) {
  return Guard([&] {
    Require(result && hash);
    Octets octets;
    std::copy_n(hash, octets.size(), octets.begin());
    *result = Stamp(octets, kFromName);
    return true;
  });
}

int32_t KSUUIDToCString(char* buffer, const KSUUID* uuid) {
  return Guard([&] {
    Require(buffer && uuid);
    const Octets octets = ToOctets(*uuid);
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

KSBool KSUUIDFromCString(KSUUID* result, const char* text) {
  const std::string_view given = ViewOf(text);
  if (!result || given.size() != kTextForm.size()) return false;
  Octets octets = {};
  for (size_t i = 0, digits = 0; i < given.size(); ++i) {
    if (kTextForm[i] == '-' && given[i] == '-') continue;
    const std::optional<int> digit = HexDigitOf(static_cast<uint8_t>(given[i]));
    if (!digit || kTextForm[i] == '-') return false;
    uint8_t& octet = octets[digits++ / 2];
    octet = static_cast<uint8_t>(octet << 4 | *digit);
  }
  *result = FromOctets(octets);
  return true;
}
