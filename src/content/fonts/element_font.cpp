#include "content/fonts/element_font.h"

#include <cstdio>

#include "content/fonts/standard14.h"
#include "content/model/deep_copy.h"
#include "content/model/document_record.h"
#include "cos/reading/document_file.h"
#include "runtime/atoms.h"

using namespace zolf;

namespace {

// Fonts of documents whose objects were found by a scan may lack what a font needs.
bool InRebuiltDocument(CosValue obj) {
  const CosDoc doc = PDECosObjGetDocNoRaise(obj);
  return doc && CosDocWasRebuilt(doc);
}

Ref<_t_PDECosObj> WrapDescriptor(CosDict descriptor) {
  if (!descriptor.IsDict()) return nullptr;
  return PDECosObjFindOrCreate(descriptor);
}

Ref<_t_PDEFont> FindRegistered(CosObj dict) {
  Require(CosValue(dict).IsDict(), kErrBadParameter);
  _t_PDEObject* found = nullptr;
  if (PDEDocLookupCosObj(dict, &found) && found && found->GetType() == kPDEFont) {
    return Ref(static_cast<_t_PDEFont*>(found));
  }
  return nullptr;
}

}  // namespace

Ref<_t_PDEFont> _t_PDEFont::FindOrCreate(CosObj dict, uint32_t flags) {
  Ref<_t_PDEFont> found = FindRegistered(dict);
  return found ? found : Ref(new _t_PDEFont(dict, flags));
}

Ref<_t_PDEFont> _t_PDEFont::FindOrCreateShown(CosObj dict) {
  Ref<_t_PDEFont> found = FindRegistered(dict);
  return found ? found : Ref(new _t_PDEFont(dict, kPDEFontNullMap, true));
}

_t_PDEFont::_t_PDEFont(CosObj dict, uint32_t flags, bool shown)
    : _t_PDECosObj(dict), map_flags_(flags) {
  const CosDict font(dict);
  subtype_ = font.FindName(atoms::Subtype).value_or(KSAtomNull);
  if (IsType3()) {
    base_font_ = font.FindName(atoms::Name).value_or(KSAtomNull);
  } else if (const std::optional<CosName> name = font.Get(atoms::BaseFont).AsCosName()) {
    std::string_view text = name->Text();
    if (!text.empty() && text.front() == '@') text.remove_prefix(1);
    base_font_ = Intern(text);
  }
  ReadFields(false, shown);
  if (flags & kPDEFontNoSysEncoding) return;
  sys_encoding_ = _t_PDSysEncoding::FromFont(*this);
  wmode_ = sys_encoding_ ? sys_encoding_->wmode() : 0;
}

void _t_PDEFont::ReadFields(bool on_set, bool shown) {
  const CosDict font(cos_obj());
  fd_obj_ = nullptr;
  cid_font_ = CosDict();
  cid_subtype_ = KSAtomNull;
  if (IsType0()) {
    const CosDict descendant = font.FindArray(atoms::DescendantFonts).Get(0).AsDict();
    Require(descendant.IsDict(), kErrBadParameter);
    // Every field is read before a check fails, so that a font whose data moves keeps fields
    // that are its own.
    cid_font_ = descendant;
    const CosDict descriptor = descendant.FindDict(atoms::FontDescriptor);
    fd_obj_ = WrapDescriptor(descriptor);
    cid_subtype_ = descendant.FindName(atoms::Subtype).value_or(KSAtomNull);
    Require(descriptor.IsDict() || (!on_set && InRebuiltDocument(cos_obj())), kErrBadParameter);
    Require(cid_subtype_ == atoms::CIDFontType0 || cid_subtype_ == atoms::CIDFontType2,
            kErrBadParameter);
    return;
  }
  if (IsTresk()) return;
  const CosDict descriptor = font.FindDict(atoms::FontDescriptor);
  fd_obj_ = WrapDescriptor(descriptor);
  if (on_set || IsType3()) return;
  if (IsStandard14Name(base_font_)) {
    is_flags_ |= kPDEFontIsBase14;
  } else if (!descriptor.IsDict() && !InRebuiltDocument(cos_obj())) {
    Require(shown, kErrBadParameter);
    is_flags_ |= kPDEFontMetricsStandIn;
  }
}

