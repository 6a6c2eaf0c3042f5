// What every kind of save has in common: marking objects, writing them, and reporting progress.
#pragma once

#include <cstdint>
#include <memory>

#include "cos/writing/save_context.h"
#include "runtime/memory.h"

namespace zolf {

class SaverRec : public KSAlloc {
 public:
  explicit SaverRec(SaveContext& context) : context_(context) {}
  virtual ~SaverRec() = default;

  // Runs the passes, and leaves the output to be flushed.
  void Run();
  // The file is on the disk, and nothing can undo the save any more.
  virtual void DidSucceed() {}

 protected:
  // Marks what is to be written.
  virtual void MarkRoots() = 0;
  // When garbage is to be collected: marks what else must stay alive.
  virtual void MarkKept();
  // Writes the objects, the cross-reference data and the end lines.
  virtual void WriteFile() = 0;
  // The units of progress that one object takes.
  virtual uint32_t WorkPerObject() const { return 2; }
  // Hears of each object whose disposition a walk has raised.
  virtual void DidMark(CosObj /*obj*/, ObjectDisposition /*disposition*/) {}

  // Raises the disposition of all that can be reached from `root`; to no more than kKept through a
  // weak reference. Objects that will be in the file are numbered as they are met.
  void CosSaveMarkFrom(CosObj root, ObjectDisposition disposition);
  // The same from the catalog, the Info dictionary and the encryption dictionary.
  void MarkFromTrailer(ObjectDisposition disposition);
  // As MarkFromTrailer, except that an object that is still unread and need not be saved as it is
  // is marked but not read, numbered or walked, and goes into `skipped`. An update can leave such
  // objects to the file it is laid over.
  void MarkFromTrailerLeavingUnread(ObjectDisposition disposition, Vector<CosObj>& skipped);
  // Reads and marks the objects that were skipped, as if nothing had been, and walks on from them.
  void MarkSkipped(const Vector<CosObj>& skipped, ObjectDisposition disposition);

  // Writes the object's definition if it is still to be written.
  void SaverWriteObjectDef(CosObj obj, SaveOutput& output);
  void SaverWriteObjectDef(CosObj obj) { SaverWriteObjectDef(obj, context_.output); }
  // Whether the object asks to go into an object stream, and can. With `ungrouped`, an object that
  // may be compressed but belongs to no collection counts too.
  bool IsPackable(CosObj obj, bool ungrouped = false);

  // May raise, if the host cancels.
  void SaverProgressTick();

  SaveContext& context_;

 private:
  bool Mark(CosObj obj, ObjectDisposition disposition);

  Vector<CosObj>* skipped_ = nullptr;
  uint32_t units_per_step_ = 1;
  uint32_t units_in_step_ = 0;
};

// Each takes a context that was made for it.
std::unique_ptr<SaverRec> NewFullSaver(SaveContext& context);
std::unique_ptr<SaverRec> NewIncrementalSaver(SaveContext& context);
std::unique_ptr<SaverRec> NewAutoSaver(SaveContext& context);

// Appends all of `file` to the output, and returns its size.
uint64_t SaverCopyFile(KSFile file, SaveOutput& output);

}  // namespace zolf
