// The memory device: a printer's device context kept in memory. It answers what a printer driver
// would (capabilities, the escapes), keeps each page between StartPage and EndPage as a surface of
// the whole paper, and hands finished pages and passed-through bytes to its output.
#pragma once

#include <cstdint>
#include <functional>

#include "graphics/ports/raster_port.h"
#include "runtime/containers.h"

namespace zolf::vexel {

// The capability indices of GetDeviceCaps.
enum class DeviceCap : int32_t {
  kTechnology = 2,
  kHorzRes = 8,  // printable width in pixels
  kVertRes = 10,
  kBitsPixel = 12,
  kPlanes = 14,
  kNumColors = 24,
  kLogPixelsX = 88,
  kLogPixelsY = 90,
  kPhysicalWidth = 110,
  kPhysicalHeight = 111,
  kPhysicalOffsetX = 112,
  kPhysicalOffsetY = 113,
  kScalingFactorX = 114,
  kScalingFactorY = 115,
};

// The escapes the device knows.
enum class DeviceEscape : int32_t {
  kQueryEscSupport = 8,          // in: the 4-byte escape asked about
  kPassthrough = 19,             // in: a 16-bit count, then that many bytes
  kPostScriptPassthrough = 4115  // the same; only a PostScript device takes either
};

inline constexpr int32_t kDeviceRasterPrinter = 2;  // the technology of every memory device
inline constexpr int32_t kDeviceError = -1;         // SP_ERROR

// The paper and the device's page; lengths in device pixels.
struct DeviceDescription {
  int32_t dpi_x = 300, dpi_y = 300;
  int32_t physical_width = 2550, physical_height = 3300;
  int32_t printable_width = 2550, printable_height = 3300;
  int32_t offset_x = 0, offset_y = 0;  // of the printable area from the paper's top left
  int32_t planes = 3;                  // 1 gray, 3 RGB, 4 CMYK
  int32_t bits_per_pixel = 8;          // of one plane
  bool postscript = false;             // takes PostScript through the passthrough escapes
};

// A finished page: the whole paper, rows from the top, components interleaved (gray, RGB, or
// CMYK with 255 as full ink), no padding.
struct DevicePage {
  int32_t width = 0, height = 0;
  int32_t components = 0;
  Bytes pixels;
};

// Where the device's work goes. `page` takes a finished page, `bytes` the passed-through data, and
// `end` hears that the document ended. Each may raise; the device then reports kDeviceError for
// the call.
struct DeviceOutput {
  std::function<void(const DevicePage& page)> page;
  std::function<void(ByteSpan data)> bytes;
  std::function<void()> end;
};

// The last errors a device reports, as a Windows last error stands for them.
enum class DeviceLastError : uint32_t {
  kNone = 0,
  kNotEnoughMemory = 8,
  kInvalidParameter = 87,
  kPrintCancelled = 63,
  kNotSupported = 50
};

class MemoryDevice : public RefCounted {
 public:
  // Raises kErrBadParameter for a description that no page could be made of.
  static Ref<MemoryDevice> Make(const DeviceDescription& description);
  // The device whose address `handle` is, while it exists; null for anything else.
  static MemoryDevice* FromHandle(const void* handle);

  virtual const DeviceDescription& description() const = 0;
  // What GetDeviceCaps answers; 0 for an index it does not know.
  virtual int32_t GetDeviceCaps(int32_t index) const = 0;

  // The job: StartDoc answers a job number above 0, or kDeviceError; so do the others, 1 for
  // success. Pages go to `output` when it is given, and are kept otherwise. A page that is still
  // open at EndDoc is ended; AbortDoc drops it and what is kept.
  virtual int32_t StartDoc(DeviceOutput output) = 0;
  virtual int32_t StartPage() = 0;
  virtual int32_t EndPage() = 0;
  virtual int32_t EndDoc() = 0;
  virtual int32_t AbortDoc() = 0;
  // New paper for the pages that follow (ResetDC): the description's sizes, resolutions and
  // offsets; planes, depth and the passthrough stay the device's. Outside a page only; a
  // description that no page could be made of is refused (kDeviceError).
  virtual int32_t ResetPaper(const DeviceDescription& paper) = 0;
  // Answers above 0 for success, 0 for an escape it does not take, kDeviceError for a failure.
  virtual int32_t Escape(int32_t escape, ByteSpan in) = 0;
  // The last failure, as GetLastError would report it.
  virtual DeviceLastError last_error() const = 0;
  virtual void set_last_error(DeviceLastError error) = 0;

  // A port onto the open page: its device space is the paper's, in pixels from the top left, with
  // y going down; what falls outside the printable area is not painted. Raises kErrBadParameter
  // without an open page. The port must go before the page ends. `space`, of the device's family,
  // says what the pixels' values mean (null: the plain device space).
  virtual Ref<RasterPort> MakePagePort(RasterOptions options = {},
                                       Ref<const ColorSpace> space = nullptr) = 0;
  // The raster of the open page, for a caller that paints it itself.
  virtual const Raster& page_raster() const = 0;

  // The pages kept since StartDoc, when there is no output for them.
  virtual const Vector<DevicePage>& kept_pages() const = 0;
  virtual bool in_document() const = 0;
  virtual bool in_page() const = 0;
};

// The portable anymap of a page: P5 for gray, P6 for RGB, P7 (TUPLTYPE CMYK) for four components.
Bytes EncodeAnymap(const DevicePage& page);

}  // namespace zolf::vexel
