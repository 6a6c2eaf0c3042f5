/*
 * Checks the interactive form dictionary, and creates or repairs it in place, keeping the entries
 * that it does not need to change.
 */
#include "interactive/forms/form_dict.h"

#include "document/document.h"
#include "interactive/forms/default_appearance.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "values/geometry/fixed.h"

namespace zolf {
namespace {

// Inside the form, the form's own key holds its version.
constexpr const char* kVersionKey = format_names::kFormKey;
// 0.8 times 65536 is 52428.8, so the limit lies just below and 0.8 passes whether its conversion
// rounds or truncates.
constexpr KSFixed kOldestVersion = 52427;  // 0.8
constexpr char kWarnedKey[] = "$Wa";

}  // namespace

bool FormIsValidDict(CosDict form) {
  return form.IsDict() && form.FindArray(atoms::Fields) &&
         KSDoubleToFixed(form.FindNumber(kVersionKey).value_or(1)) >= kOldestVersion;
}

CosDict FormMakeDict(PDDoc doc) {
  const CosDict form = doc->catalog.EnsureDict(format_names::kFormKey, CosKind::kIndirect);
  if (FormIsValidDict(form)) return form;
  // A draft version left here would keep the form invalid; without the key it counts as 1.
  form.Remove(kVersionKey);
  form.EnsureArray(atoms::Fields);
  // Fields can do without it.
  Try([&] { FormWriteDA(form, {}); });
  return form;
}

void FormMarkWarned(CosDict form) {
  if (!form.Has(kWarnedKey)) form.PutBool(kWarnedKey, true);
}

}  // namespace zolf
