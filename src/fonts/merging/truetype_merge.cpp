// Merging two subsets of one TrueType font that keep its glyph numbering, and writing a
// TrueType program under a new name.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "fontkit/sfnt_writer.h"
#include "fonts/merging/program_merge.h"
#include "fonts/merging/truetype_read.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::merging {
namespace {

constexpr uint32_t kCmap = FkTag("cmap"), kGlyf = FkTag("glyf"), kLoca = FkTag("loca"),
                   kName = FkTag("name"), kHead = FkTag("head");
// head from its glyph-independent part on: version, fontRevision and checkSumAdjustment may differ.
constexpr size_t kHeadComparedFrom = 12;
// Name records are sorted by language, so this also divides the records copied ahead of the new
// English ones from those copied after.
constexpr uint16_t kWindowsEnglish = 1033;

void PutU16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}
void PutU32(Bytes& out, uint32_t value) {
  PutU16(out, value >> 16);
  PutU16(out, value & 0xFFFF);
}

bool SameBytes(ByteSpan a, ByteSpan b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

bool CmapsIdentical(TTFRead& a, TTFRead& b) {
  const FkSfntTable* left = a.Find(kCmap);
  const FkSfntTable* right = b.Find(kCmap);
  if (!left || !right) return !left && !right;
  return SameBytes(a.Table(*left), b.Table(*right));
}

// No code mapped in both maps names two glyphs.
bool CodeMapsAgree(const CmapMaps& a, const CmapMaps& b) {
  if (!a.present || !b.present) return true;
  for (const auto& [code, glyph] : a.map) {
    // Code 0x41 on glyph 36 in one font and 40 in the other is a conflict; a code found in one map
    // only is not.
    const auto found = b.map.find(code);
    if (found != b.map.end() && found->second != glyph) return false;
  }
  return true;
}

bool CmapsCompatible(TTFRead& a, TTFRead& b) {
  if (!a.HasData(kCmap) || !b.HasData(kCmap)) return true;
  if (!a.ReadCmap() || !b.ReadCmap()) return false;
  // The merged map is written in a single kind, so two Windows maps, or two Macintosh maps, must
  // be of one kind.
  if (a.win.present && b.win.present && a.win.kind != b.win.kind) return false;
  if (a.mac.present && b.mac.present && a.mac.kind != b.mac.kind) return false;
  return CodeMapsAgree(a.win, b.win) && CodeMapsAgree(a.uni, b.uni) && CodeMapsAgree(a.mac, b.mac);
}

// Tables that both fonts must have; any other may be missing in the second.
bool MustBeShared(uint32_t tag) {
  static constexpr uint32_t kShared[] = {FkTag("cvt "), FkTag("fpgm"), FkTag("head"),
                                         FkTag("hhea"), FkTag("hmtx"), FkTag("maxp"),
                                         FkTag("prep"), FkTag("OS/2")};
  return std::find(std::begin(kShared), std::end(kShared), tag) != std::end(kShared);
}

// Every table that describes the font as a whole is the same in both.
bool TablesCompatible(TTFRead& a, TTFRead& b) {
  for (const FkSfntTable& table : a.tables()) {
    // These four have writers of their own: cmap was checked before this, and glyphs are compared
    // one by one in WriteGlyf.
    if (table.tag == kCmap || table.tag == kGlyf || table.tag == kLoca || table.tag == kName) {
      continue;
    }
    const FkSfntTable* other = b.Find(table.tag);
    if (!other) {
      if (MustBeShared(table.tag)) return false;
      continue;
    }
    // The directory lengths are compared first, which avoids reading tables that cannot match and
    // caps how much is compared.
    if (table.length != other->length || table.length > limits::kMergeComparedTableBytes)
      return false;
    ByteSpan left = a.Table(table), right = b.Table(*other);
    if (a.error() || b.error()) return false;
    if (table.tag == kHead) {
      // The part left holds the loca format, so equality here, with that of maxp, lets WriteGlyf
      // read both fonts with one offset size and one glyph count. The min covers a table shorter
      // than 12 bytes.
      left = left.subspan(std::min(left.size(), kHeadComparedFrom));
      right = right.subspan(std::min(right.size(), kHeadComparedFrom));
    }
    if (!SameBytes(left, right)) return false;
  }
  return true;
}

bool Mergeable(TTFRead& a, TTFRead& b) {
  if (a.error() || b.error()) return false;
  if (!CmapsIdentical(a, b) && !CmapsCompatible(a, b)) return false;
  return TablesCompatible(a, b) && !a.error() && !b.error();
}

// Format 4 by runs of consecutive codes on consecutive glyphs, ending in the 0xFFFF segment.
// Code 0xFFFF itself is left out: that segment maps it to glyph 0.
bool BuildFormat4(const CodeMap& map, Bytes& out) {
  struct Segment {
    uint16_t start, end, delta;
  };
  Vector<Segment> segments;
  for (const auto& [code, glyph] : map) {
    if (glyph == 0 || code == 0xFFFF) continue;
    if (!segments.empty()) {
      Segment& last = segments.back();
      // 0x41, 0x42 and 0x43 on glyphs 36, 37 and 38 form one segment with delta 36 - 65, stored as
      // 65507. This relies on the map running in ascending code order.
      if (code == last.end + 1 && glyph == static_cast<uint16_t>(last.end + last.delta + 1)) {
        last.end = code;
        continue;
      }
    }
    segments.push_back({code, code, static_cast<uint16_t>(glyph - code)});
  }
  // The delta of 1 wraps 0xFFFF to glyph 0. With this segment `count` is at least 1, even for an
  // empty map.
  segments.push_back({0xFFFF, 0xFFFF, 1});
  const size_t count = segments.size();
  // Sixteen fixed bytes, the pad word included, and four words per segment. The 16-bit length
  // field allows 8189 segments: 16 + 8 * 8189 is 65528.
  const size_t length = 16 + 8 * count;
  if (length > 0xFFFF) return false;
  // Finds the exponent of the largest power of two not above `count`. Five segments give selector
  // 2, search range 8 and range shift 10 - 8 = 2.
  uint32_t selector = 0;
  while ((size_t{2} << selector) <= count) ++selector;
  const uint32_t search_range = 2u << selector;
  PutU16(out, 4);
  PutU16(out, static_cast<uint32_t>(length));
  PutU16(out, 0);
  PutU16(out, static_cast<uint32_t>(2 * count));
  PutU16(out, search_range);
  PutU16(out, selector);
  PutU16(out, static_cast<uint32_t>(2 * count - search_range));
  for (const Segment& segment : segments) PutU16(out, segment.end);
  PutU16(out, 0);
  for (const Segment& segment : segments) PutU16(out, segment.start);
  for (const Segment& segment : segments) PutU16(out, segment.delta);
  // Zero range offsets mean that the glyph is code plus delta, so no glyph array follows.
  for (size_t i = 0; i < count; ++i) PutU16(out, 0);
  return true;
}

bool BuildMacintosh(const CmapMaps& maps, Bytes& out) {
  // Format 0 has one byte per glyph, for 256 codes after a six-byte header, 262 bytes in all.
  // Other kinds are written as format 6.
  if (maps.kind == kCmapMacFormat0) {
    PutU16(out, 0);
    PutU16(out, 262);
    PutU16(out, 0);
    for (int code = 0; code < 256; ++code) {
      const auto found = maps.map.find(static_cast<uint16_t>(code));
      out.push_back(found == maps.map.end() ? 0 : static_cast<uint8_t>(found->second));
    }
    return true;
  }
  uint32_t low = 0, high = 0;
  bool any = false;
  for (const auto& [code, glyph] : maps.map) {
    // Glyph 0 means unmapped and does not widen the range. Codes 32 and 40 alone give a count of
    // 9, with zeros for 33 to 39.
    if (glyph == 0) continue;
    if (!any) low = code;
    high = code;
    any = true;
  }
  // Nothing mapped: an empty range.
  const uint32_t count = any ? high - low + 1 : 0;
  // Holds the count to 32762, for a length of 65534.
  if (10 + 2 * count > 0xFFFF) return false;
  PutU16(out, 6);
  PutU16(out, 10 + 2 * count);
  PutU16(out, 0);
  PutU16(out, low);
  PutU16(out, count);
  for (uint32_t code = low; code < low + count; ++code) {
    const auto found = maps.map.find(static_cast<uint16_t>(code));
    PutU16(out, found == maps.map.end() ? 0 : found->second);
  }
  return true;
}

// One font's map, with the other's entries added.
CmapMaps MergeMaps(const CmapMaps& first, const CmapMaps& second) {
  CmapMaps merged = first.present ? first : second;
  if (first.present && second.present) {
    // A glyph 0 entry in the second map must not unmap a code that the first maps.
    for (const auto& [code, glyph] : second.map)
      if (glyph) merged.map[code] = glyph;
  }
  return merged;
}

// A name table being built.
class NameBuilder {
 public:
  explicit NameBuilder(const NameTable& source) : source_(source) {}

  // The source records of `platform`, in their order, that `wanted` accepts; the walk stops at
  // the first record of a higher platform.
  template <class Wanted>
  void CopyRecords(uint16_t platform, Wanted wanted) {
    for (const NameRecord& record : source_.records) {
      if (record.platform > platform) break;
      if (record.platform != platform || !wanted(record)) continue;
      const size_t end = size_t{record.offset} + record.length;
      // A record whose text runs past the storage is copied with empty text, not dropped.
      const ByteSpan text = end <= source_.storage.size()
                                ? ByteSpan(source_.storage).subspan(record.offset, record.length)
                                : ByteSpan();
      Add(record.platform, record.encoding, record.language, record.name_id, text);
    }
  }
  void Add(uint16_t platform, uint16_t encoding, uint16_t language, uint16_t name_id,
           ByteSpan text) {
    // Offsets and lengths are 16-bit fields. Inside TTFWrite a raise here is caught in
    // WriteTableProc and fails the writing.
    Require(storage_.size() <= 0xFFFF && text.size() <= 0xFFFF, kErrNumberOutOfRange);
    records_.push_back({platform, encoding, language, name_id, static_cast<uint16_t>(text.size()),
                        static_cast<uint16_t>(storage_.size())});
    storage_.Append(text);
  }
  // UTF-16BE by widening every byte.
  void AddWide(uint16_t encoding, uint16_t name_id, std::string_view text) {
    // "Ab" becomes 00 41 00 62. A byte above 0x7F becomes the code point of that number, so 0xE9
    // gives U+00E9.
    Bytes wide;
    for (const char c : text) {
      wide.push_back(0);
      wide.push_back(static_cast<uint8_t>(c));
    }
    Add(3, encoding, kWindowsEnglish, name_id, wide);
  }
  // Records are written in the order they were added, so the caller must add them sorted by
  // platform, encoding, language and name id. With ten records the text starts at 6 + 120 = 126.
  void Write(Bytes& out) const {
    PutU16(out, 0);
    PutU16(out, static_cast<uint32_t>(records_.size()));
    PutU16(out, static_cast<uint32_t>(6 + 12 * records_.size()));
    for (const NameRecord& record : records_) {
      for (const uint16_t value : {record.platform, record.encoding, record.language,
                                   record.name_id, record.length, record.offset}) {
        PutU16(out, value);
      }
    }
    out.Append(storage_);
  }

 private:
  const NameTable& source_;
  Vector<NameRecord> records_;
  Bytes storage_;
};

// Drives the font kit's sfnt writer. The constructor registers tables, Write prepares and emits
// them, and the kit calls back WriteTableProc for the bytes of each one. The registered clients
// hold `this`, so the object is not copied.
class TTFWrite {
 public:
  // A merge of two fonts, or with `second` null a copy of the first under `name`.
  TTFWrite(TTFRead& first, TTFRead* second, std::optional<std::string_view> name,
           PDMFStm* destination);
  // The body runs before the members are destroyed, so the writer goes while `context_`, which
  // supplied its memory, still exists.
  ~TTFWrite() { FkSfntWriteFree(writer_); }
  TTFWrite(const TTFWrite&) = delete;
  TTFWrite& operator=(const TTFWrite&) = delete;

  bool Write();
  // What a table's writer raised, which ended the writing; kNoError when none did.
  KSErrorCode raised() const { return raised_; }

 private:
  static int FillTable(FkSfntTableClient* record, int*) { return record->client ? 0 : 1; }
  static int WriteTableProc(FkSfntTableClient* record, FkStreamCallbacks* streams, FkStream* stream,
                            int* supplied, uint32_t* checksum);
  void Register(uint32_t tag, uint32_t order);
  // The table's bytes, in `built_` or in a source.
  std::optional<ByteSpan> WriteTable(uint32_t tag, int* supplied, uint32_t* checksum);
  std::optional<ByteSpan> WriteGlyf();
  std::optional<ByteSpan> WriteLoca();
  std::optional<ByteSpan> WriteCmap();
  std::optional<ByteSpan> WriteName();
  std::optional<ByteSpan> WriteRenamedName();

  bool HasData(TTFRead* font, uint32_t tag) const { return font && font->HasData(tag); }

  TTFRead& first_;
  TTFRead* second_;
  std::optional<String> name_;
  PDMFUseGXContext context_;
  PDMFStm* destination_;
  FkSfntWrite* writer_ = nullptr;
  // Filled by WriteGlyf and read by WriteLoca; empty when WriteGlyf copied one font's table whole.
  Vector<uint32_t> new_loca_;
  // Reused for each table: a span returned from it holds only until the next WriteTable call.
  Bytes built_;
  bool error_ = false;
  KSErrorCode raised_ = kNoError;
};

TTFWrite::TTFWrite(TTFRead& first, TTFRead* second, std::optional<std::string_view> name,
                   PDMFStm* destination)
    : first_(first), second_(second), context_(nullptr, destination), destination_(destination) {
  if (name) name_.emplace(*name);
  if (!second && (!name || name->empty())) error_ = true;
  writer_ = FkSfntWriteNew(context_.memory(), context_.streams(), kFkSfntWriteVersion, kFkFigures);
  if (!writer_ || error_) {
    error_ = true;
    return;
  }
  uint32_t order = 1;
  if (second_) {
    // glyf gets a lower order than loca because WriteLoca needs the offsets that WriteGlyf leaves
    // in new_loca_.
    Register(kGlyf, order++);
    Register(kLoca, order++);
    if (HasData(&first_, kCmap) || HasData(second_, kCmap)) Register(kCmap, order++);
    if (HasData(&first_, kName) || HasData(second_, kName)) Register(kName, order++);
    for (const FkSfntTable& table : first_.tables()) Register(table.tag, order);
    ++order;
    for (const FkSfntTable& table : second_->tables()) Register(table.tag, order);
  } else {
    if (HasData(&first_, kName)) Register(kName, order++);
    for (const FkSfntTable& table : first_.tables()) Register(table.tag, order);
    first_.ReadCmap();  // the name writer asks the Windows kind
  }
}

void TTFWrite::Register(uint32_t tag, uint32_t order) {
  const FkSfntTableClient client{this,    tag,     nullptr, FillTable, WriteTableProc,
                                 nullptr, nullptr, order,   order};
  // A tag already registered is refused, which is what is wanted.
  FkSfntWriteAddTable(writer_, &client);
}

bool TTFWrite::Write() {
  if (error_ || FkSfntWritePrepare(writer_) != 0 || FkSfntWriteFillTables(writer_) != 0) {
    return false;
  }
  return FkSfntWriteTables(writer_, PDMFUseGXContext::Handle(destination_), first_.version()) ==
             0 &&
         !error_;
}

int TTFWrite::WriteTableProc(FkSfntTableClient* record, FkStreamCallbacks* streams,
                             FkStream* stream, int* supplied, uint32_t* checksum) {
  auto& self = *static_cast<TTFWrite*>(record->client);
  std::optional<ByteSpan> bytes;
  const KSErrorCode error = Try([&] { bytes = self.WriteTable(record->tag, supplied, checksum); });
  // Missing bytes without a raise also end the writing; raised_ then stays kNoError, which
  // PDMFMergeTrueType turns into kErrInternal.
  if (error != kNoError || !bytes) {
    // No raise may pass through the font kit: its code is kept for when the writing has stopped.
    if (self.raised_ == kNoError) self.raised_ = error;
    self.error_ = true;
    return 1;
  }
  if (!bytes->empty() &&
      streams->write(streams, stream, bytes->size(),
                     reinterpret_cast<const char*>(bytes->data())) != bytes->size()) {
    self.error_ = true;
    return 1;
  }
  return 0;
}

std::optional<ByteSpan> TTFWrite::WriteTable(uint32_t tag, int* supplied, uint32_t* checksum) {
  built_.clear();
  if (second_) {
    if (tag == kGlyf) return WriteGlyf();
    if (tag == kLoca) return WriteLoca();
    if (tag == kCmap) return WriteCmap();
    if (tag == kName) return WriteName();
  } else if (tag == kName) {
    return WriteRenamedName();
  }
  // A table that both fonts have comes from the first, as TablesCompatible found the two equal,
  // apart from the start of head. Only a table copied here reports the checksum kept in the
  // directory.
  TTFRead* source = first_.Find(tag) ? &first_ : second_;
  const FkSfntTable* table = source ? source->Find(tag) : nullptr;
  // A cmap record that failed to read after the Windows map leaves the flag set; a rename goes on.
  if (!table || !source->Contains(*table)) return std::nullopt;
  const ByteSpan bytes = source->Table(*table);
  *supplied = 1;
  *checksum = table->checksum;
  return bytes;
}

std::optional<ByteSpan> TTFWrite::WriteGlyf() {
  TTFRead& second = *second_;
  const bool in_first = HasData(&first_, kGlyf), in_second = HasData(second_, kGlyf);
  if (!in_first && !in_second) return std::nullopt;
  // With glyf data in one font only, its table is copied whole, and WriteLoca takes the loca of
  // the same font.
  if (!in_first || !in_second) {
    TTFRead& source = in_first ? first_ : second;
    const ByteSpan bytes = source.Table(kGlyf);
    return source.error() ? std::nullopt : std::optional<ByteSpan>(bytes);
  }
  const ByteSpan loca_a = first_.Table(kLoca), loca_b = second.Table(kLoca);
  const ByteSpan glyf_a = first_.Table(kGlyf), glyf_b = second.Table(kGlyf);
  const bool long_offsets = first_.long_offsets();
  const size_t entry = long_offsets ? 4 : 2, count = first_.glyph_count();
  // loca has one more entry than there are glyphs, for the end of the last: 100 glyphs with short
  // offsets need 202 bytes.
  if (first_.error() || second.error() || loca_a.size() < (count + 1) * entry ||
      loca_b.size() < (count + 1) * entry) {
    return std::nullopt;
  }
  auto offset_at = [&](ByteSpan loca, size_t i) -> uint64_t {
    return long_offsets ? ReadU32(loca, i * 4) : uint64_t{ReadU16(loca, i * 2)} * 2;
  };
  new_loca_.assign(count + 1, 0);
  uint64_t offset = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint64_t start_a = offset_at(loca_a, i), end_a = offset_at(loca_a, i + 1);
    const uint64_t start_b = offset_at(loca_b, i), end_b = offset_at(loca_b, i + 1);
    // Checked before the subspans are cut, since the subtractions are unsigned and would wrap.
    if (end_a < start_a || end_b < start_b || end_a > glyf_a.size() || end_b > glyf_b.size()) {
      return std::nullopt;
    }
    const ByteSpan a = glyf_a.subspan(start_a, end_a - start_a);
    const ByteSpan b = glyf_b.subspan(start_b, end_b - start_b);
    // A glyph in both must be the same glyph.
    if (!a.empty() && !b.empty() && !SameBytes(a, b)) return std::nullopt;
    built_.Append(a.empty() ? b : a);
    offset += std::max(a.size(), b.size());
    // Short offsets hold half the offset in 16 bits.
    if (long_offsets ? offset > UINT32_MAX : offset > 0x1FFFE) return std::nullopt;
    // Short entries were doubled when read, so every length is even and halving is exact; 0x1FFFE
    // halves to 0xFFFF, the largest entry.
    new_loca_[i + 1] = static_cast<uint32_t>(long_offsets ? offset : offset / 2);
  }
  // With no outline in either font, four zero bytes keep the table from being empty; the loca
  // entries all stay 0.
  if (built_.empty()) built_.assign(4, 0);
  return ByteSpan(built_);
}

