// Small pieces that the 3D dictionary readers and writers share: colour values, the text keys of
// a measurement, media file names, emptying a dictionary and the test for models of older
// MicroStation releases.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "cos/objects/views.h"
#include "threed/measurement.h"
#include "zolf/document.h"
#include "zolf/geometry.h"
#include "zolf/text.h"

namespace zolf::threed {

enum PD3DColorSpace : uint16_t { kColorGray = 0, kColorRgb = 1, kColorCmyk = 2 };

struct PD3DColorValue {
  uint16_t space = kColorRgb;
  std::array<KSFixed, 4> value = {};
  // Every component counts, also those that the space leaves unused.
  bool operator==(const PD3DColorValue&) const = default;
};

// [/DeviceGray g], [/DeviceRGB r g b] or [/DeviceCMYK c m y k]. A known space is stored even
// when too few components follow, which gives false; an unknown one leaves `out` as it was.
bool PD3DColorValueFromCosObj(PD3DColorValue& out, CosValue object);
// Null for a space outside the three.
CosArray PD3DColorValueToCosObj(const PD3DColorValue& color, CosDoc doc, bool indirect);

// Sets TP, TB (of a note) and a non-empty UT of the measurement's own dictionary from the
// record; the text position raises kErrNumberOutOfRange beyond single precision.
void PD3DMeasurementWriteTextKeys(const _t_PD3DMeasurement& record);

struct PD3DFileNameParts {
  String base;
  String extension;
};
// Splits at the last "."; a query after "?" is cut off when that leaves the extension "qvb".
PD3DFileNameParts PD3DSplitMovieFileName(std::string_view name);

// Removes every entry and keeps the dictionary, so that what refers to it sees it empty. Anything
// but a dictionary (a stream too) is reported and left alone.
void PD3DCosDictRemoveAll(CosValue dict);

// Whether Creator names a MicroStation release before 8.9.1.84, whose models need the run time's
// compatibility setting.
bool PD3DDocCreatorIsOldMicroStation(PDDoc doc);

// Appends the number as "%.2f" writes it (a full stop, two decimals, "-nan" or "inf" as they
// come); a missing text raises kErrInternal.
void PD3DTextAppendNumber(KSText text, double value);

}  // namespace zolf::threed
