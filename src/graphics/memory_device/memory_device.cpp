/*
 * Plays a printer driver's part over a buffer in memory, as a small state machine. StartDoc opens
 * the job, StartPage allocates a blank sheet, painting reaches it through MakePagePort or
 * page_raster, and EndPage passes it to the output or keeps it. A job call out of that order goes
 * to Fail, which records the error and answers kDeviceError. The flags in_document_ and in_page_
 * carry this state, while the mutex guards only the process-wide set of device addresses that
 * FromHandle consults.
 */
#include "graphics/memory_device/memory_device.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "runtime/containers.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::vexel {
namespace {

// Needs no error case: IsSound lets through 1, 3 and 4 planes only, so the default is 4.
ColorFamily FamilyOf(int32_t planes) {
  switch (planes) {
    case 1:
      return ColorFamily::kGray;
    case 3:
      return ColorFamily::kRgb;
    default:
      return ColorFamily::kCmyk;
  }
}

bool IsSound(const DeviceDescription& d) {
  const auto within = [](int32_t v) { return v > 0 && v <= limits::kRasterSide; };
  if (!within(d.dpi_x) || !within(d.dpi_y) || !within(d.physical_width) ||
      !within(d.physical_height) || !within(d.printable_width) || !within(d.printable_height)) {
    return false;
  }
  if (d.planes != 1 && d.planes != 3 && d.planes != 4) return false;
  if (d.bits_per_pixel != 8) return false;
  if (d.offset_x < 0 || d.offset_y < 0) return false;
  // Widened before adding, so that a huge offset cannot overflow. On paper 2550 wide, offset 100
  // with a printable width of 2450 just fits; 2451 is refused.
  if (int64_t{d.offset_x} + d.printable_width > d.physical_width) return false;
  if (int64_t{d.offset_y} + d.printable_height > d.physical_height) return false;
  const int64_t bytes = int64_t{d.physical_width} * d.physical_height * d.planes;
  return bytes <= limits::kDevicePageBytes;
}

// The devices that exist, so that a handle of one that a caller passes can be checked.
struct LiveDevices {
  std::mutex lock;
  Set<const void*> devices;
};
LiveDevices& Live() {
  static LiveDevices* live = new LiveDevices;  // outlives every device
  return *live;
}

class MemoryDeviceImpl final : public MemoryDevice {
 public:
  explicit MemoryDeviceImpl(const DeviceDescription& d) : d_(d) {
    page_raster_.color_space = ColorSpace::Device(FamilyOf(d.planes));
    const std::scoped_lock hold(Live().lock);
    // The set holds the address of the MemoryDevice base, because FromHandle casts a handle
    // straight back to that type.
    Live().devices.insert(static_cast<const MemoryDevice*>(this));
  }
  ~MemoryDeviceImpl() override {
    const std::scoped_lock hold(Live().lock);
    Live().devices.erase(static_cast<const MemoryDevice*>(this));
  }
  MemoryDeviceImpl(const MemoryDeviceImpl&) = delete;
  MemoryDeviceImpl& operator=(const MemoryDeviceImpl&) = delete;

  const DeviceDescription& description() const override { return d_; }

  int32_t GetDeviceCaps(int32_t index) const override {
    switch (static_cast<DeviceCap>(index)) {
      case DeviceCap::kTechnology:
        return kDeviceRasterPrinter;
      case DeviceCap::kHorzRes:
        return d_.printable_width;
      case DeviceCap::kVertRes:
        return d_.printable_height;
      case DeviceCap::kBitsPixel:
        return d_.bits_per_pixel;
      case DeviceCap::kPlanes:
        return d_.planes;
      case DeviceCap::kNumColors:
        return -1;  // more than a palette holds
      case DeviceCap::kLogPixelsX:
        return d_.dpi_x;
      case DeviceCap::kLogPixelsY:
        return d_.dpi_y;
      case DeviceCap::kPhysicalWidth:
        return d_.physical_width;
      case DeviceCap::kPhysicalHeight:
        return d_.physical_height;
      case DeviceCap::kPhysicalOffsetX:
        return d_.offset_x;
      case DeviceCap::kPhysicalOffsetY:
        return d_.offset_y;
      case DeviceCap::kScalingFactorX:
      case DeviceCap::kScalingFactorY:
        return 0;
    }
    return 0;
  }

