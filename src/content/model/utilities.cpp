/*
 * Holds the permission gate, the logging of handled failures and the decimal rounding of points.
 * The gate has a form that answers and a form that raises, the second built on the first.
 */
#include "content/model/utilities.h"

#include <cmath>
#include <cstdio>

#include "content/model/document_record.h"
#include "document/document.h"
#include "document/error_log.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"

namespace zolf {

bool PEDocPermitted(CosValue obj, PDPermObject object, PDPermOperation operation) {
  const CosDoc cos = PDECosObjGetDocNoRaise(obj);
  if (!cos) return true;
  PDPermAnswer answer = 0;
  const KSErrorCode code =
      Try([&] { answer = PDDocPermRequest(PDDocFromCosDoc(cos), object, operation, nullptr); });
  // Both tests are needed: `answer` starts at 0, which means granted, so a request that raised
  // would pass without the check of `code`.
  return code == kNoError && (static_cast<uint16_t>(answer) & 0xFFFF) == 0;
}

void PERequireDocPermission(CosValue obj, PDPermObject object, PDPermOperation operation) {
  Require(PEDocPermitted(obj, object, operation), kErrNotPermitted);
}

void PELogHandled(CosDoc doc, KSErrorCode code, const char* file, int line) {
  PDDocLogHandled(FindDocument(doc), code, file, line);
}

double PEDoubleRound(double value, int32_t precision) {
  // Returning early also keeps the sign of a negative zero, which the sum below would lose.
  if (value == 0.0) return value;
  static constexpr double kFactors[] = {1, 10, 100, 1000, 10000, 100000};
  if (precision > 0 || precision < -5) {
    KSAssertFailed(__FILE__, __LINE__, "precision from 0 to -5");
    return value;
  }
  const double factor = kFactors[-precision];
  // Halves go towards positive infinity: with precision -1, 1.25 becomes floor(13.0) / 10 = 1.3,
  // and -1.25 becomes floor(-12.0) / 10 = -1.2.
  return std::floor(value * factor + 0.5) / factor;
}

void PEDoublePointRound(PEDoublePoint& point, int32_t precision) {
  point.x = PEDoubleRound(point.x, precision);
  point.y = PEDoubleRound(point.y, precision);
}

KSFixedPoint PEDoublePointToFixed(const PEDoublePoint& point) {
  return {KSDoubleToFixed(point.x), KSDoubleToFixed(point.y)};
}

}  // namespace zolf
