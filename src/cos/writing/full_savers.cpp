// The savers that write a whole new file.
#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "cos/objects/document.h"
#include "cos/reading/collections.h"
#include "cos/writing/file_frame.h"
#include "cos/writing/object_stream_maker.h"
#include "cos/writing/saver.h"
#include "cos/writing/xref_writer.h"
#include "runtime/error.h"
#include "runtime/workers.h"

namespace zolf {
namespace {

// Marks everything, then writes by object number, and ends with a classic table.
class FullSaverRec : public SaverRec {
 public:
  using SaverRec::SaverRec;

 protected:
  void MarkRoots() override {
    CosWriteFileHeader(context_);
    MarkFromTrailer(ObjectDisposition::kToWrite);
  }

  void WriteFile() override {
    WriteChosenFirst();
    WriteRest();
    // An automatic save always wants the tables, whatever else the flags say.
    if (context_.HasFlag(kCosSaveNoXref) && !context_.HasFlag(kCosSaveAutomatic)) {
      CosWriteTrailer(context_, nullptr, TrailerKeys::kAll);
      context_.output.text() += "%%EOF\r\n";
      return;
    }
    if (context_.output.Tell() < kXrefTableOffsetLimit) {
      WriteWholeTable(TrailerKeys::kAll);
    } else {
      WriteWholeXrefStream();
    }
    CosWriteStartXref(context_);
  }

  void WriteChosenFirst() {
    if (!context_.request.write_order) return;
    context_.request.write_order([this](CosObj obj) {
      if (!cos_handle::IsIndirect(obj)) return;
      const Stored stored = FindRecord(obj);
      Require(stored && stored.doc == context_.doc, kErrExpectedIndirect);
      if (stored->collection == 0) SaverWriteObjectDef(obj);
    });
  }

  void WriteRest() {
    context_.objects.ForEach(
        [this](uint32_t, const InfoForObjInFile& record) { SaverWriteObjectDef(record.handle); });
  }

  void WriteWholeTable(TrailerKeys keys) {
    RebuildFreeList(context_);
    const WrittenTable table =
        WriteXrefTable(context_, NumbersBetween(0, context_.objects.highest()));
    CosWriteTrailer(context_, &table, keys);
  }

  void WriteWholeXrefStream() {
    const uint32_t number = context_.TakeNewNumber();
    RebuildFreeList(context_);
    WriteXrefStream(context_, context_.output, number, NumbersBetween(0, number),
                    XrefStreamRole::kTrailer);
  }
};

// Writes each object as the walk reaches it, while it is fresh in memory.
class OnePassTablesFullSaverRec : public FullSaverRec {
 public:
  using FullSaverRec::FullSaverRec;

 protected:
  void DidMark(CosObj obj, ObjectDisposition /*disposition*/) override { SaverWriteObjectDef(obj); }
};

// Packs the collections into object streams, and ends with a cross-reference stream.
class StreamsFullSaverRec : public FullSaverRec {
 public:
  using FullSaverRec::FullSaverRec;

 protected:
  uint32_t WorkPerObject() const override { return 4; }

  void WriteFile() override {
    WriteChosenFirst();
    WriteObjectStreams();
    WriteRest();
    WriteWholeXrefStream();
    CosWriteStartXref(context_);
  }

  // Returns the numbers of the streams and of their members.
  FileObjNumSet WriteObjectStreams() {
    FileObjNumSet numbers;
    for (const auto& [collection, members] : CollectionsToPack()) {
      PackCollection(*collection, members, numbers);
    }
    PassOnBatch();
    WriteCompressed();
    return numbers;
  }

 private:
  // A reader must decode a whole stream to get at one member.
  static constexpr size_t kMembersPerStream = 200;

  // Each collection's members by their numbers in the new file, which the table binds to them.
  using Packing = std::pair<CollectionRec*, Vector<uint32_t>>;

  // The members to write, each collection's by their numbers in the new file, and the collections
  // by their first members. Handles and the list of collections follow the order in which objects
  // happened to be read, which must not show in the file.
  Vector<Packing> CollectionsToPack() {
    Vector<Packing> packings;
    for (const auto& collection : CollectionsOf(context_.doc)) {
      Vector<uint32_t> members;
      for (const CosObj obj : collection->Members()) {
        if (context_.DispositionOf(obj) != ObjectDisposition::kToWrite || !IsPackable(obj))
          continue;
        members.push_back(context_.NumberFor(obj).number);
      }
      if (members.empty()) continue;
      std::ranges::sort(members);
      packings.emplace_back(collection.get(), std::move(members));
    }
    std::ranges::sort(packings, {}, [](const Packing& packing) { return packing.second.front(); });
    return packings;
  }

