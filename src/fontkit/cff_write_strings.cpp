// The CFF writer's string pool and its DICTs: SIDs handed out for every text of a set, output
// SIDs in the order of first reference, and the Top, Font and Private DICT bytes, which carry only
// the entries whose values differ from the format's defaults.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fontkit/cff_standard_data.h"
#include "fontkit/cff_writer_context.h"

namespace zolf {

namespace {

// SIDs 0 to 390 name the format's own strings and are never stored. A string added by the writer
// has SID 391 plus its record number, so record 0 is SID 391.
constexpr int32_t kStandardStrings = 391;

// One record per text that is not a standard string. The text is found by offset and not by
// pointer, because string_pool may move when it grows. output_sid holds kFkNoOutputSid until
// OutputSid is first called for the record, and such a record is left out of the String INDEX.
struct StringRecord {
  int32_t offset;  // in the pool
  int32_t output_sid;
};

// The standard strings by name, for a binary search.
const std::array<uint16_t, kStandardStrings>& StandardByName() {
  // Sorted once, on the first call, and then shared. The order must be that of strcmp, since
  // StandardSid searches with the same comparison; the table itself is in SID order.
  static const std::array<uint16_t, kStandardStrings> sorted = [] {
    std::array<uint16_t, kStandardStrings> order{};
    for (int i = 0; i < kStandardStrings; ++i) order[i] = static_cast<uint16_t>(i);
    std::sort(order.begin(), order.end(), [](uint16_t a, uint16_t b) {
      return std::strcmp(kCffStandardStrings[a], kCffStandardStrings[b]) < 0;
    });
    return order;
  }();
  return sorted;
}

// Returns the SID, or -1 when the text is not a standard string. lower_bound only gives the first
// name not less than the text, so the name found is compared again for equality.
int32_t StandardSid(const char* text) {
  const auto& sorted = StandardByName();
  const auto at = std::lower_bound(
      sorted.begin(), sorted.end(), text,
      [](uint16_t sid, const char* t) { return std::strcmp(kCffStandardStrings[sid], t) < 0; });
  if (at != sorted.end() && std::strcmp(kCffStandardStrings[*at], text) == 0) return *at;
  return -1;
}

void Append(FkCffWriter& writer, FkArray& bytes, const void* data, size_t count) {
  if (count == 0) return;
  const int32_t at = FkArrayExtend(&bytes, 1, static_cast<int32_t>(count));
  // Fail must not return here: a negative index would send the copy in front of the array.
  if (at < 0) writer.Fail(kFkCffwNoMemory);
  std::memcpy(FkItems<uint8_t>(bytes) + at, data, count);
}

// Operators are passed as one number. Below 1200 it is the operator byte itself; from 1200 on it
// stands for the escape byte 12 followed by the remainder, so 1230 becomes the bytes 12 30 and 5
// stays a single byte.
void AppendOperator(FkCffWriter& writer, FkArray& bytes, int op) {
  if (op >= 1200) {
    const uint8_t two[2] = {12, static_cast<uint8_t>(op - 1200)};
    Append(writer, bytes, two, 2);
  } else {
    const uint8_t one = static_cast<uint8_t>(op);
    Append(writer, bytes, &one, 1);
  }
}

// A real in the DICT form: an integer when it has no fraction, else its "%.8g" text in nibbles.
void AppendReal(FkCffWriter& writer, FkArray& bytes, double value) {
  // The bound of 2^31 keeps the integer form within 32 bits. A larger whole number takes the text
  // route below.
  if (std::trunc(value) == value && std::fabs(value) < 2147483648.0) {
    FkAppendDictInteger(writer, bytes, static_cast<int64_t>(value));
    return;
  }
  char text[50];
  // to_chars ignores the locale, so the decimal separator is a point, which the loop below
  // expects. One byte of the buffer is held back for the terminator.
  const auto result =
      std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, 8);
  *result.ptr = '\0';
  uint8_t nibbles[64];
  int count = 0;
  // A leading zero is dropped to save a nibble, so 0.5 is coded as ".5". A negative value starts
  // with its minus sign and keeps the zero: -0.5 gives the nibbles E 0 A 5.
  for (const char* p = text[0] == '0' ? text + 1 : text; *p && count < 60; ++p) {
    if (*p >= '0' && *p <= '9') {
      nibbles[count++] = static_cast<uint8_t>(*p - '0');
    } else if (*p == '.') {
      nibbles[count++] = 0xA;
    } else if (*p == 'e' || *p == 'E') {
      // The format has a single nibble for "E-", so the minus sign is consumed together with the
      // e. A plus sign has no nibble and is skipped. The text 1e-05 therefore gives 1 C 0 5.
      if (p[1] == '-') {
        nibbles[count++] = 0xC;
        ++p;
      } else {
        nibbles[count++] = 0xB;
        if (p[1] == '+') ++p;
      }
    } else if (*p == '-') {
      nibbles[count++] = 0xE;
    }
  }
  // At most 60 nibbles fill 30 bytes; the prefix byte 30 and a possible closing byte bring that to
  // 32.
  uint8_t out[34];
  int size = 0;
  out[size++] = 30;
  for (int i = 0; i < count; i += 2) {
    // The number must end in a nibble F. With an odd count it fills the last half byte: 0.25 has
    // the nibbles A 2 5 and becomes 1E A2 5F.
    out[size++] = static_cast<uint8_t>(nibbles[i] << 4 | (i + 1 < count ? nibbles[i + 1] : 0xF));
  }
  // With an even count no half byte is left for the end mark, so it needs a byte of its own: 0.5
  // becomes 1E A5 FF.
  if (count % 2 == 0) out[size++] = 0xFF;
  Append(writer, bytes, out, size);
}

// Writes the first value as it is and each later one as the difference from its predecessor, the
// format's delta form: -15, 0, 700 goes out as -15, 15, 700. A count above N is cut to N, so no
// value past the array is read. An empty array would still produce the bare operator, which is why
// the callers test the count first.
template <typename T, int N>
void AppendDeltas(FkCffWriter& writer, FkArray& bytes, const FkValues<T, N>& array, int op) {
  const int count = std::min(array.count, N);
  for (int i = 0; i < count; ++i) {
    const T value = i == 0 ? array.values[0] : T(array.values[i] - array.values[i - 1]);
    if constexpr (std::is_same_v<T, int32_t>) {
      FkAppendDictInteger(writer, bytes, value);
    } else {
      AppendReal(writer, bytes, value);
    }
  }
  AppendOperator(writer, bytes, op);
}

// A double holds any 32-bit integer and any float exactly, so one function serves both kinds of
// field. Operands come before their operator in a DICT.
void Entry(FkCffWriter& writer, FkArray& bytes, double value, int op) {
  AppendReal(writer, bytes, value);
  AppendOperator(writer, bytes, op);
}

// Writing the entry is what gives a pooled string its output SID, through OutputSid. The order of
// the SidEntry calls thus decides the order of the String INDEX.
void SidEntry(FkCffWriter& writer, FkArray& bytes, int32_t sid, int op) {
  FkAppendDictInteger(writer, bytes, writer.OutputSid(sid));
  AppendOperator(writer, bytes, op);
}

bool IsMatrix(const FkValues<float, 6>& m, const double (&values)[6]) {
  for (int i = 0; i < 6; ++i) {
    // The expected value is narrowed to float first. The double 0.001 differs from the float
    // nearest to it, so a comparison in double would never recognise the default matrix.
    if (m.values[i] != static_cast<float>(values[i])) return false;
  }
  return true;
}

// Looks for the pair at even positions only, so the top of one zone and the bottom of the next are
// not taken for a pair. A last value without a partner is ignored.
bool HasPair(const float* pairs, int count, float a, float b) {
  for (int i = 0; i + 1 < count; i += 2) {
    if (pairs[i] == a && pairs[i + 1] == b) return true;
  }
  return false;
}

}  // namespace

