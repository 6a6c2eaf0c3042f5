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
  // The built-in save: a plug-in that replaced the save hears only of saves that hosts ask for.
  PDDocSaveDefault(doc, kPDSaveFull, path.GetKSPathName(), file_sys, nullptr, nullptr);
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
