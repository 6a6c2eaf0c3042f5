// Parses a CMap, and decodes its own text with it.

#include "cmap/parser.h"
#include "support/target.h"

namespace zolf::fuzz {

void Run(ByteSpan input) {
  const Ref<PDCMap> cmap = PDCMapParse(input);
  while (cmap && !input.empty()) {
    const CMapCode code = cmap->Decode(input);
    Bytes value(code.ValueSize());
    code.WriteValue(value.data());
  }
}

}  // namespace zolf::fuzz
