/*
 * Turns dates, matrices, numbers and error codes into text, and splits a fixed-point matrix into
 * scale, rotation and skew or builds it from them. CKSDate owns a date object and writes it in
 * universal time through FormatTimeRec, whose pattern is read run by run of equal letters.
 * DecomposeMatrix and ComposeMatrix fit together only under the same mode, which tells the axis
 * that carries the rotation alone; the other axis takes the skew too. AppendGeneral and
 * AppendFixedPoint add to the text they get, while the other public text functions replace it.
 */
#include "description/formatting.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "platform/clock.h"
#include "runtime/error.h"

namespace zolf::description {

namespace {

constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
constexpr KSFixed kFixedOne = 0x10000;
constexpr double kDegrees = 180.0 / std::numbers::pi;

double ToDouble(KSFixed value) { return value / 65536.0; }

void AppendInt(std::string& text, const char* format, int value) {
  // Sixteen bytes hold the formats in use, at most 11 characters for an int. snprintf returns the
  // length it wanted, so a longer format would make append read past the buffer.
  char buffer[16];
  const int length = std::snprintf(buffer, sizeof buffer, format, value);
  text.append(buffer, static_cast<size_t>(std::max(length, 0)));
}

// The run of `letter` that starts at `at`.
size_t RunLength(const char* pattern, size_t at) {
  size_t end = at;
  while (pattern[end] == pattern[at]) ++end;
  return end - at;
}

void AppendOffset(std::string& text, int16_t offset, bool with_quotes) {
  if (offset == 0) {
    text += 'Z';
    return;
  }
  // The offset counts half hours: -7 is 210 minutes and gives "-03'30'" with quotes, "-0330"
  // without.
  const int minutes = std::abs(offset * 30);
  char buffer[24];
  const int length =
      std::snprintf(buffer, sizeof buffer, with_quotes ? "%c%02d'%02d'" : "%c%02d%02d",
                    offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  text.append(buffer, static_cast<size_t>(std::max(length, 0)));
}

// The form of a run of one to two letters: "%d"-like for one, "%02d" for two.
bool AppendRun(std::string& text, size_t run, const char* one, int value) {
  // A longer run writes nothing and returns false, which only the day and month case looks at.
  if (run == 1) AppendInt(text, one, value);
  if (run == 2) AppendInt(text, "%02d", value);
  return run <= 2;
}

}  // namespace

CKSDate::CKSDate(const KSTimeRec& record) : date_(KSDateNew()) { SetFromTimeRec(record); }

CKSDate::~CKSDate() { KSDateDestroy(date_); }

void CKSDate::SetFromTimeRec(const KSTimeRec& record) {
  // A record that is no date keeps the former value; the refusal is logged, as the layer does.
  const KSErrorCode code = Try([&] { KSDateSetTimeFromRec(date_, &record); });
  if (code != kNoError) LogHandledError(code, __FILE_NAME__, __LINE__);
}

KSTimeRec CKSDate::GetUTCTimeRec() const { return KSDateGetUTCTime(date_); }

std::string& CKSDate::ToText(std::string& text) const {
  const KSTimeRec record = GetUTCTimeRec();
  text.clear();
  // The month indexes kMonths below, so one outside 1 to 12 ends with an empty text.
  if (record.month < 1 || record.month > 12) return text;
  // The month name and GMT go in afterwards, since letters such as M and h in "March" would be
  // read as pattern letters; `$` and `#` lie below 'H' and are copied. 14:07:09 on 5 March 2024
  // gives "5 March 2024 14:07:09 GMT".
  FormatTimeRec(text, record, "d $$$ yyyy HH:MM:ss ###");
  if (const size_t at = text.find("$$$"); at != std::string::npos) {
    text.replace(at, 3, kMonths[record.month - 1]);
  }
  if (const size_t at = text.find("###"); at != std::string::npos) text.replace(at, 3, "GMT");
  return text;
}

std::string FormatTimeRec(std::string& text, const KSTimeRec& record, const char* pattern) {
  text.clear();
  for (size_t at = 0; pattern[at];) {
    const char c = pattern[at];
    if (c == '\\') {
      // A backslash copies the next character unread; one at the end of the pattern is dropped.
      if (pattern[at + 1]) text += pattern[at + 1];
      at += pattern[at + 1] ? 2 : 1;
      continue;
    }
    if (c < 'H' || c > 'z') {
      text += c;
      ++at;
      continue;
    }
    const size_t run = RunLength(pattern, at);
    switch (c) {
      case 'd':
      case 'm':
        if (!AppendRun(text, run, "%d", c == 'd' ? record.day : record.month)) {
          KSAssertFailed(__FILE__, __LINE__, "false");
        }
        break;
      case 'y':
        if (run == 2) AppendInt(text, "%02d", record.year % 100);
        if (run == 4) AppendInt(text, "%04d", record.year);
        break;
      case 'H':
        AppendRun(text, run, "%2d", record.hour);
        break;
      case 'h':
        AppendRun(text, run, "%d", record.hour <= 12 ? record.hour : record.hour - 12);
        break;
      case 'M':
        AppendRun(text, run, "%2d", record.minute);
        break;
      case 's':
        AppendRun(text, run, "%2d", record.second);
        break;
      case 't':
        if (run <= 2) text += record.hour < 12 ? 'a' : 'p';
        if (run == 2) text += 'm';
        break;
      case 'Z':
      case 'z': {
        const bool z_follows = c == 'Z' && pattern[at + run] == 'z';
        const int machine = GetLocalUTCOffsetMinutes() / 30;
        // A lone Z writes the offset only when it differs from the machine's present one; ZZ, Zz
        // and z write it in any case. A z without a Z before it gives the form without quotes.
        if (record.utcOffset != machine || c == 'z' || z_follows || run == 2) {
          AppendOffset(text, record.utcOffset, c == 'Z');
        }
        at += c == 'z' ? 1 : run + (z_follows ? 1 : 0);
        continue;
      }
      case 'j':
        ++at;
        continue;
      default:
        text.append(run, c);
        break;
    }
    at += run;
  }
  return text;
}

int32_t GetLocalUTCOffsetMinutes() {
  const std::optional<int32_t> seconds = platform::UtcOffsetAt(platform::CurrentSeconds());
  return seconds ? *seconds / 60 : 0;
}

double AngleFromCosSin(double cosine, double sine) {
  // asin only reaches from -90 to 90 degrees, so a negative cosine needs other formulas. For 225
  // degrees both inputs are -0.707: asin gives -45 and the result is -135, the same direction.
  if (cosine >= 0) return std::asin(sine);
  if (sine >= 0) return std::acos(cosine);
  return -(std::asin(sine) + std::numbers::pi);
}

KSFixed NormalizeAngle(KSFixed degrees, int mode) {
  const int64_t full = int64_t{360} * kFixedOne;
  const int64_t half = int64_t{180} * kFixedOne;
  int64_t angle = degrees;
  // kXAxisFirst maps to 0 up to but not including 360, kYAxisFirst to above -180 up to 180: 270
  // degrees stays 270 in the first and becomes -90 in the second. Another mode leaves the angle as
  // it is.
  if (mode == kXAxisFirst) {
    angle %= full;
    if (angle < 0) angle += full;
  } else if (mode == kYAxisFirst) {
    angle %= full;
    if (angle > half) angle -= full;
    if (angle <= -half) angle += full;
  }
  return static_cast<KSFixed>(angle);
}

void DecomposeMatrix(const KSFixedMatrix& m, KSFixed& scale_x, KSFixed& scale_y, KSFixed& rotation,
                     KSFixed& skew, int mode) {
  const double a = ToDouble(m.a), b = ToDouble(m.b), c = ToDouble(m.c), d = ToDouble(m.d);
  auto degrees = [](double radians) { return FloatToKSFixed(radians * kDegrees); };
  auto fixed_abs = [](KSFixed v) { return v < 0 ? -v : v; };
  if (mode != kYAxisFirst) {
    // The x axis (a, b) gives scale_x and the rotation here. With b zero the turn is 0 or 180
    // degrees, and a mirror shows up as a negative scale_y: a = -1, d = 1 gives scales 1 and -1
    // with rotation 180.
    if (m.b == 0) {
      scale_x = fixed_abs(m.a);
      scale_y = m.a < 0 ? -m.d : m.d;
      skew = m.d != 0 ? degrees(std::atan(c / d)) : 0;
      rotation = m.a < 0 ? 180 * kFixedOne : 0;
    } else if (m.a != 0) {
      // For a = 1, b = 1, c = -1, d = 1, r is 1.414, the angle 45 and det 2, so scale_y is 2 /
      // 1.414 = 1.414 and the skew atan(0 / 2) = 0.
      const double r = std::sqrt(a * a + b * b);
      scale_x = FloatToKSFixed(r);
      rotation = NormalizeAngle(degrees(AngleFromCosSin(a / r, b / r)), kXAxisFirst);
      double det;
      if (m.c == 0) {
        det = a * d;
        skew = degrees(std::atan(b / a));
      } else if (m.d != 0) {
        det = a * d - b * c;
        skew = det != 0 ? degrees(std::atan((a * c + b * d) / det)) : 0;
      } else {
        det = -b * c;
        skew = degrees(std::atan(-a / b));
      }
      scale_y = FloatToKSFixed(det / r);
    } else {
      // With a zero the x axis points straight up or down, and det / r shrinks to c with a sign.
      scale_x = fixed_abs(m.b);
      scale_y = m.b < 0 ? m.c : -m.c;
      rotation = (m.b > 0 ? 90 : 270) * kFixedOne;
      skew = m.c != 0 ? degrees(std::atan(-d / c)) : 0;
    }
    return;
  }
  // The same with the axes exchanged: (c, d) gives scale_y and the rotation, whose cosine is d / r
  // and sine -c / r, and the skew falls on the x axis. The rotation still comes out from 0 up to
  // 360, not around zero.
  if (m.c == 0) {
    scale_y = fixed_abs(m.d);
    scale_x = m.d < 0 ? -m.a : m.a;
    skew = m.a != 0 ? degrees(std::atan(b / a)) : 0;
    rotation = m.d < 0 ? 180 * kFixedOne : 0;
  } else if (m.d != 0) {
    const double r = std::sqrt(c * c + d * d);
    scale_y = FloatToKSFixed(r);
    rotation = NormalizeAngle(degrees(AngleFromCosSin(d / r, -c / r)), kXAxisFirst);
    double det;
    if (m.b == 0) {
      det = a * d;
      skew = degrees(std::atan(c / d));
    } else if (m.a != 0) {
      det = a * d - b * c;
      skew = det != 0 ? degrees(std::atan((a * c + b * d) / det)) : 0;
    } else {
      det = -b * c;
      skew = degrees(std::atan(-d / c));
    }
    scale_x = FloatToKSFixed(det / r);
  } else {
    scale_y = fixed_abs(m.c);
    scale_x = m.c < 0 ? m.b : -m.b;
    rotation = (m.c > 0 ? 270 : 90) * kFixedOne;
    skew = m.b != 0 ? degrees(std::atan(-a / b)) : 0;
  }
}

KSFixed GetMatrixRotation(const KSFixedMatrix& m, int mode) {
  KSFixed scale_x, scale_y, rotation, skew;
  DecomposeMatrix(m, scale_x, scale_y, rotation, skew, mode);
  return rotation;
}

void ComposeMatrix(KSFixedMatrix& m, KSFixed scale_x, KSFixed scale_y, KSFixed rotation,
                   KSFixed skew, KSFixed h, KSFixed v, int mode) {
  const double sx = ToDouble(scale_x), sy = ToDouble(scale_y);
  const double theta = ToDouble(rotation) / kDegrees;
  const double k = std::tan(ToDouble(skew) / kDegrees);
  const double cosine = rotation == 0 ? 1.0 : std::cos(theta);
  const double sine = rotation == 0 ? 0.0 : std::sin(theta);
  if (mode != kYAxisFirst) {
    m.a = FloatToKSFixed(sx * cosine);
    m.b = FloatToKSFixed(sx * sine);
    // Without rotation the scale goes in as it is, with no trip through floating point.
    if (rotation == 0) {
      m.a = scale_x;
      m.b = 0;
    }
    m.c = FloatToKSFixed(skew ? sy * k * cosine - sy * sine : -sy * sine);
    m.d = FloatToKSFixed(skew ? sy * k * sine + sy * cosine : sy * cosine);
  } else {
    m.c = FloatToKSFixed(-sy * sine);
    m.d = FloatToKSFixed(sy * cosine);
    if (rotation == 0) {
      m.c = 0;
      m.d = scale_y;
    }
    m.a = FloatToKSFixed(skew ? sx * cosine - sx * k * sine : sx * cosine);
    m.b = FloatToKSFixed(skew ? sx * sine + sx * k * cosine : sx * sine);
  }
  m.h = h;
  m.v = v;
}

std::string& AppendGeneral(std::string& text, double value) {
  char buffer[64];
  // Six significant digits, as %g writes them in the C locale: 0.5 gives "0.5", 1234567 gives
  // "1.23457e+06".
  const auto done =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return text.append(buffer, done.ptr);
}

std::string& AppendFixedPoint(std::string& text, double value) {
  // The largest double has 309 digits before the point; with sign, point and six decimals that
  // makes 317 characters.
  char buffer[400];
  const auto done =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return done.ec == std::errc() ? text.append(buffer, done.ptr) : text.append("0.000000");
}

std::string& MatrixToText(const KSFixedMatrix& m, std::string& text) {
  text = "[";
  const KSFixed values[] = {m.a, m.b, m.c, m.d, m.h, m.v};
  for (size_t i = 0; i < 6; ++i) {
    if (i) text += ", ";
    AppendGeneral(text, KSFixedToFloat(values[i]));
  }
  text += ']';
  return text;
}

std::string& FormatString(std::string& text, const char* format, ...) {
  char buffer[5120];
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  // The first vsnprintf uses up `arguments`, so a second pass needs its own copy.
  va_copy(again, arguments);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  if (length < 0) {
    text.clear();
  } else if (static_cast<size_t>(length) < sizeof buffer) {
    text.assign(buffer, static_cast<size_t>(length));
  } else {
    // The arguments are read again after this resize, so none of them may point into `text`. The
    // extra byte takes the terminator and is cut off afterwards.
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(length));
  }
  va_end(again);
  return text;
}

std::string& GetErrorText(std::string& text, KSErrorCode code) {
  char buffer[2048];
  KSGetErrorString(code, buffer, sizeof buffer);
  text = buffer;
  return text;
}

}  // namespace zolf::description
