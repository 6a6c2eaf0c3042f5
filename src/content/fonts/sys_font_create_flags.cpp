// Which creation flags a system font and a system encoding need to make an element font, and
// whether they can make one at all.
#include <string_view>

#include "content/fonts/sys_encoding.h"
#include "content/fonts/sys_font.h"
#include "glyphs/face.h"
#include "runtime/atoms.h"
#include "runtime/format_names.h"

using namespace zolf;

namespace {

constexpr uint32_t kEmbed = 0x1;
constexpr uint32_t kSubset = 0x2;
constexpr uint32_t kAllGlyphs = 0x200;
// Embedded as a subset, with identity codes and a ToUnicode map.
constexpr uint32_t kIdentityNeeds = 0x41;
constexpr uint32_t kCodePageNeeds = 0x63;
// A face of this many glyphs is subset even when no subset was asked for.
constexpr uint32_t kSubsetGlyphCount = 4096;

bool IsRegistry(KSAtom atom) {
  return atom != KSAtomNull && AtomName(atom) == format_names::kRegistry;
}

// The writing script of a CJK ordering, or -1.
int32_t ScriptOfOrdering(KSAtom ordering) {
  if (ordering == KSAtomNull) return -1;
  const std::string_view name = AtomName(ordering);
  if (name == "Japan1") return kWritingScriptJapanese;
  if (name == "GB1") return kWritingScriptSimplifiedChinese;
  if (name == "Korea1") return kWritingScriptKorean;
  if (name == "CNS1") return kWritingScriptTraditionalChinese;
  return -1;
}

bool HasCJKCollection(_t_PDSysFont& font) {
  const SysFontCharAttrs& attrs = font.CharAttrs();
  return IsRegistry(attrs.registry) && ScriptOfOrdering(attrs.ordering) >= 0;
}

// The code pages a face claims: 1252 for a Latin face, the one double-byte page of its CJK
// script, and any other that its OS/2 table lists.
bool FaceHasCodePage(_t_PDSysFont& font, int32_t code_page) {
  if (code_page == 1252) return font.face()->Descriptor().latin_code_page;
  if (code_page > 0 && font.face()->ListsCodePage(static_cast<uint32_t>(code_page))) return true;
  switch (font.script) {
    case kWritingScriptJapanese:
      return code_page == 932;
    case kWritingScriptSimplifiedChinese:
      return code_page == 936;
    case kWritingScriptKorean:
      return code_page == 949;
    case kWritingScriptTraditionalChinese:
      return code_page == 950;
    default:
      return false;
  }
}

bool HasUnicodeCmap(_t_PDSysFont& font) {
  return font.face()->HasCmap(3, 1) || font.face()->HasCmap(3, 10);
}

}  // namespace

namespace zolf {

uint32_t SysFontCreateFlags(_t_PDSysFont& font, const _t_PDSysEncoding& encoding, uint32_t flags) {
  if (!font.face()) return kSysFontUnusable;
  const uint32_t technology = font.technology;
  if (!encoding.IsMultiByte()) return technology == 2 || technology == 4 ? kSysFontUnusable : flags;
  if (technology == 4) return flags;
  const bool cjk = HasCJKCollection(font);
  if (encoding.IsIdentity()) {
    uint32_t result = flags | kIdentityNeeds;
    if (cjk && technology == 2) result = flags;
    if (cjk && technology == 3) return flags & kEmbed ? kSysFontUnusable : flags;
    if ((result & kEmbed) && font.face()->info().glyph_count >= kSubsetGlyphCount &&
        !(result & kAllGlyphs)) {
      result |= kSubset;
    }
    return result;
  }
  if (!cjk) {
    // A CID-keyed program is drawn by the CMap's CIDs themselves when they are of its
    // collection. An installed face of another collection finds the glyphs of a CJK collection's
    // CIDs through its Unicode cmap, and its embedded program is given those CIDs.
    if (technology == 2) {
      const SysFontCharAttrs& attrs = font.CharAttrs();
      const CharCollection& wanted = encoding.collection();
      if (attrs.registry == wanted.registry && attrs.ordering == wanted.ordering) return flags;
      return !font.document_program && encoding.IsCJKCollection() && HasUnicodeCmap(font) &&
                     ForeignCIDs(*font.face(), wanted)
                 ? flags
                 : kSysFontUnusable;
    }
    if (technology == 1) {
      return FaceHasCodePage(font, encoding.code_page()) ? flags | kCodePageNeeds
                                                         : kSysFontUnusable;
    }
    if (technology == 0 && encoding.code_page() >= 1) return flags | kCodePageNeeds;
    return flags;
  }
  if (!encoding.IsCJKCollection()) return kSysFontUnusable;
  const CharCollection& wanted = encoding.collection();
  if (technology == 1) {
    return font.script == ScriptOfOrdering(wanted.ordering) ? flags : kSysFontUnusable;
  }
  const SysFontCharAttrs& attrs = font.CharAttrs();
  return attrs.registry == wanted.registry && attrs.ordering == wanted.ordering ? flags
                                                                                : kSysFontUnusable;
}

}  // namespace zolf

