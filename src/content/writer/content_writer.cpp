#include "content/writer/content_writer.h"

#include "content/model/content.h"
#include "runtime/error.h"

namespace zolf {

void PDEContentToCosObjInternal(_t_PDEContent& content, uint32_t, const PDEContentAttrs*, CosDoc,
                                const PDEFilterArray*, CosObj* contents, CosObj* resources,
                                _t_PDEFont*, double) {
  CheckedType(&content, kPDEContent);
  Require(contents && resources);
  Raise(kErrUnfilledSelector);
}

}  // namespace zolf
