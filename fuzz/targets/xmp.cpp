// Parses a packet, writes it in every form, reads the client form back, and walks what it holds.

#include "support/target.h"
#include "xmp/error.h"
#include "xmp/meta.h"
#include "xmp/options.h"

namespace zolf::fuzz {

void Run(ByteSpan input) {
  try {
    const xmp::XmpMeta meta = xmp::XmpMeta::Parse(AsChars(input));
    for (const uint32_t form : {0u, 0x20u, 0x50u, 0x53u})
      meta.Serialize(form, form == 0 ? 2048 : 0, "\r\n");
    const xmp::XmpMeta again = xmp::XmpMeta::Parse(
        meta.Serialize(xmp::kSerializeOmitPacketWrapper | xmp::kSerializeCompact, 0, "\n"));
    for (const auto& node : again.Iterate("", "", 0)) {
      if (!node.path.empty()) again.GetProperty(node.uri, node.path);
    }
  } catch (const xmp::XmpError&) {
  }
}

}  // namespace zolf::fuzz
