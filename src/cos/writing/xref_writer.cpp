/*
 * Turns a save's object records into cross-reference sections, either as a classic table or as a
 * predicted and deflated stream. Both forms read the records through EntryFor at the moment of
 * writing and split the numbers with RunsOf, which relies on ascending order without repeats. The
 * free-list functions change those same records, so they must run before the section that is to
 * show their result.
 */
#include "cos/writing/xref_writer.h"

#include <algorithm>
#include <bit>
#include <numeric>

#include "codecs/flate/flate.h"
#include "crypto/md5.h"
#include "runtime/error.h"
#include "syntax/spelling.h"

namespace zolf {
namespace {

using State = InfoForObjInFile::State;
using Type = XrefEntry::Type;

// The two fields after the type depend on it: offset and generation in use, next free number and
// generation when free, holding stream and index when compressed. A number without a record counts
// as omitted and becomes a free entry with default fields.
XrefEntry EntryFor(const ObjectTable& objects, uint32_t number) {
  const InfoForObjInFile* record = objects.Find(number);
  switch (record ? record->state : State::kOmitted) {
    case State::kFree:
      return {number, Type::kFree, record->link, record->generation};
    case State::kAtOffset:
      return {number, Type::kInUse, record->offset, record->generation};
    case State::kCompressed:
      return {number, Type::kCompressed, record->link, record->index};
    default:
      return {number, Type::kFree};
  }
}

// The numbers 0, 1, 2, 5, 6 give the runs {0, 3} and {5, 2}. A repeated number would start a run
// of its own, because first + count has already moved past it.
Vector<XrefSubsection> RunsOf(std::span<const uint32_t> numbers) {
  Vector<XrefSubsection> runs;
  for (uint32_t number : numbers) {
    if (runs.empty() || runs.back().first + runs.back().count != number) runs.push_back({number});
    ++runs.back().count;
  }
  return runs;
}

void AppendTableEntry(String& text, XrefEntry entry) {
  // To a reader that knows only tables, a compressed object does not exist.
  if (entry.type == Type::kCompressed) entry = {entry.number, Type::kFree, 0, kMaxGeneration};
  char line[] = "0000000000 00000 f\r\n";
  // Digits are added onto the '0' characters from the last place leftwards, so the padding stays:
  // 1234 becomes 0000001234. The value must fit ten digits, which WriteXrefTable checks before it
  // calls.
  for (char* digit = line + 9; entry.second != 0; entry.second /= 10) *digit-- += entry.second % 10;
  for (char* digit = line + 15; entry.third != 0; entry.third /= 10) *digit-- += entry.third % 10;
  if (entry.type == Type::kInUse) line[17] = 'n';
  text.append(line, sizeof line - 1);
}

struct StreamEntries {
  int second_width = 0;
  int third_width = 0;
  Bytes bytes;