int32_t FkCffWriteSid(FkCffWriter* writer, const char* text) { return writer->Sid(text); }

// Equal texts get equal SIDs: the standard strings are tried first, then string_names, an index of
// record numbers kept in the order of their texts. Only a text found in neither is copied into the
// pool. Null and empty texts both give kFkNoOutputSid, which the DICT code reads as an absent
// entry.
int32_t FkCffWriter::Sid(const char* text) {
  if (!text || !*text) return kFkNoOutputSid;
  const int32_t standard = StandardSid(text);
  if (standard >= 0) return standard;
  struct Key {
    FkCffWriter* writer;
    const char* text;
  } key{this, text};
  int32_t position = 0;
  // When nothing is found, position is the place at which the new number keeps string_names
  // sorted.
  const bool found = FkSortedLookup(
      &key, FkItems<uint16_t>(string_names), string_names.count, sizeof(uint16_t),
      [](const void* k, const void* element, void*) {
        const auto& key = *static_cast<const Key*>(k);
        const uint16_t number = *static_cast<const uint16_t*>(element);
        return std::strcmp(key.text, key.writer->SidText(kStandardStrings + number));
      },
      &position, nullptr);
  if (found) return kStandardStrings + FkItem<uint16_t>(string_names, position);
  const int32_t number = string_records.count;
  // The last number accepted is 65143, whose SID is 65534. This keeps SIDs within 16 bits and lets
  // string_names hold the numbers as uint16_t.
  if (number >= 65535 - kStandardStrings) Fail(kFkCffwNoMemory);
  // The terminator is stored too, since SidText hands out pointers into the pool as C strings.
  const size_t length = std::strlen(text) + 1;
  // The offset has to be read before Append, while string_pool.count still marks the end of the
  // older texts.
  Add<StringRecord>(string_records) = {string_pool.count, kFkNoOutputSid};
  Append(*this, string_pool, text, length);
  const int32_t slot = FkArrayExtend(&string_names, sizeof(uint16_t), 1);
  if (slot < 0) Fail(kFkCffwNoMemory);
  // Fetched after the extension, which may have moved the items. slot equals the old count, so
  // slot - position numbers move up by one to open the gap.
  uint16_t* names = FkItems<uint16_t>(string_names);
  std::memmove(names + position + 1, names + position, sizeof(uint16_t) * (slot - position));
  names[position] = static_cast<uint16_t>(number);
  return kStandardStrings + number;
}

