// The text of an SVG document and its debug log.
#include "content/svg/svg_output.h"

#include <locale.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <ctime>
#include <mutex>

#include "content/model/color_space.h"
#include "platform/file.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "values/geometry/fixed.h"
#include "values/text/xml_entities.h"
#include "zolf/content_color_spaces.h"

namespace zolf::svg {
namespace {

// Makes this thread's C library format numbers as the C locale does until it ends, whatever
// locale the host chose: SVG wants a point in its numbers.
class CNumbers {
 public:
  // uselocale changes the calling thread alone and returns what was in force there, so other
  // threads keep their locale and nested uses unwind in order.
  CNumbers() : saved_(uselocale(Locale())) {}
  ~CNumbers() { uselocale(saved_); }
  CNumbers(const CNumbers&) = delete;
  CNumbers& operator=(const CNumbers&) = delete;

 private:
  static locale_t Locale() {
    // Made once, on first use, and shared by all threads from then on; it is kept for the life of
    // the process. If newlocale fails, the global locale is the handle instead.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return c ? c : LC_GLOBAL_LOCALE;
  }
  locale_t saved_;
};

void AppendFormatV(std::string& out, const char* format, va_list args) {
  const CNumbers numbers;
  char buffer[1024];
  va_list again;
  // The first vsnprintf uses up `args`, so a second pass over the same arguments needs a copy
  // taken before it.
  va_copy(again, args);
  // The result is the full length without the terminating zero, even when the buffer was too
  // short: 1023 characters still fit, 1024 take the second pass.
  const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  // A negative length is a formatting error: `out` stays as it was.
  if (length < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(length) < sizeof buffer) {
    out.append(buffer, static_cast<size_t>(length));
  } else {
    const size_t at = out.size();
    // vsnprintf writes a terminating zero, so the string grows by one byte more and then loses it.
    // With 10 characters present and 2000 to add, it goes to 2011 and back to 2010.
    out.resize(at + static_cast<size_t>(length) + 1);
    std::vsnprintf(out.data() + at, static_cast<size_t>(length) + 1, format, again);
    out.resize(at + static_cast<size_t>(length));
  }
  va_end(again);
}

// A component of 0..1 in fixed point as 0..255: times 255, rounded to nearest, clamped.
int32_t Component(KSFixed value) {
  // Half, 0x8000, gives 127.5 and so 128. The product needs 64 bits: a component above about 128
  // would overflow 32.
  const int64_t scaled = (int64_t{value} * 255 + 0x8000) >> 16;
  return static_cast<int32_t>(std::clamp<int64_t>(scaled, 0, 255));
}

constexpr KSFixed kOne = kKSFixedOne;

// The product of two 16.16 numbers has 32 fraction bits; the shift drops 16 of them, rounding
// down. 0x8000 times 0x8000 gives 0x4000, a quarter.
KSFixed Times(KSFixed a, KSFixed b) { return static_cast<KSFixed>((int64_t{a} * b) >> 16); }

Rgb FromFixed(KSFixed r, KSFixed g, KSFixed b) {
  return {Component(r), Component(g), Component(b)};
}

// Reads four components. Each ink takes its part from one of red, green and blue, and black scales
// all three: cyan 0.5 with black 0.5 gives red 0.25 and green and blue 0.5, that is 64, 128, 128.
Rgb FromCmyk(const KSFixed* v) {
  const KSFixed k = kOne - v[3];
  if (v[0] != 0 || v[1] != 0 || v[2] != 0) {
    return FromFixed(Times(kOne - v[0], k), Times(kOne - v[1], k), Times(kOne - v[2], k));
  }
  return FromFixed(k, k, k);
}

// The length of the UTF-8 character at `at`, or 0 when the bytes there are none.
size_t Utf8Length(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  size_t length = 0;
  uint32_t code = 0;
  // Leads 0xC0 and 0xC1 could only begin overlong forms, and those from 0xF5 lie beyond the last
  // code point. ASCII gives 0 as well, so a caller must deal with bytes below 0x80 first; `at`
  // must lie inside the text.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u;
  } else {
    return 0;
  }
  // A character cut off by the end of the text counts as broken, and the loop below never reads
  // past the end.
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3Fu);
  }
  // Indexed by length: the smallest code that needs that many bytes. E0 80 AF decodes to 0x2F,
  // which is below 0x800, so this overlong slash is refused.
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF) return 0;
  // Surrogates, 0xFFFE and 0xFFFF can be encoded but are no characters of XML 1.0.
  if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) return 0;
  return length;
}

}  // namespace

