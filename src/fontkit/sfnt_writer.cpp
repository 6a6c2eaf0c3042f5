/*
 * Builds a font file from table clients in a fixed sequence: register, optionally prepare, fill,
 * then write; a state field refuses calls out of turn. The fill pass decides which tables are
 * present and so how large the directory is. The write pass reserves that space, lets the clients
 * write behind it, reads the tables back for their checksums and then overwrites the reserved
 * space, so the stream must be readable and seekable as well as writable. Both passes share one
 * list of client indexes, sorted anew for each. Inner failures travel as FkExit to the public
 * functions, which return their code.
 */
#include "fontkit/sfnt_writer.h"

#include <algorithm>
#include <new>

#include "fontkit/array.h"
#include "fontkit/input.h"

namespace zolf {

namespace {

// The order matters: registering and preparing are refused by comparing with kRegistered, so a new
// state must be put at its place in the sequence.
enum State : int { kNew, kRegistered, kPrepared, kFilled, kWritten };

// The fill pass replaces an entry's flags outright; the write pass adds kChecksumSupplied to them
// later.
enum : uint32_t { kOmitted = 1, kChecksumSupplied = 2 };

// Sorting moves these entries and leaves the client records in place, so an index stays valid
// through both sorts.
struct ListEntry {
  int32_t client;  // index among the registered clients
  uint32_t flags;
};

constexpr int32_t kInitial = 15;
constexpr int32_t kIncrement = 10;
// The directory counts its tables in 16 bits.
constexpr int32_t kMaxTables = 0xFFFF;

}  // namespace

// The writer owns its arrays, their context and a stream it opened itself; a stream passed in is
// not closed here.
struct FkSfntWrite {
  int state = kNew;
  FkArray clients{};  // FkSfntTableClient
  FkArray list{};     // ListEntry
  uint32_t sfnt_version = 0;
  // Set by the fill pass, because the directory's size must be known before the first table is
  // written.
  uint16_t table_count = 0, search_range = 0, entry_selector = 0, range_shift = 0;
  FkArray directory{};  // FkSfntTable
  FkStream* stream = nullptr;
  bool opened = false;  // the writer opened stream itself
  FkInput input{kFkSfntStreamError};
  FkMemCallbacks memory;
  FkStreamCallbacks streams;
  FkArrayContext* arrays = nullptr;
  int error = 0;

