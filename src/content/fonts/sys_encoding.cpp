/*
 * Builds the encoding object of a font from one of several sources and turns it back into a value
 * for /Encoding. FromFont picks the source: simple fonts go through FromCosEncoding, which reduces
 * a name or dictionary to a call of FromBaseName, while Type 0 fonts need a CMap by name or as a
 * stream. The factories check their input and fill the private fields; afterwards only the cached
 * glyph-name table changes. A code page encoding may hold a second, single-byte encoding, to which
 * naming and writing are passed on.
 */
#include "content/fonts/sys_encoding.h"

#include <algorithm>
#include <cstring>

#include "cmap/named_cmaps.h"
#include "content/fonts/element_font.h"
#include "content/fonts/sys_encoding_tables.h"
#include "content/model/deep_copy.h"
#include "content/model/document_record.h"
#include "document/document.h"
#include "fonts/encoding_record.h"
#include "glyphs/face.h"
#include "runtime/atoms.h"
#include "runtime/format_names.h"

using namespace zolf;

namespace {

// Accepts the bare name V and names such as Identity-V, but not "-V" alone, which has nothing
// before the suffix.
bool EndsInV(std::string_view name) {
  return name == "V" || (name.size() > 2 && name.substr(name.size() - 2) == "-V");
}

KSAtom AtomOfText(std::string_view text) {
  // Registry and ordering strings longer than this are not names of any collection.
  constexpr size_t kLongest = 127;
  // Longer text is cut, not refused, so two strings that agree in their first 127 bytes become the
  // same atom.
  return Intern(text.substr(0, std::min(text.size(), kLongest)));
}

}  // namespace

// Sets only the kind and the object; the factories fill in the rest before they hand the encoding
// out.
_t_PDSysEncoding::_t_PDSysEncoding(SysEncodingKind kind, CosObj obj)
    : _t_PDECosObj(obj), kind_(kind) {}

_t_PDSysEncoding::~_t_PDSysEncoding() = default;

Ref<_t_PDSysEncoding> _t_PDSysEncoding::FromBaseName(KSAtom base_name,
                                                     const char* const* differences) {
  // The name is not checked against the known encodings here; KSAtomNull alone decides between the
  // two kinds.
  const auto kind =
      base_name == KSAtomNull ? SysEncodingKind::kBuiltIn : SysEncodingKind::kBaseName;
  Ref encoding(new _t_PDSysEncoding(kind));
  encoding->base_name_ = base_name;
  // The array must have 256 entries. One without a single usable name still creates the table, and
  // MakeCosEncoding then writes a dictionary and not a plain name.
  if (differences) {
    encoding->differences_ = std::make_unique<zolf::GlyphNames>();
    for (int code = 0; code < 256; ++code) {
      // Interning frees the caller from keeping the strings, which FromCosEncoding relies on, as
      // its texts are locals. Null and empty names both count as no difference.
      const char* name = differences[code];
      // The atom's text lives as long as the atom table, which outlives every encoding.
      (*encoding->differences_)[code] = name && *name ? AtomName(Intern(name)).data() : nullptr;
    }
  }
  return encoding;
}

Ref<_t_PDSysEncoding> _t_PDSysEncoding::FromCMapName(KSAtom cmap_name) {
  Require(cmap_name != KSAtomNull, kErrBadParameter);
  const std::string_view name = AtomName(cmap_name);
  Ref<PDCMap> cmap = PDCMapFindByName(name);
  if (!cmap) Raise(kErrMissingCMap);
  Ref encoding(new _t_PDSysEncoding(SysEncodingKind::kCMapName));
  encoding->cmap_name_ = cmap_name;
  // The writing mode is taken from the name alone; the loaded CMap is not asked.
  encoding->wmode_ = EndsInV(name) ? 1 : 0;
  encoding->multi_byte_ = true;
  // A CMap that was found but has no entry here keeps the default collection, null atoms and
  // supplement -1, and does not count as Unicode.
  if (const PredefinedCMapInfo* info = FindPredefinedCMapInfo(name)) {
    encoding->collection_ =
        CharCollection{Intern(format_names::kRegistry), Intern(info->ordering), info->supplement};
    encoding->unicode_cmap_ = info->unicode;
  }
  encoding->cmap_ = std::move(cmap);
  return encoding;
}