// Turns a SID of this pool into the one written to the output. Standard SIDs stay as they are.
// Others are numbered from next_output_sid at their first reference and keep that number until
// ResetStrings, so if record 7 is referenced first after a reset, it becomes 391. A SID outside
// both ranges gives kFkNoOutputSid.
int32_t FkCffWriter::OutputSid(int32_t sid) {
  if (sid >= 0 && sid < kStandardStrings) return sid;
  const int32_t number = sid - kStandardStrings;
  if (number < 0 || number >= string_records.count) return kFkNoOutputSid;
  StringRecord& record = FkItem<StringRecord>(string_records, number);
  if (record.output_sid == kFkNoOutputSid) record.output_sid = next_output_sid++;
  return record.output_sid;
}

// An unknown SID gives an empty text, not null. For a pooled string the pointer leads into
// string_pool and may dangle once another text is added.
const char* FkCffWriter::SidText(int32_t sid) {
  if (sid >= 0 && sid < kStandardStrings) return kCffStandardStrings[sid];
  const int32_t number = sid - kStandardStrings;
  if (number < 0 || number >= string_records.count) return "";
  return FkItems<char>(string_pool) + FkItem<StringRecord>(string_records, number).offset;
}

// Computes the length of what WriteStringIndex emits, counting only the strings that have an
// output SID. The DICTs that refer to strings must therefore be built first; a later first
// reference would change the result.
int64_t FkCffWriter::StringIndexSize() {
  int64_t count = 0, data = 0;
  for (int32_t i = 0; i < string_records.count; ++i) {
    const StringRecord& record = FkItem<StringRecord>(string_records, i);
    if (record.output_sid == kFkNoOutputSid) continue;
    ++count;
    data += std::strlen(FkItems<char>(string_pool) + record.offset);
  }
  // An empty INDEX is just its 16-bit count, without an offset size or offsets.
  if (count == 0) return 2;
  // Offsets start at 1, so the largest is data + 1, and it decides the width of them all.
  const int size = data + 1 < 0x100 ? 1 : data + 1 < 0x10000 ? 2 : data + 1 < 0x1000000 ? 3 : 4;
  // Three bytes for the count and offset size, count + 1 offsets, then the text. Two strings of 4
  // and 5 bytes take 3 + 1 * 3 + 9 = 15 bytes.
  return 3 + size * (count + 1) + data;
}

