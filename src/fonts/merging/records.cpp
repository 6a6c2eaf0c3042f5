/*
 * Reduces font, descriptor and encoding dictionaries to flat records whose fields can be compared,
 * and keeps the records in lists searched by object hash. A constructor sets `valid` only once the
 * entries it needs have been read, so the FindOrAdd methods refuse a record it gave up on. For
 * fonts and descriptors, add mode stores the record, while merge mode offers it to the kept
 * records of the same base name until one accepts it, without storing it. Type 1 and TrueType
 * families have separate lists and so never meet; encodings share a single list.
 */
#include "fonts/merging/records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "document/document.h"
#include "document/error_log.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "zolf/atom.h"
#include "zolf/document.h"

namespace zolf::merging {
namespace {

// The limit counts the tag: a tagged string keeps at most 121 bytes of base name.
constexpr size_t kSubsetNameBytes = 128;

bool IsTypeOneFamily(KSAtom subtype) {
  return subtype == atoms::Type1 || subtype == atoms::CIDFontType0;
}
bool IsTrueTypeFamily(KSAtom subtype) {
  return subtype == atoms::TrueType || subtype == atoms::CIDFontType2;
}

}  // namespace

void LogHandled(CosValue near, KSErrorCode code, const char* file, int line) {
  const CosDoc cos = CosObjGetDoc(near);
  LogHandled(cos ? PDDocFromCosDoc(cos) : nullptr, code, file, line);
}

void LogHandled(PDDoc doc, KSErrorCode code, const char* file, int line) {
  // The file alone, as the library's other notes name it: a caller's __FILE__ holds the path the
  // build took to it.
  const char* const slash = file ? std::strrchr(file, '/') : nullptr;
  PDDocLogHandled(doc, code, slash ? slash + 1 : file, line);
}

std::optional<SubsetName> SplitSubsetName(CosValue value) {
  std::string_view text;
  if (const auto bytes = value.AsString()) {
    text = bytes->substr(0, kSubsetNameBytes);
  } else if (const auto name = value.AsCosName()) {
    text = name->Text();
  } else {
    return std::nullopt;
  }
  // The length test comes first because it guards text[6] and the six-letter scan. "ABCDEF+Name"
  // splits, "ABCDE+Name" stays whole, and "ABCDEF+" gives a tag and an empty base name.
  const bool tagged =
      text.size() >= 7 && text[6] == '+' &&
      std::all_of(text.begin(), text.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
  if (!tagged) return SubsetName{String(text), String()};
  return SubsetName{String(text.substr(7)), String(text.substr(0, 6))};
}

void MFBase::SetObject(CosObj obj) {
  object = obj;
  hash = CosObjHash(obj);
}

// An early return leaves `valid` false, so FindOrAddDesc turns the record away even though some
// fields may be filled. Without a font the subtype stays kNoAtom.
MFDesc::MFDesc(CosObj descriptor, CosObj font) {
  SetObject(descriptor);
  const CosDict d = CosValue(descriptor).AsDict();
  if (!CosValue(descriptor).IsIndirect() || !CosValue(descriptor).IsDict() ||
      !d.HasName(atoms::Type, atoms::FontDescriptor))
    return;
  const auto name = SplitSubsetName(d.Get(atoms::FontName));
  if (!name) return;
  base_name = name->base;
  tag = name->tag;
  if (!CosValue(font).IsNull()) {
    const auto subtype = CosDict(font).FindName(atoms::Subtype);
    if (!subtype) return;
    font_subtype = *subtype;
  }
  for (const KSAtom key : {atoms::FontFile3, atoms::FontFile, atoms::FontFile2}) {
    if (d.Has(key)) {
      font_file_key = key;
      break;
    }
  }
  // Only integer objects count: a real ItalicAngle reads as 0.
  const auto integer = [&](KSAtom key) {
    const CosValue v = d.Get(key);
    return v.IsInteger() ? v.AsInt().value_or(0) : 0;
  };
  flags = integer(atoms::Flags);
  italic_angle = integer(atoms::ItalicAngle);
  ascent = integer(atoms::Ascent);
  descent = integer(atoms::Descent);
  cap_height = integer(atoms::CapHeight);
  stem_v = integer(atoms::StemV);
  missing_width = integer(atoms::MissingWidth);
  valid = true;
}

// Only an indirect dictionary with a usable Differences array is kept; an inline one gives an
// invalid record.
MFEncoding::MFEncoding(CosObj encoding) {
  SetObject(encoding);
  const CosValue e(encoding);
  if (e.IsIndirect() && e.IsDict() &&
      BuildDifferencesKey(CosDict(e).FindArray(atoms::Differences))) {
    valid = true;
    if (const auto base = CosDict(e).FindName(atoms::BaseEncoding)) base_encoding = *base;
    return;
  }
  // Never listed and never matched.
  SetObject(kCosNullObj);
}

// Each name is keyed with the code it lands on and its length, so that no two arrays that map
// codes differently share a key, whatever bytes their names hold. A number that moves the running
// code is keyed too, even when no name follows it; restating the running code changes nothing.
bool MFEncoding::BuildDifferencesKey(CosArray differences) {
  if (differences.empty()) return false;
  String key;
  key.reserve(static_cast<size_t>(differences.size()) * 12);
  // [65 /A /B 70 /F] gives the key "@65;65:1:A66:1:B@70;70:1:F". [65 /A 66 /B] and [65 /A /B]
  // share a key, because 66 only restates the running code.
  int64_t code = 0;
  const KSErrorCode error = Try([&] {
    for (const CosValue element : differences) {
      if (const auto name = element.AsCosName()) {
        const std::string_view text = name->Text();
        key += std::to_string(code);
        key += ':';
        key += std::to_string(text.size());
        key += ':';
        key += text;
        ++code;
      } else if (element.IsInteger()) {
        const int64_t moved = *element.AsInt64();
        if (moved == code) continue;
        code = moved;
        key += '@';
        key += std::to_string(code);
        key += ';';
      } else {
        // Raised inside Try, so an element of another kind ends the walk, is logged, and leaves
        // the encoding without a key.
        Raise(kErrInternal);
      }
    }
  });
  if (error != kNoError) {
    LogHandled(differences, error, __FILE__, __LINE__);
    return false;
  }
  differences_key = std::move(key);
  return true;
}

// An absent BaseEncoding is kNoAtom and equals only another absent one. Both records must be
// valid, or two failed ones would match on their empty keys.
bool MFEncoding::Matches(const MFEncoding& a, const MFEncoding& b) {
  return a.base_encoding == b.base_encoding && a.valid && b.valid &&
         a.differences_key == b.differences_key;
}

MFFont::MFFont(CosObj font) {
  SetObject(font);
  const CosDict f = CosValue(font).AsDict();
  if (!CosValue(font).IsIndirect() || !CosValue(font).IsDict() ||
      !f.HasName(atoms::Type, atoms::Font))
    return;
  const auto sub = f.FindName(atoms::Subtype);
  if (!sub) return;
  subtype = *sub;
  if (f.Has(atoms::Encoding)) encoding = f.Get(atoms::Encoding);
  if (subtype == atoms::Type3) return;
  const auto name = SplitSubsetName(f.Get(atoms::BaseFont));
  if (!name) return;
  base_name = name->base;
  tag = name->tag;
  base_name_atom = KSAtomFromString(base_name.c_str());
  valid = true;
}

template <class T>
void SubsetList<T>::Insert(const T& record) {
  const auto at = std::lower_bound(records_.begin(), records_.end(), record.hash,
                                   [](const T& r, uint32_t hash) { return r.hash < hash; });
  // Taken before the insertion, which invalidates `at`. lower_bound puts the record ahead of those
  // with an equal hash.
  last_inserted_ = static_cast<size_t>(at - records_.begin());
  records_.insert(at, record);
  current_ = record;
}

template <class T>
size_t SubsetList<T>::FindSameObject(const T& record) const {
  // The last inserted record is found without a search. Its position holds only until the list is
  // altered, so the erasure in FindOrAdd is followed by an Insert, which sets it anew.
  if (current_.valid && CosObjEqual(record.object, current_.object) &&
      last_inserted_ < records_.size())
    return last_inserted_;
  auto at = std::lower_bound(records_.begin(), records_.end(), record.hash,
                             [](const T& r, uint32_t hash) { return r.hash < hash; });
  for (; at != records_.end() && at->hash == record.hash; ++at)
    if (CosObjEqual(at->object, record.object)) return static_cast<size_t>(at - records_.begin());
  return records_.size();
}

// The members are defined here and not in the header, so other source files can link only against
// the types instantiated here.
template class SubsetList<MFDesc>;
template class SubsetList<MFFont>;
template class SubsetList<MFEncoding>;

// `found` is written only when a merge succeeds; it then names the kept object that now serves for
// the record's own.
template <class T>
bool MergedFontData::FindOrAdd(Lists<T>& lists, const T& record, const String& name, Mode mode,
                               CosObj* found) {
  auto list = lists.find(name);
  if (mode == kAdd) {
    if (list == lists.end()) {
      list = lists.emplace(name, SubsetList<T>(name)).first;
    } else if (const size_t at = list->second.FindSameObject(record);
               at < list->second.records().size()) {
      // Replacing the record keeps one per object, with its fields as they now stand.
      list->second.Erase(at);
    }
    list->second.Insert(record);
    return true;
  }
  // An object already listed must not merge into itself or into another kept one.
  if (list == lists.end() || list->second.FindSameObject(record) < list->second.records().size())
    return false;
  for (T& kept : list->second.records()) {
    if (kept.MergeWith(record)) {
      if (found) *found = kept.object;
      return true;
    }
  }
  return false;
}

bool MergedFontData::FindOrAddDesc(const MFDesc& record, Mode mode, CosObj* found) {
  if (!record.valid) return false;
  if (IsTypeOneFamily(record.font_subtype))
    return FindOrAdd(type1_descs_, record, record.base_name, mode, found);
  if (IsTrueTypeFamily(record.font_subtype))
    return FindOrAdd(truetype_descs_, record, record.base_name, mode, found);
  return false;
}

bool MergedFontData::FindOrAddFont(const MFFont& record, Mode mode, CosObj* found) {
  if (!record.valid) return false;
  if (IsTypeOneFamily(record.subtype))
    return FindOrAdd(type1_fonts_, record, record.base_name, mode, found);
  if (IsTrueTypeFamily(record.subtype))
    return FindOrAdd(truetype_fonts_, record, record.base_name, mode, found);
  return false;
}

// A listed encoding gives false in both modes, where a listed font is replaced in add mode. A
// match changes neither encoding.
bool MergedFontData::FindOrAddEncoding(const MFEncoding& record, Mode mode, CosObj* found) {
  if (!record.valid || encodings_.FindSameObject(record) < encodings_.records().size())
    return false;
  if (mode == kAdd) {
    encodings_.Insert(record);
    return true;
  }
  for (const MFEncoding& kept : encodings_.records()) {
    if (MFEncoding::Matches(kept, record)) {
      if (found) *found = kept.object;
      return true;
    }
  }
  return false;
}

}  // namespace zolf::merging
