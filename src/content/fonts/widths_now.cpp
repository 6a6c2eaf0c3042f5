// Widths written into the dictionaries of fonts made from installed faces: /Widths with
// /FirstChar and /LastChar for a simple font, /DW and /W in the descendant of a Type 0 font.
#include <algorithm>
#include <cstdlib>

#include "content/fonts/element_font_create.h"
#include "content/model/document_record.h"
#include "glyphs/face.h"
#include "runtime/atoms.h"

using namespace zolf;

namespace {

constexpr int32_t kVerticalAdvance = -1000;

// The bytes of a recorded code.
Vector<uint8_t> CodeBytes(uint32_t key, uint32_t length) {
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(key >> (8 * i));
  length = std::clamp<uint32_t>(length, 1, 4);
  return Vector<uint8_t>(bytes + 4 - length, bytes + 4);
}

// The dictionary that `doc` holds for the font, or null.
CosObj TargetDictionary(_t_PDEFont& font, CosDoc doc, bool* own) {
  *own = doc == PDECosObjGetDocNoRaise(font.cos_obj());
  if (*own) return font.cos_obj().handle();
  CosObj copy = kCosNullObj;
  if (!PDEDocResFindFontCosObj(doc, font, &copy)) return kCosNullObj;
  return copy;
}

}  // namespace

namespace zolf {

void PDEFontWriteSimpleWidthsOfCodes(_t_PDEFont& font, CosDoc doc, CosObj target,
                                     const Vector<uint32_t>& codes) {
  Require(font.gx_font_inst != nullptr, kErrBadParameter);
  uint16_t widths[256] = {};
  for (const uint32_t code : codes) {
    if (code < 256) widths[code] = font.GetGlyphWidth(font.gx_font_inst->GetGlyphID(code));
  }
  int first = 255;
  int last = 255;
  const auto nonzero = [](uint16_t width) { return width != 0; };
  if (const auto* found = std::find_if(std::begin(widths), std::end(widths), nonzero);
      found != std::end(widths)) {
    first = static_cast<int>(found - widths);
    last = static_cast<int>(std::find_if(std::rbegin(widths), std::rend(widths), nonzero).base() -
                            widths) -
           1;
  }
  const CosObj array = CosNewArray(doc, false, last - first + 1);
  for (int code = first; code <= last; ++code) {
    CosArrayPut(array, code - first, CosNewInteger(doc, false, widths[code]));
  }
  CosDictPut(target, atoms::Widths, array);
  CosDictPut(target, atoms::FirstChar, CosNewInteger(doc, false, first));
  CosDictPut(target, atoms::LastChar, CosNewInteger(doc, false, last));
}

}  // namespace zolf

namespace {

void WriteSimpleWidths(_t_PDEFont& font, CosDoc doc, CosObj target, bool all_codes) {
  Vector<uint32_t> codes;
  if (all_codes) {
    for (uint32_t code = 0; code < 256; ++code) codes.push_back(code);
  } else {
    const Ref<CodePointsRec> points =
        PDEFindDocRecord(doc) ? PDEFindDocRecord(doc)->resources().FindCodePoints(&font) : nullptr;
    Require(points != nullptr, kErrPDEFontWidths);
    for (const auto& [key, length] : points->codes) {
      const Vector<uint8_t> bytes = CodeBytes(key, length);
      if (bytes.size() == 1) codes.push_back(bytes[0]);
    }
  }
  PDEFontWriteSimpleWidthsOfCodes(font, doc, target, codes);
}

}  // namespace

namespace zolf {

// The /W array of records: ranges of one width, lists of different ones (ISO 32000-1, 9.7.4.3).
CosObj PDEFontWArray(CosDoc doc, Vector<CIDWidth> records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const CIDWidth& a, const CIDWidth& b) { return a.cid < b.cid; });
  records.erase(std::unique(records.begin(), records.end(),
                            [](const CIDWidth& a, const CIDWidth& b) { return a.cid == b.cid; }),
                records.end());
  const CosObj w = CosNewArray(doc, false, 100);
  int32_t at = 0;
  const auto add = [&](CosObj array, int32_t& index, int32_t value) {
    CosArrayInsert(array, index++, CosNewInteger(doc, false, value));
  };
  for (size_t i = 0; i < records.size();) {
    const CIDWidth& start = records[i];
    const bool next = i + 1 < records.size() && records[i + 1].cid == start.cid + 1;
    if (next && records[i + 1].width == start.width) {
      size_t end = i + 1;
      while (end + 1 < records.size() && records[end + 1].cid == records[end].cid + 1 &&
             records[end + 1].width == start.width) {
        ++end;
      }
      add(w, at, start.cid);
      add(w, at, records[end].cid);
      add(w, at, start.width);
      i = end + 1;
      continue;
    }
    size_t end = i;
    if (next) {
      // A pair of equal neighbours ends the list before that pair.
      while (end + 1 < records.size() && records[end + 1].cid == records[end].cid + 1 &&
             !(end + 2 < records.size() && records[end + 2].cid == records[end + 1].cid + 1 &&
               records[end + 2].width == records[end + 1].width)) {
        ++end;
      }
    }
    add(w, at, start.cid);
    const CosObj list = CosNewArray(doc, false, static_cast<int32_t>(end - i + 1));
    int32_t in_list = 0;
    for (size_t k = i; k <= end; ++k) add(list, in_list, records[k].width);
    CosArrayInsert(w, at++, list);
    i = end + 1;
  }
  return w;
}

