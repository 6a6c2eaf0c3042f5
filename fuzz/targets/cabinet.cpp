// Reads a cabinet's text, writes it again, and expands what follows it as expressions over it.

#include "io/streams/memory_streams.h"
#include "support/target.h"
#include "values/cabinet/cab_ptr.h"
#include "values/text/text_ptr.h"
#include "zolf/cabinet_io.h"

namespace zolf::fuzz {

void Run(ByteSpan input) {
  const StmPtr in = OpenMemoryReader(input);
  const CabPtr cab(KSCabReadFromStream(in.get()));
  Bytes written;
  if (cab) KSCabWriteToStream(cab.get(), OpenMemoryWriter(written).get());
  KSTextEval(TextFromUtf8(AsChars(in->Window())).get(), cab.get());
}

}  // namespace zolf::fuzz
