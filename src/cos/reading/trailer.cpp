#include "cos/reading/trailer.h"

#include "cos/objects/document.h"
#include "cos/reading/damage.h"

namespace zolf {
namespace {

CosObj BuildRoot(CosFileContext& context, Obj parsed) {
  LoadBuffers buffers;
  const CosObj root = ObjectBuilder(context, buffers).Build(parsed);
  // A direct one has no container, and would be swept up with the other orphans.
  if (cos_handle::IsDirectStored(root)) CosObjAcquire(root);
  return root;
}

}  // namespace

bool CosDocSetIDFromParsed(CosDoc doc, Obj id) {
  if (!id.Is(ParsedType::kArray) || id.GetCount() != 2) return false;
  const Obj permanent = id.GetElement(0);
  const Obj instance = id.GetElement(1);
  if (!permanent.Is(ParsedType::kString) || !instance.Is(ParsedType::kString)) return false;
  CosDocSetIDAsRead(doc, instance.GetString(), permanent.GetString());
  return true;
}

void TakeEncryption(CosFileContext& context, Obj trailer) {
  context.crypt.encrypt_dict = BuildRoot(context, trailer.Find("Encrypt"));
}

void TakeRoots(CosFileContext& context, Obj trailer) {
  context.doc()->root = BuildRoot(context, trailer.Find("Root"));
  context.doc()->info = BuildRoot(context, trailer.Find("Info"));
}

void TakeIdentifiers(CosFileContext& context, Obj trailer) {
  const Obj id = trailer.Find("ID");
  if (!id.IsValid() || CosDocSetIDFromParsed(context.doc(), id)) return;
  // The key depends on the identifier, so that cannot be in an object of its own (ISO
  // 32000-1, 7.5.5).
  Require(!trailer.Find("Encrypt").IsValid(), kErrIllegalReference);

  // A document is of use without identifiers.
  TryDamaged([&] {
    LoadBuffers buffers;
    CosDocSetIDFromArray(context.doc(), ObjectBuilder(context, buffers).Build(id));
  });
}

}  // namespace zolf
