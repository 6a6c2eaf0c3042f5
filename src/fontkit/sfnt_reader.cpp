/*
 * Reads the table directory of an sfnt font, alone or as a member of a collection.
 * FkSfntReadStartFont attaches a stream, reads the tag at the origin and fills either the
 * directory or the list of member offsets. For a collection the caller starts again at an offset
 * from FkSfntReadCollectionOffset, and the tables can then be looked up or walked. Failures inside
 * leave by FkFail and are caught in FkSfntReadStartFont, which returns the code. FkSfntReadEndFont
 * lets go of the stream so that the reader can take another.
 */
#include "fontkit/sfnt_reader.h"

#include <algorithm>
#include <new>

#include "fontkit/array.h"
#include "runtime/limits.h"

namespace zolf {

namespace {

enum : uint32_t {
  kOpenedStream = 1,
  kClientStream = 2,
  kReadCollection = 4,
};

constexpr uint32_t kVersionTrueType = 0x00010000;
constexpr uint32_t kVersionCollection = FkTag("ttcf");

}  // namespace

struct FkSfntRead {
  uint32_t flags = 0;
  int32_t table_count = 0;
  FkArray directory{};  // FkSfntTable
  int32_t next_table = 0;
  int32_t collection_count = 0;
  FkArray collection_offsets{};  // uint32_t, each with the collection's origin added
  int32_t next_member = 0;
  int64_t collection_origin = 0;
  FkMemCallbacks memory;
  FkStreamCallbacks streams;
  FkStream* stream = nullptr;
  FkInput input{kFkSfntStreamError};
  FkArrayContext* arrays = nullptr;
  int error = 0;

