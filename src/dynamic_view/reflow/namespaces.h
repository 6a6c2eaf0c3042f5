// The structure namespaces that documents tagged for the reflowed view use: finding or adding
// their dictionaries in the structure tree root's "Namespaces", and role maps between them.
#ifndef ZOLF_DYNAMIC_VIEW_REFLOW_NAMESPACES_H_
#define ZOLF_DYNAMIC_VIEW_REFLOW_NAMESPACES_H_

#include <cstdint>

#include "zolf/atom.h"
#include "zolf/cos.h"
#include "zolf/text.h"

namespace zolf::dynamic_view::reflow {

enum NamespaceKind : uint32_t {
  kPdf17Namespace = 1,
  kPdf20Namespace = 2,
  kReflowNamespace = 3,
};

// The name of a kind's namespace, made once for the process; null for any other kind.
KSText NamespaceName(uint32_t kind);

// The root's namespace dictionary of that kind, added when it has none; the null object for a
// kind without a namespace. A single dictionary stored as "Namespaces" becomes an array's first.
CosObj DVGetNamespace(CosObj root, uint32_t kind);
void DVSetElementNamespace(CosObj element, CosObj name_space);
// The namespace's "RoleMapNS", made when it has none; a value of another kind is given as found.
CosObj DVGetOrCreateRoleMapNS(CosObj name_space);
// Maps `type` to `target`, of `target_space` when that is not the null object.
void DVRoleMapNSPut(CosObj role_map, KSAtom type, KSAtom target, CosObj target_space);

}  // namespace zolf::dynamic_view::reflow

#endif  // ZOLF_DYNAMIC_VIEW_REFLOW_NAMESPACES_H_
