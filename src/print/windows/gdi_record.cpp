#include "print/windows/gdi_record.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zolf::print {

DevNames::DevNames(std::u16string_view device, std::u16string_view driver,
                   std::u16string_view output) {
  // One zero unit lies between the four offsets and the driver's name.
  constexpr size_t kDriverAt = 5;
  const size_t device_at = kDriverAt + driver.size() + 1;
  const size_t output_at = device_at + device.size() + 1;
  if (output_at + output.size() + 1 > UINT16_MAX) throw QTXException("CreateDEVNAMES: No memory.");
  try {
    bytes_.resize(2 * (driver.size() + device.size() + output.size()) + 16);
  } catch (const std::bad_alloc&) {
    throw QTXException("CreateDEVNAMES: No memory.");
  }
  const ZolfDevNames header = {static_cast<uint16_t>(kDriverAt), static_cast<uint16_t>(device_at),
                               static_cast<uint16_t>(output_at), 0};
  std::memcpy(bytes_.data(), &header, sizeof header);
  const auto put = [&](size_t at, std::u16string_view name) {
    std::memcpy(bytes_.data() + 2 * at, name.data(), 2 * name.size());
  };
  put(kDriverAt, driver);
  put(device_at, device);
  put(output_at, output);
}

std::u16string_view DevNames::At(uint16_t offset) const {
  // The block is allocated, so aligned for its units.
  const auto* units = reinterpret_cast<const char16_t*>(bytes_.data());
  const size_t count = bytes_.size() / 2;
  if (offset >= count) return {};
  const char16_t* end = std::find(units + offset, units + count, u'\0');
  return {units + offset, static_cast<size_t>(end - (units + offset))};
}

std::u16string_view DevNames::driver() const { return At(block()->driverOffset); }
std::u16string_view DevNames::device() const { return At(block()->deviceOffset); }
std::u16string_view DevNames::output() const { return At(block()->outputOffset); }

GdiPrintRecord NewPrintRecordW(const ZolfDevModeW& mode, const DevNames& names) {
  GdiPrintRecord record;
  record.device = U16String(names.device());
  record.driver = U16String(names.driver());
  record.output = U16String(names.output());
  if (mode.fields & kZolfDMCopies) record.copies = std::max<int16_t>(mode.copies, 1);
  if (mode.fields & kZolfDMCollate) record.collate = mode.collate == 1;
  if (mode.fields & kZolfDMColor) record.color = mode.color != 1;
  if (mode.fields & kZolfDMDuplex) record.duplex = mode.duplex;
  if (mode.fields & kZolfDMScale) record.scale = mode.scale;
  const size_t size = std::max<size_t>(mode.size, sizeof mode) + mode.driverExtra;
  record.mode.ResizeForOverwrite(size);
  std::memcpy(record.mode.data(), &mode, size);
  return record;
}

}  // namespace zolf::print
