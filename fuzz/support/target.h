// What a fuzz target defines, and what it may use.
#pragma once

#include "io/files/path_name.h"
#include "runtime/bytes.h"
#include "zolf/document.h"

namespace zolf::fuzz {

// Runs with the library started. It may raise: only a crash, a hang or a leak is a finding.
void Run(ByteSpan input);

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
