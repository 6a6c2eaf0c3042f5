// Element fonts bound to system fonts: the binding, a changed system encoding, the system font of
// an embedded program, and a document font given the program and widths of its installed face.
#include <cstdio>

#include "content/fonts/element_font_create.h"
#include "content/model/deep_copy.h"
#include "content/model/document_record.h"
#include "cos/objects/views.h"
#include "crypto/random.h"
#include "document/document.h"
#include "document/globals.h"
#include "fonts/font_table.h"
#include "glyphs/face.h"
#include "glyphs/program_font.h"
#include "runtime/atoms.h"
#include "zolf/content_fonts.h"

using namespace zolf;

namespace {

constexpr uint32_t kTagSpace = 308915776;  // 26 to the power 6
constexpr uint32_t kTagStep = 6221;

void MakeInstances(_t_PDEFont& font, _t_PDSysFont& sys_font) {
  if (!font.gx_encoding) {
    font.gx_encoding = font.sys_encoding() ? font.sys_encoding()->MakeGXEncoding(
                                                 sys_font.face(), sys_font.document_program)
                                           : nullptr;
  }
  // An encoding as it is made stands for the face's own.
  if (!font.gx_encoding) font.gx_encoding = Ref(new GXEncoding);
  font.gx_font_inst = std::make_unique<GXFontInstance>(sys_font.font, font.gx_encoding);
  font.gx_font_inst_h.reset();
  if (font.IsVertical()) {
    font.gx_font_inst_h = std::make_unique<GXFontInstance>(sys_font.font, font.gx_encoding);
  }
  // Vertical forms come from a TrueType program's "vert" feature.
  const Face* face = sys_font.face();
  font.vert_subst =
      font.IsVertical() && sys_font.technology == 1 && face && face->HasVerticalForms();
}

bool HasSubsetTag(std::string_view name) {
  if (name.size() < 8 || name[6] != '+') return false;
  for (size_t i = 0; i < 6; ++i) {
    if (name[i] < 'A' || name[i] > 'Z') return false;
  }
  return true;
}

bool NameTaken(std::string_view name) {
  PDEFontAttrs wanted{};
  wanted.name = Intern(name);
  return FindSysFont(wanted, 0, nullptr, nullptr) != nullptr;
}

Ref<_t_PDSysFont> MarkedAsDocumentProgram(Ref<_t_PDSysFont> record) {
  if (record) record->document_program = true;
  return record;
}

// The embedded program as a face under a fresh subset tag, so that it meets no installed face.
Ref<_t_PDSysFont> RecordOfProgram(CosObj file) {
  Bytes program = CosValue(file).AsStream().ReadAll();
  Ref<Face> face = Face::FromBytes(std::move(program));
  if (!face) return nullptr;
  std::string_view base = face->info().names.postscript;
  if (base.empty()) {
    return MarkedAsDocumentProgram(CreateSysFontFromGXFont(NewFont(face, base), KSAtomNull));
  }
  if (HasSubsetTag(base)) base.remove_prefix(7);
  const auto seed_bytes = RandomBytes<4>();
  uint32_t seed = (uint32_t{seed_bytes[0]} << 24 | uint32_t{seed_bytes[1]} << 16 |
                   uint32_t{seed_bytes[2]} << 8 | seed_bytes[3]) %
                  kTagSpace;
  String name;
  for (int attempt = 0; attempt < 64; ++attempt) {
    name.clear();
    uint32_t power = 1;
    for (int i = 0; i < 6; ++i) {
      name.push_back(static_cast<char>('A' + (seed / power) % 26));
      power *= 26;
    }
    name.push_back('+');
    name.append(base);
    if (!NameTaken(name)) break;
    seed = (seed + kTagStep) % kTagSpace;
  }
  return MarkedAsDocumentProgram(CreateSysFontFromGXFont(NewFont(face, name), KSAtomNull));
}

}  // namespace

