#include "cos/graph/graph_walker.h"

#include "cos/graph/iterator.h"
#include "cos/objects/body_access.h"

namespace zolf {
namespace {

struct Pending {
  CosObj container;
  CosObj owner;
};

bool IsLoaded(CosObj obj) {
  const Stored found = FindRecord(obj);
  return found && found->type != CosBody::kUnread;
}

void PushIfContainer(CosValue value, CosObj owner, Vector<Pending>& pending) {
  if (value.IsStream()) {
    pending.push_back({CosStream(value).Attributes(), value});
  } else if (value.IsDict() || value.IsArray()) {
    pending.push_back({value, value.IsIndirect() ? value.handle() : owner});
  }
}

}  // namespace

bool CosGraphWalker::Walk(CosObj root, uint32_t flags) {
  Vector<Pending> pending = {{root, kCosNullObj}};
  CosObjMap<uint32_t> reached;
  while (!pending.empty()) {
    const Pending current = pending.back();
    pending.pop_back();
    CosObjReusableIterator members(current.container);
    CosObj key = kCosNullObj;
    CosObj value = kCosNullObj;
    bool weak = false;
    while (members.Next(&key, &value, &weak)) {
      const bool indirect = cos_handle::IsIndirect(value);
      const bool wanted = flags & (indirect ? kVisitIndirect : kVisitDirect);
      if (!wanted && !cos_handle::IsStored(value)) continue;
      const uint32_t count = ++reached[value];
      if (indirect && (flags & kOnlyLoaded) && !IsLoaded(value)) continue;
      const bool visit =
          wanted && (count == 1 || (flags & kEveryTime)) && !(weak && (flags & kSkipWeak));
      if (visit && !Visit(value, current.container, key, current.owner, weak, count)) return false;
      if (count == 1) PushIfContainer(value, current.owner, pending);
    }
  }
  return true;
}

}  // namespace zolf
