/*
 * Builds the properties in layers, from the weakest evidence to the strongest: first a guess from
 * name, subtype and flags, then the script of the document's font, then the descriptor, applied
 * last over what the earlier steps set.
 */
#include "content/fonts/element_font_properties.h"

#include "fonts/translation.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "zolf/content_fonts.h"
#include "zolf/sys_font.h"

namespace zolf {

OSFontProperties PDEFontGetOSFontProperties(PDEFont font) {
  PDEFontAttrs attrs{};
  PDEFontGetAttrs(font, &attrs, sizeof attrs);
  const KSAtom name_atom = attrs.psName != KSAtomNull ? attrs.psName : attrs.name;
  const std::string_view name = name_atom != KSAtomNull ? AtomName(name_atom) : "";
  const KSAtom subtype = attrs.type == atoms::Type0 ? attrs.cidFontType : attrs.type;
  OSFontProperties properties = FontPropertiesFromName(name, subtype, attrs.flags);
  const CosValue dict = PDEFontGetCosObj(font);
  // Without a dictionary the result rests on the name alone, with no script computed here.
  if (!dict.IsDict()) return properties;
  const PDFont pdf_font = PDFontFromCosObj(dict);
  properties.script = PDFontComputeScript(pdf_font);
  if (properties.script == kKSScriptUnknown) properties.script = ScriptOfFontName(name);
  // A damaged descriptor leaves what the name says.
  Try([&] {
    // A Type 0 font's descriptor sits on its descendant, hence the leaf.
    const CosDict descriptor = PDFontGetLeaf(pdf_font)->dict.FindDict(atoms::FontDescriptor);
    if (descriptor) ApplyFontDescriptor(descriptor, properties);
  });
  return properties;
}

}  // namespace zolf
