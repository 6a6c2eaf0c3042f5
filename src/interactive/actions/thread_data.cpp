// The clipboard form of Thread actions (ISO 32000-1, 12.6.4.6). A thread that is given as an object
// is found again by its title, and a bead by its index.
#include "document/document.h"
#include "interactive/actions/action_data.h"
#include "interactive/navigation/threads.h"
#include "runtime/error.h"

namespace zolf {
namespace {

std::string_view TitleOf(CosDict thread) {
  return thread.FindDict(atoms::I).FindString(atoms::Title).value_or("");
}

class ThreadAction : public ActionData {
 public:
  explicit ThreadAction(CosDict action) : file_(action) {
    const CosValue thread = action.Get(atoms::D);
    thread_is_object_ = thread.IsDict();
    if (thread.IsInteger()) {
      thread_index_ = thread.AsInt();
    } else {
      title_ = thread.AsString().value_or(TitleOf(thread));
      Require(thread.IsString() || !title_.empty(), kErrBadAction);
    }
    if (const auto bead = action.Find(atoms::B)) {
      bead_is_object_ = bead->IsDict();
      Require(bead_is_object_ || bead->IsInteger(), kErrBadAction);
      bead_index_ = bead_is_object_ ? PDBeadGetIndex(*bead) : bead->AsInt();
    }
  }

  CosDict Paste(PDDoc doc) const override {
    const CosDict action = PDActionNew(doc, atoms::Thread);
    const CosDict thread = FindThread(doc);
    if (thread_index_) {
      action.PutInt(atoms::D, *thread_index_);
    } else if (thread_is_object_ && thread.IsIndirect()) {
      action.Put(atoms::D, thread);
    } else {
      // Once a document lacked the thread, the data names it by title from then on.
      thread_is_object_ = false;
      action.PutString(atoms::D, title_);
    }
    file_.PutInto(action, doc);
    if (bead_index_) action.Put(atoms::B, BeadIn(thread));
    return action;
  }

 private:
  CosDict FindThread(PDDoc doc) const {
    if (thread_index_) return PDDocGetThread(doc, *thread_index_);
    for (const CosDict thread : doc->catalog.FindArray(atoms::Threads)) {
      if (thread && TitleOf(thread) == title_) return thread;
    }
    return {};
  }

  CosValue BeadIn(CosDict thread) const {
    if (bead_is_object_) {
      const Vector<CosDict> beads = BeadRing(thread.FindDict(atoms::F));
      if (static_cast<size_t>(*bead_index_) < beads.size()) return beads[*bead_index_];
    }
    return CosValue::Int(*bead_index_);
  }

  const ActionFile file_;
  std::optional<int32_t> thread_index_;  // or else the title
  String title_;
  mutable bool thread_is_object_ = false;
  std::optional<int32_t> bead_index_;
  bool bead_is_object_ = false;
};

}  // namespace

ActionDataPtr ReadThreadAction(CosDict action) { return std::make_unique<ThreadAction>(action); }

}  // namespace zolf
