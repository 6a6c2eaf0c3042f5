// Small utilities of the description layer: dates and their patterns, a matrix split into scales,
// rotation and skew and back, the text of a matrix and of numbers, and error messages.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "zolf/base.h"
#include "zolf/date.h"
#include "zolf/geometry.h"

namespace zolf::description {

// One date, in a fixed English text form.
class CKSDate {
 public:
  explicit CKSDate(const KSTimeRec& record);
  ~CKSDate();
  CKSDate(const CKSDate&) = delete;
  CKSDate& operator=(const CKSDate&) = delete;

  // A failure keeps the former value and is logged.
  void SetFromTimeRec(const KSTimeRec& record);
  KSTimeRec GetUTCTimeRec() const;
  // "5 March 2024 14:03:09 GMT"; empty for a month outside 1 to 12.
  std::string& ToText(std::string& text) const;

 private:
  KSDate date_;
};

// The record written by a pattern of d, m, y, H, h, M, s, t, Z and z runs.
std::string FormatTimeRec(std::string& text, const KSTimeRec& record, const char* pattern);
// Local time minus UTC now, in minutes; 0 when the system cannot tell.
int32_t GetLocalUTCOffsetMinutes();

enum MatrixOrder : int { kXAxisFirst = 0, kYAxisFirst = 1 };

// Scales, rotation and skew (degrees), all 16.16.
void DecomposeMatrix(const KSFixedMatrix& m, KSFixed& scale_x, KSFixed& scale_y, KSFixed& rotation,
                     KSFixed& skew, int mode);
KSFixed GetMatrixRotation(const KSFixedMatrix& m, int mode);
void ComposeMatrix(KSFixedMatrix& m, KSFixed scale_x, KSFixed scale_y, KSFixed rotation,
                   KSFixed skew, KSFixed h, KSFixed v, int mode);
// Radians.
double AngleFromCosSin(double cosine, double sine);
// Mode 0 into [0, 360), mode 1 into (-180, 180]; any other mode leaves the angle.
KSFixed NormalizeAngle(KSFixed degrees, int mode);
// "[a, b, c, d, h, v]" with six significant digits each.
std::string& MatrixToText(const KSFixedMatrix& m, std::string& text);

// A number as an output stream writes a float: six significant digits, "%g". Locale-free.
std::string& AppendGeneral(std::string& text, double value);
// "%f": six decimals. Locale-free.
std::string& AppendFixedPoint(std::string& text, double value);

// printf into the string; a text that would not fit 5,120 bytes is given whole all the same.
std::string& FormatString(std::string& text, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// The library's message for the code.
std::string& GetErrorText(std::string& text, KSErrorCode code);

}  // namespace zolf::description