KSAtom _t_PDEFont::StandInName() const {
  // As the font record reads the style from the name: a leading word is no style.
  const std::string_view name = base_font_ == KSAtomNull ? "" : AtomName(base_font_);
  const auto mentions = [&](std::string_view word) {
    return name.find(word, 1) != std::string_view::npos;
  };
  const bool bold = mentions("Bold");
  const bool italic = mentions("Italic") || mentions("Oblique");
  if (bold) return Intern(italic ? "Helvetica-BoldOblique" : "Helvetica-Bold");
  return Intern(italic ? "Helvetica-Oblique" : "Helvetica");
}

_t_PDEFont::~_t_PDEFont() {
  Try([&] { PDEForgetFontEverywhere(this); });
  // The members go in their own order; the base's Cos object last.
  to_unicode_cmap = nullptr;
  cid_widths_.reset();
  cid_vert_widths_.reset();
  widths_simple_.reset();
  tresk_fonts_.clear();
  glyph_to_unicode.clear();
  added_glyphs.clear();
  glyph_widths_.clear();
  gx_font_inst_h.reset();
  gx_font_inst.reset();
  gx_encoding = nullptr;
  sys_encoding_ = nullptr;
  sys_font = nullptr;
  fd_obj_ = nullptr;
}

bool _t_PDEFont::IsTresk() const {
  return subtype_ != KSAtomNull && AtomName(subtype_) == "TreskFont";
}

void _t_PDEFont::Dump(int32_t level, PDEObjectDumpProc proc, void* client_data) {
  _t_PDECosObj::Dump(level, proc, client_data);
  const std::string_view base = base_font_ == KSAtomNull ? "" : AtomName(base_font_);
  const std::string_view type = subtype_ == KSAtomNull ? "" : AtomName(subtype_);
  String line;
  line.append(base).append(", ").append(type);
  proc(this, line.c_str(), client_data);
}

CosObj _t_PDEFont::GetCosObjForDoc(CosDoc doc) {
  if (!CosObjEqual(stands_for, kCosNullObj) && PDECosObjGetDocNoRaise(stands_for) == doc) {
    return stands_for;
  }
  const bool own = doc == PDECosObjGetDocNoRaise(cos_obj());
  CosObj copy = own ? cos_obj().handle() : kCosNullObj;
  if (!own) {
    const std::optional<CosObj> found = PDEDocFromCosDoc(doc).resources().FindCosObj(this);
    copy = found ? *found : _t_PDECosObj::GetCosObjForDoc(doc);
  }
  // The codes shown in `doc` are collected for the widths, map and subset still owed.
  if (map_flags_ & kPDEFontCreateNeedFlags) PDEDocResEnsureCodePoints(copy, *this);
  // The obsolete /Name of a simple font would name the source's resource; the document's own
  // dictionary is left as it is.
  const CosDict copied(copy);
  if (!own && !IsType3() && copied.IsDict() && copied.Has(atoms::Name)) {
    copied.Remove(atoms::Name);
  }
  return copy;
}

void _t_PDEFont::SetCosObj(CosObj obj, bool follow) {
  _t_PDECosObj::SetCosObj(obj, follow);
  // Without `follow` the font's data moves with its closing document, as it was; what it lacked
  // there it lacks here too, and the move must go on.
  if (!follow) {
    Try([&] { ReadFields(true); });
    return;
  }
  ReadFields(true);
}

void _t_PDEFont::SetCreateNeedFlags(uint32_t flags) {
  map_flags_ |= flags;
  create_flags_ |= flags;
}

void _t_PDEFont::SetSysEncoding(Ref<_t_PDSysEncoding> encoding) {
  sys_encoding_ = std::move(encoding);
  wmode_ = sys_encoding_ ? sys_encoding_->wmode() : 0;
}

CosDict _t_PDEFont::FontDescriptor() const {
  return fd_obj_ ? CosDict(fd_obj_->cos_obj()) : CosDict();
}

