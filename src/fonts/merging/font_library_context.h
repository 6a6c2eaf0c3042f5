// What the font-program kit is given when font subsets merge: every program in memory where it
// can be read at any offset, and the memory and stream callback records over it.
#pragma once

#include <cstddef>

#include "fontkit/frame.h"
#include "runtime/bytes.h"

namespace zolf::merging {

// A font program, or the bytes a component of the kit writes, with a position.
struct PDMFStm {
  Bytes data;
  size_t position = 0;

  PDMFStm() = default;
  explicit PDMFStm(ByteSpan bytes) : data(bytes) {}
};

// The callback records of one reader or writer of the kit. The source (streams 5 and 7) and the
// destination (11 and 15) stay the caller's; the temporary stream (12) is this context's, made
// anew at each open and dropped at its close. Every other stream, the messages among them, is
// missing.
class PDMFUseGXContext {
 public:
  PDMFUseGXContext(PDMFStm* source, PDMFStm* destination);
  PDMFUseGXContext(const PDMFUseGXContext&) = delete;
  PDMFUseGXContext& operator=(const PDMFUseGXContext&) = delete;

  FkMemCallbacks* memory() { return &memory_; }
  FkStreamCallbacks* streams() { return &streams_; }
  // The handle by which the kit reaches one of this context's streams.
  static FkStream* Handle(PDMFStm* stream) { return reinterpret_cast<FkStream*>(stream); }

 private:
  static PDMFUseGXContext& Self(FkStreamCallbacks* record) {
    return *static_cast<PDMFUseGXContext*>(record->direct);
  }

  PDMFStm* source_;
  PDMFStm* destination_;
  PDMFStm temporary_;
  FkMemCallbacks memory_;
  FkStreamCallbacks streams_;
};

}  // namespace zolf::merging
