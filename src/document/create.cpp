// Making new documents.
#include "cos/objects/document.h"
#include "document/document.h"
#include "document/info.h"
#include "document/open.h"
#include "document/save/save.h"
#include "io/files/file.h"
#include "runtime/error.h"
#include "zolf/save.h"

using namespace zolf;

namespace zolf {
namespace {

// The built-in save reads nothing from this bit; a replacement can tell by it the save that gives a
// new document its first file.
constexpr PDSaveFlags kPDSaveOfNewDocument = 8;
constexpr PDSaveFlags kCreationSaveFlags = kPDSaveFull | kPDSaveOfNewDocument;

void MakePageTree(PDDoc doc) {
  doc->catalog = CosDocGetRoot(doc->cos);
  doc->pages = CosDict::New(doc->cos,
                            {{atoms::Type, CosValue::Name(atoms::Pages)},
                             {atoms::Kids, CosArray::New(doc->cos)},
                             {atoms::Count, CosValue::Int(0)}},
                            CosKind::kIndirect);
  doc->catalog.Put(atoms::Pages, doc->pages);
}

// Every document has a file. That of a new one goes when the document closes or is saved.
void SaveToTemporaryFile(PDDoc doc) {
  const KSFileSys file_sys = KSGetTempFileSys();
  const PathName path = PathName::Adopt(file_sys, KSFileSysGetTempPathName(file_sys, nullptr));
  Require(path, kErrCannotCreateTempFile);
  PDDocSetFlags(doc, kPDDocDeleteOnClose);
  // Through the replaceable save, so that a plug-in that took it over sees the first file too.
  PDDocSave(doc, kCreationSaveFlags, path.GetKSPathName(), file_sys, nullptr, nullptr);
}

PDDoc Create(uint32_t flags) {
  DocumentPtr doc = AdoptCosDoc(CosDocCreate(0));
  MakePageTree(doc.get());
  doc->creation_flags = flags;
  if (!(flags & kPDDocCreateUnannounced)) Announce(doc.get());
  SaveToTemporaryFile(doc.get());
  doc->cos->on_first_file = true;
  PDDocSetFlags(doc.get(), kPDDocRequiresFullSave);
  const String producer = ProducerText();
  PDDocSetInfo(doc.get(), "Producer", producer.data(), static_cast<int32_t>(producer.size()));
  return doc.release();
}

}  // namespace

PDDoc PDDocCreateForTool() { return Create(kPDDocCreateWithoutInfo); }

}  // namespace zolf

PDDoc PDDocCreate(void) {
  return Guard([] { return Create(0); });
}

PDDoc PDDocCreateWithParams(const PDDocCreateParams* params) {
  return Guard([&] {
    Require(params);
    return Create(params->flags);
  });
}