Ref<_t_PDSysEncoding> _t_PDSysEncoding::FromCMapStream(CosObj stream_obj) {
  const CosStream stream(stream_obj);
  if (!stream.IsStream()) {
    KSAssertFailed(__FILE__, __LINE__, "CosObjValid(cmapStream)");
    return nullptr;
  }
  const CosValue type = stream.Get(atoms::Type);
  // A Type that is absent or not a name is a bad parameter, while a name other than CMap is
  // reported as a missing CMap.
  Require(type.IsName(), kErrBadParameter);
  Require(type.IsName(atoms::CMap), kErrMissingCMap);
  const std::optional<KSAtom> cmap_name = stream.FindName(atoms::CMapName);
  Require(cmap_name.has_value(), kErrBadParameter);
  const CosDict info = stream.FindDict(atoms::CIDSystemInfo);
  Require(info.IsDict(), kErrBadParameter);
  const std::optional<std::string_view> registry = info.FindString(atoms::Registry);
  const std::optional<std::string_view> ordering = info.FindString(atoms::Ordering);
  const CosValue supplement = info.Get(atoms::Supplement);
  Require(registry && ordering && supplement.AsInt() && supplement.IsInteger(), kErrBadParameter);
  const CosValue wmode = stream.Get(atoms::WMode);
  Require(wmode.IsNull() || wmode.IsInteger(), kErrBadParameter);

  Ref<PDCMap> cmap = PDCMapNewFromCosObj(stream);
  Require(cmap != nullptr, kErrBadParameter);
  // The encoding keeps its own copy in the scratch document, not the caller's stream;
  // MakeCosEncoding later copies from it into the target document.
  const PDDoc scratch = PDEGetGlobals().ScratchDoc();
  const CosObj copy = PDECosCopyRecursive(scratch->cos, stream, true);
  Ref encoding(new _t_PDSysEncoding(SysEncodingKind::kCMapStream, copy));
  encoding->cmap_name_ = *cmap_name;
  encoding->collection_ =
      CharCollection{AtomOfText(*registry), AtomOfText(*ordering), *supplement.AsInt()};
  // Reduced to 0 or 1: an absent WMode gives 0, and a value of 2 gives 1.
  encoding->wmode_ = wmode.IsNull() ? 0 : static_cast<uint16_t>(*wmode.AsInt64() != 0);
  encoding->multi_byte_ = true;
  encoding->cmap_ = std::move(cmap);
  return encoding;
}

Ref<_t_PDSysEncoding> _t_PDSysEncoding::FromCodePage(int32_t code_page, uint16_t wmode) {
  // -1 is also what code_page_ holds in encodings of the other kinds.
  Require(code_page != 0 && code_page != -1, kErrBadParameter);
  Ref encoding(new _t_PDSysEncoding(SysEncodingKind::kCodePage));
  encoding->code_page_ = code_page;
  encoding->wmode_ = wmode;
  const CodePageInfo info = FindCodePageInfo(code_page);
  if (!info.known) KSAssertFailed(__FILE__, __LINE__, "a known code page");
  encoding->multi_byte_ = info.multi_byte;
  if (info.ordering) {
    encoding->collection_ =
        CharCollection{Intern(format_names::kRegistry), Intern(info.ordering), info.supplement};
  }
  // The sub-encoding supplies glyph names for code pages that have a single-byte form. With kNone
  // it stays null, and MakeCosEncoding falls back to Identity-H.
  switch (info.sub_encoding) {
    case CodePageSubEncoding::kNone:
      break;
    case CodePageSubEncoding::kWinAnsi:
      encoding->sub_encoding_ = FromBaseName(atoms::WinAnsiEncoding, nullptr);
      break;
    case CodePageSubEncoding::kMacRomanWithEuro: {
      const char* differences[256] = {};
      // Only this entry is set, so code 219 becomes Euro and all other codes keep the names of the
      // base encoding.
      differences[219] = "Euro";
      encoding->sub_encoding_ = FromBaseName(atoms::MacRomanEncoding, differences);
      break;
    }
    case CodePageSubEncoding::kBuiltIn:
      encoding->sub_encoding_ = FromBaseName(KSAtomNull, nullptr);
      break;
  }
  return encoding;
}

