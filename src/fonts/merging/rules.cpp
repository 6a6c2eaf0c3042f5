// The rules that decide whether a font or descriptor merges into one already seen, and that
// rewrite the kept one so that it serves both.
#include <set>

#include "cos/objects/views.h"
#include "fonts/merging/compare.h"
#include "fonts/merging/records.h"
#include "fonts/merging/widths.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::merging {
namespace {

bool IsSimple(KSAtom subtype) { return subtype == atoms::Type1 || subtype == atoms::TrueType; }
bool IsCID(KSAtom subtype) {
  return subtype == atoms::CIDFontType0 || subtype == atoms::CIDFontType2;
}

// Names with their slashes, ordered by bytes and then by length.
using NameSet = std::set<String>;

NameSet ReadCharSet(CosDict descriptor) {
  NameSet names;
  const auto text = descriptor.FindString(atoms::CharSet);
  if (!text) return names;
  size_t at = 0;
  // "/A/B/C" gives three names, slashes included. Searching from `at + 1` makes each turn move on,
  // and text that does not start with a slash gives no names.
  while (at < text->size() && (*text)[at] == '/') {
    const size_t next = text->find('/', at + 1);
    const size_t end = next == std::string_view::npos ? text->size() : next;
    names.emplace(text->substr(at, end - at));
    at = end;
  }
  return names;
}

struct SimpleWidths {
  CosArray widths;
  int32_t first = 0;
  int32_t last = 0;

  // Callers pass codes outside this font's own range, so they must test the result for null.
  CosValue At(int32_t code) const { return widths.Get(code - first); }
};

// Nothing when Widths is not an array; raises kErrExpectedNumber for a missing or non-numeric
// FirstChar or LastChar beside an array.
std::optional<SimpleWidths> ReadSimpleWidths(CosDict font) {
  const CosValue widths = font.Get(atoms::Widths);
  if (!widths.IsArray()) return std::nullopt;
  const auto first = font.FindInt(atoms::FirstChar);
  const auto last = font.FindInt(atoms::LastChar);
  Require(first && last, kErrExpectedNumber);
  return SimpleWidths{widths, *first, *last};
}

// Absent from both counts as the same; present in one does not, even if it spells out the default,
// such as DW 1000.
bool SameEntry(CosDict a, CosDict b, KSAtom key) {
  const bool in_a = a.Has(key), in_b = b.Has(key);
  return in_a == in_b && (!in_a || PDMFCosObjsEqual(a.Get(key), b.Get(key)));
}

// Nothing when the entry cannot be read, which is logged.
std::optional<MergeWidthTable> ReadMergeTable(CosDict font, KSAtom key) {
  MergeWidthTable table = PDFontNewMergeWidthTable(key);
  const KSErrorCode error = Try([&] { PDFontReadMergeWidths(font, key, table); });
  if (error == kNoError) return table;
  LogHandled(font, error, __FILE__, __LINE__);
  return std::nullopt;
}

// {3: 500, 5: 600} agrees with {5: 600, 7: 400}, since only CID 5 is in both; with 610 for CID 5
// in one of them it would not.
template <class Table>
bool AgreeOnShared(const Table& a, const Table& b) {
  for (const auto& [cid, value] : a)
    if (const auto found = b.find(cid); found != b.end() && found->second != value) return false;
  return true;
}

}  // namespace

// The tests of the records come first because they change nothing. After them the outcome depends
// on who embeds a program: both, this record, the other, or neither.
bool MFDesc::MergeWith(const MFDesc& other) {
  if (!MatchesBeforePrograms(other)) return false;
  const bool mine = font_file_key != kNoAtom, theirs = other.font_file_key != kNoAtom;
  if (mine && theirs) {
    // The programs are merged first, as that step can refuse; CharSet and CIDSet are touched only
    // once it has succeeded.
    if (font_file_key != other.font_file_key || !PDMFMergeFontFiles(*this, other)) return false;
    MergeCharSet(other);
    MergeCIDSet(other);
    return true;
  }
  // A complete program serves a font that embeds none; a subset serves only its own glyphs.
  if (mine) return font_subtype != kNoAtom && tag.empty();
  if (theirs) {
    // A record made with a null font, as MFFont::MergeWith makes its two, has no subtype and is
    // refused here and in the case above.
    if (other.font_subtype == kNoAtom || !other.tag.empty()) return false;
    PDMFCopyEntry(*this, other, other.font_file_key);
    font_file_key = other.font_file_key;
  }
  return true;
}

void MFDesc::MergeCharSet(const MFDesc& other) const {
  const CosDict kept(object);
  NameSet names = ReadCharSet(kept);
  const NameSet more = ReadCharSet(CosDict(other.object));
  // A list for one font alone would leave out the other's glyphs, so the entry goes when either
  // list is empty.
  if (names.empty() || more.empty()) {
    kept.Remove(atoms::CharSet);
    return;
  }
  names.insert(more.begin(), more.end());
  String text;
  for (const String& name : names) text += name;
  kept.Put(atoms::CharSet, CosValue::NewString(CosObjGetDoc(object), text));
}