  void ReadDirectory(int64_t origin);
  void ReadCollection(int64_t origin);
};

FkSfntRead* FkSfntReadNew(FkMemCallbacks* memory, FkStreamCallbacks* streams, int32_t version,
                          FkFigures figures) {
  if (!memory || !streams || !FkHandshakeOk(version, kFkSfntReadVersion, figures)) return nullptr;
  FkArrayContext* arrays = FkArrayContextNew(memory, kFkArrayVersion, figures);
  if (!arrays) return nullptr;
  auto* reader = new (std::nothrow) FkSfntRead{};
  if (!reader) {
    FkArrayContextFree(arrays);
    return nullptr;
  }
  reader->memory = *memory;
  reader->streams = *streams;
  reader->arrays = arrays;
  FkArrayInit(arrays, &reader->directory, 16, 16, 0);
  FkArrayInit(arrays, &reader->collection_offsets, 16, 256, 0);
  return reader;
}

void FkSfntRead::ReadDirectory(int64_t origin) {
  const uint16_t count = input.U16();
  input.Skip(6);  // searchRange, entrySelector, rangeShift
  // The directory is sized to exactly its entries, so an empty one cannot be had.
  if (count == 0 || FkArraySetCount(&directory, sizeof(FkSfntTable), count) != 0) {
    // Lookups run up to table_count, so clearing it keeps them off a directory that was not made.
    table_count = 0;
    FkFail(kFkSfntNoMemory);
  }
  // Table offsets in a collection member count from the collection's start, not the member's. With
  // a collection at 100 and a member at 132, a table offset of 512 becomes 612.
  const int64_t base = (flags & kReadCollection) ? collection_origin : origin;
  for (int i = 0; i < count; ++i) {
    FkSfntTable& table = FkItem<FkSfntTable>(directory, i);
    table.tag = input.U32();
    table.checksum = input.U32();
    table.offset = static_cast<uint32_t>(base + input.U32());
    table.length = input.U32();
  }
  table_count = count;
  next_table = 0;
}

void FkSfntRead::ReadCollection(int64_t origin) {
  input.Skip(4);  // the collection's version
  const uint32_t count = input.U32();
  if (count > limits::kSfntCollectionFonts) FkFail(kFkSfntStreamError);
  // Room is made a batch at a time as the offsets are read: a count that the data do not bear
  // out ends at the end of the data.
  for (uint32_t i = 0; i < count; ++i) {
    // If the batch limit were 8, a count of 20 would make room for 8, then 16, then 20 offsets.
    if (i % limits::kSfntCollectionOffsetsAhead == 0) {
      const uint32_t batch =
          std::min<uint32_t>(count - i, static_cast<uint32_t>(limits::kSfntCollectionOffsetsAhead));
      if (FkArraySetCount(&collection_offsets, sizeof(uint32_t), static_cast<int32_t>(i + batch)) !=
          0) {
        FkFail(kFkSfntNoMemory);
      }
    }
    FkItem<uint32_t>(collection_offsets, i) = static_cast<uint32_t>(origin + input.U32());
  }
  collection_count = static_cast<int32_t>(count);
  next_member = 0;
  collection_origin = origin;
  // Set only after all offsets are read; from here on ReadDirectory uses collection_origin as its
  // base.
  flags |= kReadCollection;
}

int FkSfntReadStartFont(FkSfntRead* reader, FkStream* stream, int64_t origin, uint32_t* version) {
  try {
    // Only the first start after creation or FkSfntReadEndFont picks a stream. Later calls ignore
    // the argument and keep the one attached, which lets collection members be read one after
    // another.
    if (!reader->stream) {
      if (stream) {
        reader->stream = stream;
        reader->flags |= kClientStream;
      } else {
        reader->stream = reader->streams.open(&reader->streams, kFkStreamSfntSource, 0);
        if (!reader->stream) FkFail(kFkSfntStreamError);
        reader->flags |= kOpenedStream;
      }
      reader->input.Attach(&reader->streams, reader->stream);
    }
    reader->input.Seek(origin);
    const uint32_t tag = reader->input.U32();
    // Stored before the tag is judged, so the caller also learns it when the answer is
    // kFkSfntNotSfnt.
    if (version) *version = tag;
    switch (tag) {
      case kVersionTrueType:
      case FkTag("OTTO"):
      case FkTag("true"):
      case FkTag("typ1"):
        reader->ReadDirectory(origin);
        return kFkSfntOk;
      case kVersionCollection:
        // Success here means only that the offsets are known; no member's directory has been read
        // yet.
        reader->ReadCollection(origin);
        return kFkSfntOk;
      default:
        return kFkSfntNotSfnt;
    }
  } catch (const FkExit& exit) {
    reader->error = exit.code;
    return exit.code;
  }
}

const FkSfntTable* FkSfntReadGetTable(FkSfntRead* reader, uint32_t tag) {
  for (int32_t i = 0; i < reader->table_count; ++i) {
    const FkSfntTable& table = FkItem<FkSfntTable>(reader->directory, i);
    if (table.tag == tag) return &table;
  }
  return nullptr;
}

const FkSfntTable* FkSfntReadNextTable(FkSfntRead* reader) {
  // The end of the walk answers null once and rewinds, so the next call gives the first table
  // again.
  if (reader->next_table >= reader->table_count) {
    reader->next_table = 0;
    return nullptr;
  }
  return &FkItem<FkSfntTable>(reader->directory, reader->next_table++);
}

int32_t FkSfntReadCollectionCount(const FkSfntRead* reader) {
  return (reader->flags & kReadCollection) ? reader->collection_count : 0;
}

int64_t FkSfntReadCollectionOffset(const FkSfntRead* reader, int32_t index) {
  // The count is 0 unless a collection has been read, so every index then answers -1.
  if (index < 0 || index >= FkSfntReadCollectionCount(reader)) return -1;
  return FkItem<uint32_t>(reader->collection_offsets, index);
}

int FkSfntReadEndFont(FkSfntRead* reader) {
  if (!reader) return kFkSfntOk;
  int result = kFkSfntOk;
  // Only a stream that the reader opened is closed; one passed in by the client stays open.
  if ((reader->flags & kOpenedStream) && reader->stream &&
      reader->streams.close(&reader->streams, reader->stream) != 0) {
    result = kFkSfntStreamError;
  }
  reader->stream = nullptr;
  // Drops the current block too, so the next font is not served bytes of the old stream.
  reader->input.Attach(nullptr, nullptr);
  // Clearing the flags also ends the collection: its count reads 0, and the next directory takes
  // its own origin as base.
  reader->flags = 0;
  return result;
}

void FkSfntReadFree(FkSfntRead* reader) {
  if (!reader) return;
  // Covers a reader freed without FkSfntReadEndFont; after that call stream is null and nothing is
  // closed twice.
  if ((reader->flags & kOpenedStream) && reader->stream) {
    reader->streams.close(&reader->streams, reader->stream);
  }
  // The arrays go before the context they were set up with.
  FkArrayFree(&reader->directory);
  FkArrayFree(&reader->collection_offsets);
  FkArrayContextFree(reader->arrays);
  delete reader;
}

}  // namespace zolf
