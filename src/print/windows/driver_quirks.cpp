/*
 * Recognises printer drivers by searching the model text and by comparing bytes at fixed offsets
 * after the device mode. The fax test also feeds the colour family, where it comes before the
 * device mode and the bit depth. No state is kept between calls.
 */
#include "print/windows/driver_quirks.h"

#include <cstring>

namespace zolf::print {
namespace {

constexpr int16_t kTrueTypeAsOutlines = 4;

// The private bytes start `size` bytes into the device mode, so the caller's buffer must hold
// `size` + `driverExtra` bytes. A null mode gives an empty span, which fails the length checks
// below.
ByteSpan PrivateBytes(const ZolfDevModeW* mode) {
  if (!mode) return {};
  return {reinterpret_cast<const uint8_t*>(mode) + mode->size, mode->driverExtra};
}

// Whether the private bytes hold `text` (without its terminator) at `offset`.
bool PrivateHas(const ZolfDevModeW* mode, size_t offset, ByteSpan text) {
  const ByteSpan data = PrivateBytes(mode);
  return data.size() >= offset + text.size() &&
         std::memcmp(data.data() + offset, text.data(), text.size()) == 0;
}
bool PrivateHas(const ZolfDevModeW* mode, size_t offset, std::string_view text) {
  return PrivateHas(mode, offset, AsBytes(text));
}

bool ModelHas(const DriverFacts& facts, std::u16string_view text) {
  return facts.model.find(text) != facts.model.npos;
}

}  // namespace

bool IsFaxDriver(const DriverFacts& facts) {
  static constexpr uint8_t kSignature[] = {0x53, 0x57, 0x46, 0x58};
  const bool fax = ModelHas(facts, u"WinFax") || PrivateHas(facts.mode, 0, kSignature) ||
                   PrivateHas(facts.mode, 10, "WinFax");
  // "Photo" in the model, or at private offset 18, overrides a fax match.
  return fax && !ModelHas(facts, u"Photo") && !PrivateHas(facts.mode, 18, "Photo");
}

bool IsXeroxDriver(const DriverFacts& facts) {
  if (!facts.mode || facts.mode->ttOption != kTrueTypeAsOutlines) return false;
  // The UTF-16 text "Xerox" at offset 4: the letters at 4, 6, 8, 10 and 12.
  const ByteSpan data = PrivateBytes(facts.mode);
  // The last letter sits at 4 + 2 * 4 = 12, hence 13 bytes; the odd bytes between letters are not
  // compared.
  if (data.size() < 13) return false;
  static constexpr char kLetters[] = "Xerox";
  for (size_t i = 0; i < 5; ++i) {
    if (data[4 + 2 * i] != static_cast<uint8_t>(kLetters[i])) return false;
  }
  return true;
}

bool IsPhaserOrDocuPrint(const DriverFacts& facts) {
  if (ModelHas(facts, u"Phaser 740")) return true;
  return ModelHas(facts, u"Xerox DocuPrint") &&
         (ModelHas(facts, u"N2125") || ModelHas(facts, u"N24") || ModelHas(facts, u"N32"));
}

std::optional<int> PrinterColorFamily(const DriverFacts& facts, int32_t planes,
                                      int32_t bits_per_pixel) {
  int bits;
  if (IsFaxDriver(facts)) {
    bits = 1;
  } else if (facts.mode && facts.mode->color == 1) {
    bits = 8;
    // A monochrome setting must also drop the plane count, or a four-plane device would still come
    // out as CMYK.
    planes = 1;
  } else if (planes > 1) {
    bits = bits_per_pixel < 8 ? 16 : 24;
  } else if (bits_per_pixel != 1) {
    bits = bits_per_pixel < 17 ? 16 : 24;
  } else {
    // One plane of one bit says nothing about colour, so the model text decides: "Color" gives 16
    // bits and family 1, otherwise 8 bits and family 0.
    const bool color =
        ModelHas(facts, u"Color") || ModelHas(facts, u"COLOR") || ModelHas(facts, u"color");
    bits = color ? 16 : 8;
  }
  switch (planes) {
    case 4:
      return 2;
    case 3:
      return 1;
    case 1:
      return bits == 32 ? 2 : bits >= 16 ? 1 : 0;
    default:
      return std::nullopt;
  }
}

}  // namespace zolf::print
