// Entries that ask for a permission first. Clients get these in place of the plain ones.
#pragma once

#include <cstdio>

#include "document/document.h"
#include "document/pages/page.h"
#include "document/security/access.h"
#include "runtime/error.h"
#include "startup/tables/built_in_table.h"
#include "words/find/session.h"
#include "words/finder.h"
#include "words/selection/selection.h"
#include "zolf/action.h"
#include "zolf/trees.h"

namespace zolf::startup {

// The document that an entry's first argument belongs to.
// A document that is not open raises kErrBadParameter before anything is asked of it.
inline PDDoc DocumentOf(PDDoc doc) {
  if (doc) PDDocCheckValid(doc);
  return doc;
}
inline PDDoc DocumentOf(PDPage page) { return PDPageGetDoc(page); }
inline PDDoc DocumentOf(PDWordFinder finder) { return finder ? finder->doc : nullptr; }
inline PDDoc DocumentOf(const words::OfDocument* owned) { return owned ? owned->doc : nullptr; }
// A tree that no open document holds is asked about with no document, once the failure is logged.
inline PDDoc DocumentOf(PDNameTree tree) {
  PDDoc doc = nullptr;
  const KSErrorCode error = Try([&] { doc = PDDocFromCosDoc(CosObjGetDoc(tree)); });
  if (error) LogHandledError(error, __FILE_NAME__, __LINE__);
  return doc;
}

template <auto Function, PDPermObject kObject, PDPermOperation kOperation>
struct PermissionCheck;

template <class Result, class First, class... Rest, Result (*Function)(First, Rest...),
          PDPermObject kObject, PDPermOperation kOperation>
struct PermissionCheck<Function, kObject, kOperation> {
  static Result Require(First first, Rest... rest) {
    PDDocRequirePermission(DocumentOf(first), kObject, kOperation);
    return Function(first, rest...);
  }
  static Result Ask(First first, Rest... rest) {
    const PDPermAnswer answer = PDDocPermRequest(DocumentOf(first), kObject, kOperation, nullptr);
    if (answer == kPDPermGranted) return Function(first, rest...);
    if constexpr (std::is_pointer_v<Result>) {
      return nullptr;
    } else {
      return answer;
    }
  }
};

// A refusal raises kErrNotPermitted.
template <auto Function, PDPermObject kObject, PDPermOperation kOperation>
TableEntry Requiring(int32_t selector) {
  return Internal<PermissionCheck<Function, kObject, kOperation>::Require>(selector);
}

// A refusal is the result: null, or the answer itself.
template <auto Function, PDPermObject kObject, PDPermOperation kOperation>
TableEntry Asking(int32_t selector) {
  return Internal<PermissionCheck<Function, kObject, kOperation>::Ask>(selector);
}

// A new action on no document or of no type is told to the assert hook, and then asked for.
inline PDAction NewActionAskingFirst(PDDoc doc, KSAtom type) {
  if (!doc) KSAssertFailed(__FILE_NAME__, __LINE__, "doc");
  if (type == KSAtomNull) KSAssertFailed(__FILE_NAME__, __LINE__, "type != KSAtomNull");
  return PermissionCheck<PDActionNew, kPDPermObjDoc, kPDPermOpModify>::Require(doc, type);
}

// For an entry that does nothing but ask.
inline int32_t DoNothingWithPage(PDPage) { return 0; }

}  // namespace zolf::startup
