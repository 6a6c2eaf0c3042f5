// Reads what xml_writer.h writes, and makes the objects in a document.
#pragma once

#include <cstdint>

#include "zolf/cos.h"
#include "zolf/text.h"

namespace zolf {

struct XML2CosReader;

// Each runs before those added earlier and before the reader's own work; true keeps them from
// running. Text is UTF-8, and the attributes are names and values in turn, ended by null.
using XMLElementStartProc = KSBool (*)(const char* name, const char** attributes, void* data);
using XMLTextProc = KSBool (*)(const char* element, const char* text, int32_t length, KSBool at_end,
                               void* data);
using XMLFragmentStartProc = KSBool (*)(KSStm in, CosObj container, void* data);
using XMLDocumentStartProc = KSBool (*)(KSStm in, CosDoc doc, void* data);
using XMLDestroyProc = KSBool (*)(void* data);

XML2CosReader* XML2CosNewReader();
// Calls the destroy handlers first.
void XML2CosDestroyReader(XML2CosReader* reader);

// A read does not raise: it keeps the objects made so far, and returns its first failure, or 0.
// This one reads a PDF element into the document's catalog and information dictionary.
KSErrorCode XML2CosReadStream(XML2CosReader* reader, KSStm in, CosDoc doc);
// Adds objects to a dictionary or array in the document of the reader's last XML2CosReadStream.
KSErrorCode XML2CosReadFragment(XML2CosReader* reader, KSStm in, CosObj container);

void XML2CosAddElementStartProc(XML2CosReader* reader, XMLElementStartProc proc, void* data);
void XML2CosAddTextProc(XML2CosReader* reader, XMLTextProc proc, void* data);
void XML2CosAddFragmentStartProc(XML2CosReader* reader, XMLFragmentStartProc proc, void* data);
void XML2CosAddDocumentStartProc(XML2CosReader* reader, XMLDocumentStartProc proc, void* data);
void XML2CosAddDestroyProc(XML2CosReader* reader, XMLDestroyProc proc, void* data);

// For handlers: the open elements, the innermost at `depth`. The reader owns the name.
int32_t XML2CosGetElementDepth(XML2CosReader* reader);
KSText XML2CosGetElementName(XML2CosReader* reader, int32_t index);

// A stack for the handlers' own use. A fragment read pushes its container with -1.
int32_t XML2CosGetContextDepth(XML2CosReader* reader);
int32_t XML2CosGetContextValue(XML2CosReader* reader, int32_t index);
CosObj XML2CosGetContextObject(XML2CosReader* reader, int32_t index);
void XML2CosPushContext(XML2CosReader* reader, CosObj obj, int32_t value);
void XML2CosPopContext(XML2CosReader* reader);

}  // namespace zolf
