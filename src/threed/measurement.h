// 3D measurements and comment notes: the 3DMeasure dictionaries of a view's MA array (ISO 32000-2
// 13.7.2.3.4), read into records and written back.
#pragma once

#include <cstdint>
#include <optional>

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "threed/runtime_interface.h"

namespace zolf::threed {

enum PD3DMeasureKind : uint32_t {
  kMeasureLinear = 0,         // LD3
  kMeasurePerpendicular = 1,  // PD3
  kMeasureRadial = 2,         // RD3
  kMeasureAngular = 3,        // AD3
  kMeasureComment = 4,        // 3DC
};

// One measurement. The plain part is what the run time reads and fills.
struct _t_PD3DMeasurement {
  XyvoMeasurement mData;
  bool mRegistered = false;
  U16String mOwningView;  // the internal name of the view whose MA holds it
  U16String mLabel;       // TRL
  CosValue mCosObj;       // its own dictionary
  CosValue mSObject;      // S
};

// A Subtype outside the five reads as LD3 after a report.
PD3DMeasureKind PD3DMeasureKindFromName(std::string_view name);
// Nothing, after two reports, for a kind outside the five.
std::optional<std::string_view> PD3DMeasureKindName(uint32_t kind);

// Reads one dictionary into `record`; false when a required key is missing or misshapen. A
// number, integer or boolean of another type raises kErrExpectedNumber.
bool PD3DMeasurementFromCosObj(CosValue dict, _t_PD3DMeasurement& record);

// Reads MA. False, with nothing changed, for a value that is not an array. A repeated TRL
// keeps the first. `present` tells whether the list ends up holding any.
bool PD3DViewReadMeasurements(CosValue ma, std::u16string_view view_name,
                              Vector<_t_PD3DMeasurement>& list, bool& present);

// A new indirect 3DMeasure dictionary; the document's version rises to 1.7, extension level 3.
// Reals are single precision and raise kErrNumberOutOfRange beyond it.
CosDict PD3DMeasureToCosObj(CosDoc doc, const _t_PD3DMeasurement& record);

// A comment note's TB: the first two slot-E entries truncated toward zero; beyond 32 bits they
// raise kErrNumberOutOfRange.
CosArray PD3DMeasurementBox(CosDoc doc, const XyvoMeasurement& data);

// MA as a new indirect array, or null for an empty list; each record's own dictionary becomes
// the one written.
CosArray PD3DViewMeasurementsToCosObj(Vector<_t_PD3DMeasurement>& list, CosDoc doc);

}  // namespace zolf::threed
