// Merging two CFF subsets of one font: every glyph of both fed through the CFF writer, one glyph
// per name (or CID) and one font DICT per FontName.
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

#include "fontkit/cff_reader.h"
#include "fontkit/cff_writer.h"
#include "fonts/merging/font_library_context.h"
#include "fonts/merging/program_merge.h"
#include "runtime/containers.h"
#include "runtime/error.h"

namespace zolf::merging {
namespace {

constexpr uint32_t kMergeWriterFlags = CFFW_EMBED | CFFW_KEEP_BLUES | CFFW_MERGE;
constexpr int32_t kUnencoded = -1;

class CFFRead {
 public:
  explicit CFFRead(ByteSpan program) : source_(program), context_(&source_, nullptr) {
    reader_ = FkCffReadNew(context_.memory(), context_.streams(), kFkCffReadVersion, kFkFigures);
    ok_ = reader_ && FkCffReadStartFont(reader_, kFkCffReadExpandSeac, 0, &top_) == 0 && top_;
  }
  ~CFFRead() {
    if (!reader_) return;
    FkCffReadEndFont(reader_);
    FkCffReadFree(reader_);
  }
  CFFRead(const CFFRead&) = delete;
  CFFRead& operator=(const CFFRead&) = delete;

  bool ok() const { return ok_; }
  FkCffRead* reader() const { return reader_; }
  const FkTopDict& top() const { return *top_; }
  bool cid_keyed() const { return top_->flags & kFkTopCidKeyed; }

 private:
  PDMFStm source_;
  PDMFUseGXContext context_;
  FkCffRead* reader_ = nullptr;
  FkTopDict* top_ = nullptr;
  bool ok_ = false;
};

// The key under which the writer keeps a glyph: its CID, or its name.
std::string GlyphKey(const FkGlyphInfo& info) {
  if (info.flags & kFkGlyphCidKeyed) return std::to_string(info.cid);
  return info.name.text ? info.name.text : "";
}

// Whether each glyph of a font draws anything. A subset keeps the slots of the glyphs that it
// left out, with charstrings that draw nothing: such a slot is no glyph of the subset.
class DrawnProbe {
 public:
  static Map<std::string, bool> Of(const CFFRead& font) {
    DrawnProbe probe;
    FkGlyphCallbacks record{};
    record.direct = &probe;
    record.begin = Begin;
    record.move = [](FkGlyphCallbacks* r, float, float) { Draws(r); };
    record.line = [](FkGlyphCallbacks* r, float, float) { Draws(r); };
    record.curve = [](FkGlyphCallbacks* r, float, float, float, float, float, float) { Draws(r); };
    record.flex = [](FkGlyphCallbacks* r, float, float, float, float, float, float, float, float,
                     float, float, float, float, float) { Draws(r); };
    record.seac = [](FkGlyphCallbacks* r, float, float, int, int) { Draws(r); };
    Require(FkCffReadIterateGlyphs(font.reader(), &record) == 0, kErrInternal);
    return std::move(probe.drawn_);
  }

 private:
  static int Begin(FkGlyphCallbacks* record, FkGlyphInfo* info) {
    auto& probe = *static_cast<DrawnProbe*>(record->direct);
    probe.current_ = &probe.drawn_[GlyphKey(*info)];
    return kFkGlyphParse;
  }
  static void Draws(FkGlyphCallbacks* record) {
    auto& probe = *static_cast<DrawnProbe*>(record->direct);
    if (probe.current_) *probe.current_ = true;
  }

  Map<std::string, bool> drawn_;
  bool* current_ = nullptr;
};

// The font-wide values agree, so that one program can serve both.
bool Mergeable(const CFFRead& a, const CFFRead& b) {
  return a.ok() && b.ok() && a.top().FSType == b.top().FSType &&
         FkTopDictsDiffer(&a.top(), &b.top()) == 0;
}

class CFFWrite {
 public:
  CFFWrite(CFFRead& first, CFFRead* second, PDMFStm* destination);
  ~CFFWrite();
  CFFWrite(const CFFWrite&) = delete;
  CFFWrite& operator=(const CFFWrite&) = delete;

  // Raises kErrInternal when the fonts turn out not to agree (a code on two names, a name on two
  // charstrings, a FontName on two font DICTs) or the writing fails.
  void Merge();

