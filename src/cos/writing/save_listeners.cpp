#include "cos/writing/save_listeners.h"

#include <algorithm>
#include <array>

#include "cos/writing/save.h"
#include "runtime/error.h"
#include "runtime/slots.h"

namespace zolf {
namespace {

struct SaveListeners {
  static constexpr Layer kLayer = Layer::kCos;

  struct Listener {
    CosDocSaveProc proc = nullptr;
    void* client_data = nullptr;
  };
  std::array<Listener, 3> by_kind;
};

}  // namespace

void CosDocSetSaveProc(CosDocSaveProc proc, int32_t kind, void* client_data) {
  auto& by_kind = ThreadSlot<SaveListeners>().by_kind;
  if (kind >= 1 && kind <= std::ssize(by_kind)) by_kind[kind - 1] = {proc, client_data};
}

void TellSaveListeners(CosDoc doc, SavePhase phase, CosDocSaveFlags flags) {
  auto listeners = ThreadSlot<SaveListeners>().by_kind;
  // They nest: the last to hear that a save begins is the first to hear that it has ended.
  if (phase == SavePhase::kBefore) std::reverse(listeners.begin(), listeners.end());
  for (const auto& listener : listeners) {
    if (!listener.proc) continue;
    const KSErrorCode code =
        Try([&] { listener.proc(doc, static_cast<int32_t>(phase), listener.client_data, flags); });
    // A listener's failure changes nothing of the save.
    if (code != kNoError) LogHandledError(code, __FILE_NAME__, __LINE__);
  }
}

}  // namespace zolf
