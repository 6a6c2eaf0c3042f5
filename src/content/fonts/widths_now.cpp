// Widths written into the dictionaries of fonts made from installed faces: /Widths with
// /FirstChar and /LastChar for a simple font, /DW and /W in the descendant of a Type 0 font.
#include <algorithm>

#include "content/fonts/element_font_create.h"
#include "content/model/document_record.h"
#include "runtime/atoms.h"

using namespace zolf;

namespace {

struct CIDWidth {
  uint16_t cid;
  uint16_t width;
};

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

// The /W array of records: ranges of one width, lists of different ones (ISO 32000-1, 9.7.4.3).
CosObj WArray(CosDoc doc, Vector<CIDWidth> records) {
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

void WriteCIDWidths(_t_PDEFont& font, CosDoc doc, CosObj target, bool own) {
  const CosObj descendant = CosArrayGet(CosDictGet(target, atoms::DescendantFonts), 0);
  CosDictPut(descendant, atoms::DW, CosNewInteger(doc, false, 1000));
  const Ref<CodePointsRec> codes =
      PDEFindDocRecord(doc) ? PDEFindDocRecord(doc)->resources().FindCodePoints(&font) : nullptr;
  Vector<CIDWidth> records;
  if (codes) {
    const _t_PDSysEncoding* encoding = font.sys_encoding();
    const bool identity = font.IsIdentity();
    bool seen_zero_code = false;
    for (const auto& [key, length] : codes->codes) {
      const Vector<uint8_t> bytes = CodeBytes(key, length);
      uint32_t code = 0;
      for (const uint8_t byte : bytes) code = code << 8 | byte;
      uint32_t cid = code;
      if (!identity) {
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
          glyph_codes ? cid
                      : font.gx_font_inst->GetGlyphID(static_cast<uint16_t>(identity ? cid : code));
      const uint16_t width = font.GetGlyphWidth(glyph);
      if (identity && cid != 0 && width == 0) continue;
      if (width == 1000 && code != 0) continue;
      records.push_back({static_cast<uint16_t>(cid), width});
    }
  }
  if (!records.empty()) CosDictPut(descendant, atoms::W, WArray(doc, std::move(records)));
  if (own) font.ClearCreateNeedFlags(kPDEFontCreateNeedWidths);
}

}  // namespace

namespace zolf {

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