// Must agree byte for byte with StringIndexSize. The count comes from next_output_sid, which works
// because output SIDs are given out without gaps from 391.
void FkCffWriter::WriteStringIndex() {
  const int32_t count = next_output_sid - kStandardStrings;
  OutU16(static_cast<uint32_t>(count));
  if (count == 0) return;
  // Record numbers by output SID.
  FkArray order;
  FkArrayInit(plain, &order, count, 1, 0);
  if (FkArraySetCount(&order, sizeof(int32_t), count) != 0) Fail(kFkCffwNoMemory);
  int64_t data = 0;
  for (int32_t i = 0; i < string_records.count; ++i) {
    const StringRecord& record = FkItem<StringRecord>(string_records, i);
    if (record.output_sid == kFkNoOutputSid) continue;
    // Records lie in the order in which they were added, but a reader finds a string by its output
    // SID. This inverts the mapping so that both loops below can run in output order.
    FkItem<int32_t>(order, record.output_sid - kStandardStrings) = i;
    data += std::strlen(FkItems<char>(string_pool) + record.offset);
  }
  const int size = data + 1 < 0x100 ? 1 : data + 1 < 0x10000 ? 2 : data + 1 < 0x1000000 ? 3 : 4;
  // The output calls may throw, and order is a local array with no destructor to rely on, so it is
  // freed here before the exception goes on.
  try {
    OutByte(static_cast<uint8_t>(size));
    uint32_t offset = 1;
    OutOffset(offset, size);
    for (int32_t i = 0; i < count; ++i) {
      const StringRecord& record = FkItem<StringRecord>(string_records, FkItem<int32_t>(order, i));
      offset += static_cast<uint32_t>(std::strlen(FkItems<char>(string_pool) + record.offset));
      OutOffset(offset, size);
    }
    for (int32_t i = 0; i < count; ++i) {
      const char* text = FkItems<char>(string_pool) +
                         FkItem<StringRecord>(string_records, FkItem<int32_t>(order, i)).offset;
      Out(text, std::strlen(text));
    }
  } catch (...) {
    FkArrayFree(&order);
    throw;
  }
  FkArrayFree(&order);
}

// Empties the pool for another set. SIDs and output SIDs obtained earlier lose their meaning, as
// numbering starts over at 391.
void FkCffWriter::ResetStrings() {
  string_records.count = string_pool.count = string_names.count = 0;
  next_output_sid = kStandardStrings;
  text.count = 0;
}

