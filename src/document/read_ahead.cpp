/*
 * Passes a host's requests for parts of a linearized document on to the reader that PlanningReader
 * gives, and does nothing when it gives none. The two request functions at the end raise
 * kErrInternal whatever they are given.
 */
#include "zolf/read_ahead.h"

#include "document/document.h"
#include "runtime/error.h"

using namespace zolf;

void PDDocReadAhead(PDDoc doc, uint32_t flags, void* /*unused*/) {
  Guard([&] {
    using Part = LinearizedReader::Part;
    LinearizedReader* reader = PlanningReader(&Checked(doc));
    if (!reader) return;
    const auto fails = [&](uint32_t flag, Part part) {
      return (flags & flag) && !reader->ReadAhead(part);
    };
    // The parts are tried in this order, and the first that returns false ends the call: if the
    // form fails, neither the structure nor the page labels are asked for.
    if (fails(kPDReadAheadForms, Part::kForm) || fails(kPDReadAheadStructure, Part::kStructure) ||
        fails(kPDReadAheadRenditions, Part::kRenditions)) {
      return;
    }
    // These results are not looked at, so the page labels are asked for even if the end of the
    // file fails.
    if (flags & kPDReadAheadEndOfFile) reader->ReadAhead(Part::kEndOfFile);
    if (flags & kPDReadAheadPageLabels) reader->ReadAhead(Part::kPageLabels);
  });
}

void PDDocReadAheadPages(PDDoc doc, int32_t first, int32_t count) {
  Guard([&] {
    if (LinearizedReader* reader = PlanningReader(&Checked(doc))) {
      reader->ReadAheadPages(first, count);
    }
  });
}

void PDDocReadAheadEmbeddedFile(PDDoc doc, CosObj stream) {
  Guard([&] {
    if (LinearizedReader* reader = PlanningReader(&Checked(doc))) {
      reader->ReadAheadEmbeddedFile(stream);
    }
  });
}

void PDDocRequestPages(PDDoc, int32_t, int32_t, void*, void*) {
  Guard([] { Raise(kErrInternal); });
}

void PDDocRequestEntireFile(PDDoc, void*, void*) {
  Guard([] { Raise(kErrInternal); });
}