std::string FixedText(KSFixed value, int16_t precision) {
  char buffer[32];
  KSFixedToCString(value, buffer, sizeof buffer, precision);
  return buffer;
}

std::string PointText(KSFixed x, KSFixed y, int16_t precision) {
  return FixedText(x, precision) + " " + FixedText(y, precision);
}

// The order is left, top, right, bottom, so the top comes before the bottom.
std::string RectText(const KSFixedRect& rect, int16_t precision) {
  return PointText(rect.left, rect.top, precision) + " " +
         PointText(rect.right, rect.bottom, precision);
}

std::string MatrixText(const KSFixedMatrix& m, int16_t precision) {
  return FixedText(m.a, precision) + " " + FixedText(m.b, precision) + " " +
         FixedText(m.c, precision) + " " + FixedText(m.d, precision) + " " +
         PointText(m.h, m.v, precision);
}

KSFixed FloatToFixedSaturated(double value) {
  // Must come first: NaN fails both comparisons below, and converting it to an integer is
  // undefined.
  if (std::isnan(value)) return 0;
  // The limits are tested before the multiplication, so the cast always gets a value in range.
  // 32767 itself is still converted, to 0x7FFF0000; anything above it becomes the largest fixed
  // value.
  if (value < -32767) return static_cast<KSFixed>(0x80000000u);
  if (value > 32767) return 0x7FFFFFFF;
  return static_cast<KSFixed>(std::round(value * 65536));
}

std::string FloatPointText(float x, float y, int16_t precision) {
  return PointText(FloatToFixedSaturated(x), FloatToFixedSaturated(y), precision);
}

std::string Rgb::Text() const {
  char text[8];
  // The masks hold each part to two digits, so the text is always seven characters and fills the
  // buffer with its terminating zero.
  std::snprintf(text, sizeof text, "#%02x%02x%02x", r & 0xFF, g & 0xFF, b & 0xFF);
  return text;
}

Rgb ColorToRgb(const PDEColorSpec& spec, Log* log, const char* element) {
  if (!spec.space) return {};
  const auto* object = reinterpret_cast<const _t_PDEObject*>(spec.space);
  // The type is checked before the downcast; an object of another type gives black, as a null
  // space does, without a note in the log.
  if (object->GetType() != kPDEColorSpace) return {};
  const auto& space = static_cast<const _t_PDEColorSpace&>(*object);
  const KSAtom family = PDEColorSpaceFullFamily(space.family);
  const KSFixed* v = spec.value.color;
  if (family == atoms::DeviceGray) return FromFixed(v[0], v[0], v[0]);
  if (family == atoms::CalRGB && log && log->IsOpen()) {
    log->Comment("WARNING CONVERT COLOR SPACE %s as DeviceRGB for element of type %s", "CalRGB",
                 element);
  }
  if (family == atoms::DeviceRGB || family == atoms::CalRGB) return FromFixed(v[0], v[1], v[2]);
  if (family == atoms::DeviceCMYK) return FromCmyk(v);
  // A colour that cannot be converted is black, and the document goes on.
  const auto unconverted = [&] {
    if (log && log->IsOpen()) {
      log->Comment("ERROR UNABLE TO CONVERT COLOR SPACE %s for element of type %s",
                   KSAtomGetString(family), element);
    }
    return Rgb{};
  };
  // Patterns are turned away here so that they never reach the colour engine.
  if (family == atoms::Pattern) return unconverted();
  if (family == atoms::ICCBased) {
    int32_t count = 0;
    // If the count cannot be read, it stays 0, no case below matches and the engine decides.
    Try([&] { count = PDEColorSpaceGetNumComps(spec.space); });
    if (count == 1) return FromFixed(v[0], v[0], v[0]);
    if (count == 3) return FromFixed(v[0], v[1], v[2]);
    // Only black ink is simple enough for the plain formula: 0 0 0 0.25 gives 191 for all three
    // parts. With any other ink the profile matters, and the engine converts.
    if (count == 4 && v[0] == 0 && v[1] == 0 && v[2] == 0) return FromCmyk(v);
  }
  // CalGray, Lab, Indexed, Separation, DeviceN and coloured ICC CMYK: through the colour engine.
  KSFixed r = 0, g = 0, b = 0;
  // Try turns a raised error into its code, so a colour that fails costs only a log note and not
  // the whole document.
  if (Try([&] { PDEColorSpecTosRGBValues(&spec, &r, &g, &b); }) != kNoError) {
    return unconverted();
  }
  return FromFixed(r, g, b);
}

