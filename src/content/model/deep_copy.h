// Carrying Cos objects from one document into another for page content. Unlike CosObjCopy, the
// copy knows the element model: what a page-content object already stands for is taken from that
// object's copy in the target, copies made during one content write are shared, and an
// optional-content group is copied once for each target.
#pragma once

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "runtime/function_ref.h"
#include "runtime/slots.h"

namespace zolf {

// A deep copy into `doc`, with everything that the object refers to.
CosObj PDECosCopyRecursive(CosDoc doc, CosObj obj, bool indirect);
// The same; `made` hears of the copy of a dictionary or array at the top as soon as it exists,
// before its members are copied, so that members that lead back to it can find it.
CosObj PDECosCopyRecursive(CosDoc doc, CosObj obj, bool indirect, FunctionRef<void(CosObj)> made);
// The same, except that references are kept within the target and dropped between documents.
CosObj PDECosCopyDirectParts(CosDoc doc, CosObj obj, bool indirect);
// As PDECosCopyRecursive, except that a stream at the top is copied as CosObjCopy copies it.
CosObj PDECosCopyRecursivePlainStreams(CosDoc doc, CosObj obj, bool indirect);
// The copy of a group or membership dictionary of optional content; null for anything else.
CosObj PDECosCopyOCReference(CosDoc doc, CosObj obj, bool indirect);

// Structural equality. Raises kErrBadParameter for an object that contains itself, and
// kErrTooComplex past limits::kContentCopyDepth.
bool PDECosObjEqualDeep(CosObj a, CosObj b);

// Puts a document's changed state back as it was when the guard was made.
class PDECosDocDirtyGuard {
 public:
  explicit PDECosDocDirtyGuard(CosDoc doc);
  ~PDECosDocDirtyGuard();
  PDECosDocDirtyGuard(const PDECosDocDirtyGuard&) = delete;
  PDECosDocDirtyGuard& operator=(const PDECosDocDirtyGuard&) = delete;

 private:
  CosDoc doc_;
  bool dirty_;
};

// While one lives, streams copied on the thread are copied once for each target.
class StreamCopyCacheScope {
 public:
  StreamCopyCacheScope();
  ~StreamCopyCacheScope();
  StreamCopyCacheScope(const StreamCopyCacheScope&) = delete;
  StreamCopyCacheScope& operator=(const StreamCopyCacheScope&) = delete;

 private:
  bool owner_;
};

}  // namespace zolf