std::optional<ByteSpan> TTFWrite::WriteLoca() {
  TTFRead& second = *second_;
  const bool loca_a = HasData(&first_, kLoca), glyf_a = HasData(&first_, kGlyf);
  const bool loca_b = HasData(second_, kLoca), glyf_b = HasData(second_, kGlyf);
  TTFRead* source = nullptr;
  // The choice mirrors WriteGlyf: a font's own loca fits only glyf data copied whole from that
  // font. With both tables in both fonts no source is set and the new offsets are used.
  if (loca_a && !(loca_b && glyf_b)) {
    source = &first_;
  } else if (!(loca_a && glyf_a) && loca_b) {
    source = &second;
  }
  if (source) {
    const ByteSpan bytes = source->Table(kLoca);
    return source->error() ? std::nullopt : std::optional<ByteSpan>(bytes);
  }
  if (new_loca_.empty()) return std::nullopt;
  for (const uint32_t value : new_loca_) {
    if (first_.long_offsets()) {
      PutU32(built_, value);
    } else {
      PutU16(built_, value);
    }
  }
  return ByteSpan(built_);
}

std::optional<ByteSpan> TTFWrite::WriteCmap() {
  TTFRead& second = *second_;
  const bool in_first = HasData(&first_, kCmap), in_second = HasData(second_, kCmap);
  if ((in_first && !in_second) || (in_first && CmapsIdentical(first_, second))) {
    return first_.Table(kCmap);
  }
  if (!in_first) return second.Table(kCmap);
  if (!first_.ReadCmap() || !second.ReadCmap()) return std::nullopt;
  // A rebuilt table holds a Macintosh and a Windows map, each from at least one font; lacking
  // either, the merge fails.
  if (!(first_.mac.present || second.mac.present) || !(first_.win.present || second.win.present)) {
    return std::nullopt;
  }
  const CmapMaps mac = MergeMaps(first_.mac, second.mac);
  const CmapMaps win = MergeMaps(first_.win, second.win);
  const bool has_unicode = first_.uni.present || second.uni.present;
  const CmapMaps uni = has_unicode ? MergeMaps(first_.uni, second.uni) : CmapMaps();
  Bytes unicode_table, mac_table, win_table;
  if ((has_unicode && !BuildFormat4(uni.map, unicode_table)) || !BuildMacintosh(mac, mac_table) ||
      !BuildFormat4(win.map, win_table)) {
    return std::nullopt;
  }
  const uint32_t count = has_unicode ? 3 : 2;
  PutU16(built_, 0);
  PutU16(built_, count);
  // The directory is 4 bytes plus 8 per record, so the first table starts at 28 with a Unicode map
  // and at 20 without.
  uint32_t offset = 4 + 8 * count;
  auto record = [&](uint32_t platform, uint32_t encoding, const Bytes& table) {
    PutU16(built_, platform);
    PutU16(built_, encoding);
    PutU32(built_, offset);
    offset += static_cast<uint32_t>(table.size());
  };
  // Records go in ascending platform order, 0, 1, 3, and `record` must be called in the order the
  // tables are appended below, or offsets would point to the wrong table.
  if (has_unicode) record(0, 3, unicode_table);
  record(1, 0, mac_table);
  record(3, win.kind == kCmapWinSymbol ? 0 : 1, win_table);
  if (has_unicode) built_.Append(unicode_table);
  built_.Append(mac_table);
  built_.Append(win_table);
  return ByteSpan(built_);
}