namespace zolf {

void PDEFontBindSysFont(_t_PDEFont& font, _t_PDSysFont& sys_font) {
  Require(font.map_flags() == kPDEFontNullMap && !font.sys_font && !font.IsType3() &&
              !font.gx_font_inst,
          kErrBadParameter);
  font.sys_font = Ref<_t_PDEObject>(&sys_font);
  const KSErrorCode failure = Try([&] {
    MakeInstances(font, sys_font);
    if (!font.FontDescriptor().IsDict()) {
      const CosDoc doc = PDECosObjGetDocNoRaise(font.cos_obj());
      font.SetFontDescriptor(sys_font.MakeDescriptor(doc, font.base_font()));
    }
    const uint32_t technology = sys_font.technology;
    if (font.IsType0()) {
      const KSAtom cid = technology == 0   ? atoms::CIDFontType0
                         : technology == 1 ? atoms::CIDFontType2
                                           : KSAtomNull;
      font.SetSubtypes(KSAtomNull, cid);
    } else {
      const KSAtom simple = technology == 0                    ? atoms::Type1
                            : technology == 1                  ? atoms::TrueType
                            : technology == kMMType1Technology ? Intern("MMType1")
                                                               : KSAtomNull;
      font.SetSubtypes(simple, KSAtomNull);
    }
  });
  if (failure != kNoError) {
    LogHandledError(failure, __FILE_NAME__, __LINE__);
    font.sys_font = nullptr;
    font.gx_font_inst.reset();
    font.gx_font_inst_h.reset();
    Raise(failure);
  }
}

_t_PDSysFont* PDEFontFindSysFont(_t_PDEFont& font) {
  if (!font.sys_font && font.IsEmbedded()) {
    const Ref<_t_PDSysFont> made = RecordOfProgram(*font.FontFile());
    if (made) PDEFontBindSysFont(font, *made);
  }
  return static_cast<_t_PDSysFont*>(font.sys_font.get());
}

namespace {

// Drawing and extraction read the dictionary again.
void DropDocumentFontRecord(CosDoc doc, CosObj dict) {
  for (const PDDoc pd_doc : PDGetGlobals().documents) {
    if (pd_doc->cos == doc) PDDocDropFontRecordOf(pd_doc, dict);
  }
}

}  // namespace

void PDEFontChangeSysEncoding(_t_PDEFont& font, _t_PDSysEncoding& encoding) {
  _t_PDSysEncoding* old = font.sys_encoding();
  if (old == &encoding) return;
  Require(!old || old->IsMultiByte() == encoding.IsMultiByte(), kErrBadParameter);
  // The font-library encoding may be refused (a code page that the face does not claim), so it
  // is made before anything of the font changes.
  auto* sys_font = static_cast<_t_PDSysFont*>(font.sys_font.get());
  const Ref<GXEncoding> gx_encoding =
      sys_font ? encoding.MakeGXEncoding(sys_font->face(), sys_font->document_program) : nullptr;
  const CosDoc doc = PDECosObjGetDocNoRaise(font.cos_obj());
  const CosObj cos_encoding = encoding.MakeCosEncoding(doc);
  Require(!CosObjEqual(cos_encoding, kCosNullObj), kErrBadParameter);
  CosDictPut(font.cos_obj().handle(), atoms::Encoding, cos_encoding);
  font.SetSysEncoding(Ref(&encoding));
  if (sys_font) {
    font.gx_encoding = gx_encoding;
    MakeInstances(font, *sys_font);
  }
  DropDocumentFontRecord(doc, font.cos_obj().handle());
  // Copies of the font in other documents read their codes the same way.
  for (PDEDocRecord* record : PDEGetGlobals().Records()) {
    const std::optional<CosObj> copy = record->resources().FindCosObj(&font);
    if (!copy || CosObjEqual(*copy, font.cos_obj().handle())) continue;
    CosDictPut(*copy, atoms::Encoding, encoding.MakeCosEncoding(record->cos()));
    DropDocumentFontRecord(record->cos(), *copy);
  }
}

}  // namespace zolf

PDSysFont PDEFontGetSysFont(PDEFont font) {
  return Guard([&] { return PDEFontFindSysFont(CheckedAs<_t_PDEFont>(font)); });
}

void PDEFontSetSysFont(PDEFont font, PDSysFont sysFont) {
  Guard([&] {
    _t_PDEFont& checked = CheckedAs<_t_PDEFont>(font);
    PDEFontBindSysFont(checked, CheckedAs<_t_PDSysFont>(sysFont));
  });
}

void PDEFontSetSysEncoding(PDEFont font, PDSysEncoding sysEnc) {
  Guard([&] {
    _t_PDEFont& checked = CheckedAs<_t_PDEFont>(font);
    PDEFontChangeSysEncoding(checked, CheckedAs<_t_PDSysEncoding>(sysEnc));
  });
}