  FkSfntTableClient& Client(const ListEntry& entry) {
    return FkItem<FkSfntTableClient>(clients, entry.client);
  }
  void BuildList();
  void SortList(bool by_write_order);
  void Write(const void* bytes, size_t count);
  void WriteZeros(size_t count);
  void WriteU32(uint32_t value);
  int64_t Tell();
  uint32_t SumWords(int64_t offset, uint32_t length);
  void WriteFile(FkStream* target, uint32_t version);
  int CloseOpened();
};

FkSfntWrite* FkSfntWriteNew(FkMemCallbacks* memory, FkStreamCallbacks* streams, int32_t version,
                            FkFigures figures) {
  if (!memory || !streams || !FkHandshakeOk(version, kFkSfntWriteVersion, figures)) {
    return nullptr;
  }
  FkArrayContext* arrays = FkArrayContextNew(memory, kFkArrayVersion, figures);
  if (!arrays) return nullptr;
  auto* writer = new (std::nothrow) FkSfntWrite{};
  if (!writer) {
    // No writer owns the context yet, so it has to be released here.
    FkArrayContextFree(arrays);
    return nullptr;
  }
  writer->memory = *memory;
  writer->streams = *streams;
  writer->arrays = arrays;
  FkArrayInit(arrays, &writer->clients, kInitial, kIncrement, 0);
  FkArrayInit(arrays, &writer->list, kInitial, kIncrement, 0);
  FkArrayInit(arrays, &writer->directory, kInitial, kIncrement, 0);
  return writer;
}

int FkSfntWriteAddTable(FkSfntWrite* writer, const FkSfntTableClient* client) {
  // A null client, or one without fill or write, gets the wrong-state code too; both functions are
  // later called without a check.
  if (writer->state > kRegistered || !client || !client->fill || !client->write) {
    return kFkSfntWrongState;
  }
  for (int32_t i = 0; i < writer->clients.count; ++i) {
    if (FkItem<FkSfntTableClient>(writer->clients, i).tag == client->tag) {
      return kFkSfntDuplicateTag;
    }
  }
  // The directory has no room for more; past it, the count would wrap and the directory be
  // written over the tables.
  if (writer->clients.count >= kMaxTables) return kFkSfntNoMemory;
  const int32_t index = FkArrayNext(&writer->clients, sizeof(FkSfntTableClient));
  if (index < 0) return kFkSfntNoMemory;
  FkItem<FkSfntTableClient>(writer->clients, index) = *client;
  writer->state = kRegistered;
  return kFkSfntOk;
}

void FkSfntWrite::BuildList() {
  // Prepare and fill both come through here. Whichever runs first builds the list and the other
  // reuses it, which is why preparing can be left out.
  if (list.count != 0) return;
  if (FkArraySetCount(&list, sizeof(ListEntry), clients.count) != 0) FkFail(kFkSfntNoMemory);
  for (int32_t i = 0; i < clients.count; ++i) FkItem<ListEntry>(list, i) = {i, 0};
}

void FkSfntWrite::SortList(bool by_write_order) {
  ListEntry* first = FkItems<ListEntry>(list);
  if (!first) return;
  std::sort(first, first + list.count, [&](const ListEntry& a, const ListEntry& b) {
    const FkSfntTableClient& x = Client(a);
    const FkSfntTableClient& y = Client(b);
    const uint32_t order_x = by_write_order ? x.write_order : x.fill_order;
    const uint32_t order_y = by_write_order ? y.write_order : y.fill_order;
    // Clients with equal order go by tag. Tags are unique among the clients, so the result does
    // not depend on the order of registration.
    return order_x != order_y ? order_x < order_y : x.tag < y.tag;
  });
}

int FkSfntWritePrepare(FkSfntWrite* writer) {
  if (writer->state > kRegistered) return kFkSfntWrongState;
  try {
    writer->BuildList();
    for (int32_t i = 0; i < writer->list.count; ++i) {
      FkSfntTableClient& client = writer->Client(FkItem<ListEntry>(writer->list, i));
      // The client gets the writer's own copy of its record, so what it changes there is still
      // present in its fill and write calls. A failure returns without advancing the state.
      if (client.prepare && client.prepare(&client) != 0) return kFkSfntNotSfnt;
    }
  } catch (const FkExit& exit) {
    return writer->error = exit.code;
  }
  writer->state = kPrepared;
  return kFkSfntOk;
}

int FkSfntWriteFillTables(FkSfntWrite* writer) {
  // Filling is also accepted after a finished write: flags and counts are set anew and the state
  // returns to kFilled, which the next write needs.
  if (writer->state == kNew) return kFkSfntWrongState;
  try {
    writer->BuildList();
    writer->SortList(false);
    int32_t count = 0;
    for (int32_t i = 0; i < writer->list.count; ++i) {
      ListEntry& entry = FkItem<ListEntry>(writer->list, i);
      int omit = 0;
      if (writer->Client(entry).fill(&writer->Client(entry), &omit) != 0) return kFkSfntNotSfnt;
      entry.flags = omit ? uint32_t{kOmitted} : 0;
      if (!omit) ++count;
    }
    // The cast loses nothing, since AddTable stops at kMaxTables clients.
    writer->table_count = static_cast<uint16_t>(count);
    if (count < 2) {
      writer->search_range = 16;
      writer->entry_selector = 0;
      writer->range_shift = static_cast<uint16_t>((count - 1) * 16);
    } else {
      // Finds the largest power of two not above the count. Ten tables give power 8 and log 3,
      // hence a search range of 128, an entry selector of 3 and a range shift of 160 - 128 = 32.
      int32_t power = 1;
      uint16_t log = 0;
      while (power * 2 <= count) {
        power *= 2;
        ++log;
      }
      writer->search_range = static_cast<uint16_t>(16 * power);
      writer->entry_selector = log;
      writer->range_shift = static_cast<uint16_t>(16 * count - 16 * power);
    }
  } catch (const FkExit& exit) {
    return writer->error = exit.code;
  }
  writer->state = kFilled;
  return kFkSfntOk;
}

void FkSfntWrite::Write(const void* bytes, size_t count) {
  // A short write counts as a failure; a count of zero does not reach the stream.
  if (count && streams.write(&streams, stream, count, static_cast<const char*>(bytes)) != count) {
    FkFail(kFkSfntStreamError);
  }
}

void FkSfntWrite::WriteZeros(size_t count) {
  static constexpr char kZeros[64] = {};
  while (count) {
    const size_t part = std::min(count, sizeof kZeros);
    Write(kZeros, part);
    count -= part;
  }
}

void FkSfntWrite::WriteU32(uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  Write(bytes, 4);
}

int64_t FkSfntWrite::Tell() {
  const int64_t offset = streams.tell(&streams, stream);
  if (offset < 0) FkFail(kFkSfntStreamError);
  return offset;
}

uint32_t FkSfntWrite::SumWords(int64_t offset, uint32_t length) {
  input.Seek(offset);
  uint32_t sum = 0;
  // The length is rounded up to whole words, so 10 bytes are summed as 3 words, the last one
  // taking in the padding the write pass put there. The arithmetic is in 64 bits so that adding 3
  // cannot wrap.
  for (uint64_t i = 0, words = (uint64_t{length} + 3) / 4; i < words; ++i) sum += input.U32();
  return sum;
}

void FkSfntWrite::WriteFile(FkStream* target, uint32_t version) {
  stream = target;
  if (!stream) {
    stream = streams.open(&streams, kFkStreamSfntDestination, 0);
    if (!stream) FkFail(kFkSfntStreamError);
    opened = true;
  }
  sfnt_version = version;
  // Table offsets are counted from here, so the font need not begin at the stream's first byte.
  const int64_t start = Tell();
  // Holds the place of the header and directory, whose offsets and checksums are known only once
  // the tables are written.
  WriteZeros(12 + size_t{16} * table_count);

  SortList(true);
  directory.count = 0;
  int64_t at = start + 12 + int64_t{16} * table_count;
  for (int32_t i = 0; i < list.count; ++i) {
    ListEntry& entry = FkItem<ListEntry>(list, i);
    if (entry.flags & kOmitted) continue;
    // Entries are added in write order for now; the checksum loop relies on that.
    const int32_t index = FkArrayNext(&directory, sizeof(FkSfntTable));
    if (index < 0) FkFail(kFkSfntNoMemory);
    FkSfntTable& table = FkItem<FkSfntTable>(directory, index);
    int supplied = 0;
    uint32_t checksum = 0;
    if (Client(entry).write(&Client(entry), &streams, stream, &supplied, &checksum) != 0) {
      FkFail(kFkSfntNotSfnt);
    }
    const int64_t end = Tell();
    const int64_t length = end - at;
    // A negative length means the client left the stream before the start of its table. Offsets
    // and lengths must fit the directory's 32-bit fields.
    if (length < 0 || length > UINT32_MAX || at - start > UINT32_MAX) FkFail(kFkSfntStreamError);
    // Pads to a multiple of four: a length of 10 gets 2 zeros, a length of 12 none. The last table
    // is padded too, so the summing finds whole words there.
    WriteZeros(static_cast<size_t>((4 - (length & 3)) & 3));
    table = {Client(entry).tag, checksum, static_cast<uint32_t>(at - start),
             static_cast<uint32_t>(length)};
    if (supplied) entry.flags |= kChecksumSupplied;
    at = end + ((4 - (length & 3)) & 3);
  }

  // The read-back sees what was written, not an earlier block.
  input.Attach(&streams, stream);
  int64_t adjustment_at = -1;
  uint32_t sum = 0;
  for (int32_t i = 0, written = 0; i < list.count; ++i) {
    const ListEntry& entry = FkItem<ListEntry>(list, i);
    if (entry.flags & kOmitted) continue;
    // Counts only the tables present, which keeps the directory in step with the list. This must
    // happen before the sort by tag breaks that match.
    FkSfntTable& table = FkItem<FkSfntTable>(directory, written++);
    if (!(entry.flags & kChecksumSupplied)) {
      table.checksum = SumWords(start + table.offset, table.length);
    }
    // The adjustment field lies 8 bytes into head; its place is noted here and filled in last.
    if (table.tag == FkTag("head")) adjustment_at = start + table.offset + 8;
    sum += table.checksum;
  }

  FkSfntTable* tables = FkItems<FkSfntTable>(directory);
  if (tables) {
    std::sort(tables, tables + directory.count,
              [](const FkSfntTable& a, const FkSfntTable& b) { return a.tag < b.tag; });
  }
  if (streams.seek(&streams, stream, start) != 0) FkFail(kFkSfntStreamError);
  WriteU32(sfnt_version);
  const uint8_t header[8] = {
      static_cast<uint8_t>(table_count >> 8),    static_cast<uint8_t>(table_count),
      static_cast<uint8_t>(search_range >> 8),   static_cast<uint8_t>(search_range),
      static_cast<uint8_t>(entry_selector >> 8), static_cast<uint8_t>(entry_selector),
      static_cast<uint8_t>(range_shift >> 8),    static_cast<uint8_t>(range_shift)};
  Write(header, sizeof header);
  for (int32_t i = 0; i < directory.count; ++i) {
    WriteU32(tables[i].tag);
    WriteU32(tables[i].checksum);
    WriteU32(tables[i].offset);
    WriteU32(tables[i].length);
  }

  if (adjustment_at >= 0) {
    // Attached again because the directory has been written since the last read.
    input.Attach(&streams, stream);
    sum += SumWords(start, 12 + uint32_t{16} * table_count);
    if (streams.seek(&streams, stream, adjustment_at) != 0) FkFail(kFkSfntStreamError);
    // Makes the words of the whole file sum to the magic number, given that the field was zero
    // when head was summed. The subtraction is meant to wrap modulo 2^32.
    WriteU32(kFkSfntChecksumMagic - sum);
  }
  // Detached before the stream may be closed, so the input keeps no pointer to it.
  input.Attach(nullptr, nullptr);
  if (CloseOpened() != 0) FkFail(kFkSfntStreamError);
}

int FkSfntWrite::CloseOpened() {
  FkStream* own = opened ? stream : nullptr;
  // Cleared before closing, so that the failure path in FkSfntWriteTables cannot close the same
  // stream twice.
  opened = false;
  stream = nullptr;
  return own ? streams.close(&streams, own) : 0;
}

int FkSfntWriteTables(FkSfntWrite* writer, FkStream* stream, uint32_t sfnt_version) {
  if (writer->state != kFilled) return kFkSfntWrongState;
  try {
    writer->WriteFile(stream, sfnt_version);
  } catch (const FkExit& exit) {
    writer->input.Attach(nullptr, nullptr);
    writer->CloseOpened();
    return writer->error = exit.code;
  }
  writer->state = kWritten;
  return kFkSfntOk;
}

void FkSfntWriteFree(FkSfntWrite* writer) {
  if (!writer) return;
  FkArrayFree(&writer->clients);
  FkArrayFree(&writer->list);
  FkArrayFree(&writer->directory);
  FkArrayContextFree(writer->arrays);
  delete writer;
}

// Five bytes 00 00 00 01 80 are summed as 1 + 0x80000000 = 0x80000001; an empty input gives 0.
uint32_t FkSfntChecksum(const uint8_t* bytes, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i < length; i += 4) {
    uint32_t word = 0;
    for (size_t j = 0; j < 4; ++j) word = word << 8 | (i + j < length ? bytes[i + j] : 0);
    sum += word;
  }
  return sum;
}

}  // namespace zolf