Ref<_t_PDSysEncoding> _t_PDSysEncoding::FromCosEncoding(CosObj encoding_obj) {
  const CosValue encoding(encoding_obj);
  if (encoding.IsNull()) return FromBaseName(KSAtomNull, nullptr);
  if (encoding.IsName()) return FromBaseName(*encoding.AsName(), nullptr);
  Require(encoding.IsDict(), kErrBadParameter);
  const CosDict dict = encoding.AsDict();
  const CosValue base = dict.Get(atoms::BaseEncoding);
  Require(base.IsNull() || base.IsName(), kErrBadParameter);
  const CosArray differences = dict.FindArray(atoms::Differences);
  if (!differences) return FromBaseName(base.IsNull() ? KSAtomNull : *base.AsName(), nullptr);
  const char* names[256] = {};
  // Owns the text that names points to. It must live until FromBaseName has interned the names,
  // and a code given twice keeps the last one.
  String texts[256];
  int64_t code = 0;
  const int32_t count = differences.size();
  for (int32_t i = 0; i < count; ++i) {
    CosValue element = differences.Get(i);
    // A number sets the code for the name after it, and each further name takes the next code: [65
    // /A /B 100 /C] puts A at 65, B at 66 and C at 100.
    if (const std::optional<int32_t> first = element.AsInt()) {
      code = *first;
      if (++i >= count) break;
      element = differences.Get(i);
    } else {
      ++code;
    }
    // A negative code would land before the table, and one past 255 after it.
    if (!element.IsName() || code < 0 || code > 255) break;
    texts[code] = String(element.AsCosName()->Text());
    names[code] = texts[code].c_str();
  }
  return FromBaseName(base.IsNull() ? KSAtomNull : *base.AsName(), names);
}

Ref<_t_PDSysEncoding> _t_PDSysEncoding::FromFont(const _t_PDEFont& font) {
  const CosDict dict(font.cos_obj());
  const CosValue encoding = dict.Get(atoms::Encoding);
  // A simple font may lack /Encoding, but a Type 0 font must have a name or a stream there, or the
  // call raises.
  if (!font.IsType0()) return FromCosEncoding(encoding);
  if (encoding.IsName()) return FromCMapName(*encoding.AsName());
  if (encoding.IsStream()) return FromCMapStream(encoding);
  Raise(kErrBadParameter);
}

bool _t_PDSysEncoding::IsIdentity() const {
  // The name decides, not the mapping, so an embedded stream named Identity-H counts. A base
  // encoding does not, whatever its name.
  if (kind_ != SysEncodingKind::kCMapName && kind_ != SysEncodingKind::kCMapStream) return false;
  return cmap_name_ == atoms::Identity_H || cmap_name_ == atoms::Identity_V;
}

void _t_PDSysEncoding::GetCharCollection(KSAtom* registry, KSAtom* ordering,
                                         int32_t* supplement) const {
  // All three pointers are checked before the first write, so a failure leaves the outputs
  // untouched. An encoding without a collection gives KSAtomNull twice and -1.
  Require(registry && ordering && supplement, kErrBadParameter);
  *registry = collection_.registry;
  *ordering = collection_.ordering;
  *supplement = collection_.supplement;
}

