// What a fuzz target defines, and what it may use.
#pragma once

#include "io/files/path_name.h"
#include "runtime/bytes.h"
#include "zolf/document.h"

namespace zolf::fuzz {

// Runs with the library started. It may raise: only a crash, a hang or a leak is a finding.
void Run(ByteSpan input);

// A file whose object 1 has this body, which may go on with "endobj 2 0 obj ..." to give more
// objects. Its catalog, page tree and page are objects 9000 to 9002.
Bytes FileAroundObject(ByteSpan body);

// The pixels of the page that JBIG2 data declares; 0 when the data does not parse. Decoding takes
// time in proportion to them, so targets pass over pages too large to decode often under the
// sanitizers: the library's own bound, of 2^31 pixels, takes minutes.
uint64_t Jbig2PagePixels(ByteSpan data);
inline constexpr uint64_t kMostJbig2PagePixels = uint64_t{1} << 22;

// A document opened, with repair, from a file in memory.
class OpenDocument {
 public:
  explicit OpenDocument(ByteSpan bytes);
  ~OpenDocument() { PDDocClose(doc_); }
  OpenDocument(const OpenDocument&) = delete;

  operator PDDoc() const { return doc_; }

 private:
  PathName path_;
  PDDoc doc_;
};

}  // namespace zolf::fuzz
