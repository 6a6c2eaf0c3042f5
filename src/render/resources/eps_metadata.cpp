#include "render/resources/eps_metadata.h"

#include "cos/objects/document_access.h"
#include "document/document.h"
#include "document/pages/detectors.h"
#include "document/pages/page_errors.h"
#include "io/files/path_name.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "zolf/file_spec.h"
#include "zolf/file_sys.h"
#include "zolf/memory.h"

namespace zolf {
namespace {

using vexel::ValueDict;

double Flag(bool value) { return value ? 1 : 0; }

// A file specification's file as its file system writes it as a URL, found beside the document's
// own file; none when the file system cannot say.
std::optional<String> UrlOf(PDDoc doc, CosDict spec) {
  std::optional<String> url;
  const KSErrorCode error = Try([&] {
    const PathName base = PDDocGetFile(doc) ? PathName::Of(PDDocGetFile(doc)) : PathName();
    KSFileSys file_sys = nullptr;
    const KSPathName found = PDFileSpecAcquireKSPathEx(
        spec, base.GetFileSys(), base.GetKSPathName(), &file_sys, /*from_di_path=*/true);
    const PathName path = PathName::Adopt(file_sys, found);
    if (!path) return;
    char* const text = KSFileSysURLFromPath(path.GetFileSys(), path.GetKSPathName());
    const ScopeExit free_text([&] { KSfree(text); });
    if (text && *text) url = String(text);
  });
  if (IsPassingError(error)) Raise(error);
  return url;
}

// A reference XObject's target (ISO 32000-1, 8.10.4.2): a file, a page in it, and its identifier.
Ref<const ValueDict> TargetOf(PDDoc doc, CosDict reference) {
  const auto target = MakeRef<ValueDict>();
  const CosArray id = reference.FindArray(atoms::ID);
  if (const auto permanent = id[0].AsString()) target->Set("DocID", String(*permanent));
  const CosValue page = reference.Get(atoms::Page);
  if (const auto number = page.AsNumber()) {
    target->Set("PageNum", *number);
  } else if (const auto label = page.AsString()) {
    target->Set("PageNum", String(*label));
  }
  // A file named by a string is given as written; one that a file specification dictionary
  // names, as a URL of its file system.
  const CosValue file = reference.Get(atoms::F);
  std::optional<String> url;
  if (const auto written = file.AsString()) {
    url = String(*written);
  } else if (const CosDict spec = file.AsDict()) {
    url = UrlOf(doc, spec);
    if (!url)
      url = String(spec.FindString(atoms::UF).value_or(spec.FindString(atoms::F).value_or("")));
  }
  target->Set("URL", url.value_or(String()));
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
  if (const CosDict reference = form.FindDict(atoms::Ref))
    info->Set("Target", TargetOf(doc, reference));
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