std::string ColorSpecText(const PDEColorSpec& spec, int16_t precision) {
  if (!spec.space) return {};
  const auto* object = reinterpret_cast<const _t_PDEObject*>(spec.space);
  if (object->GetType() != kPDEColorSpace) return {};
  const auto& space = static_cast<const _t_PDEColorSpace&>(*object);
  std::string text = KSAtomGetString(PDEColorSpaceFullFamily(space.family));
  int32_t count = 0;
  Try([&] { count = PDEColorSpaceGetNumComps(spec.space); });
  // The count comes from the space and the values from a fixed array, so it is held to the array's
  // size. A count that could not be read leaves the family name alone.
  count = std::clamp<int32_t>(count, 0, static_cast<int32_t>(std::size(spec.value.color)));
  for (int32_t i = 0; i < count; ++i) text += " " + FixedText(spec.value.color[i], precision);
  return text;
}

namespace {

// Copies each whole UTF-8 sequence of `value` to `out`, leaves out the bytes of a broken one, and
// hands each byte below 0x80 to `ascii`.
template <class Ascii>
void AppendXmlText(std::string& out, std::string_view value, Ascii ascii) {
  for (size_t i = 0; i < value.size();) {
    const auto c = static_cast<uint8_t>(value[i]);
    if (c >= 0x80) {
      const size_t length = Utf8Length(value, i);
      if (length) out.append(value.substr(i, length));
      // A broken sequence is skipped by one byte only, since the next may begin something valid:
      // of C3 41 the first byte is dropped and the "A" stays.
      i += length ? length : 1;
      continue;
    }
    ++i;
    ascii(static_cast<char>(c));
  }
}

bool IsXmlControl(char c) {
  // Delete, 0x7F, passes, as XML 1.0 allows it.
  return static_cast<uint8_t>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view value) {
  AppendXmlText(out, value, [&](char c) {
    if (const std::string_view entity = XmlEntityOf(c); !entity.empty()) {
      out += entity;
    } else if (!IsXmlControl(c)) {
      out += c;
    }
  });
}

void AppendFormat(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(out, format, args);
  va_end(args);
}

// --- The debug log ---

namespace {

// Shared by all logs of the process, and atomic so that logs opened on different threads get
// different numbers.
std::atomic<int32_t> log_counter{0};

// Appends text for the inside of an XML comment, which may hold any character but no "--": a
// space parts each pair of hyphens, and what XML 1.0 cannot carry is left out, so that nothing a
// document holds can end a comment early or make the log ill-formed.
void AppendCommentText(std::string& out, std::string_view value) {
  AppendXmlText(out, value, [&](char c) {
    if (IsXmlControl(c)) return;
    // Compares with the end of `out`, not with the previous input byte, so hyphens that meet
    // because a control between them was dropped are parted too. Three hyphens in a row become "-
    // - -".
    if (c == '-' && !out.empty() && out.back() == '-') out += ' ';
    out += c;
  });
}

const std::string& LogTimeStamp() {
  // Taken at the first call and kept, so all logs of one process share the stamp and differ by
  // counter.
  static const std::string stamp = [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%S", &local);
    return std::string(text);
  }();
  return stamp;
}

}  // namespace

// Any step that fails leaves `file_` null, and the log then stays closed for good: the other
// members test for that and do nothing.
Log::Log() {
  const char* profile = std::getenv("USERPROFILE");
  if (!profile || !*profile) return;
  const std::string folder = std::string(profile) + "/Desktop/SVG_Logs";
  if (!platform::IsFolder(folder.c_str())) return;
  const int32_t counter = ++log_counter;
  char name[96];
  std::snprintf(name, sizeof name, "Log_%s_%03i.svg", LogTimeStamp().c_str(), counter);
  file_ = std::fopen((folder + "/" + name).c_str(), "w");
  if (!file_) return;
  // Set only after the file is open, so a closed log has an empty name.
  name_ = name;
  std::string header;
  AppendHeader(header);
  Write(header);
}

Log::~Log() {
  if (!file_) return;
  // Write first catches up, so a document still followed must be alive here.
  Write("</svg>\n");
  std::fclose(file_);
}

void Log::Write(std::string_view text) {
  if (!file_) return;
  // What the document gained before this call must go first, or the text would stand ahead of it.
  CatchUp();
  Put(text);
}

void Log::Put(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), file_);
  // Flushed after each piece, so that the file is current even if the process dies during a
  // conversion.
  std::fflush(file_);
}