  // Pages kept from the last job stay readable after EndDoc and are dropped only here or by
  // AbortDoc. The first job is number 1.
  int32_t StartDoc(DeviceOutput output) override {
    if (in_document_) return Fail(DeviceLastError::kInvalidParameter);
    output_ = std::move(output);
    kept_.clear();
    in_document_ = true;
    return ++job_;
  }

  int32_t StartPage() override {
    if (!in_document_ || in_page_) return Fail(DeviceLastError::kInvalidParameter);
    const KSErrorCode error = Try([&] {
      page_ = {d_.physical_width, d_.physical_height, d_.planes, {}};
      // The size is computed in size_t: 2550 by 3300 in RGB takes 25,245,000 bytes. The buffer
      // comes uninitialised, so the fill below has to cover all of it.
      page_.pixels.ResizeForOverwrite(size_t(d_.physical_width) * d_.physical_height * d_.planes);
      // Paper: white, which in CMYK is no ink.
      std::memset(page_.pixels.data(), d_.planes == 4 ? 0 : 0xFF, page_.pixels.size());
    });
    if (error) return Fail(DeviceLastError::kNotEnoughMemory);
    page_raster_.pixels = page_.pixels.data();
    page_raster_.row_bytes = ptrdiff_t{d_.physical_width} * d_.planes;
    page_raster_.bounds = {0, 0, d_.physical_width, d_.physical_height};
    // Set last, so that a failed allocation leaves no page open and StartPage can be tried again.
    in_page_ = true;
    return 1;
  }

  int32_t EndPage() override {
    if (!in_page_) return Fail(DeviceLastError::kInvalidParameter);
    // The page counts as closed, and the raster lets go of its pixels, before the output runs; a
    // failure there does not reopen it.
    in_page_ = false;
    page_raster_.pixels = nullptr;
    const KSErrorCode error = Try([&] {
      if (output_.page) {
        output_.page(page_);
      } else {
        kept_.push_back(std::move(page_));
      }
    });
    // Frees the pixels after the output has seen them, and gives a moved-from page a known state
    // again.
    page_ = {};
    return error ? Fail(DeviceLastError::kNotEnoughMemory) : 1;
  }

  int32_t EndDoc() override {
    if (!in_document_) return Fail(DeviceLastError::kInvalidParameter);
    if (in_page_ && EndPage() != 1) {
      in_document_ = false;
      // EndPage has already recorded the error. The job is over all the same, and `end` is not
      // called.
      return kDeviceError;
    }
    in_document_ = false;
    // Moved into a local after the job is closed, so that an `end` that calls StartDoc neither is
    // refused nor has its new output cleared.
    const DeviceOutput output = std::exchange(output_, {});
    if (output.end && Try([&] { output.end(); })) return Fail(DeviceLastError::kNotEnoughMemory);
    return 1;
  }

  // Neither `page` nor `end` is called for an aborted job.
  int32_t AbortDoc() override {
    if (!in_document_) return Fail(DeviceLastError::kInvalidParameter);
    in_page_ = in_document_ = false;
    page_ = {};
    page_raster_.pixels = nullptr;
    kept_.clear();
    output_ = {};
    return 1;
  }

  int32_t ResetPaper(const DeviceDescription& paper) override {
    DeviceDescription d = paper;
    // The device's own values go in before the check, so that IsSound judges the description that
    // will be used. The plane count thus never changes, and the colour space set in the
    // constructor stays right.
    d.planes = d_.planes;
    d.bits_per_pixel = d_.bits_per_pixel;
    d.postscript = d_.postscript;
    if (in_page_ || !IsSound(d)) return Fail(DeviceLastError::kInvalidParameter);
    d_ = d;
    return 1;
  }

  int32_t Escape(int32_t escape, ByteSpan in) override {
    switch (static_cast<DeviceEscape>(escape)) {
      case DeviceEscape::kQueryEscSupport: {
        if (in.size() < 4) return 0;
        int32_t asked;
        // Copied out because the caller's bytes need not be aligned for an int32_t. Asking about
        // 19 gives 1 on a PostScript device and 0 on others.
        std::memcpy(&asked, in.data(), sizeof asked);
        const auto kind = static_cast<DeviceEscape>(asked);
        if (kind == DeviceEscape::kQueryEscSupport) return 1;
        const bool passthrough =
            kind == DeviceEscape::kPassthrough || kind == DeviceEscape::kPostScriptPassthrough;
        return passthrough && d_.postscript ? 1 : 0;
      }
      case DeviceEscape::kPassthrough:
      case DeviceEscape::kPostScriptPassthrough:
        return PassThrough(in);
    }
    return 0;
  }

