// Packing objects into one object stream (ISO 32000-1, 7.5.7).
#pragma once

#include <cstdint>
#include <optional>

#include "codecs/flate/flate.h"
#include "cos/writing/object_writer.h"

namespace zolf {

// The stream exists only in the file, not as an object of the document.
class ObjStmMaker : public KSAlloc {
 public:
  // `number` is the stream's, in the file being written.
  ObjStmMaker(SaveContext& context, uint32_t number)
      : context_(context), number_(number), writer_(context, values_) {}

  // Takes an indirect object of generation 0 that is not a stream.
  void Add(CosObj obj) { Add(obj, context_.NumberFor(obj).number); }
  // The same, for an object whose number in the new file the caller has found.
  void Add(CosObj obj, uint32_t number);
  // Joins and compresses what was added. Touches nothing else, so it may run on any thread.
  void Compress(Deflater& deflater);
  // Writes the stream's definition. `extends` is the number of its group's first stream, or 0.
  // Compresses first, unless that was done.
  void Finish(SaveOutput& output, uint32_t extends = 0);

 private:
  SaveContext& context_;
  const uint32_t number_;
  String header_;
  SaveOutput values_;
  ObjectWriter writer_;
  uint32_t count_ = 0;
  size_t first_ = 0;  // the offset of the first value in the data
  std::optional<Bytes> compressed_;
};

}  // namespace zolf
