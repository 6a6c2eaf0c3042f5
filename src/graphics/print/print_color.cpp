/*
 * Reads the policy for a colour family out of a packed word, and stores counted objects in
 * dictionaries that know only raw pointers.
 */
#include "graphics/print/print_color.h"

namespace zolf::vexel {

DeviceColorPolicy DevicePolicyOf(const ConversionOptionsDict* options, ColorFamily family) {
  if (!options) return DeviceColorPolicy::kKeep;
  const int index = static_cast<int>(family);
  if (index > 3) return DeviceColorPolicy::kKeep;
  const uint32_t word = options->GetNumber(ConversionKey::kDicProfilePolicy).value_or(0);
  // Four bits per family: 0x310 converts gray, keeps RGB and tags CMYK.
  switch ((word >> (4 * index)) & 0xF) {
    case 0:
      return DeviceColorPolicy::kConvert;
    case 3:
      return DeviceColorPolicy::kTag;
    default:
      return DeviceColorPolicy::kKeep;
  }
}

void PrintPutObject(ValueDict& dict, std::string_view key, Ref<const RefCounted> object) {
  if (!object) {
    PrintPutPointer(dict, key, nullptr, nullptr);
    return;
  }
  // Leak hands the reference to the dictionary; the callback adopts it again to drop it.
  PrintPutPointer(dict, key, const_cast<RefCounted*>(object.Leak()), [](void* pointer) {
    Ref<const RefCounted>::Adopt(static_cast<const RefCounted*>(pointer)).reset();
  });
}

}  // namespace zolf::vexel
