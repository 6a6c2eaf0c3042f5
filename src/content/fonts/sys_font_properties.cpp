// Element fonts and system fonts described in the terms of style sheets, and the names and style
// by which font menus show system fonts.
#include "content/fonts/sys_font_properties.h"

#include <algorithm>
#include <cstring>

#include "content/fonts/element_font.h"
#include "content/fonts/sys_font.h"
#include "fonts/font_name_parser.h"
#include "fonts/translation.h"
#include "glyphs/face.h"
#include "runtime/atoms.h"
#include "values/encoding/unicode.h"
#include "zolf/content_fonts.h"
#include "zolf/font.h"
#include "zolf/host_text.h"
#include "zolf/text.h"

namespace zolf {
namespace {

// The name a font's properties are read from: the PostScript name, else the name.
std::string_view NameOfAttrs(const PDEFontAttrs& attrs) {
  const KSAtom name = attrs.psName != KSAtomNull && attrs.psName != 0 ? attrs.psName : attrs.name;
  return name == KSAtomNull || name == 0 ? std::string_view() : AtomName(name);
}

KSAtom SubtypeOfAttrs(const PDEFontAttrs& attrs) {
  return attrs.type == atoms::Type0 ? attrs.cidFontType : attrs.type;
}

// The caller's record gets as much as it has room for and keeps its own size.
void CopyOut(OSFontProperties properties, OSFontProperties* out) {
  Require(out != nullptr, kErrBadParameter);
  const uint64_t size = out->size;
  // Even a record too short for the whole size field keeps its own bytes of it.
  properties.size = size;
  const size_t given = static_cast<size_t>(std::min<uint64_t>(size, sizeof properties));
  std::memcpy(out, &properties, given);
  if (size > sizeof properties) {
    std::memset(reinterpret_cast<uint8_t*>(out) + sizeof properties, 0,
                static_cast<size_t>(size - sizeof properties));
  }
}

const _t_PDSysFont& SysFontOf(PDSysFont font) { return CheckedAs<_t_PDSysFont>(font); }

// The name a font menu shows in a script: the face's own full name in the script of its writing,
// the family name in Roman; any script takes the first there is.
U16String MenuName(const _t_PDSysFont& font, KSScript script) {
  if (!font.font) return {};
  const Face* face = font.face();
  const bool native =
      script == kKSScriptNone || (script != kKSScriptRoman && script == font.script);
  if (native && face) {
    U16String name = face->NativeFullName();
    if (!name.empty()) return name;
  }
  if (script != kKSScriptRoman && script != kKSScriptNone) return {};
  return Utf8ToUtf16(font.font->names().family);
}

}  // namespace

OSFontProperties SysFontProperties(_t_PDSysFont& font) {
  const PDEFontAttrs attrs = font.Attrs();
  OSFontProperties properties = FontPropertiesFromName(NameOfAttrs(attrs), SubtypeOfAttrs(attrs),
                                                       static_cast<int32_t>(attrs.flags));
  properties.script = kKSScriptUnknown;
  if (font.font) WinDescribeSysFont(*font.font, properties);
  return properties;
}

OSFontProperties ElementFontProperties(_t_PDEFont& font, bool use_sys_font) {
  const PDEFontAttrs attrs = font.Attrs();
  const std::string_view name = NameOfAttrs(attrs);
  OSFontProperties properties =
      FontPropertiesFromName(name, SubtypeOfAttrs(attrs), static_cast<int32_t>(attrs.flags));
  Try([&] {
    if (const PDFont pd_font = PDFontFromCosObj(font.cos_obj().handle())) {
      properties.script = PDFontComputeScript(pd_font);
    }
  });
  if (properties.script == kKSScriptUnknown) properties.script = ScriptOfFontName(name);
  if (use_sys_font) {
    _t_PDSysFont* found = nullptr;
    for (const uint32_t flags : {7u, 3u, 1u, 0u}) {
      found = PDFindSysFontForPDEFont(&font, flags);
      if (found) break;
    }
    if (found && found->font) WinDescribeSysFont(*found->font, properties);
  }
  const CosDict descriptor = font.FontDescriptor();
  if (descriptor.IsDict()) {
    // What the descriptor cannot give (the memory for its family's name) leaves the record as it
    // is, with the cause logged.
    const KSErrorCode code = Try([&] { ApplyFontDescriptor(descriptor, properties); });
    if (code != kNoError) LogHandledError(code, __FILE_NAME__, __LINE__);
    // The weight is read as a non-negative integer: a negative one is the file's error, which
    // the caller hears of.
    const std::optional<double> weight = descriptor.FindNumber(atoms::FontWeight);
    if (weight && *weight < 0) Raise(kErrCosNumberOutOfRange);
  }
  return properties;
}

}  // namespace zolf

using namespace zolf;

void PDEFontGetOSFontPropertiesEx(PDEFont font, OSFontProperties* properties, KSBool useSysFont) {
  _t_PDEFont& checked = CheckedAs<_t_PDEFont>(font);
  Require(properties != nullptr, kErrBadParameter);
  CopyOut(ElementFontProperties(checked, useSysFont != 0), properties);
}

void PDEFontGetOSFontProperties(PDEFont font, OSFontProperties* properties) {
  PDEFontGetOSFontPropertiesEx(font, properties, false);
}

void PDSysFontGetOSFontProperties(PDSysFont font, OSFontProperties* properties) {
  Require(properties != nullptr, kErrBadParameter);
  CopyOut(SysFontProperties(CheckedAs<_t_PDSysFont>(font)), properties);
}

KSAtom PDSysFontGetDisplayNameAtom(PDSysFont font) {
  const _t_PDSysFont& record = SysFontOf(font);
  String name;
  // No platform logical fonts here: the menu names come first.
  for (const KSScript script : {kKSScriptRoman, kKSScriptNone}) {
    if (name.empty()) name = Utf16ToUtf8(MenuName(record, script));
  }
  if (record.font) {
    if (name.empty()) name = record.font->names().family;
    if (name.empty()) name = record.font->names().full;
  }
  if (name.empty() && record.name != KSAtomNull) {
    name = ParseFontName(AtomName(record.name)).family;
  }
  if (name.empty()) return KSAtomNull;
  const KSAtom atom = Intern(name);
  return atom >= 0xFFFFFFFE ? KSAtomNull : atom;
}

void PDSysFontGetMenuName(PDSysFont font, KSText text) {
  const _t_PDSysFont& record = SysFontOf(font);
  Require(text != nullptr, kErrBadParameter);
  KSScript script = KSScriptFromHostEncoding(PDGetHostEncoding());
  if (script < 0 || script == kKSScriptNone) script = kKSScriptRoman;
  U16String name = MenuName(record, script);
  if (name.empty() && script != kKSScriptRoman) name = MenuName(record, kKSScriptRoman);
  if (name.empty()) return;
  name.push_back(0);
  KSTextSetUnicode(text, name.data(), kKSUTF16HostEndian);
}

int32_t PDSysFontGetStyleCode(PDSysFont font) {
  const _t_PDSysFont& record = SysFontOf(font);
  const Face* face = record.face();
  if (!face) return 0;
  // The font library's style: 1 bold, 2 italic, 3 both.
  const int32_t style = (face->info().bold ? 1 : 0) | (face->info().italic ? 2 : 0);
  switch (style) {
    case 1:
      return 2;
    case 2:
      return 1;
    case 3:
      return 3;
    default:
      return 0;
  }
}
