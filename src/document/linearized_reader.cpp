/*
 * Guards the use of a document's reader, which may be null: the lookups give it out only while it
 * reports that it can serve or plan, and without it read-ahead does nothing and a thumbnail comes
 * back null.
 */
#include "document/linearized_reader.h"

#include "document/document.h"

namespace zolf {

LinearizedReader* ServingReader(PDDoc doc) {
  return doc->reader && doc->reader->CanServe() ? doc->reader.get() : nullptr;
}

LinearizedReader* PlanningReader(PDDoc doc) {
  return doc->reader && doc->reader->CanPlan() ? doc->reader.get() : nullptr;
}

void ReadAhead(PDDoc doc, LinearizedReader::Part part) {
  if (LinearizedReader* reader = PlanningReader(doc)) reader->ReadAhead(part);
}

CosStream PDDocGetReaderPageThumb(PDDoc doc, int32_t page, bool keep_mode) {
  LinearizedReader* reader = PlanningReader(doc);
  return reader ? reader->PageThumb(page, keep_mode) : CosStream();
}

void PDDocResetLinearizedReader(PDDoc doc) {
  // Asked for in any state of the reader, even one that can neither serve nor plan.
  if (doc->reader) doc->reader->Reset();
}

void PDDocDropLinearizedReader(PDDoc doc) { doc->reader = nullptr; }

}  // namespace zolf