// The /W2 array of records: each run of neighbours with the same origin as one range over the CIDs
// from its first to its last, each other record as a range of its own (ISO 32000-1, 9.7.4.3).
CosObj PDEFontW2Array(CosDoc doc, Vector<CIDVertical> records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const CIDVertical& a, const CIDVertical& b) { return a.cid < b.cid; });
  const CosObj w2 = CosNewArray(doc, false, 100);
  int32_t at = 0;
  const auto add = [&](int32_t value) {
    CosArrayInsert(w2, at++, CosNewInteger(doc, false, value));
  };
  for (size_t i = 0; i < records.size();) {
    size_t end = i;
    while (end + 1 < records.size() && records[end + 1].vx == records[i].vx &&
           records[end + 1].vy == records[i].vy) {
      ++end;
    }
    add(records[i].cid);
    add(records[end].cid);
    add(kVerticalAdvance);
    add(records[i].vx);
    add(records[i].vy);
    i = end + 1;
  }
  return w2;
}

}  // namespace zolf

namespace {

// The vertical origins of a vertical font's CIDs: one /DW2 for all when every origin lies half
// the width across and at one height, else /W2.
class VerticalOrigins {
 public:
  explicit VerticalOrigins(const Face* face) : face_(face) {}

  void Add(uint16_t cid, GlyphID glyph, uint16_t width) {
    const std::optional<VerticalOrigin> origin =
        face_ ? face_->VerticalOriginOf(glyph) : std::nullopt;
    const auto rounded = [](float value) { return static_cast<int32_t>(value + 0.5f); };
    const int32_t vx = origin ? rounded(origin->vx) : 0;
    const int32_t vy = origin ? rounded(origin->vy) : 0;
    records_.push_back({cid, vx, vy});
    if (vx != 0 && std::abs(vx - width / 2) > 1) common_ = false;
    if (vy != 0) {
      if (common_vy_ == 0) common_vy_ = vy;
      if (vy != common_vy_) common_ = false;
    }
  }

  void Write(CosDoc doc, CosObj descendant) const {
    if (common_ && common_vy_ > 0) {
      const CosObj dw2 = CosNewArray(doc, false, 2);
      CosArrayPut(dw2, 0, CosNewInteger(doc, false, common_vy_));
      CosArrayPut(dw2, 1, CosNewInteger(doc, false, kVerticalAdvance));
      CosDictPut(descendant, atoms::DW2, dw2);
    } else if (!records_.empty()) {
      CosDictPut(descendant, atoms::W2, PDEFontW2Array(doc, records_));
    }
  }