PDSysFont PDFindSysFontForPDEFont(PDEFont font, uint32_t flags) {
  return Guard([&]() -> PDSysFont {
    _t_PDEFont& checked = CheckedAs<_t_PDEFont>(font);
    if (checked.sys_font) return static_cast<_t_PDSysFont*>(checked.sys_font.get());
    if (checked.base_font() == KSAtomNull) {
      KSAssertFailed(__FILE__, __LINE__, "mBaseFont != KSAtomNull");
    }
    PDEFontAttrs wanted{};
    wanted.name = checked.base_font();
    wanted.type = checked.subtype();
    wanted.wMode = checked.wmode();
    return FindSysFont(wanted, flags, nullptr, nullptr);
  });
}

namespace {

// The descriptor of `font` becomes a copy of `descriptor` in the font's document.
void ReplaceDescriptor(_t_PDEFont& font, CosObj descriptor) {
  Require(!font.IsType0() && !font.IsTresk() && !(font.map_flags() & kPDEFontCreateNeedFlags),
          kErrBadParameter);
  const CosDoc doc = PDECosObjGetDocNoRaise(font.cos_obj());
  if (PDECosObjGetDocNoRaise(CosValue(descriptor)) != doc) {
    descriptor = PDECosCopyRecursive(doc, descriptor, true);
  }
  // Copies made for other documents have the old descriptor.
  PDEForgetCopiesOfObject(&font);
  PDEDocRegisterCosObj(font.cos_obj(), &font);
  font.SetFontDescriptor(descriptor);
}

void EmbedSysFont(_t_PDEFont& font, uint32_t flags) {
  Require(!font.IsMultiByte(), kErrBadParameter);
  const PDSysFont found = PDFindSysFontForPDEFont(&font, flags);
  Require(found != nullptr, kErrPDEFontNotFound);
  const Ref<_t_PDEFont> made = PDEFontCreateFromSysFontExInDoc(*found, zolf::kPDEFontCreateEmbedded,
                                                               KSAtomNull, nullptr, nullptr);
  const CosObj source = made->cos_obj().handle();
  const CosObj target = font.cos_obj().handle();
  const CosDoc doc = PDECosObjGetDocNoRaise(font.cos_obj());
  if (font.IsBase14()) {
    CosDictPut(target, atoms::BaseFont,
               CosObjCopy(CosDictGet(source, atoms::BaseFont), doc, false));
    font.SetSubtypes(made->subtype(), KSAtomNull);
  }
  for (const KSAtom key : {atoms::FirstChar, atoms::LastChar}) {
    CosDictPut(target, key, CosObjCopy(CosDictGet(source, key), doc, false));
  }
  CosDictPut(target, atoms::Widths,
             PDECosCopyRecursive(doc, CosDictGet(source, atoms::Widths), false));
  font.DropSimpleWidths();
  ReplaceDescriptor(font, made->FontDescriptor().handle());
}

}  // namespace

void PDEmbedSysFontForPDEFont(PDEFont font, uint32_t flags) {
  Guard([&] { EmbedSysFont(CheckedAs<_t_PDEFont>(font), flags); });
}

void PDSysFontGetType0Widths(PDSysFont sysFont, void* /*unused*/, uint16_t* hasDW, uint32_t* dw,
                             CosObj* w, uint16_t* hasDW2, void* /*unused2*/, CosObj* w2) {
  Guard([&] {
    _t_PDSysFont& record = CheckedAs<_t_PDSysFont>(sysFont);
    Require(record.technology != 4 && hasDW && dw && w && hasDW2 && w2, kErrBadParameter);
    const KSAtom cmap = record.CharAttrs().encoding;
    Require(cmap != KSAtomNull, kErrBadParameter);
    CosObj array = kCosNullObj;
    const KSErrorCode failure = Try([&] {
      const Ref<_t_PDSysEncoding> encoding = _t_PDSysEncoding::FromCMapName(cmap);
      const Ref<_t_PDEFont> made = PDEFontCreateFromSysFontAndEncodingInDoc(
          record, *encoding, KSAtomNull, zolf::kPDEFontWidthsOfAllGlyphs, nullptr);
      PDEFontCreateWidthsNowIn(*made, nullptr);
      // The array outlives the font it was made for.
      const CosObj descendant = made->cid_font().handle();
      array = CosDictGet(descendant, atoms::W);
      if (!CosObjEqual(array, kCosNullObj)) CosDictRemove(descendant, atoms::W);
    });
    if (failure != kNoError) Raise(kErrPDEFontWidths);
    *hasDW = 1;
    *dw = 1000;
    *w = array;
    *hasDW2 = 0;
    *w2 = kCosNullObj;
  });
}
