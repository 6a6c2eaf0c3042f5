// Reads the XML form of a document's objects.

#include "cos/xml/xml_reader.h"
#include "io/streams/memory_streams.h"
#include "runtime/error.h"
#include "support/target.h"
#include "zolf/cos_doc.h"

namespace zolf::fuzz {

void Run(ByteSpan input) {
  const CosDoc doc = CosDocCreate(kCosDocCreateInfoDict);
  const ScopeExit close([&] { CosDocClose(doc); });
  XML2CosReader* reader = XML2CosNewReader();
  const ScopeExit destroy([&] { XML2CosDestroyReader(reader); });
  XML2CosReadStream(reader, OpenMemoryReader(input).get(), doc);
}

}  // namespace zolf::fuzz
