// The colour conversion of a print job as the print session receives it with each sheet: the
// conversion options (the default source spaces, the policy words and the switches) and the
// destination space. The page dictionary's "Color" carries both as pointers.
#pragma once

#include <cstdint>

#include "graphics/model/conversion_options.h"
#include "graphics/print/print_values.h"

namespace zolf::vexel {

// The conversion options of one job, shared by the job's interface and the sheets it describes.
class PrintColorOptions final : public RefCounted {
 public:
  ConversionOptionsDict dict;
};

// How the device colours of a family are printed, by the four bits of the family in the
// "device-independent colour" policy word.
enum class DeviceColorPolicy : uint8_t {
  kConvert = 0,  // converted to the destination space (kept when there is none)
  kKeep = 1,     // left as the document gives them
  kTag = 3,      // tagged CIE-based with the family's default source space
};
// The policy of `family` (gray 0, RGB 1, CMYK 2, Lab 3) in `options`; a word that is not set
// converts every family, and no options at all keep every colour.
DeviceColorPolicy DevicePolicyOf(const ConversionOptionsDict* options, ColorFamily family);

// Puts a counted object into a dictionary as a pointer that holds one reference of its own;
// null puts a null pointer.
void PrintPutObject(ValueDict& dict, std::string_view key, Ref<const RefCounted> object);

}  // namespace zolf::vexel