void Log::Follow(const std::string& out) {
  if (!file_) return;
  followed_ = &out;
  // Text already in `out` is not copied: with 120 bytes now and 200 at the next catch-up, the log
  // takes the last 80.
  followed_at_ = out.size();
}

void Log::Unfollow() {
  // The rest must be taken while the pointer is still set.
  CatchUp();
  followed_ = nullptr;
}

void Log::CatchUp() {
  // Follow sets the pointer only while the file is open, so this test covers a closed log too.
  if (!followed_) return;
  // A group that failed takes back what its member began; the log keeps what was written.
  followed_at_ = std::min(followed_at_, followed_->size());
  Put(std::string_view(*followed_).substr(followed_at_));
  followed_at_ = followed_->size();
}

void Log::Comment(const char* format, ...) {
  if (!file_) return;
  CatchUp();
  std::string body;
  va_list args;
  va_start(args, format);
  // Formatted apart first, so that hyphens and controls from the arguments are treated like those
  // of the format.
  AppendFormatV(body, format, args);
  va_end(args);
  std::string text = "<!-- ";
  AppendCommentText(text, body);
  text += " -->\n";
  Put(text);
}

// --- The document's frame ---

void AppendHeader(std::string& out) {
  out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  out += "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"";
  out += format_names::kSvg11SystemId;
  out += "\">\n";
}

void AppendRootElement(std::string& out, const KSFixedRect& frame, uint32_t raster_dpi) {
  // In 64 bits, because the difference of two fixed values can exceed 32. The height is top minus
  // bottom, as y grows upwards in the frame.
  const int64_t width = int64_t{frame.right} - frame.left;
  const int64_t height = int64_t{frame.top} - frame.bottom;
  const auto pixels = [raster_dpi](int64_t points) {
    // 72 points make an inch, and 65536 takes away the fixed scale: 612 points at 96 dots per inch
    // are 816 pixels.
    return static_cast<long long>(
        std::llround(static_cast<double>(points) * raster_dpi / 72 / 65536));
  };
  const auto whole = [](int64_t points) {
    return static_cast<long long>(std::llround(static_cast<double>(points) / 65536));
  };
  out += "<svg version=\"1.1\" xmlns=\"";
  out += format_names::kSvgNamespace;
  out += "\" xmlns:xlink=\"";
  out += format_names::kXlinkNamespace;
  out += "\" ";
  AppendFormat(out, "x=\"%ipx\" y=\"%ipx\" ", 0, 0);
  AppendFormat(out, "width=\"%lldpx\" height=\"%lldpx\" ", pixels(width), pixels(height));
  // The view box stays in points while width and height are in pixels, so one user unit is one
  // point at any resolution. A page of 612 by 792 at 96 is 816 by 1056 pixels with a view box of 0
  // 0 612 792.
  AppendFormat(out, "viewBox=\"%i %i %lld %lld\" xml:space=\"preserve\">\n", 0, 0, whole(width),
               whole(height));
}

}  // namespace zolf::svg
