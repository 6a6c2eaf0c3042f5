/*
 * Gathers the resources that a Type 3 font's glyph procedures use and gives them to the font. For
 * each font concerned, one Repair collects across its glyph procedures: the scan hands it name
 * tokens, and it looks them up in the surrounding resources. The font dictionary is changed only
 * after its procedures have been scanned, and only if something was found.
 */
#include "content/reader/type3_repair.h"

#include "content/reader/inline_images.h"
#include "cos/streams/stream_access.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "syntax/stream_cursor.h"

namespace zolf {
namespace {

// The resources being gathered for one font.
struct Repair {
  CosDoc doc = nullptr;
  CosDict source;
  CosDict found;  // null until the first entry

  bool Has(std::string_view name) const {
    for (const CosEntry& category : found) {
      if (category.value.AsDict().Has(name)) return true;
    }
    return false;
  }

  // A name token does not tell its category, so the first category of the source that holds the
  // name decides, and the search ends there even if the object is direct. Operands that name no
  // resource find nothing and add nothing.
  void Add(std::string_view name) {
    if (Has(name)) return;
    for (const CosEntry& category : source) {
      const CosDict dict = category.value.AsDict();
      if (!dict || !dict.Has(name)) continue;
      const CosValue object = dict.Get(name);
      // Only what other resources can share is taken over.
      if (!object.IsIndirect()) return;
      if (!found) found = CosDict::New(doc, CosKind::kIndirect);
      CosDict target = found.FindDict(category.key);
      if (!target) {
        target = CosDict::New(doc, CosKind::kIndirect);
        found.Put(category.key, target);
      }
      target.Put(name, object);
      return;
    }
  }
};

void ScanGlyphProcedure(Repair& repair, CosObj procedure) {
  const KSErrorCode error = Try([&] {
    const StmPtr stream = CosStreamOpenInternal(procedure, kCosOpenFiltered);
    StreamCursor input(*stream.get());
    CosToken token;
    for (;;) {
      CosReadToken(input, token, Comments::kSkip);
      if (token.IsEnd()) return;
      if (token.kind != TokenKind::kText) continue;
      // The data of an inline image is not made of tokens: read as such, it could yield false
      // names.
      if (token.Is("BI")) {
        if (!reader::SkipInlineImage(repair.doc, input)) return;
      } else if (token.IsName()) {
        repair.Add(token.Name());
      }
    }
  });
  // The font keeps what the procedure named before it could not be read.
  if (error) LogHandledError(error, __FILE_NAME__, __LINE__);
}

}  // namespace

void PDERepairType3Resources(CosDict resources) {
  const CosDict fonts = resources.FindDict(atoms::Font);
  if (!fonts) return;
  for (const CosEntry& entry : fonts.Entries()) {
    const CosDict font = entry.value.AsDict();
    if (!font || font.IsStream() || !font.HasName(atoms::Subtype, atoms::Type3)) continue;
    // An empty Resources dictionary also counts as the font's own.
    if (!font.Get(atoms::Resources).IsNull()) continue;
    const CosDict procedures = font.FindDict(atoms::CharProcs);
    if (!procedures || procedures.IsStream()) continue;
    Repair repair{resources.Doc(), resources, {}};
    for (const CosEntry& procedure : procedures.Entries()) {
      if (procedure.value.IsStream()) ScanGlyphProcedure(repair, procedure.value);
    }
    if (repair.found) font.Put(atoms::Resources, repair.found);
  }
}

}  // namespace zolf
