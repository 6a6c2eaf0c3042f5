// Font-subset merging of a document's pages: on save, and at each insertion or replacement of
// pages. A document keeps an index of the fonts it has seen, so that the fonts of pages inserted
// later merge with those already there.
#pragma once

#include <cstdint>

#include "cos/objects/views.h"
#include "runtime/bytes.h"
#include "zolf/document.h"
#include "zolf/progress.h"

namespace zolf {

inline constexpr int32_t kMergeAllPages = -3;  // a page count: through the last page

// Builds the index afresh and merges the fonts of every page. Does nothing for a null document or
// when memory is short. Never raises: a failure is logged, ends the merge and frees the index.
void PDDocMergeFontSubsetsOnSave(PDDoc doc, KSProgressMonitor monitor, void* monitor_data,
                                 KSCancelProc cancel, void* cancel_data);
// Merges the fonts of `count` pages from `first` (kMergeAllPages: to the end) into the index.
// False when cancelled, which frees the index. Raises kErrNoPermission (insertion refused),
// kErrNoMemory, kErrBadParameter for a bad range, and what the merge raises.
bool PDDocMergeFontSubsetsForPages(PDDoc doc, int32_t first, int32_t count,
                                   KSProgressMonitor monitor, void* monitor_data,
                                   KSCancelProc cancel, void* cancel_data);
// The merge after pages are in place: they stay whatever the merge meets, so a failure (a font
// that cannot be read, say) is logged in the document, and the fonts are left as they are.
bool PDDocMergeInsertedFontSubsets(PDDoc doc, int32_t first, int32_t count,
                                   KSProgressMonitor monitor, void* monitor_data,
                                   KSCancelProc cancel, void* cancel_data);
// The merge before pages go in, over all pages, only while the document has no index. True when
// the caller cancelled; a failure is logged and leaves no index.
bool PDDocIndexFontsBeforeInsertion(PDDoc doc, KSProgressMonitor monitor, void* monitor_data,
                                    KSCancelProc cancel, void* cancel_data);
bool PDDocMergeFontSubsetsImpl(PDDoc doc, int32_t first, int32_t count, KSProgressMonitor monitor,
                               void* monitor_data, KSCancelProc cancel, void* cancel_data);

void PDDocCreateMergedFontData(PDDoc doc);
// Whether there was an index to free.
bool PDDocFreeMergedFontData(PDDoc doc);
bool PDDocHasMergedFontData(PDDoc doc);
inline void PDDocDropMergedFontData(PDDoc doc) { PDDocFreeMergedFontData(doc); }
void PDMFBeginUse(PDDoc doc);
void PDMFEndUse(PDDoc doc);
// The decoded data of a font program, kept by stream object while a merge runs in the document
// (dropped at the run's end), or read afresh when none runs. Raises what reading raises.
Bytes PDMFReadProgram(CosStream program);
// Notes a program that the run has just made.
void PDMFKeepProgram(CosStream program, const Bytes& data);

// The low-memory purge: frees the index unless a merge is using it.
KSBool PDMFPurgeProc(uint64_t amount, void* doc);

}  // namespace zolf
