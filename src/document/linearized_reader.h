// What documents ask of the reader that serves a linearized file while it is still arriving
// (ISO 32000-1, Annex F).
#pragma once

#include <cstdint>

#include "cos/objects/views.h"
#include "runtime/memory.h"
#include "zolf/document.h"

namespace zolf {

class LinearizedReader : public RefCounted {
 public:
  // The values are the keys of the parts' hint tables.
  enum class Part : char {
    kEndOfFile = 0,
    kInfo = 'I',
    kDestinations = 'E',
    kPageLabels = 'L',
    kOutlines = 'O',
    kForm = 'V',
    kStructure = 'C',
    kRenditions = 'R',
  };

  // Whether the file is linearized and its hints still describe the document.
  virtual bool IsReady() const = 0;
  // Whether it is ready and the file arrives piece by piece, so that it should be asked first.
  virtual bool CanServe() const = 0;
  // Whether it can ask the file for bytes ahead: the file arrives piece by piece, and the hints
  // still place what was linearized, though the file may have been updated since.
  virtual bool CanPlan() const { return CanServe(); }
  // The pages are about to change: the hints must no longer be used.
  virtual void Reset() = 0;

  // These answer -1, or null, for what the hints do not tell.
  virtual int32_t PageCount() = 0;
  virtual int32_t PageNumber(CosDict page) = 0;
  virtual CosDict PageDict(int32_t number) = 0;
  // Unless `keep_mode`, the file does not raise for bytes not yet arrived while the thumbnail is
  // read.
  virtual CosStream PageThumb(int32_t number, bool keep_mode) = 0;

  // These ask the file for bytes that will soon be needed. The first tells whether it did.
  virtual bool ReadAhead(Part part) = 0;
  virtual void ReadAheadPages(int32_t first, int32_t count) = 0;
  virtual void ReadAheadObject(CosValue obj) = 0;
  virtual void ReadAheadEmbeddedFile(CosValue stream) = 0;
};

// The document's reader if it can serve, else null.
LinearizedReader* ServingReader(PDDoc doc);
// The document's reader if it can plan, else null.
LinearizedReader* PlanningReader(PDDoc doc);
// Does nothing unless it can.
void ReadAhead(PDDoc doc, LinearizedReader::Part part);
void PDDocResetLinearizedReader(PDDoc doc);
// The thumbnail of a page as the hints of a serving reader place it; null when none serves.
CosStream PDDocGetReaderPageThumb(PDDoc doc, int32_t page, bool keep_mode);
void PDDocDropLinearizedReader(PDDoc doc);

}  // namespace zolf
