/*
 * Turns a printer's names and device mode into the print record of a GDI job, and derives the
 * paper and the flattening settings of its sheets. WinPrintInterface keeps the order:
 * CreateDEVNAMES makes the names block, CreatePrintRecord reads a mode together with those names
 * and remembers the mode's address, and PageRecord later offers that same mode to clients and
 * makes the record anew when one changed it. PaperOf then lays the record's paper over the
 * printer's description. For flattening, TranslateFlattening writes the balance and resolutions
 * into the settings, from which GdiFlatteningSettings builds the flattener's own.
 */
#include "print/windows/gdi_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "print/flattener.h"
#include "print/records.h"
#include "runtime/error.h"
#include "runtime/notifications.h"

namespace zolf::print {

DevNames::DevNames(std::u16string_view device, std::u16string_view driver,
                   std::u16string_view output) {
  // One zero unit lies between the four offsets and the driver's name.
  constexpr size_t kDriverAt = 5;
  // Offsets count 16-bit units, not bytes, and one zero unit ends each name. With a driver name of
  // 8 units and a device name of 5, the device starts at 5 + 8 + 1 = 14 and the output at 14 + 5 +
  // 1 = 20.
  const size_t device_at = kDriverAt + driver.size() + 1;
  const size_t output_at = device_at + device.size() + 1;
  // The header holds 16-bit offsets, so a block of more than 65535 units is refused before the
  // casts below could wrap.
  if (output_at + output.size() + 1 > UINT16_MAX) throw QTXException("CreateDEVNAMES: No memory.");
  try {
    // The 16 bytes are 8 of header, 2 for the zero unit after it and 2 for each of three
    // terminators. Nothing below writes the zero unit or the terminators, so they rely on the new
    // bytes being zero.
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

// The name ends at its zero unit, or at the block's end when none follows; an offset beyond the
// block gives an empty name.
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
  // A value counts only when its bit in `fields` is set; otherwise the record keeps its own
  // default. Copies below 1 become 1.
  if (mode.fields & kZolfDMCopies) record.copies = std::max<int16_t>(mode.copies, 1);
  if (mode.fields & kZolfDMCollate) record.collate = mode.collate == 1;
  if (mode.fields & kZolfDMColor) record.color = mode.color != 1;
  if (mode.fields & kZolfDMDuplex) record.duplex = mode.duplex;
  if (mode.fields & kZolfDMScale) record.scale = mode.scale;
  if (mode.fields & kZolfDMOrientation) record.landscape = mode.orientation == 2;
  // Width and length are taken together or not at all, since PaperOf needs both above 0 and
  // otherwise keeps the printer's paper.
  if ((mode.fields & kZolfDMPaperWidth) && (mode.fields & kZolfDMPaperLength) &&
      mode.paperWidth > 0 && mode.paperLength > 0) {
    record.paper_width = mode.paperWidth;
    record.paper_length = mode.paperLength;
  }
  // The driver's private bytes follow the public part in the caller's block, so the copy runs past
  // the struct and the block must be that long. The size is at least the struct's because
  // devmode() reads the copy as a whole ZolfDevModeW.
  const size_t size = std::max<size_t>(mode.size, sizeof mode) + mode.driverExtra;
  record.mode.ResizeForOverwrite(size);
  std::memcpy(record.mode.data(), &mode, size);
  return record;
}

vexel::DeviceDescription PaperOf(const vexel::DeviceDescription& printer,
                                 const GdiPrintRecord& record) {
  vexel::DeviceDescription d = printer;
  if (record.paper_width > 0 && record.paper_length > 0) {
    // There are 254 tenths of a millimetre to the inch: 2100 at 600 dpi give 2100 * 600 / 254 =
    // 4960.6, rounded to 4961 pixels.
    const auto pixels = [](int16_t tenths, int32_t dpi) {
      return std::max(1, static_cast<int32_t>(std::lround(tenths * double(dpi) / 254.0)));
    };
    // The far margins are what remains after the near margin and the printable area. A printer
    // 5100 pixels wide with 4900 printable from 100 on has 100 at the right, so paper 4961 wide
    // gets 4961 - 100 - 100 = 4761 printable.
    const int32_t right = printer.physical_width - printer.printable_width - printer.offset_x;
    const int32_t bottom = printer.physical_height - printer.printable_height - printer.offset_y;
    d.physical_width = pixels(record.paper_width, printer.dpi_x);
    d.physical_height = pixels(record.paper_length, printer.dpi_y);
    // Paper narrower than the margins is printable all over.
    if (d.physical_width <= printer.offset_x + right) {
      d.offset_x = 0;
      d.printable_width = d.physical_width;
    } else {
      d.printable_width = d.physical_width - printer.offset_x - right;
    }
    if (d.physical_height <= printer.offset_y + bottom) {
      d.offset_y = 0;
      d.printable_height = d.physical_height;
    } else {
      d.printable_height = d.physical_height - printer.offset_y - bottom;
    }
  }
  // The turn comes last because the steps above match the record's width to the printer's x axis.
  // The resolutions swap along with the lengths, so each pixel count stays with the dpi it was
  // measured at.
  if (record.landscape) {
    std::swap(d.dpi_x, d.dpi_y);
    std::swap(d.physical_width, d.physical_height);
    std::swap(d.printable_width, d.printable_height);
    std::swap(d.offset_x, d.offset_y);
  }
  return d;
}

vexel::Rect PaperRectOf(const vexel::DeviceDescription& d) {
  // Each axis has its own scale, as the two resolutions may differ: 5100 pixels at 600 dpi are 612
  // points. A dpi below 1 counts as 1, which avoids a division by zero.
  const double across = 72.0 / std::max(d.dpi_x, 1), down = 72.0 / std::max(d.dpi_y, 1);
  return {0, 0, d.physical_width * across, d.physical_height * down};
}

vexel::Rect ImageableRectOf(const vexel::DeviceDescription& d) {
  const double across = 72.0 / std::max(d.dpi_x, 1), down = 72.0 / std::max(d.dpi_y, 1);
  return {d.offset_x * across, d.offset_y * down, (d.offset_x + d.printable_width) * across,
          (d.offset_y + d.printable_height) * down};
}

void WinPrintInterface::CreateDEVNAMES(std::u16string_view device, std::u16string_view driver,
                                       std::u16string_view output) {
  // Dropped first, so that a throw while the new block is made does not leave the former printer's
  // names in place.
  dev_names_.reset();
  dev_names_.emplace(device, driver, output);
}

void WinPrintInterface::CreatePrintRecord(ZolfDevModeW* mode) {
  Require(mode, kErrBadParameter);
  if (!dev_names_) throw QTXException("CreatePrintRecord: No memory.");
  record_ = NewPrintRecordW(*mode, *dev_names_);
  // PageRecord hands this very block to clients, so it must stay alive and writable while sheets
  // are being set up.
  dev_mode_ = mode;
  dev_mode_size_ = mode->size;
  dev_mode_extra_ = mode->driverExtra;
}

const GdiPrintRecord* WinPrintInterface::PageRecord(bool per_page) {
  if (!per_page || !dev_mode_) return nullptr;
  int16_t changed = 0;
  Broadcast(kPDPageCreatePrintRecord, dev_mode_, &changed);
  // A client changes the choices of the mode, never how long its block is.
  dev_mode_->size = dev_mode_size_;
  // NewPrintRecordW copies as many bytes as these two lengths tell, so a larger value left by a
  // client would make it read beyond the block.
  dev_mode_->driverExtra = dev_mode_extra_;
  // A client that edits the mode without setting `changed` gets no new record now, but its edits
  // stay in the block and enter the next record made from it.
  if (changed == 0) return nullptr;
  if (!dev_names_) throw QTXException("SetPageParams: No memory.");
  record_ = NewPrintRecordW(*dev_mode_, *dev_names_);
  return &record_;
}

namespace {

// A resolution truncated to the settings' whole dots: none for what is not above 0, and at most
// what the field holds.
uint32_t WholeDpi(float dpi) {
  // Written as a negation so that NaN gives 0 too, as it fails every ordered comparison.
  if (!(dpi > 0)) return 0;
  // The bound is 2 to the 32nd, because a float cannot hold UINT32_MAX exactly and converting a
  // value that does not fit is undefined.
  return dpi < 4294967296.0f ? static_cast<uint32_t>(dpi) : UINT32_MAX;
}

}  // namespace

void TranslateGdiFlattening(PDPrintSettings& s, const FlattenerParams* given, uint32_t quality,
                            FlattenerParams& f) {
  FlatteningResolutions resolutions;
  if (given) resolutions = {given->inResolution, given->exResolution};
  TranslateFlattening(s, given, quality, resolutions, f);
}

void TranslateFlattening(PDPrintSettings& s, const FlattenerParams* given, uint32_t quality,
                         FlatteningResolutions resolutions, FlattenerParams& f) {
  static constexpr uint32_t kBalance[] = {0, 25, 50, 75, 100};
  // Quality 4 gives balance 75, below the high-quality limit of 80, and quality 5 gives 100, above
  // it. Any other quality keeps the balance already set, except that one over 100 becomes 80.
  if (quality >= 1 && quality <= 5) {
    s.rasterVectorBalance = kBalance[quality - 1];
  } else if (s.rasterVectorBalance > 100) {
    s.rasterVectorBalance = 80;
  }
  s.lineArtDPI = WholeDpi(resolutions.line_art);
  s.gradientDPI = WholeDpi(resolutions.gradient);
  s.highQuality = s.rasterVectorBalance >= 80;
  // Only line art gets a floor here. A gradient resolution of 0 passes on as 0, and
  // GdiFlatteningSettings then takes 150 for it.
  if (s.lineArtDPI == 0) s.lineArtDPI = 72;
  // The assignments below override the copy, but strokesToOutlines is set only when there is no
  // caller's record to take it from.
  f = given ? CopyFlattenerParams(*given) : FlattenerParams{};
  f.size = kFlattenerParamsSize;
  f.tilingMode = 0;
  f.textToOutlines = 0;
  f.flattenerSwitch1 = f.flattenerSwitch2 = 0;
  if (!given) f.strokesToOutlines = 1;
  f.clipComplexRegions = 1;
  f.inResolution = static_cast<float>(s.gradientDPI);
  f.exResolution = static_cast<float>(s.lineArtDPI);
  f.thirdResolution = 800.0f;
  f.tileSize = 250;
  f.maxImageSize = 5243000;
  f.adaptiveThreshold = 0;
  f.preserveOverprint = 1;
  // The settings only point at `f`, which must therefore outlive their use.
  s.flattenerParams = &f;
}

Ref<vexel::FlatSettings> GdiFlatteningSettings(const PDPrintSettings* settings, int32_t dpi) {
  const FlattenerParams params = settings && settings->flattenerParams
                                     ? CopyFlattenerParams(*settings->flattenerParams)
                                     : DefaultFlattenerParams();
  const uint32_t balance = settings ? settings->rasterVectorBalance : 80;
  uint32_t flags = 0;
  if (params.textToOutlines) flags |= vexel::kFlatTextToOutlines;
  if (params.strokesToOutlines) flags |= vexel::kFlatStrokesToOutlines;
  if (balance == 0) flags |= vexel::kFlatRasterizeAll;
  // A job that does not blend simulates no overprint: the overprints pass on to the device's
  // port, which knocks them out.
  if (settings && settings->blending == 0) flags |= vexel::kFlatPreserveOverprint;
  const float line_art = settings ? params.exResolution : 1200.0f;
  const float to_paper = 72.0f / static_cast<float>(std::max(dpi, 1));
  // A resolution below 1 gives way to the second value. On a 600 dpi device 300 becomes 300 * 72 /
  // 600 = 36, since 72 pixels there cover only 0.12 inch.
  const auto at = [&](float resolution, float otherwise) {
    return (resolution < 1 ? otherwise : resolution) * to_paper;
  };
  Ref<vexel::FlatSettings> flat = vexel::FlatSettings::New(
      flags, at(params.inResolution, 150), at(line_art, 300), 2.0f, at(800, 800), 36.0f, 0);
  const ComplexityLevel level = ComplexityForBalance(static_cast<float>(balance));
  flat->SetUseComplexRegions(level.use, level.level, params.clipComplexRegions != 0);
  return flat;
}

}  // namespace zolf::print
