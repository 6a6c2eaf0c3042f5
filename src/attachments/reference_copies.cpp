// Embedded files copied out for the reference XObjects that name them: each copy is made once a
// document and reference, and goes with the document.
#include "attachments/reference_copies.h"

#include "attachments/embedded_file.h"
#include "attachments/file_system/files.h"
#include "document/document.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/slots.h"
#include "zolf/file.h"
#include "zolf/file_sys.h"

namespace zolf::attachments {
namespace {

struct ReferenceCopies {
  static constexpr Layer kLayer = Layer::kWords;
  Vector<std::pair<CosObj, fs::TemporaryFileRef>> copies;  // by reference dictionary
};

}  // namespace

PathName ReferenceTargetCopy(PDDoc doc, CosDict reference) {
  auto& copies = Checked(doc).slots.Get<ReferenceCopies>().copies;
  for (const auto& [key, copy] : copies) {
    if (CosObjEqual(key, CosObj(reference))) return copy->file;
  }
  const CosDict spec = CheckEmbeddedFile(reference.Get(atoms::F));
  Require(static_cast<bool>(DataOf(spec)), kErrBadFileSpec);
  // Dropping a copy that failed removes its file and folder.
  fs::TemporaryFileRef copy = fs::NewCopyPlace(spec);
  KSFile file = nullptr;
  RaiseIfError(KSFileSysOpenFile(copy->file.GetFileSys(), copy->file.GetKSPathName(),
                                 kKSFileWrite | kKSFileCreate | kKSFileSequential, &file));
  const KSErrorCode code = Try([&] { PDFileAttachmentSaveToFile(spec, file); });
  const KSErrorCode closed = KSFileClose(file);
  RaiseIfError(code);
  RaiseIfError(closed);
  copies.emplace_back(CosObj(reference), copy);
  return copy->file;
}

}  // namespace zolf::attachments
