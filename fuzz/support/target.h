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
