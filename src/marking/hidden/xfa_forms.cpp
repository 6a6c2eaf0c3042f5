/*
 * Finds out whether a document has an XFA form by going from the root to the form dictionary to
 * its entry, checking each object's type before reading from it.
 */
#include "marking/hidden/xfa_forms.h"

#include "fonts/merging/records.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "zolf/atom.h"
#include "zolf/cos_doc.h"

namespace zolf {

bool CosObjIsOfType(CosObj object, CosType type) {
  const CosType own = CosObjGetType(object);
  return own != kCosNull && own == type;
}

KSBool PDDocHasXFAForms(PDDoc doc) {
  if (!doc) return false;
  const CosObj root = CosDocGetRoot(PDDocGetCosDoc(doc));
  if (!CosObjIsOfType(root, kCosDict)) return false;
  bool found = false;
  // Returning early leaves `found` false, so a document without a form dictionary answers false
  // and nothing is logged.
  const KSErrorCode error = Try([&] {
    const CosObj form = CosDictGet(root, KSAtomFromString(format_names::kFormKey));
    if (!CosObjIsOfType(form, kCosDict)) return;
    const CosObj xfa = CosDictGet(form, atoms::XFA);
    found = CosObjIsOfType(xfa, kCosStream) || CosObjIsOfType(xfa, kCosArray);
  });
  if (error) {
    merging::LogHandled(doc, error, __FILE__, __LINE__);
    return false;
  }
  return found;
}

}  // namespace zolf
