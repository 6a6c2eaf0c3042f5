// The entries through which plug-ins reach the font-library objects behind system fonts and
// element fonts.
#include "content/fonts/font_library_entries.h"

#include "content/fonts/element_font_create.h"

namespace zolf {

GXFontDict* SysFontFace(PDSysFont sysFont) {
  return Guard([&] { return CheckedAs<_t_PDSysFont>(sysFont).font.get(); });
}

PDEFont PDEFontCreateFromGXFontInCosDoc(GXFontDict* font, uint32_t flags, KSAtom name,
                                        const KSFixed* designVector, CosDoc cosDoc) {
  return Guard([&] {
    Require(font != nullptr, kErrBadParameter);
    // The caller's name goes to the element font below, so this record is made without one. The
    // local Ref keeps the record alive until that font has been created.
    const Ref<_t_PDSysFont> record = CreateSysFontFromGXFont(Ref(font), KSAtomNull);
    Require(record != nullptr, kErrBadParameter);
    return GiveToCaller(
        PDEFontCreateFromSysFontExInDoc(*record, flags, name, designVector, cosDoc));
  });
}

PDEFont PDEFontCreateFromGXFont(GXFontDict* font, uint32_t flags, KSAtom name,
                                const KSFixed* designVector) {
  return PDEFontCreateFromGXFontInCosDoc(font, flags, name, designVector, nullptr);
}

void* PDEFontGetGXEncodingObj(PDEFont /*font*/) {
  // The lambda spells out its return type because its body has no return statement; the type would
  // otherwise be deduced as void.
  return Guard([]() -> void* {
    KSAssertFailed(__FILE__, __LINE__, "no font-library encoding object is handed out");
    Raise(kErrBadParameter);
  });
}

GXEncoding* PDEFontAcquireGXEncoding(PDEFont font) {
  return Guard([&]() -> GXEncoding* {
    _t_PDEFont& checked = CheckedAs<_t_PDEFont>(font);
    const _t_PDSysEncoding* encoding = checked.sys_encoding();
    if (!encoding) return nullptr;
    const auto* sys_font = static_cast<_t_PDSysFont*>(checked.sys_font.get());
    // Without a system font the face is null: a built-in encoding without differences accepts
    // that, while a base-name encoding raises kErrBadParameter. Leak passes the reference to the
    // caller, who gives it back through PDEFontReleaseGXEncoding.
    return encoding
        ->MakeGXEncoding(sys_font ? sys_font->face() : nullptr,
                         sys_font && sys_font->document_program)
        .Leak();
  });
}

void PDEFontReleaseGXEncoding(PDEFont font, GXEncoding* encoding) {
  Guard([&] {
    CheckedAs<_t_PDEFont>(font);
    // Adopt takes over the caller's reference without adding one, and the temporary drops it at
    // the end of this statement. The font is only checked and has no part in the release.
    Ref<GXEncoding>::Adopt(encoding);
  });
}

}  // namespace zolf

// --- Exports ---

using zolf::Guard;

GXFontDict PDSysFontGetGXFont(PDSysFont sysFont) {
  // SysFontFace brings its own Guard, so none is needed here; the cast only turns the internal
  // pointer into the exported handle type.
  return reinterpret_cast<GXFontDict>(zolf::SysFontFace(sysFont));
}

GXFontSet PDSysFontGetFontContext() {
  return Guard([] { return reinterpret_cast<GXFontSet>(zolf::SysFontContext()); });
}

int32_t PDSysFontSetFontContext(GXFontSet context) {
  return Guard(
      [&] { return zolf::SetSysFontContext(reinterpret_cast<zolf::GXFontSet*>(context)); });
}

PDSysFont PDSysFontFromGXFont(GXFontDict font, KSAtom name) {
  return Guard(
      [&] { return zolf::SysFontFromGXFont(reinterpret_cast<zolf::GXFontDict*>(font), name); });
}

PDSysFont PDSysFontCreateFromGXFont(GXFontDict font, KSAtom name) {
  return Guard([&]() -> PDSysFont {
    zolf::Require(font != nullptr, kErrBadParameter);
    return zolf::GiveToCaller(
        zolf::CreateSysFontFromGXFont(zolf::Ref(reinterpret_cast<zolf::GXFontDict*>(font)), name));
  });
}