void MFDesc::MergeCIDSet(const MFDesc& other) const {
  const CosDict kept(object), theirs(other.object);
  if (!theirs.Has(atoms::CIDSet)) {
    kept.Remove(atoms::CIDSet);
    return;
  }
  if (!kept.Has(atoms::CIDSet)) return;
  const KSErrorCode error = Try([&] {
    Bytes merged = kept.FindStream(atoms::CIDSet).ReadAll(kCosOpenFiltered);
    const Bytes more = theirs.FindStream(atoms::CIDSet).ReadAll(kCosOpenFiltered);
    // Each bit stands for a CID, so OR gives the union: 0xC0 and 0x60 give 0xE0. Bytes past the
    // kept set's end are appended.
    for (size_t i = 0; i < more.size(); ++i) {
      if (i < merged.size()) {
        merged[i] |= more[i];
      } else {
        merged.push_back(more[i]);
      }
    }
    const CosDoc doc = CosObjGetDoc(object);
    const CosDict attributes =
        CosDict::New(doc, {{atoms::Filter, CosValue::Name(atoms::FlateDecode)}});
    kept.Put(atoms::CIDSet, CosStream::New(doc, ByteSpan(merged), attributes));
  });
  if (error != kNoError) LogHandled(kept, error, __FILE__, __LINE__);
}

bool MFFont::WidthsCompatible(const MFFont& other) const {
  const CosDict mine(object), theirs(other.object);
  if (IsSimple(subtype)) {
    std::optional<SimpleWidths> a, b;
    // A Widths array without its codes cannot be compared: the fonts stay apart.
    const KSErrorCode error = Try([&] {
      a = ReadSimpleWidths(mine);
      b = ReadSimpleWidths(theirs);
    });
    if (error != kNoError) {
      LogHandled(mine, error, __FILE__, __LINE__);
      return false;
    }
    if (!a || !b) return false;
    // 64-bit arithmetic keeps `last - first + 1` from overflowing when the codes are at the ends
    // of the 32-bit range.
    const int64_t first = std::min(a->first, b->first), last = std::max(a->last, b->last);
    if (last - first + 1 > limits::kMergeWidthCodes) return false;
    for (int64_t code = first; code <= last; ++code) {
      const CosValue x = a->At(static_cast<int32_t>(code)), y = b->At(static_cast<int32_t>(code));
      // A code with no width in one font is no conflict. Where both have one, both must be
      // integers, so equal real widths still keep the fonts apart.
      if (x.IsNull() || y.IsNull()) continue;
      if (!x.IsInteger() || !y.IsInteger() || x.AsInt() != y.AsInt()) return false;
    }
    return true;
  }
  if (!IsCID(subtype)) return false;
  // CIDs not listed in W or W2 fall back on these, so a difference would change their metrics.
  if (!SameEntry(mine, theirs, atoms::DW) || !SameEntry(mine, theirs, atoms::DW2)) return false;
  for (const KSAtom key : {atoms::W, atoms::W2}) {
    if (!mine.Has(key) || !theirs.Has(key)) continue;
    const auto a = ReadMergeTable(mine, key), b = ReadMergeTable(theirs, key);
    if (a && b &&
        !(AgreeOnShared(a->widths, b->widths) && AgreeOnShared(a->vertical, b->vertical))) {
      return false;
    }
  }
  return true;
}