std::optional<ByteSpan> TTFWrite::WriteName() {
  TTFRead& second = *second_;
  const bool first_has = first_.Find(kName) != nullptr;
  // The table with more records is taken whole, the first font's on a tie. Records of the two are
  // not combined.
  TTFRead& source =
      !first_has || second.Names().records.size() > first_.Names().records.size() ? second : first_;
  const ByteSpan bytes = source.Table(kName);
  return source.error() ? std::nullopt : std::optional<ByteSpan>(bytes);
}

std::optional<ByteSpan> TTFWrite::WriteRenamedName() {
  const std::string_view name = *name_;
  // "Sample-Bold" gives the family "Sample"; without a hyphen the whole name is the family.
  const std::string_view family = name.substr(0, name.find('-'));
  const ByteSpan name_bytes = AsBytes(name);
  NameBuilder table(first_.Names());
  // The lambda copies the list object but not its array, which lives until the end of the full
  // expression. The result must therefore be used in the call that makes it.
  auto id_is = [](std::initializer_list<uint16_t> ids) {
    return [ids](const NameRecord& record) {
      for (const uint16_t id : ids)
        if (record.name_id == id) return true;
      return false;
    };
  };
  table.CopyRecords(0, id_is({0, 7}));
  table.CopyRecords(
      1, [](const NameRecord& r) { return r.encoding == 0 && r.language == 0 && r.name_id == 0; });
  for (const uint16_t id : {3, 4, 6}) table.Add(1, 0, 0, id, name_bytes);
  table.CopyRecords(1, [](const NameRecord& r) { return r.language == 0 && r.name_id == 7; });
  uint16_t windows = 0;
  // Windows records use encoding 0 for a symbol font and 1 otherwise. In the second case, encoding
  // 0 records sort ahead and are copied first.
  if (first_.win.kind != kCmapWinSymbol) {
    table.CopyRecords(3, [](const NameRecord& r) {
      return r.encoding == 0 && r.language <= 1032 && (r.name_id == 0 || r.name_id == 7);
    });
    windows = 1;
  }
  table.CopyRecords(3, [windows](const NameRecord& r) {
    return r.encoding == windows && r.language <= kWindowsEnglish && r.name_id == 0;
  });
  table.AddWide(windows, 1, family);
  table.AddWide(windows, 2, "Regular");
  for (const uint16_t id : {3, 4, 6}) table.AddWide(windows, id, name);
  table.CopyRecords(3, [windows](const NameRecord& r) {
    return r.encoding == windows && r.language >= kWindowsEnglish && r.name_id == 7;
  });
  table.CopyRecords(3, [windows](const NameRecord& r) {
    return r.encoding > windows && (r.name_id == 0 || r.name_id == 7);
  });
  table.Write(built_);
  return ByteSpan(built_);
}

}  // namespace

