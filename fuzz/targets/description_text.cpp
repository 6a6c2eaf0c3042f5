// Reads text as the description layer's dictionaries or arrays, writes what it read, with
// references kept and followed, and reads that back.

#include <string>
#include <string_view>

#include "description/cos_text.h"
#include "runtime/error.h"
#include "support/target.h"
#include "zolf/cos_doc.h"

namespace zolf::fuzz {

void Run(ByteSpan input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  const CosDoc doc = CosDocCreate(0);
  const ScopeExit close([&] { CosDocClose(doc); });
  const int32_t type = !text.empty() && text[0] == '[' ? kCosArray : kCosDict;
  const CosObj read = description::CosObjFromText(doc, text, type);
  for (const bool expand : {false, true}) {
    std::string written;
    description::CosObjToText(read, written, 6, expand, false, true, expand);
    if (!written.empty() && (written[0] == '<' || written[0] == '[')) {
      description::CosObjFromText(doc, written, written[0] == '<' ? kCosDict : kCosArray);
    }
  }
}

}  // namespace zolf::fuzz
