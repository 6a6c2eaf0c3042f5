// What a document takes from a file's trailer.
#pragma once

#include "cos/reading/file_context.h"

namespace zolf {

// These set the encryption dictionary, and the catalog and Info dictionary, without reading them.
void TakeEncryption(CosFileContext& context, Obj trailer);
void TakeRoots(CosFileContext& context, Obj trailer);
void TakeIdentifiers(CosFileContext& context, Obj trailer);

// Takes the identifiers from an array of two direct strings. False for anything else.
bool CosDocSetIDFromParsed(CosDoc doc, Obj id);

}  // namespace zolf