  DeviceLastError last_error() const override { return last_error_; }
  void set_last_error(DeviceLastError error) override { last_error_ = error; }

  Ref<RasterPort> MakePagePort(RasterOptions options, Ref<const ColorSpace> space) override {
    Require(in_page_, kErrBadParameter);
    // The family fixes the number of components, so another one would misread the interleaved
    // pixels.
    Require(!space || space->family() == page_raster_.color_space->family(), kErrBadParameter);
    Raster printable = page_raster_;
    if (space) printable.color_space = std::move(space);
    printable.bounds = {d_.offset_x, d_.offset_y, d_.offset_x + d_.printable_width,
                        d_.offset_y + d_.printable_height};
    // The bounds keep paper coordinates, so the pointer must move to the pixel at their top left.
    // With offsets x 10 and y 20 on RGB paper 2550 wide, that is 20 * 7650 + 10 * 3 = 153,030
    // bytes. The row length stays the whole paper's.
    printable.pixels += d_.offset_y * page_raster_.row_bytes + ptrdiff_t{d_.offset_x} * d_.planes;
    return RasterPort::Make(std::move(printable), std::move(options));
  }

  const Raster& page_raster() const override { return page_raster_; }
  const Vector<DevicePage>& kept_pages() const override { return kept_; }
  bool in_document() const override { return in_document_; }
  bool in_page() const override { return in_page_; }

 private:
  int32_t Fail(DeviceLastError error) {
    last_error_ = error;
    return kDeviceError;
  }

  // The data of a passthrough escape: a 16-bit count, then the bytes.
  int32_t PassThrough(ByteSpan in) {
    if (!d_.postscript) return 0;
    if (!in_document_ || in.size() < 2) return Fail(DeviceLastError::kInvalidParameter);
    uint16_t count;
    std::memcpy(&count, in.data(), sizeof count);
    // The test above ensures at least 2 bytes, so the subtraction cannot wrap. A count of 5 needs
    // 7 bytes of input; bytes beyond the count are ignored.
    if (in.size() - 2 < count) return Fail(DeviceLastError::kInvalidParameter);
    if (!output_.bytes) return Fail(DeviceLastError::kNotSupported);
    const KSErrorCode error = Try([&] { output_.bytes(in.subspan(2, count)); });
    return error ? Fail(DeviceLastError::kNotEnoughMemory) : count;
  }

  DeviceDescription d_;
  DeviceOutput output_;
  DevicePage page_;
  // Borrows the pixels of page_: they are set in StartPage and null again once the page is ended
  // or aborted.
  Raster page_raster_;
  Vector<DevicePage> kept_;
  // Success does not reset this, so it tells something only after a call has answered
  // kDeviceError.
  DeviceLastError last_error_ = DeviceLastError::kNone;
  int32_t job_ = 0;
  bool in_document_ = false;
  bool in_page_ = false;
};

}  // namespace

Ref<MemoryDevice> MemoryDevice::Make(const DeviceDescription& description) {
  Require(IsSound(description), kErrBadParameter);
  return MakeRef<MemoryDeviceImpl>(description);
}

// The handle is only compared as an address until it is found in the set, so any value may be
// asked about. The answer adds no reference: the caller must keep the device alive while using it.
MemoryDevice* MemoryDevice::FromHandle(const void* handle) {
  const std::scoped_lock hold(Live().lock);
  return Live().devices.contains(handle)
             ? const_cast<MemoryDevice*>(static_cast<const MemoryDevice*>(handle))
             : nullptr;
}

// The pixels follow the header unchanged, as a page is already interleaved, unpadded and 8 bits
// deep. An RGB page of 2 by 1 gives an 11-byte header and 6 bytes of pixels, 17 in all.
Bytes EncodeAnymap(const DevicePage& page) {
  std::string header;
  if (page.components == 4) {
    header = "P7\nWIDTH " + std::to_string(page.width) + "\nHEIGHT " + std::to_string(page.height) +
             "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n";
  } else {
    header = std::string(page.components == 1 ? "P5\n" : "P6\n") + std::to_string(page.width) +
             " " + std::to_string(page.height) + "\n255\n";
  }
  Bytes out;
  out.ResizeForOverwrite(header.size() + page.pixels.size());
  std::memcpy(out.data(), header.data(), header.size());
  std::memcpy(out.data() + header.size(), page.pixels.data(), page.pixels.size());
  return out;
}

}  // namespace zolf::vexel
