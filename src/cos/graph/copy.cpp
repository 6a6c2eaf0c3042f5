// CosObjCopy: breadth first, so that deep and cyclic graphs need no recursion.
#include "cos/graph/copy.h"

#include "cos/objects/body_access.h"
#include "cos/objects/lifetime.h"
#include "cos/objects/loading.h"
#include "cos/objects/names.h"
#include "cos/objects/stream_body.h"
#include "cos/streams/stream_access.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

CosValue CopyString(CosValue source, CosDoc target) {
  const HeldBody body(source);
  const Stored copy = NewString(target, source.IsIndirect(), body->bytes());
  copy->Set(CosBody::kHex, body->Has(CosBody::kHex));
  return copy.obj;
}

// Without these entries a stream's data could not be read.
bool DescribesEncoding(CosName key) { return key == atoms::Filter || key == atoms::DecodeParms; }

class CopyMachine {
 public:
  CopyMachine(CosDoc target, bool copy_indirect) : target_(target), copy_indirect_(copy_indirect) {}

  CosValue Run(CosValue object) {
    const CosValue copy = Start(object, copy_indirect_);
    while (!dicts_.empty() || !arrays_.empty()) {
      const bool is_dict = !dicts_.empty();
      Deque<Task>& queue = is_dict ? dicts_ : arrays_;
      const Task task = queue.front();
      queue.pop_front();
      is_dict ? FillDict(task) : FillArray(task);
    }
    for (const Task& task : streams_) {
      CosStreamCopy(task.source, task.copy, CosStream(task.copy).Attributes());
    }
    return copy;
  }

 private:
  struct Task {
    CosValue source;
    CosValue copy;
    bool follow_references;
  };

  CosValue Start(CosValue source, bool follow_references) {
    if (source.IsIndirect()) {
      if (const auto known = copies_.find(source); known != copies_.end()) return known->second;
    }
    const Task task = {source, CosCopyShell(source, target_), follow_references};
    if (source.IsIndirect()) copies_.emplace(source, task.copy);
    if (source.IsArray()) arrays_.push_back(task);
    if (source.AsDict()) dicts_.push_back(task);
    if (source.IsStream()) streams_.push_back(task);
    return task.copy;
  }

  CosValue CopyMember(CosValue member, bool follow_references) {
    if (!member.IsIndirect() || follow_references) return Start(member, follow_references);
    return member.Doc() == target_ ? member : CosValue();
  }

  void FillDict(const Task& task) {
    const bool is_leaving_stream = task.source.IsStream() && task.source.Doc() != target_;
    for (const CosEntry entry : CosDict(task.source)) {
      // The copy gets a /Length of its own with its data.
      if (task.source.IsStream() && entry.key == atoms::Length) continue;
      const bool follow =
          task.follow_references || (is_leaving_stream && DescribesEncoding(entry.key));
      CosDict(task.copy).Put(entry.key, CopyMember(entry.value, follow));
    }
  }

  void FillArray(const Task& task) {
    for (const CosValue element : CosArray(task.source)) {
      CosArray(task.copy).Append(CopyMember(element, task.follow_references));
    }
  }

  CosDoc target_;
  bool copy_indirect_;
  CosObjMap<CosValue> copies_;
  Deque<Task> dicts_;
  Deque<Task> arrays_;
  Vector<Task> streams_;
};

}  // namespace

CosValue CosCopyShell(CosValue source, CosDoc target) {
  if (!cos_handle::IsStored(source)) {
    if (target != nullptr) UseInlineValue(target, source);
    return source;
  }
  const bool indirect = source.IsIndirect();
  const CosScalar scalar = ReadScalar(source);
  switch (scalar.type) {
    case kCosInteger:
      return CosNewInteger64(target, indirect, scalar.integer);
    case kCosReal:
      return CosNewDoubleDigits(target, indirect, scalar.real, scalar.digits);
    case kCosBoolean:
      return CosNewBoolean(target, indirect, scalar.integer != 0);
    case kCosName:
      return CosNewName(target, indirect, static_cast<KSAtom>(scalar.integer));
    case kCosString:
      return CopyString(source, target);
    case kCosDict:
    case kCosArray:
      return NewObject(target, indirect, scalar.type, FindRecord(source)->size).obj;
    case kCosStream:
      return CosNewEmptyStream(target);
    default:
      return {};
  }
}

CosValue CosCopyDirectTree(CosValue source, int depth) {
  if (!cos_handle::IsStored(source) || source.IsIndirect()) return source;
  Require(depth <= limits::kObjectNesting, kErrCosTooComplex);
  const CosDoc doc = source.Doc();
  if (source.IsArray()) {
    Vector<CosObj> elements;
    {
      const HeldBody body(source);
      elements.assign(body->elements().begin(), body->elements().end());
    }
    for (CosObj& element : elements) element = CosCopyDirectTree(element, depth + 1).handle();
    return CosMakeArray(doc, elements);
  }
  if (!source.AsDict() || source.IsStream()) return CosCopyShell(source, doc);
  // The key words are the document's own already, and a removed entry is left out.
  Vector<DictEntry> entries;
  {
    const HeldBody body(source);
    entries.reserve(body->size);
    for (const DictEntry& entry : body->entries()) {
      if (entry.value != kCosNullObj) entries.push_back({entry.key(), entry.value});
    }
  }
  for (DictEntry& entry : entries) entry.value = CosCopyDirectTree(entry.value, depth + 1).handle();
  return CosMakeDict(doc, entries);
}

}  // namespace zolf

CosObj CosObjCopy(CosObj obj, CosDoc target, KSBool copy_indirect) {
  return zolf::Guard([&] { return zolf::CopyMachine(target, copy_indirect).Run(obj).handle(); });
}
