// OPI records (zolf/print.h): what an image's or form's OPI dictionary says, read from the file's
// dictionary or from the one the print session hands an OPI procedure.
#pragma once

#include "cos/objects/views.h"
#include "graphics/model/value.h"
#include "zolf/print.h"

namespace zolf::print {

// Reads the "1.3" dictionary of `opi`, or else its "2.0" one, into a new record that the caller
// frees with OPIRecordFree. Raises kErrExpectedOperandType without either or for an entry that is
// not a dictionary, and the checks' codes
// (kErrBadArrayLength, kErrValueOutOfRange, ...) for keys that break the OPI rules; nothing is
// kept of a record that raised. Reports a size of 0 to the warning handlers.
OPIRecord* OPIParseDict(CosDict opi);
// Frees the version record and what it owns, and the wrapper when `wrapper` is set; null is
// ignored.
void OPIRecordFree(OPIRecord* record, bool wrapper);
// A new wrapper over the same version record.
OPIRecord* OPIRecordCopy(const OPIRecord& record);

// Fills `record` from the session's OPI dictionary ({"Type" "OPI", "Version" 1.3 or 2.0 and that
// version's keys}), whose file paths are `doc`'s; leaves it as it is for a dictionary of another
// type or version. Presence bits stay 0. A missing key raises the dictionaries' kDictGet and a
// file specification the document may not make kErrNotPermitted; the record is then untouched.
void OPIRecordFromSessionDict(const vexel::ValueDict& opi, OPIRecord& record, PDDoc doc);

}  // namespace zolf::print