 private:
  const Face* face_;
  Vector<CIDVertical> records_;
  bool common_ = true;
  int32_t common_vy_ = 0;
};

Ref<CodePointsRec> ShownCodes(_t_PDEFont& font, CosDoc doc) {
  return PDEFindDocRecord(doc) ? PDEFindDocRecord(doc)->resources().FindCodePoints(&font) : nullptr;
}

bool MadeForAllGlyphs(const _t_PDEFont& font) {
  return (font.map_flags() & (kPDEFontWidthsOfAllGlyphs | kPDEFontAllGlyphs)) != 0;
}

void WriteCIDWidths(_t_PDEFont& font, CosDoc doc, CosObj target, bool own) {
  const CosObj descendant = CosArrayGet(CosDictGet(target, atoms::DescendantFonts), 0);
  CosDictPut(descendant, atoms::DW, CosNewInteger(doc, false, 1000));
  const Ref<CodePointsRec> codes = ShownCodes(font, doc);
  Vector<CIDWidth> records;
  const bool vertical = font.sys_encoding() && font.sys_encoding()->IsVertical() &&
                        font.gx_font_inst && font.gx_font_inst_h;
  const Face* face = font.gx_font_inst ? font.gx_font_inst->font()->face() : nullptr;
  VerticalOrigins origins(face);
  // Every code of the font, or the codes shown, then the glyphs that glyph runs added and no
  // shown code stands for, each as a two-byte code of its id.
  const uint32_t map = font.map_flags();
  const bool all_glyphs = MadeForAllGlyphs(font);
  // With nothing to measure the widths would all be left to /DW.
  Require(PDEFontHasCIDWidthsToMeasure(font, doc), kErrBadParameter);
  Require(all_glyphs || !(map & kPDEFontEmbedWholeProgram), kErrBadParameter);
  Vector<Vector<uint8_t>> shown;
  HashSet<uint32_t> shown_codes;
  if (all_glyphs) {
    for (const FontCode& code : PDEFontAllCodes(font)) {
      Vector<uint8_t>& bytes = shown.emplace_back(code.length);
      for (uint32_t i = 0; i < code.length; ++i) {
        bytes[i] = static_cast<uint8_t>(code.code >> (8 * (code.length - 1 - i)));
      }
    }
  } else if (codes) {
    for (const auto& [key, length] : codes->codes) {
      shown.push_back(CodeBytes(key, length));
      uint32_t code = 0;
      for (const uint8_t byte : shown.back()) code = code << 8 | byte;
      shown_codes.insert(code);
    }
  }
  for (const auto& [glyph, width] : font.added_glyphs) {
    if (all_glyphs || shown_codes.contains(glyph)) continue;
    shown.push_back({static_cast<uint8_t>(glyph >> 8), static_cast<uint8_t>(glyph)});
  }
  if (!shown.empty()) {
    const _t_PDSysEncoding* encoding = font.sys_encoding();
    const bool identity = font.IsIdentity();
    bool seen_zero_code = false;
    bool seen_zero_glyph = false;
    for (const Vector<uint8_t>& bytes : shown) {
      uint32_t code = 0;
      for (const uint8_t byte : bytes) code = code << 8 | byte;
      uint32_t cid = code;
      // Code 0 carries the width of .notdef as CID 0, whatever CID the CMap gives it: the CID it
      // maps to belongs to another code, whose width it must not take.
      if (!identity && code != 0) {
        const CMapCode mapped = encoding->GetCMap().Lookup(ByteSpan(bytes.data(), bytes.size()));
        if (mapped.kind != CMapValueKind::kCID) continue;
        cid = mapped.value;
      }
      if (code == 0) {
        if (seen_zero_code) continue;
        seen_zero_code = true;
      }
      // A font whose codes are glyph ids has CIDs that are glyph ids too.
      const bool glyph_codes = (font.map_flags() & kPDEFontCodesAreGlyphIDs) != 0;
      const GlyphID glyph =
          glyph_codes ? cid : font.gx_font_inst->GetGlyphID(identity ? cid : code);
      // Only the first code without a glyph gets the width of .notdef; the others keep /DW.
      if (glyph == 0) {
        if (seen_zero_glyph) continue;
        seen_zero_glyph = true;
      }
      const uint16_t width = font.GetGlyphWidth(glyph);
      if (identity && cid != 0 && width == 0) continue;
      if (width != 1000 || code == 0) records.push_back({static_cast<uint16_t>(cid), width});
      // The vertical form is the glyph drawn in vertical writing.
      if (vertical) {
        origins.Add(static_cast<uint16_t>(cid),
                    font.vert_subst && face ? face->VerticalForm(glyph) : glyph, width);
      }
    }
  }
  if (!records.empty()) CosDictPut(descendant, atoms::W, PDEFontWArray(doc, std::move(records)));
  if (vertical) origins.Write(doc, descendant);
  if (own && all_glyphs) font.ClearCreatorNeedFlags(kPDEFontCreateNeedWidths);
  if (own) font.ClearCreateNeedFlags(kPDEFontCreateNeedWidths);
}

}  // namespace

namespace zolf {

bool PDEFontHasCIDWidthsToMeasure(_t_PDEFont& font, CosDoc doc) {
  if (MadeForAllGlyphs(font) || !font.added_glyphs.empty()) return true;
  const Ref<CodePointsRec> codes = ShownCodes(font, doc);
  return codes && !codes->codes.empty();
}

void PDEFontCreateWidthsNowIn(_t_PDEFont& font, CosDoc doc) {
  if (!font.NeedsWidths()) return;
  if (!doc) doc = PDECosObjGetDocNoRaise(font.cos_obj());
  bool own = false;
  const CosObj target = TargetDictionary(font, doc, &own);
  if (CosObjEqual(target, kCosNullObj) && !font.IsTresk()) return;
  Require(font.gx_font_inst != nullptr, kErrBadParameter);
  if (font.IsTresk()) {
    for (uint32_t i = 0; i < font.component_count(); ++i) {
      PDEFontCreateWidthsNowIn(*font.GetComponentFont(i), doc);
    }
  } else if (font.IsType0()) {
    WriteCIDWidths(font, doc, target, own);
  } else {
    const uint32_t map = font.map_flags();
    const bool all_codes = !((map & kPDEFontCreateSubsetMap) && (map & kPDEFontWidthsOfUsedCodes));
    WriteSimpleWidths(font, doc, target, all_codes);
  }
  if (own) font.ClearCreateNeedFlags(kPDEFontCreateNeedWidths);
}

}  // namespace zolf