 private:
  static CFFWrite& Self(FkGlyphCallbacks* record) {
    return *static_cast<CFFWrite*>(record->indirect);
  }
  static int GlyphBegin(FkGlyphCallbacks* record, FkGlyphInfo* info);
  static void GlyphEnd(FkGlyphCallbacks* record);
  void MapFontDicts(const CFFRead& font, Vector<int32_t>& map);
  void Feed(const CFFRead& font, const Vector<int32_t>* map);
  bool TakeCodes(const FkGlyphInfo& info);
  // An empty slot of the font being fed whose glyph the other font gives.
  bool IsLeftOut(const FkGlyphInfo& info) const;

  CFFRead& first_;
  CFFRead* second_;
  Vector<int32_t> first_map_, second_map_;
  PDMFUseGXContext context_;
  FkCffWriter* writer_ = nullptr;
  // Codes of name-keyed glyphs to the names they stand for, over both fonts.
  Map<int32_t, const char*> codes_;
  int (*writer_begin_)(FkGlyphCallbacks*, FkGlyphInfo*) = nullptr;
  void (*writer_end_)(FkGlyphCallbacks*) = nullptr;
  FkGlyphCallbacks glyphs_{};
  const Vector<int32_t>* current_map_ = nullptr;
  // Of each font, whether each of its glyphs draws anything; of a merge of two fonts only.
  Map<std::string, bool> first_drawn_, second_drawn_;
  bool feeding_first_ = true;
  bool ok_ = false;
};

CFFWrite::CFFWrite(CFFRead& first, CFFRead* second, PDMFStm* destination)
    : first_(first), second_(second), context_(nullptr, destination) {
  writer_ = FkCffWriteNew(context_.memory(), context_.streams(), kFkCffWriteVersion, kFkFigures);
  ok_ = writer_ && FkCffWriteBeginSet(writer_, kMergeWriterFlags) == 0 &&
        FkCffWriteBeginFont(writer_, nullptr) == 0;
  glyphs_ = FkCffWriteGlyphCallbacks;
  glyphs_.direct = writer_;
  glyphs_.indirect = this;
  writer_begin_ = glyphs_.begin;
  writer_end_ = glyphs_.end;
  glyphs_.begin = GlyphBegin;
  glyphs_.end = GlyphEnd;
}

CFFWrite::~CFFWrite() {
  if (!writer_) return;
  FkCffWriteEndFont(writer_, nullptr);
  FkCffWriteEndSet(writer_);
  FkCffWriteFree(writer_);
}

void CFFWrite::MapFontDicts(const CFFRead& font, Vector<int32_t>& map) {
  // A font DICT of a FontName the writer holds must be that font DICT.
  Require(FkCffWriteCheckFontDicts(writer_, &font.top()) == 0, kErrInternal);
  map.assign(static_cast<size_t>(std::max(font.top().FDArray_count, 0)), -1);
  Require(FkCffWriteAddFontDicts(writer_, &font.top(), map.data()) == 0, kErrInternal);
}

void CFFWrite::Feed(const CFFRead& font, const Vector<int32_t>* map) {
  current_map_ = map;
  const int result = FkCffReadIterateGlyphs(font.reader(), &glyphs_);
  Require(ok_, kErrInternal);
  Require(result == 0, kErrInternal);
}

void CFFWrite::Merge() {
  Require(ok_, kErrInternal);
  const bool cid_keyed = first_.cid_keyed();
  if (cid_keyed) {
    MapFontDicts(first_, first_map_);
    if (second_) MapFontDicts(*second_, second_map_);
  }
  if (second_) {
    first_drawn_ = DrawnProbe::Of(first_);
    second_drawn_ = DrawnProbe::Of(*second_);
  }
  Feed(first_, cid_keyed ? &first_map_ : nullptr);
  feeding_first_ = false;
  if (second_) Feed(*second_, cid_keyed ? &second_map_ : nullptr);
  // The first font's top DICT describes the merged font; its FDArray stays the reader's.
  const FkTopDict top = first_.top();
  FkCffWriter* writer = std::exchange(writer_, nullptr);
  const bool ended = FkCffWriteEndFont(writer, &top) == 0;
  const bool written = FkCffWriteEndSet(writer) == 0;
  FkCffWriteFree(writer);
  Require(ended && written, kErrInternal);
}

// Over both fonts one code never names two glyphs.
bool CFFWrite::TakeCodes(const FkGlyphInfo& info) {
  auto take = [&](int32_t code) {
    if (code == kUnencoded) return true;
    const auto found = codes_.find(code);
    if (found != codes_.end() && info.name.text &&
        (!found->second || std::strcmp(found->second, info.name.text) != 0)) {
      return false;
    }
    codes_[code] = info.name.text;
    return true;
  };
  if (!take(info.encoding.code)) return false;
  for (const FkCodeNode* node = info.encoding.next; node; node = node->next) {
    if (!take(node->code)) return false;
  }
  return true;
}

bool CFFWrite::IsLeftOut(const FkGlyphInfo& info) const {
  const std::string key = GlyphKey(info);
  const Map<std::string, bool>& own = feeding_first_ ? first_drawn_ : second_drawn_;
  const Map<std::string, bool>& other = feeding_first_ ? second_drawn_ : first_drawn_;
  const auto mine = own.find(key);
  if (mine == own.end() || mine->second) return false;
  const auto theirs = other.find(key);
  if (theirs == other.end()) return false;
  // The first font's .notdef stands first in the merged font whatever it draws.
  if (feeding_first_) {
    const bool notdef = (info.flags & kFkGlyphCidKeyed) ? info.cid == 0 : key == ".notdef";
    return !notdef && theirs->second;
  }
  return true;
}

int CFFWrite::GlyphBegin(FkGlyphCallbacks* record, FkGlyphInfo* info) {
  CFFWrite& self = Self(record);
  if (!self.ok_) return kFkGlyphQuit;
  // The glyph takes the writer's number of its font DICT at its end: the reader still parses
  // it with its own font DICT's subroutines.
  if (self.current_map_) {
    const Vector<int32_t>& map = *self.current_map_;
    if (info->fd >= map.size() || map[info->fd] < 0 || map[info->fd] > UINT8_MAX) {
      self.ok_ = false;
      return kFkGlyphQuit;
    }
  }
  if (!(info->flags & kFkGlyphCidKeyed) && self.second_ && !self.TakeCodes(*info)) {
    self.ok_ = false;
    return kFkGlyphQuit;
  }
  if (self.second_ && self.IsLeftOut(*info)) return kFkGlyphSkip;
  // A glyph the writer refuses (a name-keyed glyph without a name) would corrupt the program.
  if (self.writer_begin_(record, info) != kFkGlyphParse) {
    self.ok_ = false;
    return kFkGlyphQuit;
  }
  return kFkGlyphParse;
}

void CFFWrite::GlyphEnd(FkGlyphCallbacks* record) {
  CFFWrite& self = Self(record);
  FkGlyphInfo* info = record->info;
  const uint8_t own_fd = info->fd;
  if (self.current_map_) info->fd = static_cast<uint8_t>((*self.current_map_)[own_fd]);
  self.writer_end_(record);
  info->fd = own_fd;
  switch (FkCffWriteStatus(static_cast<FkCffWriter*>(record->direct))) {
    case kFkCffwNoMemory:
    case kFkCffwDestinationError:
    case kFkCffwTemporaryError:
    case kFkCffwBadDict:
    case kFkCffwDifferent:  // one name, two charstrings
      self.ok_ = false;
      break;
    default:  // kFkCffwIdentical among them: a glyph in both fonts is written once
      break;
  }
}

// Feeds the listed glyphs of a CID-keyed font to the writer under their new CIDs, one pass for
// each CID that a glyph takes.
class CFFRekey {
 public:
  CFFRekey(CFFRead& font, const Map<uint16_t, Vector<uint16_t>>& cids, PDMFStm* destination)
      : font_(font), cids_(cids), context_(nullptr, destination) {
    writer_ = FkCffWriteNew(context_.memory(), context_.streams(), kFkCffWriteVersion, kFkFigures);
    ok_ = writer_ && FkCffWriteBeginSet(writer_, CFFW_EMBED | CFFW_KEEP_BLUES) == 0 &&
          FkCffWriteBeginFont(writer_, nullptr) == 0;
    glyphs_ = FkCffWriteGlyphCallbacks;
    glyphs_.direct = writer_;
    glyphs_.indirect = this;
    writer_begin_ = glyphs_.begin;
    glyphs_.begin = GlyphBegin;
  }
  ~CFFRekey() {
    if (!writer_) return;
    FkCffWriteEndFont(writer_, nullptr);
    FkCffWriteEndSet(writer_);
    FkCffWriteFree(writer_);
  }
  CFFRekey(const CFFRekey&) = delete;
  CFFRekey& operator=(const CFFRekey&) = delete;

