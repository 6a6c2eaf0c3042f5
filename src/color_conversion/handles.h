// The objects behind the colour interface's handles, and the frame that turns what the layers
// below raise into the interface's codes.
#pragma once

#include <type_traits>

#include "color/profile.h"
#include "color/settings.h"
#include "color/transform.h"
#include "runtime/error.h"
#include "runtime/memory.h"
#include "zolf/color.h"

namespace zolf::color_interface {

struct ProfileList final : RefCounted {
  Vector<String> descriptions;
  Vector<uint32_t> codes;  // 0 for the host's profiles
};

struct PresetList final : RefCounted {
  Vector<kce::Preset> presets;
};

struct SettingsObject final : RefCounted {
  kce::Settings settings;
};

struct EngineString final : RefCounted {
  U16String text;
};

struct TransformObject final : RefCounted {
  Ref<const kce::Transform> transform;
  kce::ProfileSpace source_space;
  kce::ProfileSpace destination_space;
  int source_channels;
  int destination_channels;
};

// A new string of that text.
KCEString NewString(std::string_view utf8);
// The text of a string handle, empty for a foreign one.
String Utf8Of(KCEString string);

// The object behind a handle, or null for a null handle or one of another kind. Every handle is
// the address of a counted object.
template <class T, class Handle>
T* Object(Handle handle) {
  if (!handle) return nullptr;
  using Counted = std::conditional_t<std::is_const_v<T>, const RefCounted, RefCounted>;
  return dynamic_cast<T*>(
      reinterpret_cast<Counted*>(const_cast<void*>(static_cast<const void*>(handle))));
}

// Gives out a new reference to the object as a handle.
template <class Handle, class T>
Handle GiveOut(Ref<T> object) {
  const RefCounted* counted = object.Leak();
  return reinterpret_cast<Handle>(const_cast<RefCounted*>(counted));
}

// Drops the reference that a handle carries.
template <class T, class Handle>
KCResult UnReference(Handle handle) {
  const T* object = Object<const T>(handle);
  if (!object) return kKCErrParameter;
  object->ReleaseRef();
  return kKCNoError;
}

// Runs the body, which returns a code, in a frame of its own: a raise becomes a code.
template <class Body>
KCResult Run(Body&& body) {
  KCResult result = kKCNoError;
  const KSErrorCode raised = Try([&] { result = body(); });
  if (raised == kNoError) return result;
  return raised == kErrNoMemory ? KCResult{kKCErrNoMemory} : KCResult{raised};
}

}  // namespace zolf::color_interface
