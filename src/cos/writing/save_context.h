// The state of one save: the file being written, and what becomes of each object.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "cos/reading/file_context.h"
#include "cos/writing/save.h"
#include "cos/writing/save_output.h"
#include "cos/writing/stream_data.h"

namespace zolf {

// Marking only ever raises it.
enum class ObjectDisposition : uint8_t {
  kUnreached,
  kKept,       // only weak references or acquired objects lead to it: alive, but not written
  kInFile,     // in the file that is being updated
  kReachable,  // from the trailer, and in the file that is being updated
  kToWrite,
  kWritten,
};

// How the written file holds a stream's data.
struct WrittenStream {
  CosObj stream;
  uint64_t data_start;
  uint64_t length;
  FilterChange filter_change;
};

class SaveContext {
 public:
  enum class Numbering {
    kKeep,           // as the document has them
    kKeepAndRefill,  // and new objects take the free numbers of the file
    kFresh,
  };

  SaveContext(CosDoc doc, KSFile file, const CosSaveRequest& request, Numbering numbering);

  bool HasFlag(CosDocSaveFlags flag) const { return (flags & flag) != 0; }
  bool keeps_numbers() const { return numbering_ != Numbering::kFresh; }

  // Of an indirect object.
  ObjectDisposition DispositionOf(CosObj obj) const {
    const uint32_t index = cos_handle::Index(obj);
    return index < dispositions_.size() ? dispositions_[index] : ObjectDisposition::kUnreached;
  }
  void SetDisposition(CosObj obj, ObjectDisposition disposition);

  // The number of a live indirect object in the file being written; it gets one if it has none.
  FileObjNumAndGen NumberFor(CosObj obj);
  // A number for something that only the file has, such as an object stream.
  uint32_t TakeNewNumber();
  // Notes the definition of a number that lies between these positions.
  void RecordWritten(uint32_t number, uint64_t start, uint64_t end);

  Deflater& Compressor() { return deflater_ ? *deflater_ : deflater_.emplace(); }

  const CosDoc doc;
  CosFileContext& source;
  const CosSaveRequest& request;
  const KSFile file;
  CosDocSaveFlags flags;  // those of the request that take effect
  SaveOutput output;
  CosCryptParams crypt;

  // What has been numbered and written. An update has only the records that it touches.
  ObjectTable objects;
  Vector<WrittenStream> streams;
  // The first object stream written for each collection that got one: its index, the number.
  Vector<std::pair<uint32_t, uint32_t>> collection_streams;
  // The savers fill this in as they write.
  FileLayout layout;
  // Where the last cross-reference section begins; the next one names it as /Prev.
  std::optional<uint64_t> last_section;

 private:
  const Numbering numbering_;
  std::optional<Deflater> deflater_;
  Vector<ObjectDisposition> dispositions_;  // by the index in the document's store
};

}  // namespace zolf