// Copies the client's Top DICT into the font and replaces its texts with SIDs. With CFFW_EMBED it
// may first extend the PostScript text by one entry: FSType if it is set, and the original font
// type only if FSType is -1. Nothing is added when the text already contains that key.
void FkCffWriter::CopyTopDict(FkWFont& font, const FkTopDict& source) {
  font.top = source;
  FkTopDict& top = font.top;
  if (flags & CFFW_EMBED) {
    text.count = 0;
    const char* existing = top.PostScript.text ? top.PostScript.text : "";
    char entry[50] = "";
    if (top.FSType != -1) {
      if (!std::strstr(existing, "/FSType")) {
        std::snprintf(entry, sizeof entry, "/FSType %ld def", static_cast<long>(top.FSType));
      }
    } else {
      static constexpr const char* kKinds[] = {"Type1", "CID", "TrueType", "OCF"};
      const bool cid = top.flags & kFkTopCidKeyed;
      const char* kind = nullptr;
      if (top.OrigFontType >= 0 && top.OrigFontType <= 3) {
        kind = kKinds[top.OrigFontType];
      } else if (top.OrigFontType == -1) {
        // With no explicit type, the origin is worked out from source_kind. For kinds 0 to 3 it is
        // recorded only where it disagrees with the CID flag, for example kind 0 in a CID-keyed
        // font gives "Type1"; kind 4 gives "TrueType" either way.
        const int32_t source_kind = top.source_kind;
        if ((source_kind == 0 || source_kind == 2) && cid) kind = "Type1";
        if ((source_kind == 1 || source_kind == 3) && !cid) kind = "CID";
        if (source_kind == 4) kind = "TrueType";
      }
      if (kind && !std::strstr(existing, "/OrigFontType")) {
        std::snprintf(entry, sizeof entry, "/OrigFontType /%s def", kind);
      }
    }
    if (*entry) {
      // The old text goes in without its terminator so that the entry continues it. No space is
      // needed between them, because the slash that starts the entry also ends the token before
      // it.
      Append(*this, text, existing, std::strlen(existing));
      Append(*this, text, entry, std::strlen(entry) + 1);
      // Taken after both appends, since each may move the buffer. The pointer is needed only until
      // Sid has copied the text below.
      top.PostScript.text = FkItems<char>(text);
    }
  }
  // The order gives each slot of font.sids its meaning: TopDictBytes reads the slots by
  // FkTopString, so a string added here must stand at the place of its enumerator.
  const FkString* strings[kTopStrings] = {
      &top.version,         &top.Notice,       &top.Copyright,    &top.FullName,
      &top.FamilyName,      &top.Weight,       &top.PostScript,   &top.BaseFontName,
      &top.cid.CIDFontName, &top.cid.Registry, &top.cid.Ordering, &top.reserved_string};
  for (int i = 0; i < kTopStrings; ++i) font.sids[i] = Sid(strings[i]->text);
  // The texts stay the client's; only the SIDs are kept.
  for (const FkString* string : strings) const_cast<FkString*>(string)->text = nullptr;
  top.FDArray = nullptr;
}

// Takes over one Font DICT with its Private DICT. The widths are cleared because they belong to
// the glyphs of the font now being written; left at 0, they produce no entries in
// PrivateDictBytes.
void FkCffWriter::CopyFontDict(FkWFd& fd, const FkFontDict& font) {
  fd.font = font;
  fd.font_name_sid = Sid(font.FontName.text);
  fd.priv = font.Private;
  fd.default_width = fd.nominal_width = 0;
  fd.widths.count = 0;
}

