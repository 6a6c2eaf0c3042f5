// Permission requests beyond zolf/permissions.h and access.h: the cache of answers, and who gave
// them.
#pragma once

#include "zolf/permissions.h"

namespace zolf {

// The security handler's answer alone, without the cache.
PDPermAnswer PDCryptHandlerPermRequest(PDDoc doc, PDPermObject object, PDPermOperation operation,
                                       void* auth_data);
PDPermAnswer PDCryptCombineAnswers(PDPermAnswer a, PDPermAnswer b);

// Counts the parties that deny an operation; `names`, which may be null, gets their names.
int32_t PDDocWhoDeniesPermission(PDDoc doc, PDPermObject object, PDPermOperation operation,
                                 KSCab names);

// Put an answer into the cache of PDDocPermRequest, or that of PDDocPermRequestNoUB.
PDPermAnswer PDDocGrantPermission(PDDoc doc, PDPermObject object, PDPermOperation operation);
PDPermAnswer PDDocDenyPermission(PDDoc doc, PDPermObject object, PDPermOperation operation);
PDPermAnswer PDDocGrantPermissionNoUB(PDDoc doc, PDPermObject object, PDPermOperation operation);
PDPermAnswer PDDocDenyPermissionNoUB(PDDoc doc, PDPermObject object, PDPermOperation operation);

// Empties both caches; unless `full`, grants to open and to change security stay.
void PDDocResetPermAnswers(PDDoc doc, KSBool full);

// Procedures of kind 1 hear of each reset on the thread.
struct PDPermResetNotice {
  PDDoc doc;
  PDPermObject object;  // all bits set: every object
  uint32_t kind;
};
using PDPermResetProc = void (*)(PDDoc doc, PDPermObject object, void* client_data,
                                 PDPermResetNotice* notice);
void PDCryptAddPermResetProc(PDPermResetProc proc, uint32_t kind, void* client_data);
void PDCryptRemovePermResetProc(PDPermResetProc proc, uint32_t kind, void* client_data);

}  // namespace zolf
