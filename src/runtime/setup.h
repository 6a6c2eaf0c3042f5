// What the host asked for when it started the library, and work for the last shut-down.
#pragma once

#include "runtime/containers.h"
#include "runtime/slots.h"
#include "zolf/init.h"
#include "zolf/plug_in.h"

namespace zolf {

// A folder of fonts or CMaps. Paths are the system's bytes.
struct ResourceFolder {
  String path;
  String secondary;         // empty when there is none
  bool is_default = false;  // one of the system's folders, not one that the host named
};

// A thread's copy of its init record.
struct ThreadSetup {
  static constexpr Layer kLayer = Layer::kRuntime;

  uint32_t flags = 0;                       // kZolfInit..., as ZolfGetFlags reports them
  bool fixed_time = false;                  // also in a reduced start-up, which hides the flag
  bool ram_files_may_spill = false;         // likewise
  bool alternate_metrics = false;           // likewise
  Vector<ResourceFolder> resource_folders;  // the host's, then the system's
  // The Font, CIDFont and CMap folders of the folder that the host worked in when it started; the
  // font server is given all three, and CMaps are looked for only in the library's and the
  // resource folders.
  Vector<String> working_folders;
  String font_library_path_a;
  String font_library_path_b;
  Vector<String> plug_in_folders;
  // How the host follows the plug-ins' phases; all null when this thread starts none.
  KSExtensionPhaseProcs phase_procs = {};
  Vector<String> color_profile_folders;
};

inline const ThreadSetup& CurrentSetup() { return ThreadSlot<ThreadSetup>(); }

// Has the next last shut-down call `release`, after every thread's state is gone and before the
// host's allocator is. The newest runs first; registering a function twice runs it once.
void AtLastShutdown(void (*release)());
void RunLastShutdownWork();

// A thread's configuration values; see KSGetConfiguration.
void KSSetConfiguration(KSAtom key, void* value);

// What KSGetConfiguration answers for a key that has no value.
inline void* const kNoConfiguration = reinterpret_cast<void*>(~uintptr_t{0});

// A configuration value that is text, or null when the key has none.
inline const char* ConfigurationText(KSAtom key) {
  void* const value = KSGetConfiguration(key);
  return value == kNoConfiguration ? nullptr : static_cast<const char*>(value);
}

}  // namespace zolf
