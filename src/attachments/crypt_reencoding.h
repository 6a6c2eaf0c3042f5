// Embedded files encoded again under another crypt filter, as a save's new encryption needs.
#pragma once

#include "cos/objects/views.h"
#include "zolf/document.h"

namespace zolf::attachments {

// The crypt filter that the file's data stream names itself: Identity for a Crypt filter without
// a name, KSAtomNull for none or no data.
KSAtom DataCryptFilter(CosDict spec);
// Encodes the data again as a new stream with /Filter [/Crypt /FlateDecode] and the filter's name,
// dropping /Thumb, or with /FlateDecode alone for KSAtomNull. /Params is copied, its /Size the
// new /DL. Raises kErrBadFileSpec when there is no data.
void SetDataCryptFilter(CosDict spec, KSAtom filter);
// Before a save: puts the embedded files of EmbeddedFiles and of FileAttachment annotations under
// the embedded-file filter of `encrypt` (a null view: none), where their own filter differs or
// the filter's key changes; entries without data of their own are left alone. Raises
// kErrNoDecodeFilter when the next save lacks that filter.
void UpdateEmbeddedFileFilters(PDDoc doc, CosDict encrypt);

}  // namespace zolf::attachments
