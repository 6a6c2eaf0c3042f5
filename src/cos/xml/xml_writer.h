// Writes objects as XML: an element for each, named after its type.
//
//   <DICT DEFINE="1/0">
//   <NAME KEY="Type" VAL="Catalog"/>
//   <DICT KEY="Self" REF="1/0"/>
//   </DICT>
//
// An indirect object is written where the writer first meets it, and referred to from then on.
#pragma once

#include <cstdint>

#include "zolf/cos.h"

namespace zolf {

struct CosXMLWriter;

// Runs before those added earlier and before the writer's own output; true keeps them from running.
using CosXMLWriteProc = KSBool (*)(CosObj obj, KSBool is_reference, KSStm out, void* client_data);

CosXMLWriter* CosXMLWriterNew();
// Calls the finish handlers first.
void CosXMLWriterDestroy(CosXMLWriter* writer);
// The stream stays the caller's.
void CosXMLWriterSetStream(CosXMLWriter* writer, KSStm out);

void CosXMLWriteObject(CosXMLWriter* writer, CosObj obj);
// The catalog and the information dictionary, in a PDF element.
void CosXMLWriteDocument(CosXMLWriter* writer, CosDoc doc);

void CosXMLWriterAddBeginContainerProc(CosXMLWriter* writer, CosXMLWriteProc proc, void* data);
void CosXMLWriterAddEndContainerProc(CosXMLWriter* writer, CosXMLWriteProc proc, void* data);
void CosXMLWriterAddStreamDataProc(CosXMLWriter* writer, CosXMLWriteProc proc, void* data);
void CosXMLWriterAddScalarProc(CosXMLWriter* writer, CosXMLWriteProc proc, void* data);
void CosXMLWriterAddObjectStartProc(CosXMLWriter* writer, CosXMLWriteProc proc, void* data);
void CosXMLWriterAddFinishProc(CosXMLWriter* writer, CosXMLWriteProc proc, void* data);

// For handlers: the path to the object at hand. Entry 0 has no container, and entry `depth` has the
// innermost. A key is an atom, an array's index, or -1.
int32_t CosXMLWriterGetDepth(CosXMLWriter* writer);
int32_t CosXMLWriterGetKey(CosXMLWriter* writer, int32_t index);
CosObj CosXMLWriterGetContainer(CosXMLWriter* writer, int32_t index);
// The entry before `index` in a writer's or reader's stack; 0 for 0.
int32_t CosXMLPrevIndex(void* handle, int32_t index);

}  // namespace zolf
