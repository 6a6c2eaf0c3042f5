/*
 * Turns a cross-reference stream into entries in two steps. ReadXrefStreamLayout parses the
 * dictionary, checks its entry layout and notes in the XrefSection where the encoded data lies.
 * DecodeXrefStream later reads that span and undoes its filters, and XrefStreamEntries cuts the
 * result into entries by the widths in /W. The second step relies on the trailer, subsections and
 * data range that the first one stored. A malformed layout raises at once, whereas damaged data
 * merely decodes to too few bytes, which the XrefStreamEntries constructor refuses.
 */
#include "cos/reading/xref_stream_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>

#include "codecs/ascii/simple_filters.h"
#include "codecs/flate/flate.h"
#include "codecs/lzw/lzw.h"
#include "io/streams/memory_streams.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "syntax/parser.h"

namespace zolf {
namespace {

using FieldWidths = std::array<uint32_t, 3>;

// Tells the assert hook of the rule that the stream breaks, then refuses it.
void RequireWidths(bool holds, const char* rule) {
  if (holds) return;
  KSAssertFailed(__FILE__, __LINE__, rule);
  Raise(kErrBadXrefStream);
}

// Exactly three widths, each from 0 to 8 bytes, so that a field fits in 64 bits and an entry takes
// at most 24 bytes.
FieldWidths ReadWidths(Obj dict) {
  const Obj array = dict.Find("W");
  FieldWidths widths{};
  RequireWidths(array.GetCount() == widths.size(), "mNFields == 3");
  for (uint32_t i = 0; i < widths.size(); ++i) {
    // As unsigned, so that a negative width is too wide.
    widths[i] = static_cast<uint32_t>(array.GetElement(i).GetInt32());
    RequireWidths(widths[i] <= sizeof(uint64_t), "w <= 8");
  }
  return widths;
}

// The sum is 0 for /W [0 0 0]. ReadXrefStreamLayout refuses that, because the size is later used
// as a divisor.
uint32_t EntrySize(const FieldWidths& widths) {
  return std::accumulate(widths.begin(), widths.end(), 0u);
}

// With /Size 12, /Index [0 3 10 2] gives the runs 0 to 2 and 10 to 11.
Vector<XrefSubsection> ReadIndex(Obj dict) {
  const uint32_t size = std::min(dict.Find("Size").GetUns32(), kMaxObjectNumber);
  Vector<XrefSubsection> subsections;
  if (const Obj index = dict.Find("Index"); index.IsValid()) {
    // The even count lets the loop below take two elements a turn without running off the end.
    Require(index.Is(ParsedType::kArray) && index.GetCount() % 2 == 0, kErrBadXrefStream);
    for (Obj::Iterator item = index.begin(); item != index.end(); ++item) {
      const uint32_t first = (*item).GetUns32();
      const uint32_t count = (*++item).GetUns32();
      // This has to come before the range check, where a first and a count of 0 would wrap around
      // to a huge number and end the list.
      if (count == 0) continue;
      // Some producers take /Size for the highest number.
      if (uint64_t{first} + count - 1 > size) break;
      // A run past /Size has ended the list rather than been skipped: entries are stored back to
      // back, so leaving out a run in the middle would shift all that follow.
      subsections.push_back({first, count});
    }
  }
  if (subsections.empty()) subsections.push_back({0, size});
  return subsections;
}

// Keys that are absent keep the defaults of PredictorParams, and so does everything if there are
// no parameters at all.
PredictorParams ReadPredictor(Obj parameters) {
  PredictorParams predictor;
  if (!parameters.IsValid()) return predictor;
  Require(parameters.Is(ParsedType::kDict), kErrBadXrefStream);
  auto read = [parameters](std::string_view key, auto& field) {
    if (const Obj value = parameters.Find(key); value.IsValid()) field = value.GetInt32();
  };
  read("Predictor", predictor.predictor);
  read("Columns", predictor.columns);
  read("Colors", predictor.colors);
  read("BitsPerComponent", predictor.bits_per_component);
  // Entries are whole bytes, so parameters that no row layout allows mark the stream as damaged
  // even where no prediction would use them.
  const int32_t kind = predictor.predictor;
  const bool known_kind = kind == kPredictorNone || kind == kPredictorTiff ||
                          (kind >= kPredictorPngNone && kind <= kPredictorPngOptimum);
  // As unsigned, a negative value becomes at least 2^31 and fails the upper bound. What passes is
  // 1, 2, 4, 8 or 16.
  const auto bits = static_cast<uint32_t>(predictor.bits_per_component);
  Require(known_kind && predictor.columns >= 1 && predictor.colors >= 1 &&
              std::has_single_bit(bits) && bits <= 16,
          kErrFlateFilter);
  return predictor;
}

// A filter and its parameters may each stand alone or in arrays of the same length.
struct FilterStage {
  Obj name;
  Obj parameters;
};

// Brings the permitted forms of /Filter into one list, in the order in which the filters are to be
// undone. An empty list means that the data is stored as it is.
Vector<FilterStage> ReadFilters(Obj dict) {
  const Obj filter = dict.Find("Filter");
  Obj parameters = dict.Find("DecodeParms");
  if (!parameters.IsValid()) parameters = dict.Find("DP");
  Vector<FilterStage> stages;
  if (!filter.Is(ParsedType::kArray)) {
    const bool in_array = parameters.Is(ParsedType::kArray) && parameters.GetCount() == 1;
    if (filter.IsValid())
      stages.push_back({filter, in_array ? parameters.GetElement(0) : parameters});
    return stages;
  }
  Require(filter.GetCount() <= static_cast<uint32_t>(limits::kFiltersPerStream), kErrBadXrefStream);
  const bool listed = parameters.Is(ParsedType::kArray);
  for (uint32_t i = 0; i < filter.GetCount(); ++i) {
    // A lone dictionary can only be meant for a lone filter.
    const Obj own = listed ? parameters.GetElement(i) : filter.GetCount() == 1 ? parameters : Obj();
    stages.push_back({filter.GetElement(i), own});
  }
  return stages;
}

// Null for a filter that needs more than the data, such as an image codec or a crypt filter.
StmPtr OpenStage(const FilterStage& stage, StmPtr source) {
  // The returned stream takes over `source` and draws its input from it.
  const Obj name = stage.name;
  Require(name.Is(ParsedType::kName), kErrBadXrefStream);
  if (name.IsName("FlateDecode") || name.IsName("Fl")) {
    return FlateDecodeStmOpen(std::move(source), {.prediction = ReadPredictor(stage.parameters)});
  }
  if (name.IsName("LZWDecode") || name.IsName("LZW")) {
    LzwParams lzw{.prediction = ReadPredictor(stage.parameters)};
    if (const Obj early = stage.parameters.Find("EarlyChange"); early.IsValid()) {
      lzw.early_change = early.GetInt32() != 0;
    }
    return LZWDecodeStmOpen(std::move(source), lzw);
  }
  if (name.IsName("ASCIIHexDecode") || name.IsName("AHx")) {
    return ASCIIHexDecodeStmOpen(std::move(source));
  }
  if (name.IsName("ASCII85Decode") || name.IsName("A85")) {
    return ASCII85DecodeStmOpen(std::move(source));
  }
  if (name.IsName("RunLengthDecode") || name.IsName("RL")) {
    return RunLengthDecodeStmOpen(std::move(source));
  }
  return nullptr;
}

}  // namespace

uint32_t XrefStreamEntrySize(Obj dict) { return EntrySize(ReadWidths(dict)); }

void ReadXrefStreamLayout(CosTokenSource& source, XrefSection& stream) {
  const IndirectObject object = CosParseIndirectObject(source, stream.trailer);
  Require(object.data_start && object.value.Find("Type").IsName("XRef"), kErrBadXrefStream);
  // An entry of no bytes would make the constructor of XrefStreamEntries divide by zero.
  Require(EntrySize(ReadWidths(object.value)) > 0, kErrBadXrefStream);
  stream.subsections = ReadIndex(object.value);

  ByteCursor& input = source.input();
  const std::optional<uint64_t> length = FindStreamLength(input, object);
  Require(length.has_value(), kErrMissingEndStream);
  stream.data_start = *object.data_start;
  stream.data_end = stream.data_start + *length;
  input.SkipWhiteSpace();
  input.Accept("endobj");
}

Bytes DecodeXrefStream(FileCursor& input, const XrefSection& stream) {
  const Obj dict = stream.Trailer();
  Bytes stored = input.ReadRange(stream.data_start, stream.data_end - stream.data_start);
  const Vector<FilterStage> stages = ReadFilters(dict);
  if (stages.empty()) return stored;

  // Runs of 3 and 2 entries with /W [1 2 1] take 5 * 4 = 20 bytes.
  const uint64_t size = CountEntries(stream) * EntrySize(ReadWidths(dict));
  Bytes entries;
  // Most files have one Flate filter, which decodes fastest in one piece.
  const FilterStage& only = stages.front();
  if (stages.size() == 1 && (only.name.IsName("FlateDecode") || only.name.IsName("Fl"))) {
    const KSErrorCode code = Inflate(stored, entries, ReadPredictor(only.parameters), size, size);
    // Other errors pass, and what was decoded until then is returned for the caller to measure. A
    // lack of memory says nothing about the file, so it must not look like damage.
    Require(code != kErrNoMemory, code);
    return entries;
  }
  StmPtr decoded = OpenOwningMemoryReader(std::move(stored));
  // Each stage wraps the one before, so the first filter listed is the first to see the stored
  // bytes.
  for (const FilterStage& stage : stages) {
    decoded = OpenStage(stage, std::move(decoded));
    Require(static_cast<bool>(decoded), kErrBadXrefStream);
  }
  // Damage shows as entries that are too few.
  decoded->ReadAll(entries, size);
  Require(decoded->error() != kErrNoMemory, kErrNoMemory);
  return entries;
}

void WalkXrefStream(FileCursor& input, const XrefSection& stream, const XrefEntryHandler& handler) {
  const XrefStreamEntries entries(input, stream);
  entries.Walk(0, entries.count(), handler);
}

XrefStreamEntries::XrefStreamEntries(FileCursor& input, const XrefSection& stream)
    : widths_(ReadWidths(stream.Trailer())),
      subsections_(stream.subsections),
      count_(CountEntries(stream)),
      data_(DecodeXrefStream(input, stream)) {
  // Surplus bytes are allowed, missing ones are not: 43 bytes at 4 an entry hold 10 entries, so a
  // count of 11 raises. ForEach relies on this, as it does not check its bytewise reads against
  // the end of the data.
  Require(data_.size() / EntrySize(widths_) >= count_, kErrInternal);
}

// For /W [1 2 1] the offsets are 0, 1 and 3 and the shifts 56, 48 and 56. Load takes eight bytes
// with the first as the highest, so the shift drops whatever follows the field. A width of 0 would
// call for a shift by 64, which is undefined, hence the shift of 0 and the empty mask.
XrefStreamEntries::EntryReader::EntryReader(const std::array<uint32_t, 3>& widths)
    : widths_(widths),
      size_(EntrySize(widths)),
      untyped_(widths[0] > 0 ? 0 : static_cast<uint64_t>(XrefEntry::Type::kInUse)) {
  for (size_t i = 0; i < widths.size(); ++i) {
    offsets_[i] = i == 0 ? 0 : offsets_[i - 1] + widths[i - 1];
    // A field of no bytes reads as 0.
    shifts_[i] = widths[i] == 0 ? 0 : 64 - 8 * widths[i];
    masks_[i] = widths[i] == 0 ? 0 : ~uint64_t{0};
  }
}

// Serves the last entries, where a load of eight bytes could run past the data, and must agree
// with ReadWhole. The bytes 01 2C give 1, then 1 * 256 + 44 = 300. Types above 2 all become
// kOther.
XrefEntry XrefStreamEntries::EntryReader::ReadBytewise(const uint8_t* next, uint32_t number) const {
  std::array<uint64_t, 3> fields{};
  for (size_t i = 0; i < widths_.size(); ++i) {
    for (uint32_t n = 0; n < widths_[i]; ++n) fields[i] = fields[i] << 8 | *next++;
  }
  return {.number = number,
          .type = static_cast<XrefEntry::Type>(std::min(fields[0] | untyped_, kOther)),
          .second = fields[1],
          .third = fields[2]};
}

void XrefStreamEntries::Walk(uint64_t skip, uint64_t count, const XrefEntryHandler& handler) const {
  ForEach(skip, count, handler);
}

}  // namespace zolf
