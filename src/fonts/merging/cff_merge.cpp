// Merging two CFF subsets of one font: every glyph of both fed through the CFF writer, one glyph
// per name (or CID) and one font DICT per FontName.
#include <cstring>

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

  // Raises kErrBadFont when the fonts turn out not to merge.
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
  Require(FkCffWriteCheckFontDicts(writer_, &font.top()) == 0, kErrBadFont);
  map.assign(static_cast<size_t>(std::max(font.top().FDArray_count, 0)), -1);
  Require(FkCffWriteAddFontDicts(writer_, &font.top(), map.data()) == 0, kErrBadFont);
}

void CFFWrite::Feed(const CFFRead& font, const Vector<int32_t>* map) {
  current_map_ = map;
  const int result = FkCffReadIterateGlyphs(font.reader(), &glyphs_);
  Require(ok_ && result == 0, kErrBadFont);
}

void CFFWrite::Merge() {
  Require(ok_, kErrBadFont);
  const bool cid_keyed = first_.cid_keyed();
  if (cid_keyed) {
    MapFontDicts(first_, first_map_);
    if (second_) MapFontDicts(*second_, second_map_);
  }
  Feed(first_, cid_keyed ? &first_map_ : nullptr);
  if (second_) Feed(*second_, cid_keyed ? &second_map_ : nullptr);
  // The first font's top DICT describes the merged font; its FDArray stays the reader's.
  const FkTopDict top = first_.top();
  FkCffWriter* writer = std::exchange(writer_, nullptr);
  const bool ended = FkCffWriteEndFont(writer, &top) == 0;
  const bool written = FkCffWriteEndSet(writer) == 0;
  FkCffWriteFree(writer);
  Require(ended && written, kErrBadFont);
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
    case kFkCffwDifferent:
      self.ok_ = false;
      break;
    default:  // kFkCffwIdentical among them: a glyph in both fonts is written once
      break;
  }
}

}  // namespace

std::optional<Bytes> PDMFMergeCFF(ByteSpan first, ByteSpan second, KSErrorCode* caught) {
  std::optional<Bytes> merged;
  const KSErrorCode error = Try([&] {
    CFFRead a(first), b(second);
    if (!Mergeable(a, b)) return;
    PDMFStm out;
    CFFWrite(a, &b, &out).Merge();
    merged = std::move(out.data);
  });
  if (caught) *caught = error;
  return merged;
}

}  // namespace zolf::merging