// Rebuilds the Top DICT entries that hold values, but none of the offsets to other tables. Calling
// it again gives the same SIDs, since OutputSid remembers them.
void FkCffWriter::TopDictBytes(FkWFont& font) {
  const FkTopDict& top = font.top;
  FkArray& bytes = font.top_bytes;
  bytes.count = 0;
  const bool trimmed = flags & (CFFW_EMBED | CFFW_SPARSE_TOP);
  const bool cid = font.flags & kFkTopCidKeyed;
  auto set = [&](FkTopString which) { return font.sids[which] != kFkNoOutputSid; };
  // The format wants Registry, Ordering and Supplement as the first entry of a CID-keyed Top DICT;
  // readers tell the font kind by it.
  if (cid) {
    FkAppendDictInteger(*this, bytes, OutputSid(font.sids[kTsRegistry]));
    FkAppendDictInteger(*this, bytes, OutputSid(font.sids[kTsOrdering]));
    FkAppendDictInteger(*this, bytes, top.cid.Supplement);
    AppendOperator(*this, bytes, 1230);
  }
  if (set(kTsVersion) && !trimmed) SidEntry(*this, bytes, font.sids[kTsVersion], 0);
  if (set(kTsNotice)) SidEntry(*this, bytes, font.sids[kTsNotice], 1);
  if (set(kTsCopyright) && (!trimmed || !set(kTsNotice))) {
    SidEntry(*this, bytes, font.sids[kTsCopyright], 1200);
  }
  if (!trimmed) {
    if (set(kTsFullName)) SidEntry(*this, bytes, font.sids[kTsFullName], 2);
    if (set(kTsFamilyName)) SidEntry(*this, bytes, font.sids[kTsFamilyName], 3);
  }
  if (set(kTsWeight)) SidEntry(*this, bytes, font.sids[kTsWeight], 4);
  // A merged font keeps what the merge of a further subset compares.
  if (top.isFixedPitch != 0 && (!trimmed || (flags & CFFW_MERGE))) {
    Entry(*this, bytes, top.isFixedPitch, 1201);
  }
  if (top.ItalicAngle != 0) Entry(*this, bytes, top.ItalicAngle, 1202);
  if (!trimmed) {
    if (top.UnderlinePosition != -100) Entry(*this, bytes, top.UnderlinePosition, 1203);
    if (top.UnderlineThickness != 50) Entry(*this, bytes, top.UnderlineThickness, 1204);
  }
  if (set(kTsPostScript)) SidEntry(*this, bytes, font.sids[kTsPostScript], 1221);
  if (set(kTsBaseFontName)) SidEntry(*this, bytes, font.sids[kTsBaseFontName], 1222);
  if (top.BaseFontBlend.count > 0) AppendDeltas(*this, bytes, top.BaseFontBlend, 1223);
  // The box is written whole if one of its sides is not 0, because the operator takes four
  // operands.
  if (top.FontBBox[0] != 0 || top.FontBBox[1] != 0 || top.FontBBox[2] != 0 ||
      top.FontBBox[3] != 0) {
    for (const float value : top.FontBBox) AppendReal(*this, bytes, value);
    AppendOperator(*this, bytes, 5);
  }
  // A font that is not CID-keyed has no Font DICT in the output, so PaintType and FontMatrix of
  // its only FD source, the first, go into the Top DICT.
  if (!cid && font.fds.count > 0) {
    const FkWFd& first = FkItem<FkWFd>(font.fds, 0);
    if (first.font.PaintType != 0) Entry(*this, bytes, first.font.PaintType, 1205);
    const FkValues<float, 6>& m = first.font.FontMatrix;
    if (m.count > 0 && !IsMatrix(m, {0.001, 0, 0, 0.001, 0, 0})) {
      for (int i = 0; i < 6; ++i) AppendReal(*this, bytes, m.values[i]);
      AppendOperator(*this, bytes, 1207);
    }
  } else if (cid) {
    const FkValues<float, 6>& m = top.cid.FontMatrix;
    // Here the matrix left out is the identity, not the 0.001 scale of the branch above. A
    // CID-keyed font whose top matrix is 0.001 has it written in full.
    if (m.count > 0 && !IsMatrix(m, {1, 0, 0, 1, 0, 0})) {
      for (int i = 0; i < 6; ++i) AppendReal(*this, bytes, m.values[i]);
      AppendOperator(*this, bytes, 1207);
    }
  }
  if (top.UniqueID != -1) Entry(*this, bytes, top.UniqueID, 13);
  if (top.StrokeWidth != 0) Entry(*this, bytes, top.StrokeWidth, 1208);
  if (cid) {
    if (top.cid.CIDFontVersion != 0) Entry(*this, bytes, top.cid.CIDFontVersion, 1231);
    if (top.cid.CIDFontRevision != 0) Entry(*this, bytes, top.cid.CIDFontRevision, 1232);
    if (top.cid.CIDCount != 8720) Entry(*this, bytes, top.cid.CIDCount, 1234);
    if (top.cid.UIDBase != -1) Entry(*this, bytes, top.cid.UIDBase, 1235);
  }
  // XUID is a plain array in the format, not a delta array, so its values go out unchanged.
  if (top.XUID.count > 0) {
    for (int i = 0; i < std::min(top.XUID.count, 16); ++i) {
      FkAppendDictInteger(*this, bytes, top.XUID.values[i]);
    }
    AppendOperator(*this, bytes, 14);
  }
}

// Writes the entries of one FD of a CID-keyed font. The size and offset of its Private DICT are
// not among them.
void FkCffWriter::FontDictBytes(FkWFd& fd) {
  FkArray& bytes = fd.font_bytes;
  bytes.count = 0;
  if (fd.font_name_sid != kFkNoOutputSid) SidEntry(*this, bytes, fd.font_name_sid, 1238);
  if (fd.font.PaintType != 0) Entry(*this, bytes, fd.font.PaintType, 1205);
  const FkValues<float, 6>& m = fd.font.FontMatrix;
  if (m.count > 0 && !IsMatrix(m, {0.001, 0, 0, 0.001, 0, 0})) {
    for (int i = 0; i < 6; ++i) AppendReal(*this, bytes, m.values[i]);
    AppendOperator(*this, bytes, 1207);
  }
}

