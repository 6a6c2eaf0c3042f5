#include "runtime/extension.h"

#include <algorithm>

#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/hft.h"
#include "runtime/immortal.h"
#include "runtime/notifications.h"

namespace zolf {
namespace {

Immortal<_t_KSExtension> host;
Immortal<List<_t_KSExtension>> plug_ins;

void Unload(_t_KSExtension& plug_in) {
  if (const auto unload = std::exchange(plug_in.phases.unload, nullptr)) {
    // What the plug-in's own stop raises does not keep it loaded, but it is logged and asserted.
    if (const KSErrorCode code = Try(unload)) {
      LogHandledError(code, __FILE__, __LINE__);
      KSAssertFailed(__FILE_NAME__, __LINE__, "the plug-in's unload procedure raised");
    }
  }
  plug_in.unloaded = true;
  HFTServersRemoveOwner(&plug_in);
  PINotifyRemoveOwner(&plug_in);
  plug_in.module = {};
}

char Lowered(char letter) {
  return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, Lowered, Lowered);
}

void ReportProgress(const KSExtensionPhaseProcs& observer, _t_KSExtension& plug_in, int32_t phase) {
  if (observer.progress) observer.progress(&plug_in, phase, observer.clientData);
}

// A plug-in that fails is reported and unloaded; the others go on.
void RunPhase(const KSExtensionPhaseProcs& observer, _t_KSExtension& plug_in, int32_t phase,
              FunctionRef<void()> body) {
  const KSErrorCode code = Try([&] {
    ReportProgress(observer, plug_in, phase);
    body();
  });
  if (!code) return;
  LogHandledError(code, __FILE__, __LINE__);
  if (observer.error) Try([&] { observer.error(&plug_in, phase, code, observer.clientData); });
  Unload(plug_in);
}

void Handshake(_t_KSExtension& plug_in) {
  uint32_t version = 0;
  KSExtensionSetupProc set_up = nullptr;
  KSPlugInModule module{nullptr, plug_in.module.handle()};
  if (!plug_in.entry_point(kKSHandshakeVersion, &version, &set_up, &module)) {
    // What its entry point started may still run, so its file stays loaded until the process ends.
    plug_in.module.Release();
    Raise(kErrPlugInLoadFailed);
  }
  Require(version == kKSHandshakeVersion, kErrPlugInIncompatible);
  Require(set_up, kErrPlugInLoadFailed);

  KSExtensionSetupRecord setup{version, &plug_in, ZolfGetCoreHFT(), nullptr};
  Require(set_up(version, &setup), kErrPlugInIncompatible);
  Require(setup.handshake, kErrPlugInLoadFailed);

  KSExtensionHandshakeRecord record{version, atoms::Host, KSAtomNull};
  Require(setup.handshake(version, &record), kErrPlugInIncompatible);
  for (const _t_KSExtension& other : *plug_ins) {
    const bool clash =
        !other.unloaded && other.name != KSAtomNull && other.name == record.extensionName;
    Require(!clash, kErrDuplicatePlugIn);
  }
  plug_in.name = record.extensionName;
  plug_in.phases = record;
}

void RunStartPhase(const KSExtensionPhaseProcs& observer, int32_t phase,
                   KSBool (*KSExtensionHandshakeRecord::*field)()) {
  for (_t_KSExtension& plug_in : *plug_ins) {
    const auto proc = plug_in.phases.*field;
    if (plug_in.unloaded || !proc) continue;
    // A server that a plug-in makes in any phase must go before its code does.
    HFTCaptureServers(&plug_in);
    RunPhase(observer, plug_in, phase, [&] { Require(proc(), kErrPlugInInitFailed); });
    HFTCaptureServers(nullptr);
  }
}

}  // namespace

KSExtension GetGlobalKSExtension() { return &*host; }

void KSExtensionAdd(_t_KSExtension plug_in) { plug_ins->push_back(std::move(plug_in)); }

void KSExtensionsRunPhases(const KSExtensionPhaseProcs& observer) {
  for (_t_KSExtension& plug_in : *plug_ins) {
    RunPhase(observer, plug_in, kKSPhaseHandshake, [&] { Handshake(plug_in); });
  }
  RunStartPhase(observer, kKSPhaseExport, &KSExtensionHandshakeRecord::exportTables);
  RunStartPhase(observer, kKSPhaseImportAndReplace, &KSExtensionHandshakeRecord::importAndReplace);
  RunStartPhase(observer, kKSPhaseInit, &KSExtensionHandshakeRecord::init);
}

void KSExtensionsUnload(const KSExtensionPhaseProcs& observer, std::string_view last) {
  for (const bool last_round : {false, true}) {
    for (_t_KSExtension& plug_in : *plug_ins) {
      if (plug_in.unloaded || (!last_round && EqualIgnoringCase(plug_in.file_name, last))) continue;
      RunPhase(observer, plug_in, kKSPhaseUnload, [&] { Unload(plug_in); });
    }
  }
}

void KSExtensionsTerminate() { plug_ins->clear(); }

KSExtension KSExtensionEnum(KSExtensionEnumProc proc, void* client_data, KSBool only_active) {
  Require(proc);
  for (_t_KSExtension& plug_in : *plug_ins) {
    if (only_active && plug_in.unloaded) continue;
    if (!proc(&plug_in, client_data)) return &plug_in;
  }
  return nullptr;
}

int32_t KSExtensionGetName(KSExtension extension, char* buffer, int32_t size) {
  Require(extension);
  const std::string_view name = extension == &*host ? AtomName(atoms::Host) : extension->file_name;
  if (buffer && size > 0) buffer[name.copy(buffer, static_cast<size_t>(size) - 1)] = '\0';
  return static_cast<int32_t>(name.size());
}

KSAtom KSExtensionGetNameAtom(KSExtension extension) {
  return extension && extension->name != atoms::kEmpty ? extension->name : KSAtomNull;
}

}  // namespace zolf

HFTEntry KSCallbackCreate(KSExtension, HFTEntry proc) { return proc; }

void KSCallbackDestroy(HFTEntry) {}
