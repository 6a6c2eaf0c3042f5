// Whether a document is signed, and removing its signatures.
#include "cos/writing/save_crypt.h"
#include "document/catalog.h"
#include "document/claims.h"
#include "document/document.h"
#include "document/hooks.h"
#include "document/security/access.h"
#include "runtime/error.h"

using namespace zolf;

namespace zolf {
namespace {

bool IsSignatureField(CosDict field) { return field.HasName(atoms::FT, atoms::Sig); }

// Returns the widgets that the removed fields had as kids.
CosObjSet RemoveSignatureFields(CosArray fields) {
  CosObjSet widgets;
  for (int32_t i = fields.size() - 1; i >= 0; --i) {
    const CosDict field = fields[i].AsDict();
    if (!IsSignatureField(field)) continue;
    for (const CosValue kid : field.FindArray(atoms::Kids)) widgets.insert(kid);
    fields.RemoveAt(i);
  }
  return widgets;
}

void RemoveSignatureWidgets(PDPage page, const CosObjSet& widgets) {
  for (int32_t i = page->dict.FindArray(atoms::Annots).size() - 1; i >= 0; --i) {
    const CosArray annots = page->dict.FindArray(atoms::Annots);
    const CosDict annot = annots[i].AsDict();
    const CosDict field = annot.Get(atoms::FT).IsName() ? annot : annot.FindDict(atoms::Parent);
    if (!IsSignatureField(field) && !widgets.contains(annot)) continue;
    if (document_hooks::remove_annot) {
      document_hooks::remove_annot(page, i);
    } else {
      annots.RemoveAt(i);
    }
  }
}

}  // namespace

bool PDDocTestSigFlags(PDDoc doc, int32_t mask) {
  const std::optional<int32_t> flags = FindFormDict(doc).FindInt(atoms::SigFlags);
  return flags && (*flags & mask) == mask;
}

KSBool PDDocIsCertified(PDDoc doc) {
  return PDDocStringsInClear(&Checked(doc)) &&
         doc->catalog.FindDict(atoms::Perms).Get(atoms::DocMDP).IsDict();
}

KSBool PDDocGetSignedMark(PDDoc doc) { return Checked(doc).was_signed; }

void PDDocSetSignedMark(PDDoc doc, KSBool was_signed) { Checked(doc).was_signed = was_signed; }

KSBool PDDocSignedOrEFFSet(PDDoc doc) {
  return (PDDocGetSignedMark(doc) && PDDocIsSigned(doc)) || CosDocEmbeddedFilesInClear(doc->cos);
}

}  // namespace zolf

KSBool PDDocIsSigned(PDDoc doc) {
  return Guard([&] { return PDDocTestSigFlags(doc, kSignaturesAppendOnly); });
}

void PDDocRemoveAllSignatures(PDDoc doc) {
  Guard([&] {
    const CosDict form = FindFormDict(doc);
    const CosObjSet widgets = RemoveSignatureFields(form.FindArray(atoms::Fields));
    for (int32_t number = 0; number < PDDocGetNumPages(doc); ++number) {
      RemoveSignatureWidgets(SmartPDPage(doc, number), widgets);
    }
    if (const auto flags = form.FindInt(atoms::SigFlags)) {
      form.PutInt(atoms::SigFlags, *flags & ~(kSignaturesExist | kSignaturesAppendOnly));
    }
  });
}