// Codes 65 to 67 joined by 66 to 70 give a new array of six entries for 65 to 70. When the other
// range lies inside this one, the array is rewritten in place.
bool MFFont::MergeWidths(const MFFont& other, int32_t default_width) const {
  const CosDict mine(object), theirs(other.object);
  const CosDoc doc = CosObjGetDoc(object);
  if (IsSimple(subtype)) {
    const auto a = ReadSimpleWidths(mine);
    const auto b = ReadSimpleWidths(theirs);
    if (!a || !b) return false;
    const int32_t first = std::min(a->first, b->first), last = std::max(a->last, b->last);
    if (last < first || int64_t{last} - first + 1 > limits::kMergeWidthCodes) return false;
    const bool rebuilt = b->first < a->first || b->last > a->last;
    CosArray target = a->widths;
    if (rebuilt) {
      target = CosArray::New(doc, a->widths.IsIndirect() ? CosKind::kIndirect : CosKind::kDirect);
      target.Resize(last - first + 1);
    }
    bool changed = rebuilt;
    for (int32_t code = first; code <= last; ++code) {
      CosValue width = a->At(code);
      // This font's width wins; a missing or zero one is filled from the other font.
      if (width.IsNull() || (width.IsNumber() && *width.AsNumber() == 0)) width = b->At(code);
      // A real width stays as it is written.
      if (width.IsNumber() && *width.AsNumber() != 0) {
        target.Put(code - first, width.AsInt() && width.IsInteger()
                                     ? CosValue::Int(*width.AsInt())
                                     : CosValue::Real(*width.AsNumber()));
        changed = true;
      } else if (rebuilt) {
        // A new array needs a value in each gap; in the old array, gaps stay as they are.
        target.Put(code - first, CosValue::Int(default_width));
      }
    }
    mine.Put(atoms::Widths, target);
    mine.PutInt(atoms::FirstChar, first);
    mine.PutInt(atoms::LastChar, last);
    return changed;
  }
  if (!IsCID(subtype)) return false;
  bool changed = false;
  for (const KSAtom key : {atoms::W, atoms::W2}) {
    if (!mine.Has(key) && !theirs.Has(key)) continue;
    MergeWidthTable table = PDFontNewMergeWidthTable(key);
    const KSErrorCode error = Try([&] {
      // Both entries go into one table, so it covers the CIDs of either font. If reading fails,
      // the kept entry stays as it is and the loop goes on.
      PDFontReadMergeWidths(theirs, key, table);
      PDFontReadMergeWidths(mine, key, table);
    });
    if (error != kNoError) {
      LogHandled(mine, error, __FILE__, __LINE__);
      continue;
    }
    mine.Put(key, key == atoms::W ? PDMFBuildCIDWidthArray(doc, table.widths)
                                  : PDMFBuildCIDWidthArray(doc, table.vertical));
    changed = true;
  }
  return changed;
}

// The kept font's own ToUnicode is never extended; the other's is taken only when there is none.
void MFFont::TakeToUnicode(const MFFont& other) const {
  if (!CosDict(object).Has(atoms::ToUnicode) && CosDict(other.object).Has(atoms::ToUnicode))
    PDMFCopyEntry(*this, other, atoms::ToUnicode);
}

bool MFFont::MatchesBeforeDescriptors(const MFFont& other) const {
  if (!valid || !other.valid || subtype != other.subtype) return false;
  const CosDict mine(object), theirs(other.object);
  if (subtype == atoms::TrueType && (!mine.Has(atoms::Encoding) || !theirs.Has(atoms::Encoding)))
    return false;
  const CosValue a(encoding), b(other.encoding);
  if (a.Type() != b.Type()) return false;
  // MFEncoding records are invalid for inline dictionaries and for those without a usable
  // Differences array, so fonts with such encodings do not merge.
  if (a.IsDict() && !MFEncoding::Matches(MFEncoding(a), MFEncoding(b))) return false;
  if (a.IsName() && a.AsCosName() != b.AsCosName()) return false;
  if (!WidthsCompatible(other)) return false;
  if (IsCID(subtype)) {
    // One CID must select one glyph in both fonts, hence the same collection and the same map.
    if (!mine.Has(atoms::CIDSystemInfo) || !theirs.Has(atoms::CIDSystemInfo) ||
        !PDMFCosObjsEqual(mine.Get(atoms::CIDSystemInfo), theirs.Get(atoms::CIDSystemInfo)) ||
        !PDMFCosObjsEqual(mine.Get(atoms::CIDToGIDMap), theirs.Get(atoms::CIDToGIDMap)))
      return false;
  }
  return true;
}

// Ascent, Descent, CapHeight and StemV are recorded but may differ; the kept font's values then
// serve both.
bool MFDesc::MatchesBeforePrograms(const MFDesc& other) const {
  return font_subtype == other.font_subtype && flags == other.flags &&
         italic_angle == other.italic_angle && missing_width == other.missing_width;
}

// Everything that can refuse the merge runs before the widths and ToUnicode are rewritten, so a
// refusal leaves those as they were.
bool MFFont::MergeWith(const MFFont& other) {
  if (!MatchesBeforeDescriptors(other)) return false;
  const CosDict mine(object), theirs(other.object);
  int32_t default_width = 0;
  if (theirs.Has(atoms::FontDescriptor)) {
    if (mine.Has(atoms::FontDescriptor)) {
      MFDesc kept(mine.Get(atoms::FontDescriptor), kCosNullObj);
      const MFDesc joining(theirs.Get(atoms::FontDescriptor), kCosNullObj);
      if (!kept.MergeWith(joining)) return false;
      // The two MissingWidth values have already compared equal, so this fills gaps for both fonts
      // alike.
      default_width = kept.missing_width;
    } else {
      PDMFCopyEntry(*this, other, atoms::FontDescriptor);
    }
  }
  if (MergeWidths(other, default_width)) changed = 1;
  TakeToUnicode(other);
  return true;
}

}  // namespace zolf::merging
