#include "threed/registration.h"

#include "runtime/slots.h"
#include "runtime/startup_code.h"
#include "threed/annot_handlers.h"
#include "threed/change_listeners.h"
#include "threed/globals.h"

namespace zolf::threed {

// The globals are made on the first real need, never here.
ZOLF_STARTUP_CODE void PD3DRegister() {
  PD3DRegisterAnnotHandlers();
  PD3DSubscribeNotifications();
}

ZOLF_SHUTDOWN_CODE void PD3DUnregister() {
  PD3DUnsubscribeNotifications();
  if (KSThreadDataExists()) ThreadSlots().Erase<PD3DLazyGlobals>();
}

}  // namespace zolf::threed
