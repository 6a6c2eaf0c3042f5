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

bool IsSignatureWidget(CosDict annot) {
  return IsSignatureField(annot.Get(atoms::FT).IsName() ? annot : annot.FindDict(atoms::Parent));
}

void RemoveAnnot(PDPage page, int32_t index) {
  if (document_hooks::remove_annot) {
    document_hooks::remove_annot(page, index);
  } else {
    page->dict.FindArray(atoms::Annots).RemoveAt(index);
  }
}

// Removes, from the start of the page's list, each annotation that `matches` picks.
template <typename Matches>
void RemoveAnnots(PDPage page, Matches matches) {
  for (int32_t i = 0; i < page->dict.FindArray(atoms::Annots).size();) {
    if (matches(page->dict.FindArray(atoms::Annots)[i].AsDict())) {
      RemoveAnnot(page, i);
    } else {
      ++i;
    }
  }
}

// The pages that list each annotation, in page order, so that a field's widgets are looked for
// only where they are.
HashMap<CosObj, Vector<int32_t>> PagesOfAnnots(PDDoc doc) {
  HashMap<CosObj, Vector<int32_t>> pages;
  for (int32_t number = 0; number < PDDocGetNumPages(doc); ++number) {
    for (const CosValue annot : SmartPDPage(doc, number)->dict.FindArray(atoms::Annots)) {
      Vector<int32_t>& listed = pages[annot.handle()];
      if (listed.empty() || listed.back() != number) listed.push_back(number);
    }
  }
  return pages;
}

// A signature field goes from the list of fields, and each of its kids, in turn, from every page.
void RemoveSignatureFields(PDDoc doc, CosArray fields) {
  std::optional<HashMap<CosObj, Vector<int32_t>>> pages;
  for (int32_t i = 0; i < fields.size();) {
    const CosDict field = fields[i].AsDict();
    if (!IsSignatureField(field)) {
      ++i;
      continue;
    }
    for (const CosValue kid : field.FindArray(atoms::Kids)) {
      if (!pages) pages = PagesOfAnnots(doc);
      const auto listing = pages->find(kid.handle());
      if (listing == pages->end()) continue;
      for (const int32_t number : listing->second) {
        RemoveAnnots(SmartPDPage(doc, number), [&](CosDict annot) { return annot == kid; });
      }
    }
    fields.RemoveAt(i);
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
    RemoveSignatureFields(doc, form.FindArray(atoms::Fields));
    for (int32_t number = 0; number < PDDocGetNumPages(doc); ++number) {
      RemoveAnnots(SmartPDPage(doc, number), IsSignatureWidget);
    }
    if (const auto flags = form.FindInt(atoms::SigFlags)) {
      form.PutInt(atoms::SigFlags, *flags & ~(kSignaturesExist | kSignaturesAppendOnly));
    }
  });
}
