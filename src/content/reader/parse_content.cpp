#include "content/reader/parse_content.h"

#include "runtime/error.h"

namespace zolf {

Ref<_t_PDEContent> PDEParseContent(CosObj, const CosObj*, _t_PDEObject*, const PDETextState&,
                                   double) {
  Raise(kErrUnfilledSelector);
}

}  // namespace zolf
