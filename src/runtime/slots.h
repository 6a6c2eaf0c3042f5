// Typed slots: state that upper folders keep with a thread, document or page that does not know
// their types.
//
//   struct FontCache {
//     static constexpr Layer kLayer = Layer::kFonts;
//     ...
//   };
//   FontCache& cache = ThreadSlot<FontCache>();   // or doc.slots.Get<FontCache>(arguments)
//
// A slot is made on first use. Slots are torn down from the highest layer to the lowest, and the
// newest first within a layer; a slot can still be reached while its own destructor runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "runtime/memory.h"

namespace zolf {

// The folders of src/, lowest first.
enum class Layer : uint8_t {
  kRuntime,
  kCrypto,
  kValues,
  kIo,
  kCodecs,
  kSyntax,
  kCMap,
  kColor,
  kGlyphs,
  kGraphics,
  kCos,
  kDocument,
  kLayers,
  kStructure,
  kInteractive,
  kFonts,
  kRender,
  kContent,
  kWords,
  kMetadata,
  kPrint,
  kMarking,
  kThreeD,
  kGeospatial,
  kDescription,
  kDynamicView,
  kStartup
};

class SlotSet {
 public:
  SlotSet() = default;
  SlotSet(const SlotSet&) = delete;
  SlotSet& operator=(const SlotSet&) = delete;
  ~SlotSet() { Clear(); }

  // The slot if it has been made, else null.
  template <class T>
  T* Find() const {
    const size_t index = IndexOf<T>();
    return index < by_index_.size() ? static_cast<T*>(by_index_[index]) : nullptr;
  }

  // The slot, made from the arguments if this is its first use.
  template <class T, class... Args>
  T& Get(Args&&... args) {
    if (T* found = Find<T>()) [[likely]] {
      return *found;
    }
    Block<void> block(KSmallocOrRaise(sizeof(T)));
    T* made = ::new (block.get()) T(std::forward<Args>(args)...);
    Adopt({block.release(), [](void* slot) { static_cast<T*>(slot)->~T(); }, NumberOf<T>(),
           T::kLayer});
    return *made;
  }

  template <class T>
  void Erase() {
    Destroy(IndexOf<T>());
  }

  // Tears down the slots of `lowest` and all layers above it.
  void Clear(Layer lowest = Layer::kRuntime);

 private:
  struct Entry {
    void* slot;
    void (*destruct)(void*);
    size_t index;
    Layer layer;
  };

  // A type's number is given when its first slot is made, so that loading the library runs no
  // code for the many slot types (each would fault in a page of code of its own). Until then it
  // is kUnnumbered, which no set holds, so that looking a slot up costs what it did. It is read
  // and written through the compiler's atomic built-ins: every object look-up reads it, and
  // std::atomic's wrapper looks too big to the inliner there.
  static constexpr size_t kUnnumbered = SIZE_MAX;
  template <class T>
  static inline constinit size_t index_of_ = kUnnumbered;

  template <class T>
  static size_t IndexOf() {
    return __atomic_load_n(&index_of_<T>, __ATOMIC_RELAXED);
  }
  template <class T>
  static size_t NumberOf() {
    const size_t index = IndexOf<T>();
    return index != kUnnumbered ? index : Number(index_of_<T>);
  }
  [[gnu::cold]] static size_t Number(size_t& index);

  [[gnu::cold]] void Adopt(const Entry& entry);
  void Destroy(size_t index);

  std::vector<void*, KSAllocator<void*>> by_index_;
  std::vector<Entry, KSAllocator<Entry>> entries_;  // the last is the first to go
};

// The calling thread's slots. Raises kErrInternal when it has not started the library.
SlotSet& ThreadSlots();
bool KSThreadDataExists();

template <class T>
T& ThreadSlot() {
  return ThreadSlots().Get<T>();
}

// The calling thread's slot if it has been made. Safe on any thread.
template <class T>
T* FindThreadSlot() {
  return KSThreadDataExists() ? ThreadSlots().Find<T>() : nullptr;
}

}  // namespace zolf