uint32_t PDSysFontGetCreateFlags(PDSysFont sysFont, PDSysEncoding sysEnc) {
  return Guard([&] {
    _t_PDSysFont& font = CheckedAs<_t_PDSysFont>(sysFont);
    return SysFontCreateFlags(font, CheckedAs<_t_PDSysEncoding>(sysEnc), 0);
  });
}

namespace {

int32_t VerifyEncoding(_t_PDSysFont& font, const _t_PDSysEncoding& encoding);

// Whether the face has a code page of the script of a CJK ordering.
int32_t ByOrderingScript(_t_PDSysFont& font, KSAtom ordering) {
  const int32_t script = ScriptOfOrdering(ordering);
  return script >= 0 && font.script == script ? 1 : -1;
}

int32_t VerifyEncoding(_t_PDSysFont& font, const _t_PDSysEncoding& encoding) {
  const uint32_t technology = font.technology;
  if (encoding.code_page() > 0) {
    if (technology == 3) return -1;
    if (!FaceHasCodePage(font, encoding.code_page())) return -1;
    return technology == 1 && encoding.IsMultiByte() ? 1 : 0;
  }
  const CharCollection& wanted = encoding.collection();
  const SysFontCharAttrs& own = font.CharAttrs();
  switch (technology) {
    case 0:
    case kMMType1Technology:
      return !encoding.IsMultiByte() || encoding.IsIdentity() ? 0 : -1;
    case 1:
      if (encoding.differences()) return -1;
      if (wanted.registry == KSAtomNull) return 0;
      if (!IsRegistry(wanted.registry)) return -1;
      if (encoding.IsIdentity()) return 1;
      return ByOrderingScript(font, wanted.ordering);
    case 2:
      if (own.registry == wanted.registry && own.ordering == wanted.ordering) return 0;
      return wanted.ordering != KSAtomNull && AtomName(wanted.ordering) == "Identity" ? 0 : -1;
    case 3: {
      const int32_t script = ScriptOfOrdering(wanted.ordering);
      return script >= 0 && script == font.script ? 0 : -1;
    }
    case 4: {
      // What every component's own record allows.
      int32_t result = 0;
      for (const _t_PDSysFont::Component& component : font.components) {
        _t_PDSysFont* record = SysFontFromGXFont(component.font.get(), KSAtomNull);
        if (!record) return -1;
        result |= VerifyEncoding(*record, encoding);
      }
      return result;
    }
    default:
      return -1;
  }
}

}  // namespace

int32_t PDSysFontVerifyEncoding(PDSysFont sysFont, PDSysEncoding sysEnc) {
  return Guard([&] {
    _t_PDSysFont& font = CheckedAs<_t_PDSysFont>(sysFont);
    const _t_PDSysEncoding& encoding = CheckedAs<_t_PDSysEncoding>(sysEnc);
    return VerifyEncoding(font, encoding);
  });
}
