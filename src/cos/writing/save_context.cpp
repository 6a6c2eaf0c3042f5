/*
 * Gives objects their numbers in the file being written and notes where each definition lands.
 * Where numbers are kept, they come from the document's own file context, and the new table has to
 * stay level with it; a fresh numbering starts from an empty table.
 */
#include "cos/writing/save_context.h"

#include "cos/objects/body_access.h"

namespace zolf {

using State = InfoForObjInFile::State;

SaveContext::SaveContext(CosDoc document, KSFile target, const CosSaveRequest& save_request,
                         Numbering numbering)
    : doc(document),
      source(CosFileContext::Of(document)),
      request(save_request),
      file(target),
      flags(save_request.flags),
      output(target, 0, 0),
      numbering_(numbering) {
  // Number 0 heads the free list in every PDF file, so it is entered as free before anything is
  // numbered.
  objects.At(0) = {.generation = kMaxGeneration, .state = State::kFree};
  if (keeps_numbers()) objects.GrowHighest(source.Objects().highest());
}

void SaveContext::SetDisposition(CosObj obj, ObjectDisposition disposition) {
  const uint32_t index = cos_handle::Index(obj);
  if (index >= dispositions_.size()) dispositions_.resize(index + 1);
  dispositions_[index] = disposition;
}

FileObjNumAndGen SaveContext::NumberFor(CosObj obj) {
  if (const uint32_t number = objects.NumberOf(obj)) {
    return {number, objects.Find(number)->generation};
  }
  FileObjNumAndGen id;
  if (keeps_numbers()) {
    // The members of object streams must have generation 0, which a reused number has not.
    const bool refill = numbering_ == Numbering::kKeepAndRefill && FindRecord(obj)->collection == 0;
    id = refill ? source.AssignFreeNumber(obj) : source.AssignNumber(obj);
  }
  // A fresh numbering arrives here with number 0, and a kept number may already be bound to
  // another object; both get a new number with generation 0.
  if (id.number == 0 || objects.Find(id.number)) id = {TakeNewNumber(), 0};
  // Counts as omitted until RecordWritten gives it an offset.
  objects.At(id.number) = {.generation = id.generation, .state = State::kOmitted};
  objects.Bind(id.number, obj);
  return id;
}

uint32_t SaveContext::TakeNewNumber() {
  // The source may have assigned numbers since the last call, and a new one must lie above them.
  if (keeps_numbers()) objects.GrowHighest(source.Objects().highest());
  const uint32_t number = objects.TakeNewNumber();
  objects.At(number).state = State::kOmitted;
  return number;
}

void SaveContext::RecordWritten(uint32_t number, uint64_t start, uint64_t end) {
  InfoForObjInFile& record = objects.At(number);
  record.state = State::kAtOffset;
  record.offset = start;
  record.end = end;
  record.stamp = doc->change_counter;
}

}  // namespace zolf