bool _t_PDSysEncoding::IsCJKCollection() const {
  // The null test comes first so that AtomName is not called for an encoding without a collection.
  // The supplement plays no part.
  if (collection_.registry == KSAtomNull ||
      AtomName(collection_.registry) != format_names::kRegistry) {
    return false;
  }
  const std::string_view ordering = AtomName(collection_.ordering);
  return ordering == "Japan1" || ordering == "GB1" || ordering == "Korea1" || ordering == "CNS1";
}

PDCMap& _t_PDSysEncoding::GetCMap() const {
  Require(cmap_ != nullptr, kErrBadParameter);
  return *cmap_;
}

const zolf::GlyphNames* _t_PDSysEncoding::GlyphNames() const {
  if (kind_ != SysEncodingKind::kBuiltIn && kind_ != SysEncodingKind::kBaseName) return nullptr;
  // The table is completed in a local and stored only then, so a failure midway leaves the cache
  // empty. The returned pointer belongs to this encoding and lasts as long as it does.
  if (!glyph_names_) {
    auto names = std::make_unique<zolf::GlyphNames>(BaseEncodingNames(base_name_));
    for (int code = 0; code < 256; ++code) {
      // A difference wins over the base name, and .notdef fills only what both leave empty, so
      // callers find no null entries.
      if (differences_ && (*differences_)[code]) names->at(code) = (*differences_)[code];
      if (!names->at(code)) names->at(code) = kNotdefName;
    }
    glyph_names_ = std::move(names);
  }
  return glyph_names_.get();
}

KSAtom _t_PDSysEncoding::EncodingName() const {
  switch (kind_) {
    case SysEncodingKind::kBaseName:
      return base_name_;
    case SysEncodingKind::kCMapName:
    case SysEncodingKind::kCMapStream:
      return cmap_name_;
    case SysEncodingKind::kCodePage:
      // Gives WinAnsiEncoding, for example, for a code page with that sub-encoding, and KSAtomNull
      // for one with the built-in kind.
      return sub_encoding_ ? sub_encoding_->EncodingName() : KSAtomNull;
    default:
      return KSAtomNull;
  }
}

CosObj _t_PDSysEncoding::MakeCosEncoding(CosDoc doc) const {
  switch (kind_) {
    case SysEncodingKind::kBuiltIn:
    case SysEncodingKind::kBaseName: {
      if (!differences_) {
        return base_name_ == KSAtomNull ? kCosNullObj
                                        : CosValue::Name(CosName(base_name_)).handle();
      }
      const CosDict dict = CosDict::New(doc, CosKind::kIndirect);
      dict.PutName(atoms::Type, atoms::Encoding);
      if (base_name_ != KSAtomNull) dict.PutName(atoms::BaseEncoding, base_name_);
      const CosArray array = CosArray::New(doc);
      // Each run of codes with differences: its first code, then its names.
      for (int code = 0; code < 256; ++code) {
        const char* name = (*differences_)[code];
        if (!name) continue;
        // A number is written only where the code before has no difference: names at 65, 66 and
        // 100 give [65 /A /B 100 /C], the form that FromCosEncoding reads.
        if (code == 0 || !(*differences_)[code - 1]) array.Append(CosValue::Int(code));
        array.Append(CosValue::Name(CosName(Intern(name))));
      }
      dict.Put(atoms::Differences, array);
      return dict;
    }
    case SysEncodingKind::kCMapName:
      if (cmap_name_ == KSAtomNull) KSAssertFailed(__FILE__, __LINE__, "mCmapName != KSAtomNull");
      return CosValue::Name(CosName(cmap_name_));
    case SysEncodingKind::kCMapStream:
      return PDECosCopyRecursive(doc, cos_obj(), true);
    case SysEncodingKind::kCodePage:
      if (sub_encoding_) return sub_encoding_->MakeCosEncoding(doc);
      return CosValue::Name(CosName(atoms::Identity_H));
  }
  // Reached only if kind_ holds a value outside the enumeration, since every case above returns.
  KSAssertFailed(__FILE__, __LINE__, "a known kind of encoding");
  Raise(kErrBadParameter);
}
