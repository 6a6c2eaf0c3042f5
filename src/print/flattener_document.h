// Flattening a document's pages: each page of a range that uses transparency is drawn through the
// flattening port into a new page, which then takes the old one's place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zolf/cos.h"
#include "zolf/document.h"
#include "zolf/hft.h"
#include "zolf/print.h"

namespace zolf::print {

// Counted start and stop of the flattener; flattening starts it when it is not running. The first
// start loads the port library (libPlexan.so) and hands it the function tables, raising
// kErrRasterizerInit when it is missing or refuses; the last stop unloads it.
void FlattenerStartup();
void FlattenerShutdown();

// The table of that name at `version`, else at the first older one of a fixed list that exists;
// false, with a null table and version 0, when there is none.
KSBool PDAcquireHFTWithFallback(const char* name, uint32_t version, uint32_t* got, HFT* table);
// The same, from the server's second provider when `twin` is set.
KSBool AcquireHFTWithFallback(const char* name, uint32_t version, bool twin, uint32_t* got,
                              HFT* table);

// The ten tables that the port library is handed, in the order of its record, with their
// versions (null and 0 for one that is missing).
constexpr size_t kPortTableCount = 10;
void AcquirePortTables(HFT (&tables)[kPortTableCount], uint32_t (&versions)[kPortTableCount]);

// True when every page of first..last was done; false after a cancel or failure, when the new
// pages are deleted and the document is as it was. `resources` (nine values, or null) go to the
// port library in its resources record. Colours of a calibrated blending space go to the new
// pages as device colours, unless `suppress_tagging` keeps their profile. The flattened pages of
// a PDF/X-4 or -5 document lose the calibration of their output intent's family; PDF/X-4 without
// an output intent raises 0x400f0005. An error inside a page deletes the new pages too, and is
// raised again.
KSBool PDDocFlattenTransparency(PDDoc doc, const FlattenerParams* params, const uint32_t* resources,
                                float balance, KSBool suppress_tagging, int32_t first, int32_t last,
                                uint32_t* replaced, FlattenerProgressProc progress,
                                void* client_data);

}  // namespace zolf::print
