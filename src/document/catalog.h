// What the catalog says about a document (ISO 32000-1, 7.7.2), beyond zolf/document.h.
#pragma once

#include <cstdint>

#include "cos/objects/views.h"
#include "zolf/document.h"

namespace zolf {

// Versions above 1.7 of the first line are 1.7 with an extension level. Any output may be null.
void PDDocGetVersionEx(PDDoc doc, int16_t* major, int16_t* minor, CosObj* base_version,
                       int32_t* level);
// Never lowers the version.
void PDDocSetVersion(PDDoc doc, int16_t minor);
KSBool PDDocHasExtensions(PDDoc doc);

PDPageLayout PDDocGetPageLayout(PDDoc doc);
void PDDocSetPageLayout(PDDoc doc, PDPageLayout layout);

// The interactive form dictionary, or null.
CosDict FindFormDict(PDDoc doc);
KSBool PDDocHasCollection(PDDoc doc);
KSBool PDDocHasFormFields(PDDoc doc);
KSBool PDDocHasXFA(PDDoc doc);
KSBool PDDocIsTagged(PDDoc doc);

// Whether security forbids any kind of editing.
bool PDDocHasRestrictedPermissions(PDDoc doc);

// The dictionary of the document's own full-text index, or null.
CosDict PDDocGetSearchIndex(PDDoc doc);
// Copies the name of the index's file, in UTF-8, and returns its length.
int32_t PDDocGetSearchIndexPath(PDDoc doc, char* buffer, int32_t buffer_size);
// The path is device-independent, in UTF-8, and relative to the document unless it starts with
// "/". An empty or null one removes the index.
void PDDocSetSearchIndex(PDDoc doc, const char* path);

}  // namespace zolf