void FkCffWriter::PrivateDictBytes(FkWFd& fd) {
  // Works on a copy, so the arrays emptied below stay intact in fd.priv and the bytes can be built
  // again under other flags.
  FkPrivateDict p = fd.priv;
  FkArray& bytes = fd.private_bytes;
  bytes.count = 0;
  if (!(flags & CFFW_KEEP_BLUES)) {
    const auto& blues = p.BlueValues;
    const auto& family = p.FamilyBlues;
    // Family zones that repeat the font's own add nothing and are dropped. The first pair must
    // match in place, as it is the baseline zone; the others may come in another order. With
    // BlueValues -15 0 450 460 700 715, the family values -15 0 700 715 450 460 are dropped.
    if (family.count > 0 && family.count == blues.count && family.values[0] == blues.values[0] &&
        (family.count < 2 || family.values[1] == blues.values[1])) {
      bool repeats = true;
      for (int i = 2; i + 1 < family.count && repeats; i += 2) {
        repeats =
            HasPair(blues.values + 2, blues.count - 2, family.values[i], family.values[i + 1]);
      }
      if (repeats) p.FamilyBlues.count = 0;
    }
    const auto& other = p.OtherBlues;
    const auto& family_other = p.FamilyOtherBlues;
    // OtherBlues has no baseline pair, so here the search covers all pairs from the start.
    if (family_other.count > 0 && family_other.count == other.count) {
      bool repeats = true;
      for (int i = 0; i + 1 < family_other.count && repeats; i += 2) {
        repeats =
            HasPair(other.values, other.count, family_other.values[i], family_other.values[i + 1]);
      }
      if (repeats) p.FamilyOtherBlues.count = 0;
    }
  }
  // A single snap width equal to the standard width carries no further information.
  if (p.StemSnapH.count == 1 && p.StemSnapH.values[0] == p.StdHW) p.StemSnapH.count = 0;
  if (p.StemSnapV.count == 1 && p.StemSnapV.values[0] == p.StdVW) p.StemSnapV.count = 0;
  if (p.BlueValues.count > 0) AppendDeltas(*this, bytes, p.BlueValues, 6);
  if (p.OtherBlues.count > 0) AppendDeltas(*this, bytes, p.OtherBlues, 7);
  if (p.FamilyBlues.count > 0) AppendDeltas(*this, bytes, p.FamilyBlues, 8);
  if (p.FamilyOtherBlues.count > 0) AppendDeltas(*this, bytes, p.FamilyOtherBlues, 9);
  // The constants are floats like the fields. Compared with the double 0.039625, a field holding
  // the default would look different and be written.
  if (p.BlueScale != 0.039625f) Entry(*this, bytes, p.BlueScale, 1209);
  if (p.BlueShift != 7) Entry(*this, bytes, p.BlueShift, 1210);
  if (p.BlueFuzz != 1) Entry(*this, bytes, p.BlueFuzz, 1211);
  if (p.StdHW != -1) Entry(*this, bytes, p.StdHW, 10);
  if (p.StdVW != -1) Entry(*this, bytes, p.StdVW, 11);
  if (p.StemSnapH.count > 0) AppendDeltas(*this, bytes, p.StemSnapH, 1212);
  if (p.StemSnapV.count > 0) AppendDeltas(*this, bytes, p.StemSnapV, 1213);
  if (p.ForceBold != 0) Entry(*this, bytes, p.ForceBold, 1214);
  if (p.LanguageGroup != 0) Entry(*this, bytes, p.LanguageGroup, 1217);
  if (p.ExpansionFactor != 0.06f) Entry(*this, bytes, p.ExpansionFactor, 1218);
  if (p.initialRandomSeed != 0) Entry(*this, bytes, p.initialRandomSeed, 1219);
  // Both widths default to 0 in the format. They must be settled before this call, since
  // charstrings express their widths relative to them.
  if (fd.default_width != 0) Entry(*this, bytes, fd.default_width, 20);
  if (fd.nominal_width != 0) Entry(*this, bytes, fd.nominal_width, 21);
}

}  // namespace zolf
