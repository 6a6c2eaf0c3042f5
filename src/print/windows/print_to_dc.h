// Printing pages straight into a device context, without a print session: each page fills the
// device's paper as far as its proportions allow.
#pragma once

#include <optional>

#include "fonts/printing/conversion.h"
#include "graphics/memory_device/memory_device.h"
#include "zolf/draw.h"
#include "zolf/print.h"

namespace zolf::print {

vexel::MemoryDevice& DeviceOf(ZolfPrintDevice device);
inline ZolfPrintDevice HandleOf(vexel::MemoryDevice& device) {
  return reinterpret_cast<ZolfPrintDevice>(&device);
}

// A port over the device's open page, in the paper's colours.
Ref<vexel::RasterPort> MakeDevicePagePort(vexel::MemoryDevice& device);
// What the text of a page printed on a device asks of the font server: the device selects fonts by
// name, so a font that the system lacks is installed for it, converted or as its own program.
inline constexpr uint32_t kDeviceFontRequest = kAllowType1ToTrueType | kAllowEmbeddedTrueType;

// Draws a page onto a port of the device's open page through `matrix` (user space to the paper's
// pixels), and flushes the port; only `part` of the page (in its user space) when given. The text
// asks `font_request` of the font server.
void DrawOnPagePort(PDPage page, vexel::RasterPort& port, const vexel::Matrix& matrix,
                    PDOCContext layers, PDPageDrawFlags flags,
                    std::optional<vexel::Rect> part = std::nullopt,
                    uint32_t font_request = kDeviceFontRequest);
// Draws a page onto the device's open page through `matrix` (user space to the paper's pixels).
void DrawOnDevicePage(PDPage page, vexel::MemoryDevice& device, const vexel::Matrix& matrix,
                      PDOCContext layers, PDPageDrawFlags flags);

// Draws one page as its own device page (StartPage ... EndPage).
void PDPrintPageToDC(PDPage page, vexel::MemoryDevice& device);

// One document on the device, pages first to last (from 0, clamped by the caller). Answers what
// EndDoc answers.
int32_t PDPrintPagesToDC(PDDoc doc, vexel::MemoryDevice& device, int32_t first, int32_t last,
                         void* reserved);

// The function-table entry: `range` (null, or a pointer to first and last) as zolf/print.h's
// readers expect. Raises kErrNotPermitted when the document grants no printing.
int32_t PDPrintPageRangeToDC(PDDoc doc, ZolfPrintDevice device, const int32_t* const* range);

}  // namespace zolf::print
