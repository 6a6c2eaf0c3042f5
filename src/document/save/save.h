// The save driver's entries, for the library and its function tables.
#pragma once

#include "cos/writing/save.h"
#include "runtime/hook.h"
#include "zolf/save.h"

namespace zolf {

// What PDDocSave and PDDocSaveWithParams do unless a plug-in has replaced them.
void PDDocSaveDefault(PDDoc doc, PDSaveFlags flags, KSPathName path, KSFileSys file_sys,
                      KSProgressMonitor monitor, void* monitor_data);
void PDDocSaveWithParamsDefault(PDDoc doc, const PDDocSaveParams* params);

// The same without the permission check.
void PDDocSaveUnchecked(PDDoc doc, PDSaveFlags flags, KSPathName path, KSFileSys file_sys,
                        KSProgressMonitor monitor, void* monitor_data);
void PDDocSaveInternal(PDDoc doc, const PDDocSaveParams* params);

void PDDocBroadcastWillSave(PDDoc doc, PDDocSaveParams* params);
void PDDocBroadcastDidSave(PDDoc doc, KSErrorCode error);

// Whether rewriting the file would break a signature or lose embedded files whose key is unknown.
// `reason`, which may be null, tells which.
enum : uint32_t { kSaveMustKeepSignatures = 1, kSaveMustKeepEmbeddedFiles = 16 };
KSBool PDDocMustSaveIncrementally(PDDoc doc, uint32_t* reason);

namespace save_hooks {

// Plans the layout and gives the request its `make_saver`. While it is not connected, a linearized
// save raises kErrUnfilledSelector.
inline Hook<void(PDDoc doc, const PDDocSaveParams& params, CosSaveRequest& request)> linearize;

// Upkeep of the document's alternate renditions, once the Info dates are stamped.
inline Hook<void(PDDoc doc)> alternates_will_save;

// Called once PDDocWillSave has been broadcast.
inline Hook<void(PDDoc doc, PDSaveFlags flags)> did_announce_save;

}  // namespace save_hooks
}  // namespace zolf
