// Extensions: the host and its plug-ins, and the phases through which plug-ins start and stop.
//
// The list changes only in the first start-up and the last shut-down, so it has no lock.
#pragma once

#include "platform/module.h"
#include "runtime/containers.h"
#include "zolf/plug_in.h"

struct _t_KSExtension {
  zolf::String file_name;
  zolf::platform::Module module;
  KSPlugInMainProc entry_point = nullptr;
  KSAtom name = KSAtomNull;                // from the handshake
  KSExtensionHandshakeRecord phases = {};  // likewise
  bool unloaded = false;
};

namespace zolf {

KSExtension GetGlobalKSExtension();

// Adds a plug-in. They start in the order in which they are added.
void KSExtensionAdd(_t_KSExtension plug_in);
void KSExtensionsRunPhases(const KSExtensionPhaseProcs& observer);

// Stops the plug-ins; those whose file is named `last`, in any case of letters, stop last.
void KSExtensionsUnload(const KSExtensionPhaseProcs& observer, std::string_view last);
void KSExtensionsTerminate();

// Entries of the "Core" table. The walk leaves out the host, and gives the extension for which the
// procedure answered false, or null.
using KSExtensionEnumProc = KSBool (*)(KSExtension extension, void* client_data);
KSExtension KSExtensionEnum(KSExtensionEnumProc proc, void* client_data, KSBool only_active);
int32_t KSExtensionGetName(KSExtension extension, char* buffer, int32_t size);
KSAtom KSExtensionGetNameAtom(KSExtension extension);

}  // namespace zolf