  void Write(const CIDCollection& collection) {
    Require(ok_ && font_.cid_keyed(), kErrInternal);
    size_t passes = 0;
    for (const auto& [glyph, cids] : cids_) passes = std::max(passes, cids.size());
    for (pass_ = 0; pass_ < passes; ++pass_) {
      const int result = FkCffReadIterateGlyphs(font_.reader(), &glyphs_);
      Require(ok_ && result == 0 && FkCffWriteStatus(writer_) == 0, kErrInternal);
    }
    const String registry(collection.registry), ordering(collection.ordering);
    FkTopDict top = font_.top();
    top.cid.Registry = {registry.c_str(), kFkNoSid};
    top.cid.Ordering = {ordering.c_str(), kFkNoSid};
    top.cid.Supplement = collection.supplement;
    FkCffWriter* writer = std::exchange(writer_, nullptr);
    const bool ended = FkCffWriteEndFont(writer, &top) == 0;
    const bool written = FkCffWriteEndSet(writer) == 0;
    FkCffWriteFree(writer);
    Require(ended && written, kErrInternal);
  }

 private:
  static int GlyphBegin(FkGlyphCallbacks* record, FkGlyphInfo* info) {
    auto& self = *static_cast<CFFRekey*>(record->indirect);
    if (!self.ok_) return kFkGlyphQuit;
    const auto found = self.cids_.find(info->index);
    if (found == self.cids_.end() || self.pass_ >= found->second.size()) return kFkGlyphSkip;
    // The writer keeps the record until the set is written, and each CID needs its own.
    // The record of a glyph the reader has parsed before is a new glyph of the writer's all the
    // same.
    FkGlyphInfo& copy = self.infos_.emplace_back(*info);
    copy.cid = found->second[self.pass_];
    copy.flags &= ~kFkGlyphParsed;
    if (self.writer_begin_(record, &copy) != kFkGlyphParse) {
      self.ok_ = false;
      return kFkGlyphQuit;
    }
    return kFkGlyphParse;
  }

