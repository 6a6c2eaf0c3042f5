// The text of an SVG document: numbers, points, colours and escaped document values, the
// document's header and root element, and the optional debug log. Every conversion has its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "zolf/content_objects.h"
#include "zolf/geometry.h"

namespace zolf::svg {

// Fixed values as text: at most `precision` fraction digits, no trailing zeros.
std::string FixedText(KSFixed value, int16_t precision);
std::string PointText(KSFixed x, KSFixed y, int16_t precision);
std::string RectText(const KSFixedRect& rect, int16_t precision);
// a, b, c, d, h and v separated by single spaces.
std::string MatrixText(const KSFixedMatrix& matrix, int16_t precision);
// Each value to fixed (rounded half away from zero, saturated), then as PointText.
std::string FloatPointText(float x, float y, int16_t precision);
KSFixed FloatToFixedSaturated(double value);

class Log;

// A colour as three 0..255 values and its "#rrggbb" text.
struct Rgb {
  int32_t r = 0, g = 0, b = 0;
  std::string Text() const;
};
// The colour of a specification. Device, CalRGB and ICC gray, RGB and plain black CMYK by their
// own rule; every other family through the colour engine's sRGB value. Patterns, and colours
// that the engine cannot convert, are black and noted in `log` for an element of type
// `element`; so is CalRGB, read as DeviceRGB.
Rgb ColorToRgb(const PDEColorSpec& spec, Log* log = nullptr, const char* element = "");
// The family name of a specification's space and then each component, for the debug log.
std::string ColorSpecText(const PDEColorSpec& spec, int16_t precision);

// Appends a value taken from a document: "&", "<", ">", '"' and "'" as references, and what XML
// 1.0 cannot carry (controls other than tab, line feed and return, bytes of no UTF-8 character)
// left out.
void AppendEscaped(std::string& out, std::string_view value);

// printf into `out`, whole however long.
void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The debug log: a file in "$USERPROFILE/Desktop/SVG_Logs" when that folder exists, else nothing.
class Log {
 public:
  Log();
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  // The log file's name, without its folder.
  const std::string& name() const { return name_; }
  // "<!-- text -->" and a line break in the log, with "--" parted and what XML cannot carry left
  // out; nothing while it is closed.
  void Comment(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Write(std::string_view text);

  // While a document is written into `out`, the log takes what it gains, each piece before
  // the next comment, so that the comments stand where they were made. Ends with Unfollow,
  // which takes the rest; `out` must outlive it.
  void Follow(const std::string& out);
  void Unfollow();

 private:
  void CatchUp();
  void Put(std::string_view text);

  std::FILE* file_ = nullptr;
  std::string name_;
  const std::string* followed_ = nullptr;
  size_t followed_at_ = 0;  // how much of the followed document the log holds
};

// The XML declaration and the document type declaration.
void AppendHeader(std::string& out);
// The root element's start tag for the frame, sized in pixels at that many dots per inch.
void AppendRootElement(std::string& out, const KSFixedRect& frame, uint32_t raster_dpi);

}  // namespace zolf::svg
