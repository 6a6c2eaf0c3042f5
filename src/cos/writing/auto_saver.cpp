// The saver that appends what has changed to a separate update file, for recovery after a crash.
#include "cos/objects/body_access.h"
#include "cos/writing/file_frame.h"
#include "cos/writing/saver.h"
#include "cos/writing/xref_writer.h"

namespace zolf {
namespace {

using State = InfoForObjInFile::State;

// What the update file holds so far. The document keeps it until it moves to another file.
struct AutoSaveState : CosDocPart {
  ObjectTable objects;
  std::optional<uint64_t> last_section;
  uint64_t file_size = 0;
};

class AutoSaverRec : public SaverRec {
 public:
  explicit AutoSaverRec(SaveContext& context) : SaverRec(context), state_(StateFor(context)) {}

  void DidSucceed() override {
    for (uint32_t number : listed_) state_.objects.At(number) = context_.objects.At(number);
    state_.last_section = context_.last_section;
    state_.file_size = context_.output.Tell();
  }

 protected:
  void MarkRoots() override {}

  void WriteFile() override {
    context_.last_section = state_.last_section;
    WriteChangedObjects();
    ListFreedNumbers();
    if (listed_.empty()) return;
    listed_.push_back(0);
    Normalize(listed_);
    const WrittenTable table = WriteXrefTable(context_, listed_);
    CosWriteTrailer(context_, &table, TrailerKeys::kAll);
    CosWriteStartXref(context_);
  }

 private:
  static AutoSaveState& StateFor(SaveContext& context) {
    auto* state = static_cast<AutoSaveState*>(context.doc->auto_save.get());
    // A file that is not as it was left knows nothing of the earlier saves.
    if (!state || state->file_size != context.output.Tell()) {
      context.doc->auto_save = std::make_unique<AutoSaveState>();
    }
    return static_cast<AutoSaveState&>(*context.doc->auto_save);
  }

  bool NeedsSaving(const Stored& object) const {
    if (object->type == CosBody::kUnread) return false;
    const InfoForObjInFile* saved =
        state_.objects.Find(context_.source.NumberOf(object.obj).number);
    if (saved && saved->handle == object.obj) return object->change_stamp > saved->stamp;
    return context_.source.NeedsSaving(object.obj, object->change_stamp);
  }

  void WriteChangedObjects() {
    ForEachIndirect(context_.doc, [this](Stored object) {
      if (!NeedsSaving(object)) return;
      if (listed_.empty()) CosWriteFileHeader(context_);
      listed_.push_back(context_.NumberFor(object.obj).number);
      context_.SetDisposition(object.obj, ObjectDisposition::kToWrite);
      SaverWriteObjectDef(object.obj);
    });
  }

  // Those of objects that are gone, and that the document's file or the update file still has.
  void ListFreedNumbers() {
    context_.source.Objects().ForEach([this](uint32_t number, const InfoForObjInFile& record) {
      const InfoForObjInFile* saved = state_.objects.Find(number);
      const bool is_gone =
          saved ? saved->IsInFile() && !record.IsInUse() : record.state == State::kDestroyed;
      if (!is_gone) return;
      // The file is not an update file without its first line.
      if (context_.output.Tell() == 0) CosWriteFileHeader(context_);
      FreeInUpdate(context_, {number, record.generation});
      listed_.push_back(number);
    });
  }

  AutoSaveState& state_;
  FileObjNumSet listed_;
};

}  // namespace

std::unique_ptr<SaverRec> NewAutoSaver(SaveContext& context) {
  return std::make_unique<AutoSaverRec>(context);
}

}  // namespace zolf
