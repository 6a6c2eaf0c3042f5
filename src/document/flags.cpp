/*
 * Reads and changes a document's flag word, part of which is not stored but worked out from the
 * Cos document's state. The public functions mask what passes through them, so the library's own
 * flags stay out of callers' sight and reach.
 */
#include "document/flags.h"

#include "cos/objects/document_access.h"
#include "cos/reading/document_file.h"
#include "document/document.h"
#include "runtime/error.h"

using namespace zolf;

namespace zolf {
namespace {

// The low 20 bits. The library's own flags start at 0x200000, which is bit 21.
constexpr uint32_t kPublicFlags = 0xFFFFF;
constexpr uint32_t kClearableFlags =
    ~kPublicFlags | kPDDocDeleteOnClose | kPDDocClientFlag1 | kPDDocClientFlag2;
// These two can be set but not cleared again through PDDocClearAllFlags.
constexpr uint32_t kSettableFlags = kClearableFlags | kPDDocRequiresFullSave | kPDDocIsOptimized;

}  // namespace

uint32_t PDDocGetAllFlags(PDDoc doc) {
  uint32_t flags = Checked(doc).flags;
  // Asked afresh each time, so these bits follow changes that never touch the flag word.
  if (CosDocIsDirty(doc->cos)) flags |= kPDDocNeedsSave | kPDDocIsModified;
  if (CosDocWasRebuilt(doc->cos)) flags |= kPDDocWasRepaired;
  return flags;
}

void PDDocSetAllFlags(PDDoc doc, uint32_t flags) {
  Checked(doc).flags |= flags & kSettableFlags;
  if (flags & (kPDDocNeedsSave | kPDDocRequiresFullSave)) CosDocSetDirty(doc->cos, true);
}

void PDDocClearAllFlags(PDDoc doc, uint32_t flags) {
  Checked(doc).flags &= ~(flags & kClearableFlags);
  if (flags & kPDDocNeedsSave) CosDocSetDirty(doc->cos, false);
}

void NoteContentRemoved(PDDoc doc) {
  if (!(doc->flags & kPDDocIgnoresRemovals)) doc->flags |= kPDDocContentWasRemoved;
}

IncidentalChange::IncidentalChange(CosDoc doc) : doc_(doc), was_dirty_(CosDocIsDirty(doc)) {}

IncidentalChange::~IncidentalChange() {
  // A document that was already changed keeps its mark, or its earlier changes would seem saved.
  if (!was_dirty_) CosDocMarkDirty(doc_, false);
}

}  // namespace zolf

int32_t PDDocGetFlags(PDDoc doc) {
  return Guard([&] { return static_cast<int32_t>(PDDocGetAllFlags(doc) & kPublicFlags); });
}

void PDDocSetFlags(PDDoc doc, int32_t flags) {
  Guard([&] { PDDocSetAllFlags(doc, flags & kPublicFlags); });
}

void PDDocClearFlags(PDDoc doc, int32_t flags) {
  Guard([&] { PDDocClearAllFlags(doc, flags & kPublicFlags); });
}