std::optional<CosObj> _t_PDEFont::FontFile() const {
  const CosDict descriptor = FontDescriptor();
  for (const KSAtom key : {atoms::FontFile, atoms::FontFile2, atoms::FontFile3}) {
    const CosValue file = descriptor.Get(key);
    if (!file.IsNull()) return file.handle();
  }
  return std::nullopt;
}

bool _t_PDEFont::IsIdentity() const {
  return (sys_encoding_ && sys_encoding_->IsIdentity()) ||
         (map_flags_ & kPDEFontCodesAreGlyphIDs) != 0;
}

int32_t _t_PDEFont::NumCodeBytes(ByteSpan text) const {
  if (!sys_encoding_ || !sys_encoding_->IsMultiByte() || !sys_encoding_->cmap()) return 1;
  if (text.empty()) return 0;
  // A code that the CMap cannot read still moves on by one byte.
  return std::max<int32_t>(1, sys_encoding_->cmap()->Lookup(text).length);
}

int32_t _t_PDEFont::CountChars(ByteSpan text) const {
  if (!IsType0()) return static_cast<int32_t>(text.size());
  if (IsIdentity()) return static_cast<int32_t>(text.size() / 2);
  int32_t count = 0;
  while (!text.empty()) {
    text = text.subspan(std::min<size_t>(text.size(), NumCodeBytes(text)));
    ++count;
  }
  return count;
}

int32_t _t_PDEFont::CharByteOffset(ByteSpan text, int32_t n, int32_t* length) const {
  Require(n >= 0 && static_cast<size_t>(n) <= text.size(), kErrBadParameter);
  int32_t offset = 0;
  int32_t size = 1;
  if (!IsType0()) {
    offset = n;
  } else if (IsIdentity()) {
    offset = 2 * n;
    size = 2;
    Require(static_cast<size_t>(offset) <= text.size(), kErrBadParameter);
  } else {
    for (int32_t i = 0;; ++i) {
      Require(static_cast<size_t>(offset) <= text.size(), kErrBadParameter);
      const ByteSpan rest = text.subspan(offset);
      size = rest.empty() ? 0 : NumCodeBytes(rest);
      if (i == n) break;
      Require(size > 0, kErrBadParameter);
      offset += size;
    }
  }
  if (length) *length = size;
  return offset;
}

bool _t_PDEFont::GetOneByteEncoding(KSAtom names[256]) const {
  if (IsType0()) return false;
  const zolf::GlyphNames* glyphs = sys_encoding_ ? sys_encoding_->GlyphNames() : nullptr;
  for (int code = 0; code < 256; ++code) {
    names[code] = glyphs && (*glyphs)[code] ? Intern((*glyphs)[code]) : KSAtomNull;
  }
  return true;
}

_t_PDEFont* _t_PDEFont::GetComponentFont(uint32_t index) const {
  Require(IsTresk() && index < tresk_fonts_.size(), kErrBadParameter);
  return tresk_fonts_[index].get();
}

void _t_PDEFont::SetFontDescriptor(CosObj descriptor) {
  const CosObj holder = IsType0() ? cid_font_.handle() : cos_obj().handle();
  CosDictPut(holder, atoms::FontDescriptor, descriptor);
  fd_obj_ = WrapDescriptor(CosDict(descriptor));
}

void _t_PDEFont::SetSubtypes(KSAtom subtype, KSAtom cid_subtype) {
  const CosDoc doc = PDECosObjGetDocNoRaise(cos_obj());
  if (subtype != KSAtomNull && subtype != subtype_) {
    CosDictPut(cos_obj().handle(), atoms::Subtype, CosNewName(doc, false, subtype));
    subtype_ = subtype;
  }
  if (cid_subtype != KSAtomNull && cid_font_.IsDict() && cid_subtype != cid_subtype_) {
    CosDictPut(cid_font_.handle(), atoms::Subtype, CosNewName(doc, false, cid_subtype));
    cid_subtype_ = cid_subtype;
  }
}
