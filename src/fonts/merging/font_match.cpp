/*
 * Decides whether two fonts could merge, judged without comparing their programs, and rewrites the
 * width entries of a font that has such a partner. Fonts seen so far are listed in a document slot
 * under subtype and base name, and PDMFMatchFontWidths searches that list before adding the new
 * font. Errors are logged and not raised.
 */
#include "fonts/merging/font_match.h"

#include <utility>

#include "document/document.h"
#include "document/flags.h"
#include "fonts/font_table.h"
#include "fonts/merging/records.h"
#include "runtime/atoms.h"
#include "runtime/containers.h"
#include "runtime/error.h"
#include "runtime/slots.h"

namespace zolf {
namespace {

using merging::MFDesc;
using merging::MFFont;

// The font dictionaries of the document's records, by subtype and untagged name, oldest first.
struct FontsByName {
  static constexpr Layer kLayer = Layer::kFonts;
  Map<std::pair<KSAtom, KSAtom>, Vector<CosObj>> fonts;
};

bool TakesPart(KSAtom subtype) {
  return subtype == atoms::Type1 || subtype == atoms::TrueType || subtype == atoms::CIDFontType2;
}

// Remove and put back, the numbers as new direct integers of the same values.
void PutAgain(CosDict font, KSAtom key) {
  // Read before the removal, which would otherwise lose it. A missing key stays missing.
  const CosValue value = font.Get(key);
  if (value.IsNull()) return;
  font.Remove(key);
  font.Put(key, value.IsInteger() && value.AsInt() ? CosValue::Int(*value.AsInt()) : value);
}

}  // namespace

bool PDMFFontIsCompatible(CosObj kept, CosObj font) {
  // Remains false on an early return or a raise, so a font that cannot be read counts as
  // incompatible.
  bool compatible = false;
  const KSErrorCode error = Try([&] {
    const MFFont e(kept), r(font);
    if (!e.MatchesBeforeDescriptors(r)) return;
    const CosDict a(kept), b(font);
    // If either font lacks a descriptor, the match of the font records alone decides.
    if (a.Has(atoms::FontDescriptor) && b.Has(atoms::FontDescriptor)) {
      const MFDesc first(a.Get(atoms::FontDescriptor), kCosNullObj);
      const MFDesc second(b.Get(atoms::FontDescriptor), kCosNullObj);
      // Programs under different keys, such as FontFile2 and FontFile3, are of different formats
      // and rule the pair out.
      if (!first.MatchesBeforePrograms(second) || first.font_file_key != second.font_file_key)
        return;
    }
    compatible = true;
  });
  if (error != kNoError) merging::LogHandled(CosValue(font), error, __FILE__, __LINE__);
  return compatible;
}

void PDMFMatchFontWidths(PDDoc doc, CosDict font) {
  const KSErrorCode error = Try([&] {
    const MFFont record(font);
    if (!record.valid || !TakesPart(record.subtype)) return;
    Vector<CosObj>& candidates =
        doc->slots.Get<FontsByName>().fonts[{record.subtype, record.base_name_atom}];
    // Fonts are appended at the end, so this goes from the newest to the oldest.
    for (auto kept = candidates.rbegin(); kept != candidates.rend(); ++kept) {
      // A record may have left the list since.
      if (PDDocFindFontIndex(doc, CosDict(*kept)) < 0) continue;
      if (!PDMFFontIsCompatible(*kept, font)) continue;
      const IncidentalChange incidental(doc->cos);
      const CosDict other(*kept);
      // CID fonts keep their widths in W and W2. Simple fonts need Widths with FirstChar and
      // LastChar, and are rewritten only when both fonts have all three. The values put back are
      // the font's own; none are taken from the kept font.
      if (record.subtype == atoms::CIDFontType2) {
        PutAgain(font, atoms::W);
        PutAgain(font, atoms::W2);
      } else if (other.Has(atoms::FirstChar) && other.Has(atoms::LastChar) &&
                 other.Has(atoms::Widths) && font.Has(atoms::FirstChar) &&
                 font.Has(atoms::LastChar) && font.Has(atoms::Widths)) {
        PutAgain(font, atoms::Widths);
        PutAgain(font, atoms::FirstChar);
        PutAgain(font, atoms::LastChar);
      }
      // The newest compatible font settles the matter, even if it lacked the width entries.
      break;
    }
    // Added after the search, so the font is not matched with the entry made for it here, and
    // added whether or not a partner was found.
    candidates.push_back(font);
  });
  if (error != kNoError) merging::LogHandled(doc, error, __FILE__, __LINE__);
}

}  // namespace zolf
