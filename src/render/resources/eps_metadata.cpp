#include "render/resources/eps_metadata.h"

#include "cos/objects/document_access.h"
#include "document/document.h"
#include "document/pages/detectors.h"
#include "runtime/atoms.h"

namespace zolf {
namespace {

using vexel::ValueDict;

double Flag(bool value) { return value ? 1 : 0; }

// A reference XObject's target (ISO 32000-1, 8.10.4.2): a file, a page in it, and its identifier.
Ref<const ValueDict> TargetOf(CosDict reference) {
  const auto target = MakeRef<ValueDict>();
  const CosArray id = reference.FindArray(atoms::ID);
  if (const auto permanent = id[0].AsString()) target->Set("DocID", String(*permanent));
  const CosValue page = reference.Get(atoms::Page);
  if (const auto number = page.AsNumber()) {
    target->Set("PageNum", *number);
  } else if (const auto label = page.AsString()) {
    target->Set("PageNum", String(*label));
  }
  const CosValue file = reference.Get(atoms::F);
  std::optional<std::string_view> url = file.AsString();
  if (!url) url = file.AsDict().FindString(atoms::UF);
  if (!url) url = file.AsDict().FindString(atoms::F);
  target->Set("URL", String(url.value_or("")));
  return target;
}

}  // namespace

Ref<const ValueDict> FormEpsMetadata(PDDoc doc, CosStream form, CosDict resources) {
  const auto info = MakeRef<ValueDict>();
  info->Set("CosNum", static_cast<double>(CosObjGetID(form)));
  // Room for what a printer records of the state in which the form is used; nothing here fills
  // it, so it stays zero.
  info->Set("GStateInfo", String(kEpsStateInfoBytes, '\0'));
  info->Set("GStateInfoSize", static_cast<double>(kEpsStateInfoBytes));
  String instance, permanent;
  if (CosDocCopyID(doc->cos, instance, permanent)) info->Set("DocID", std::move(permanent));
  info->Set("HasTransparency", Flag(PDXObjectHasTransparency(form, resources)));
  info->Set("HasOverprint", Flag(PDXObjectHasOverprint(form, resources)));
  info->Set("HasResDependency", Flag(!form.FindDict(atoms::Resources)));
  if (const CosDict reference = form.FindDict(atoms::Ref)) info->Set("Target", TargetOf(reference));
  return info;
}

Ref<const ValueDict> WithEpsMetadata(const Ref<const ValueDict>& metadata,
                                     Ref<const ValueDict> eps) {
  const auto merged = MakeRef<ValueDict>();
  if (metadata) {
    for (const ValueDict::Entry& entry : metadata->entries()) merged->Set(entry.key, entry.value);
  }
  merged->Set(kEpsMetadataKey, std::move(eps));
  return merged;
}

}  // namespace zolf
