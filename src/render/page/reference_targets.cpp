/*
 * Turns the Ref dictionary of a form into an open document and a page number, or into a problem
 * with a detail to report. IPResolveRefXObject finds the file, has IPCheckRefTarget compare
 * identities, and only then looks for the page, stopping at the first step that fails. An embedded
 * file is opened from a copy, and others are looked for beside the referring document and then
 * under its URI base. A result with neither document nor problem means that there is nothing to
 * follow.
 */
#include "render/page/reference_targets.h"

#include "document/hooks.h"
#include "document/pages/page_errors.h"
#include "document/preferences.h"
#include "io/files/path_name.h"
#include "runtime/error.h"
#include "zolf/file_spec.h"
#include "zolf/file_sys.h"
#include "zolf/page_label.h"

namespace zolf {
namespace {

String DeviceIndependentPath(CosValue spec) {
  // The first call, without a buffer, gives the length; the second fills the string, with one more
  // byte allowed for the terminator.
  String path(PDFileSpecGetDIPath(spec, nullptr, 0), '\0');
  PDFileSpecGetDIPath(spec, path.data(), static_cast<int32_t>(path.size() + 1));
  return path;
}

// Null if there is no such file, or it does not open.
DocumentPtr OpenRelativeTo(CosValue spec, const PathName& base) {
  DocumentPtr target;
  TryPageRead([&] {
    KSFileSys file_sys = nullptr;
    const KSPathName found =
        PDFileSpecAcquireKSPathEx(spec, base.GetFileSys(), base.GetKSPathName(), &file_sys, true);
    // The name belongs to the file system that the call above chose, so the two are kept and used
    // together.
    const PathName path = PathName::Adopt(file_sys, found);
    if (path) target.reset(PDDocOpen(path.GetKSPathName(), file_sys, nullptr, true));
  });
  return target;
}

PathName OwnPath(PDDoc doc, const ReferenceBase& base) {
  // A path given by the caller wins over the document's own file; a document without a file gives
  // an empty name.
  if (base.path) return base.path;
  return PDDocGetFile(doc) ? PathName::Of(PDDocGetFile(doc)) : PathName();
}

// An embedded target is opened from a copy of its data; a copy that cannot be made raises.
DocumentPtr OpenEmbedded(PDDoc doc, CosDict reference) {
  const PathName copy = document_hooks::reference_target_copy(doc, reference);
  DocumentPtr target;
  TryPageRead(
      [&] { target.reset(PDDocOpen(copy.GetKSPathName(), copy.GetFileSys(), nullptr, true)); });
  return target;
}

bool IsEmbedded(CosValue spec) {
  // Without the hook that makes the copy, an embedded file is looked for like any outside one.
  return !spec.IsString() && spec.IsDict() && CosDict(spec).Has(atoms::EF) &&
         document_hooks::reference_target_copy;
}

DocumentPtr OpenTarget(PDDoc doc, CosValue spec, const ReferenceBase& base) {
  // The URI bases are tried only if nothing opens here. RefBaseURI hides Base: if it is present
  // but leads nowhere, Base is not tried.
  if (DocumentPtr beside = OpenRelativeTo(spec, OwnPath(doc, base))) return beside;
  const CosDict uri = doc->catalog.FindDict(atoms::URI);
  auto uri_base = uri.FindString(atoms::RefBaseURI);
  if (!uri_base) uri_base = uri.FindString(atoms::Base);
  return uri_base ? OpenRelativeTo(spec, PathName::FromString(String(*uri_base).c_str())) : nullptr;
}

// The reference must give two strings, and each must equal the target's own. A part that the
// target lacks is skipped, so a target with no ID passes. A target saved again with a new second
// part is refused, even though the first still matches.
KSErrorCode CheckId(PDDoc target, CosValue id) {
  const CosArray pair = id;
  if (pair.size() != 2 || !pair[0].IsString() || !pair[1].IsString()) return kErrBadReferenceId;
  for (const int32_t index : {0, 1}) {
    Bytes own(PDDocGetID(target, index, nullptr, 0));
    PDDocGetID(target, index, own.data(), static_cast<int32_t>(own.size()));
    if (!own.empty() && AsChars(own) != pair[index].AsString()) return kErrReferenceIdMismatch;
  }
  return kNoError;
}

// Outside the PDF/X modes a missing ID is accepted, but one that is present must still match. In
// those modes the ID is required, and the metadata is compared once it has passed.
KSErrorCode IPCheckRefTarget(PDDoc target, CosStream form, ReferenceMode mode) {
  const bool is_strict =
      mode == ReferenceMode::kReportForPdfX || mode == ReferenceMode::kRaiseForPdfX;
  if (const auto id = form.FindDict(atoms::Ref).Find(atoms::ID)) {
    if (const KSErrorCode problem = CheckId(target, *id)) return problem;
  } else if (is_strict) {
    return kErrBadReferenceId;
  }
  // PDF/X-5 wants the XMP identities compared.
  if (!is_strict) return kNoError;
  // Starts as false, so metadata that cannot be read counts as not matching.
  bool matches = false;
  TryPageRead([&] { matches = document_hooks::reference_metadata_matches(target, form); });
  return matches ? kNoError : kErrBadReferenceMetadata;
}

int32_t FindPage(PDDoc target, CosValue page) {
  // A string is a page label and an integer a page number counted from zero.
  if (const auto label = page.AsString()) {
    return PDDocFindPageNumForLabel(target, label->data(), static_cast<int32_t>(label->size()));
  }
  const int32_t number = page.IsInteger() ? page.AsInt().value_or(-1) : -1;
  // In a target of three pages, 2 is kept and 3 becomes -1. A negative number passes through, so
  // callers must test for less than zero and not for -1 alone.
  return number < PDDocGetNumPages(target) ? number : -1;
}

}  // namespace

ReferenceMode CurrentReferenceMode() {
  return static_cast<ReferenceMode>(Prefs().ref_xobject_flags);
}

ReferenceTarget IPResolveRefXObject(PDDoc doc, CosStream form, const ReferenceBase& base) {
  const auto mode = static_cast<ReferenceMode>(base.flags);
  const CosDict reference = form.FindDict(atoms::Ref);
  // An empty result carries no problem, so nothing is reported for a form that is not a reference
  // or when references are ignored.
  if (mode == ReferenceMode::kIgnore || !reference) return {};
  const CosValue spec = reference.Get(atoms::F);
  if (!reference.Has(atoms::Page) || !reference.Has(atoms::F)) {
    return {.problem = kErrMissingKey, .detail = "Page or F"};
  }

  // A file specification that names no file names no target either.
  String path = PDFileSpecIsValid(spec) ? DeviceIndependentPath(spec) : String();
  DocumentPtr target =
      IsEmbedded(spec) ? OpenEmbedded(doc, reference) : OpenTarget(doc, spec, base);
  if (!target) return {.problem = kErrReferenceTargetNotFound, .detail = path};
  if (const KSErrorCode problem = IPCheckRefTarget(target.get(), form, mode)) {
    // For these two problems the detail names the entry at fault instead of the file.
    if (problem == kErrBadReferenceId) path = "ID";
    if (problem == kErrBadReferenceMetadata) path = "Metadata";
    return {.problem = problem, .detail = path};
  }
  const int32_t number = FindPage(target.get(), reference.Get(atoms::Page));
  if (number < 0) return {.problem = kErrBadReferencePage, .detail = path};
  // The open document moves into the result, whose holder keeps it open. On the failing returns
  // above, `target` closes it.
  return {.doc = std::move(target), .number = number, .detail = path};
}

ReferenceTarget IPResolveRefXObject(PDDoc doc, CosStream form) {
  return IPResolveRefXObject(doc, form, CurrentReferenceBase());
}

std::optional<ReferencedPage> ResolveReferencedPage(PDDoc doc, CosStream form,
                                                    const ReferenceBase& base) {
  ReferenceTarget target = IPResolveRefXObject(doc, form, base);
  if (!target.doc) return std::nullopt;
  // After release the document is no longer closed with `target`; ReferencedPage carries it on to
  // the caller.
  return ReferencedPage{target.doc.release(), target.number};
}

}  // namespace zolf