  int EntrySize() const { return 1 + second_width + third_width; }
};

StreamEntries EncodeEntries(const ObjectTable& objects, std::span<const uint32_t> numbers) {
  auto entry_for = [&objects](uint32_t number) {
    XrefEntry entry = EntryFor(objects, number);
    if (number == 0) entry.third = 0;  // so that it alone does not widen the field
    return entry;
  };
  // The bytes a value needs: none for 0, one for 255, two for 256. A field that is zero in every
  // entry gets width 0, and nothing is stored for it.
  auto width_of = [](uint64_t value) { return static_cast<int>(std::bit_width(value) + 7) / 8; };

  StreamEntries encoded;
  for (uint32_t number : numbers) {
    const XrefEntry entry = entry_for(number);
    encoded.second_width = std::max(encoded.second_width, width_of(entry.second));
    encoded.third_width = std::max(encoded.third_width, width_of(entry.third));
  }
  auto put = [&encoded](uint64_t value, int width) {
    while (width-- > 0) encoded.bytes.push_back(static_cast<uint8_t>(value >> (8 * width)));
  };
  encoded.bytes.reserve(numbers.size() * encoded.EntrySize());
  for (uint32_t number : numbers) {
    const XrefEntry entry = entry_for(number);
    put(static_cast<uint64_t>(entry.type), 1);
    put(entry.second, encoded.second_width);
    put(entry.third, encoded.third_width);
  }
  return encoded;
}

void WriteIndex(ObjectWriter& writer, std::span<const uint32_t> numbers) {
  const Vector<XrefSubsection> runs = RunsOf(numbers);
  // Without /Index a reader assumes a single run from 0 up to /Size, which is exactly this case,
  // as /Size is the last number plus one.
  if (runs.size() == 1 && runs.front().first == 0) return;
  writer.Delimiter("/Index[");
  for (const XrefSubsection& run : runs) {
    writer.Integer(run.first);
    writer.Integer(run.count);
  }
  writer.Delimiter("]");
}

// The keys that describe the data, the end of the dictionary, and the data.
// Each row holds its differences from the row above, behind the PNG tag of that predictor.
Bytes PredictUp(const StreamEntries& entries) {
  const auto row_size = static_cast<size_t>(entries.EntrySize());
  const ByteSpan rows = entries.bytes;
  Bytes predicted;
  // One extra byte per row for its tag. The row size is at least 1 thanks to the type byte, so the
  // division is defined.
  uint8_t* out = predicted.Extend(rows.size() + rows.size() / row_size);
  for (size_t start = 0; start < rows.size(); start += row_size) {
    *out++ = kPredictorPngUp - kPredictorPngNone;
    // The first row is taken against zeros, and differences wrap modulo 256. After a row 01 00 10,
    // the row 01 00 2A is stored as 00 00 1A.
    for (size_t i = start; i < start + row_size; ++i)
      *out++ = static_cast<uint8_t>(rows[i] - (start > 0 ? rows[i - row_size] : 0));
  }
  return predicted;
}

void WriteEntryData(ObjectWriter& writer, const StreamEntries& entries) {
  const PredictorParams predictor{.predictor = kPredictorPngUp, .columns = entries.EntrySize()};
  Bytes data;
  Deflate(PredictUp(entries), data);

  writer.Delimiter("/DecodeParms<<");
  writer.IntegerEntry("Predictor", predictor.predictor);
  writer.IntegerEntry("Columns", predictor.columns);
  writer.Delimiter(">>/Filter/FlateDecode/W[");
  for (int width : {1, entries.second_width, entries.third_width}) writer.Integer(width);
  writer.Delimiter("]");
  writer.IntegerEntry("Length", std::ssize(data));
  writer.Delimiter(">>");
  writer.StreamData(data);
}

}  // namespace

FileObjNumSet NumbersBetween(uint32_t first, uint32_t last) {
  // The test keeps the unsigned subtraction from wrapping: first 5 and last 3 give an empty set.
  FileObjNumSet numbers(last >= first ? last - first + 1 : 0);
  std::iota(numbers.begin(), numbers.end(), first);
  return numbers;
}

void Normalize(FileObjNumSet& numbers) {
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
}

WrittenTable WriteXrefTable(SaveContext& context, std::span<const uint32_t> numbers) {
  WrittenTable table{.offset = context.output.Tell(), .highest_number = numbers.back()};
  Require(table.offset < kXrefTableOffsetLimit, kErrFileTooBig);

  // The lines go out a piece at a time, so that a large table takes no memory of its own.
  constexpr size_t kPieceSize = 4096;
  const bool checksum = context.doc->trailer_checksum;
  Md5 digest;
  String piece = "xref\r\n";
  const auto pass_on = [&] {
    if (checksum) digest.Update(AsBytes(piece));
    context.output.Write(AsBytes(piece));
    piece.clear();
  };
  for (const XrefSubsection& run : RunsOf(numbers)) {
    AppendUnsigned(piece, run.first);
    piece += ' ';
    AppendUnsigned(piece, run.count);
    piece += kLineEnd;
    // The piece is still unwritten, so its length is added to the output's position. Zero can
    // stand for "not set yet", because the xref keyword precedes every entry.
    if (table.first_entry == 0) table.first_entry = context.output.Tell() + piece.size();
    for (uint32_t i = 0; i < run.count; ++i) {
      const XrefEntry entry = EntryFor(context.objects, run.first + i);
      Require(entry.second < kXrefTableOffsetLimit, kErrFileTooBig);
      AppendTableEntry(piece, entry);
      if (piece.size() >= kPieceSize) pass_on();
    }
  }
  pass_on();
  if (checksum) table.checksum = AsChars(digest.Finish());
  return table;
}

uint64_t WriteXrefStream(SaveContext& context, SaveOutput& output, uint32_t own_number,
                         std::span<const uint32_t> numbers, XrefStreamRole role) {
  const uint64_t offset = output.Tell();
  // The object must be on record before the entries are encoded, so that its own entry has the
  // right offset when `numbers` includes it. The position behind the definition is known only
  // later, hence the second call below.
  context.RecordWritten(own_number, offset, 0);
  const StreamEntries entries = EncodeEntries(context.objects, numbers);

  ObjectWriter writer(context, output);
  writer.BeginDefinition({own_number, 0});
  writer.Delimiter("<</Type/XRef");
  if (role == XrefStreamRole::kTrailer) {
    // /Prev has to name the older section, so it is written before last_section moves on to this
    // one.
    if (context.last_section) {
      writer.IntegerEntry("Prev", static_cast<int64_t>(*context.last_section));
    }
    CosWriteTrailerRefs(context, writer, TrailerKeys::kAll);
    context.last_section = offset;
    context.layout.newest_is_stream = true;
  }
  writer.IntegerEntry("Size", int64_t{numbers.back()} + 1);
  WriteIndex(writer, numbers);
  if (context.doc->trailer_checksum) {
    writer.Name("CheckSum");
    writer.HexString(AsChars(Md5::Of(entries.bytes)));
  }
  WriteEntryData(writer, entries);
  writer.EndDefinition();
  context.RecordWritten(own_number, offset, output.Tell());
  return offset;
}

void WriteHybridSection(SaveContext& context, uint64_t stream_offset) {
  WrittenTable table = WriteXrefTable(context, NumbersBetween(0, 0));
  table.hybrid_stream = stream_offset;
  CosWriteTrailer(context, &table, TrailerKeys::kAll);
}

void RebuildFreeList(SaveContext& context) {
  uint32_t next_free = 0;
  // Walking down lets each free number link to the next higher one. If 5 is the highest and 2 and
  // 4 are free, 4 links to 0, 2 links to 4, and object 0 links to 2.
  for (uint32_t number = context.objects.highest(); number > 0; --number) {
    if (context.objects.Find(number)) continue;
    // An object that was left out may live on, and keeps its number.
    const InfoForObjInFile* old =
        context.keeps_numbers() ? context.source.FindRecord(number) : nullptr;
    if (old && old->IsInUse()) continue;
    context.objects.At(number) = {.link = std::exchange(next_free, number), .state = State::kFree};
  }
  context.objects.At(0).link = next_free;
}

void FreeInUpdate(SaveContext& context, FileObjNumAndGen id) {
  InfoForObjInFile& record = context.objects.At(id.number);
  record = {.generation = id.generation, .state = State::kFree};
  // The last generation is never used again (ISO 32000-1, 7.5.4).
  if (id.generation == kMaxGeneration) return;
  // Whoever reuses the number needs a higher generation. If 7 heads the list and object 12 of
  // generation 0 goes, 12 gets generation 1 and link 7, and object 0 then links to 12.
  ++record.generation;
  record.link = std::exchange(context.objects.At(0).link, id.number);
}

}  // namespace zolf
