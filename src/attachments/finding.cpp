// Finding an embedded file by the open parameters that name it: a key, or a page's annotation.
#include "attachments/embedded_file.h"
#include "document/pages/page.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "zolf/annot.h"
#include "zolf/trees.h"

namespace zolf::attachments {
namespace {

CosObj ByKey(PDDoc doc, const PDFileAttachmentOpenParamsRec& params) {
  const PDNameTree tree = PDDocGetNameTree(doc, K().embedded_files);
  CosObj value = CosNewNull();
  if (!PDNameTreeIsValid(tree) || params.nameLength > INT32_MAX ||
      !PDNameTreeGet(tree, params.name, static_cast<int32_t>(params.nameLength), &value)) {
    return CosNewNull();
  }
  return IsEmbeddedFile(value) ? value : CosNewNull();
}

// The FS of the page's FileAttachment annotation at the index; errors give nothing.
CosObj ByAnnotation(PDDoc doc, const PDFileAttachmentOpenParamsRec& params) {
  CosObj found = CosNewNull();
  Try([&] {
    const SmartPDPage page(doc, params.page);
    if (params.annotIndex < 0 || PDPageGetNumAnnots(page.get()) <= params.annotIndex) return;
    const PDAnnot annot = PDPageGetAnnot(page.get(), params.annotIndex);
    if (!PDAnnotIsValid(annot) || PDAnnotGetSubtype(annot) != Intern("FileAttachment")) return;
    const CosObj spec = CosDictGet(PDAnnotGetCosObj(annot), Intern("FS"));
    if (IsEmbeddedFile(spec)) found = spec;
  });
  return found;
}

}  // namespace
}  // namespace zolf::attachments

using namespace zolf;
using namespace zolf::attachments;

PDFileAttachment PDDocFindFileAttachment(PDDoc doc, const PDFileAttachmentOpenParamsRec* params) {
  return Guard([&] {
    Require(doc != nullptr && params != nullptr);
    if (params->name && params->nameLength) return ByKey(doc, *params);
    return ByAnnotation(doc, *params);
  });
}