std::optional<Bytes> PDMFMergeTrueType(ByteSpan first, ByteSpan second, KSErrorCode* caught) {
  std::optional<Bytes> merged;
  const KSErrorCode error = Try([&] {
    TTFRead a(first), b(second);
    // Fonts that are not mergeable leave kNoError in `error`, while a failed write raises, so the
    // caller can tell a refusal from a failure.
    if (!Mergeable(a, b)) return;
    PDMFStm out;
    TTFWrite writer(a, &b, std::nullopt, &out);
    // Fonts found mergeable that cannot be written, glyphs that differ among them, are a failure
    // of the merge, which the caller logs.
    if (!writer.Write()) Raise(writer.raised() != kNoError ? writer.raised() : kErrInternal);
    merged = std::move(out.data);
  });
  if (caught) *caught = error;
  return merged;
}

std::optional<Bytes> PDMFRenameTrueType(ByteSpan program, std::string_view name,
                                        KSErrorCode* caught) {
  std::optional<Bytes> renamed;
  const KSErrorCode error = Try([&] {
    TTFRead font(program);
    if (font.error()) return;
    font.ReadCmap();
    // A symbol font's codes must lie in the private area it maps them to.
    const CmapMaps& win = font.win;
    // The first key is the lowest code. A symbol map that starts at 0xF020 passes; one that starts
    // at 0x20 does not.
    if (win.map.empty() || (win.kind == kCmapWinSymbol && win.map.begin()->first < 0xF000)) return;
    PDMFStm out;
    TTFWrite writer(font, nullptr, name, &out);
    if (writer.Write()) {
      renamed = std::move(out.data);
    } else if (writer.raised() != kNoError) {
      Raise(writer.raised());
    }
  });
  if (caught) *caught = error;
  return renamed;
}

}  // namespace zolf::merging