  void PackCollection(CollectionRec& collection, const Vector<uint32_t>& members,
                      FileObjNumSet& numbers) {
    uint32_t first_stream = 0;
    for (size_t start = 0; start < members.size(); start += kMembersPerStream) {
      const uint32_t stream = numbers.emplace_back(context_.TakeNewNumber());
      ObjStmMaker& maker =
          *filling_.emplace_back(std::make_unique<ObjStmMaker>(context_, stream), first_stream)
               .first;
      for (size_t i = start; i < std::min(start + kMembersPerStream, members.size()); ++i) {
        maker.Add(context_.objects.At(members[i]).handle, members[i]);
        numbers.push_back(members[i]);
        SaverProgressTick();
      }
      if (first_stream == 0) {
        first_stream = stream;
        context_.collection_streams.emplace_back(collection.index(), stream);
      }
      if (filling_.size() == kStreamsPerBatch) PassOnBatch();
    }
  }

  // Compressing takes most of the time of packing. So while the pool compresses one batch of
  // streams, the next is filled; then the first is written. The file is as it would be without.
  static constexpr size_t kStreamsPerBatch = 16;
  // A few threads keep up with the filling, and each needs a compressor's tables.
  static constexpr size_t kCompressingThreads = 4;
  // Each stream with the number of the one that it extends.
  using Batch = Vector<std::pair<std::unique_ptr<ObjStmMaker>, uint32_t>>;

  // Compresses every kCompressingThreads-th stream of the batch, from `first` on. The job of each
  // place keeps its compressor from batch to batch, since jobs of one place never overlap.
  struct CompressJob {
    const Batch* batch;
    size_t first;
    std::optional<Deflater> deflater;
  };

  void PassOnBatch() {
    WriteCompressed();
    std::swap(filling_, compressing_);
    if (compressing_.empty()) return;
    if (!worker_) worker_ = GXThreading::CreateWorker();
    for (size_t i = 0; i < std::min(kCompressingThreads, compressing_.size()); ++i) {
      jobs_[i].batch = &compressing_;
      jobs_[i].first = i;
      RaiseIfError(worker_->Schedule({&jobs_[i], Compress, "ObjStmCompress"}));
    }
  }

  void WriteCompressed() {
    if (worker_) {
      worker_->Wait();
      RaiseIfError(worker_->GetStatus());
    }
    for (auto& [maker, extends] : compressing_) maker->Finish(context_.output, extends);
    compressing_.clear();
  }

  static uint32_t Compress(void* data) {
    CompressJob& job = *static_cast<CompressJob*>(data);
    if (!job.deflater) job.deflater.emplace();
    for (size_t i = job.first; i < job.batch->size(); i += kCompressingThreads) {
      (*job.batch)[i].first->Compress(*job.deflater);
    }
    return kNoError;
  }

  Batch filling_;
  Batch compressing_;
  std::array<CompressJob, kCompressingThreads> jobs_;
  std::unique_ptr<GXThreading::Worker> worker_;  // last, because its destructor waits for the jobs
};

// A table for old readers, then an update section that names the cross-reference stream of the
// packed objects (ISO 32000-1, 7.5.8.4).
class HybridFullSaverRec : public StreamsFullSaverRec {
 public:
  using StreamsFullSaverRec::StreamsFullSaverRec;

 protected:
  void WriteFile() override {
    WriteChosenFirst();
    FileObjNumSet packed = WriteObjectStreams();
    const uint32_t number = packed.emplace_back(context_.TakeNewNumber());
    Normalize(packed);
    const uint64_t stream =
        WriteXrefStream(context_, context_.output, number, packed, XrefStreamRole::kHybrid);
    WriteRest();
    WriteWholeTable(TrailerKeys::kShort);
    WriteHybridSection(context_, stream);
    CosWriteStartXref(context_);
  }
};

}  // namespace

std::unique_ptr<SaverRec> NewFullSaver(SaveContext& context) {
  if (CosDocHasCollectedObjects(context.doc)) {
    if (context.HasFlag(kCosSaveHybrid)) return std::make_unique<HybridFullSaverRec>(context);
    return std::make_unique<StreamsFullSaverRec>(context);
  }
  // Whether a weak reference is written depends on all of the marking.
  if (context.request.write_order || CosDocHasWeakReferences(context.doc)) {
    return std::make_unique<FullSaverRec>(context);
  }
  return std::make_unique<OnePassTablesFullSaverRec>(context);
}

}  // namespace zolf
