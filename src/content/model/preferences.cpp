// The page-editing preferences: one, "OptimizeForSpeed", which clients set and read for the
// thread; nothing in the library reads it.
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/slots.h"
#include "zolf/content_objects.h"

namespace zolf {
namespace {

struct ContentPreferences {
  static constexpr Layer kLayer = Layer::kContent;
  KSBool optimize_for_speed = false;
};

}  // namespace
}  // namespace zolf

using namespace zolf;

KSBool PDEPrefGet(KSAtom key, void* value) {
  return Guard([&]() -> KSBool {
    if (!value || key != atoms::OptimizeForSpeed || !KSThreadDataExists()) return false;
    *static_cast<KSBool*>(value) = ThreadSlot<ContentPreferences>().optimize_for_speed;
    return true;
  });
}

KSBool PDEPrefSet(KSAtom key, const void* value) {
  return Guard([&]() -> KSBool {
    if (!value || key != atoms::OptimizeForSpeed || !KSThreadDataExists()) return false;
    ThreadSlot<ContentPreferences>().optimize_for_speed = *static_cast<const KSBool*>(value);
    return true;
  });
}