  CFFRead& font_;
  const Map<uint16_t, Vector<uint16_t>>& cids_;
  PDMFUseGXContext context_;
  FkCffWriter* writer_ = nullptr;
  FkGlyphCallbacks glyphs_{};
  int (*writer_begin_)(FkGlyphCallbacks*, FkGlyphInfo*) = nullptr;
  std::deque<FkGlyphInfo> infos_;
  size_t pass_ = 0;
  bool ok_ = false;
};

// The program that `write` gives, or none when it gives none or raises; what it raised goes to
// `caught` when that is given.
template <typename Write>
std::optional<Bytes> WriteCatching(KSErrorCode* caught, Write&& write) {
  std::optional<Bytes> written;
  const KSErrorCode error = Try([&] { written = write(); });
  if (caught) *caught = error;
  return written;
}

}  // namespace

std::optional<Bytes> PDMFRekeyCFF(ByteSpan program, const Map<uint16_t, Vector<uint16_t>>& cids,
                                  const CIDCollection& collection, KSErrorCode* caught) {
  return WriteCatching(caught, [&]() -> std::optional<Bytes> {
    CFFRead font(program);
    if (!font.ok() || !font.cid_keyed()) return std::nullopt;
    PDMFStm out;
    CFFRekey(font, cids, &out).Write(collection);
    return std::move(out.data);
  });
}

std::optional<Bytes> PDMFMergeCFF(ByteSpan first, ByteSpan second, KSErrorCode* caught) {
  return WriteCatching(caught, [&]() -> std::optional<Bytes> {
    CFFRead a(first), b(second);
    if (!Mergeable(a, b)) return std::nullopt;
    PDMFStm out;
    CFFWrite(a, &b, &out).Merge();
    return std::move(out.data);
  });
}

}  // namespace zolf::merging
