/*
 * Copies a graph of Cos objects into a target document, and compares two graphs by structure. Each
 * copying entry point goes through Copy, which starts a CopyOperation; CopyWhole and CopyChild
 * then call each other down the graph, and the operation's map keeps shared containers shared and
 * brings rings of dictionaries and arrays to an end. Streams leave that walk through CopyStream,
 * which hands them to CosObjCopy. Work on one thread shares a nesting count and, while a
 * StreamCopyCacheScope lives, a cache of copied streams, so the scope has to exist before the
 * copies that should share.
 */
#include "content/model/deep_copy.h"

#include <array>
#include <cstring>
#include <optional>

#include "content/model/document_record.h"
#include "content/model/utilities.h"
#include "cos/objects/document_access.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "zolf/cos_doc.h"

namespace zolf {
namespace {

// What copies on one thread share.
struct ContentCopyState {
  static constexpr Layer kLayer = Layer::kContent;
  int depth = 0;  // of copies and comparisons under way, however they nest
  // Engaged while a StreamCopyCacheScope lives. The key is the source stream's handle and the
  // value its copy, which may belong to another target than the one now in use.
  std::optional<CosObjMap<CosObj>> stream_copies;
};

ContentCopyState& CopyState() { return ThreadSlot<ContentCopyState>(); }

class DepthScope {
 public:
  DepthScope() : depth_(CopyState().depth) {
    Require(++depth_ <= limits::kContentCopyDepth, kErrTooComplex);
  }
  ~DepthScope() { --depth_; }
  DepthScope(const DepthScope&) = delete;

 private:
  int& depth_;
};

// Decides about a stream handed in at the top. kPlain sends it straight to CosObjCopy, past the
// cache and the separate treatment of its colour space; streams met further down take CopyStream
// under either value.
enum class TopStream : bool { kRouted, kPlain };

// The state of one top-level call. `copies` leads from source handle to target handle and dies
// with the call, so two calls on the same dictionary make two copies.
struct CopyOperation {
  CosDoc target;
  bool copy_indirect;
  TopStream top_stream;
  FunctionRef<void(CosObj)> made;
  CosObjMap<CosObj> copies;
};

CosValue CopyWhole(CopyOperation& op, CosValue source, bool indirect, bool nested);

// A scalar made anew in the target, or a container copied with the operation's map. Nothing when
// the child cannot be carried over.
std::optional<CosValue> CopyChild(CopyOperation& op, CosValue child) {
  const CosObj handle = child.handle();
  // An object held in its handle has no document, so the same handle serves in the target.
  if (!cos_handle::IsStored(handle)) return child;
  const bool indirect = child.IsIndirect();
  // References are not followed here. One to an object of the target is kept; any other yields
  // nothing, which CopyWhole turns into a missing dictionary entry or a null array element.
  if (!op.copy_indirect && indirect) {
    if (child.Doc() == op.target) return child;
    return std::nullopt;
  }
  switch (child.Type()) {
    case kCosNull:
      return CosValue();
    case kCosInteger:
      // Scalars keep their indirectness but are not entered in the map, so an indirect integer
      // reached by two paths becomes two indirect integers in the target.
      return CosValue(CosNewInteger64(op.target, indirect, *child.AsInt64()));
    case kCosReal:
      // The value as it is: a trip through 16.16 would change 100000.5, 0.00001 and 0.001.
      return CosValue(CosNewDoubleDigits(op.target, indirect, *child.AsNumber(),
                                         cos_handle::kMaxIndirectDigits));
    case kCosBoolean:
      return CosValue(CosNewBoolean(op.target, indirect, *child.AsBool()));
    case kCosName:
      return CosValue(CosNewNameFromString(op.target, indirect, child.AsCosName()->Text().data()));
    case kCosString: {
      const std::string_view bytes = *child.AsString();
      const CosObj copy =
          CosNewString(op.target, indirect, bytes.data(), static_cast<uint32_t>(bytes.size()));
      // The flag is not part of the bytes, so it has to be carried over by itself.
      if (CosStringGetHexFlag(handle)) CosStringSetHexFlag(copy, true);
      return CosValue(copy);
    }
    default:
      if (const auto found = op.copies.find(handle); found != op.copies.end()) {
        return CosValue(found->second);
      }
      return CopyWhole(op, child, indirect, true);
  }
}

CosValue CopyStream(CopyOperation& op, CosStream source, bool indirect) {
  ContentCopyState& state = CopyState();
  if (!indirect || !source.IsIndirect()) return CosObjCopy(source, op.target, op.copy_indirect);
  if (source.Doc() == op.target) return source;
  if (state.stream_copies) {
    const auto found = state.stream_copies->find(source.handle());
    // A copy cached for another target is passed over, since its handle belongs to that other
    // document.
    if (found != state.stream_copies->end() && CosValue(found->second).Doc() == op.target) {
      return found->second;
    }
  }
  CosValue copy;
  const CosValue space = source.Get(atoms::ColorSpace);
  // A space given by name, such as /DeviceRGB, has nothing to share and goes over with the
  // stream's dictionary.
  if (!space.IsNull() && !space.IsName()) {
    // The space goes through the map, so that streams sharing a space share its copy; it is out of
    // the stream while CosObjCopy runs, and back in it afterwards whatever happens.
    const PDECosDocDirtyGuard guard(source.Doc());
    // Taking the entry out and putting it back could leave the source document marked as changed.
    // The guard was made before `restore` and so ends after it, setting the old state once the
    // space is back.
    source.Remove(atoms::ColorSpace);
    ScopeExit restore([&] { source.Put(atoms::ColorSpace, space); });
    const std::optional<CosValue> copied_space = CopyChild(op, space);
    // CopyChild yields nothing only where the operation drops references and the space is an
    // indirect object outside the target. Raising here still puts the space back through
    // `restore`.
    Require(copied_space.has_value());
    copy = CosObjCopy(source, op.target, true);
    restore.Dismiss();
    source.Put(atoms::ColorSpace, space);
    CosDict(copy).Put(atoms::ColorSpace, *copied_space);
  } else {
    copy = CosObjCopy(source, op.target, true);
  }
  if (state.stream_copies) (*state.stream_copies)[source.handle()] = copy.handle();
  return copy;
}

// `nested` is false only for the object that the caller named. That one is copied even when a
// page-content object stands for it, while those below it are taken from that object's own copy in
// the target.
CosValue CopyWhole(CopyOperation& op, CosValue source, bool indirect, bool nested) {
  const DepthScope depth;
  if (nested) {
    _t_PDEObject* object = nullptr;
    if (PDEDocLookupCosObj(source, &object)) {
      const CosValue result =
          source.Doc() == op.target ? source : CosValue(object->GetCosObjForDoc(op.target));
      op.copies[source.handle()] = result.handle();
      return result;
    }
  }
  switch (source.Type()) {
    case kCosDict: {
      const CosDict copy = CosNewDict(op.target, indirect, 5);
      // Entered before the entries are copied. If dictionary A has an array that holds A again,
      // the walk goes A, array, A, and the third step finds the copy of A in the map. Entered
      // later, the walk would go round until DepthScope raised.
      op.copies[source.handle()] = copy.handle();
      if (!nested && op.made) op.made(copy);
      for (const CosEntry& entry : CosDict(source).Entries()) {
        // A child that yields nothing leaves its key out, which in PDF means the same as a null
        // value.
        if (const std::optional<CosValue> child = CopyChild(op, entry.value)) {
          copy.Put(entry.key, *child);
        }
      }
      return copy;
    }
    case kCosArray: {
      const CosArray array(source);
      const int32_t length = array.size();
      const CosArray copy = CosNewArray(op.target, indirect, length);
      op.copies[source.handle()] = copy.handle();
      if (!nested && op.made) op.made(copy);
      for (int32_t i = 0; i < length; ++i) {
        // What cannot be carried over leaves null in its place, so that positions keep their
        // meaning, as those of DecodeParms do.
        copy.Put(i, CopyChild(op, array[i]).value_or(CosValue()));
      }
      return copy;
    }
    case kCosStream: {
      if (!nested && op.top_stream == TopStream::kPlain) {
        return CosObjCopy(source, op.target, op.copy_indirect);
      }
      const CosValue copy = CopyStream(op, source, indirect);
      op.copies[source.handle()] = copy.handle();
      return copy;
    }
    default:
      return CopyChild(op, source).value_or(CosValue());
  }
}

CosObj Copy(CosDoc doc, CosObj obj, bool indirect, bool copy_indirect, TopStream top_stream,
            FunctionRef<void(CosObj)> made = {}) {
  Require(doc != nullptr);
  CopyOperation op{doc, copy_indirect, top_stream, made, {}};
  return CopyWhole(op, obj, indirect, false);
}

// --- Equality ---

bool StreamDataEqual(CosStream a, CosStream b) {
  // Kept outside the Try block, so that whichever stream was opened is closed below even when a
  // later step raises.
  KSStm first = nullptr;
  KSStm second = nullptr;
  bool equal = false;
  const KSErrorCode code = Try([&] {
    first = CosStreamOpenStm(a, kCosOpenFiltered);
    second = CosStreamOpenStm(b, kCosOpenFiltered);
    std::array<char, 1024> one;
    std::array<char, 1024> two;
    for (;;) {
      const int32_t got_one = KSStmRead(one.data(), 1, one.size(), first);
      const int32_t got_two = KSStmRead(two.data(), 1, two.size(), second);
      if (got_one != got_two || std::memcmp(one.data(), two.data(), got_one) != 0) return;
      // A short block is the last one: 2500 bytes come as 1024, 1024 and 452. Data of exactly 2048
      // bytes takes a third read of 0, which compares equal and ends the loop.
      if (got_one < static_cast<int32_t>(one.size())) break;
    }
    equal = true;
  });
  if (first) Try([&] { KSStmClose(first); });
  if (second) Try([&] { KSStmClose(second); });
  // Streams that cannot be opened or read count as unequal; the error is logged and does not reach
  // the caller.
  if (code != kNoError) PELogHandled(PDECosObjGetDocNoRaise(a), code, __FILE_NAME__, __LINE__);
  return code == kNoError && equal;
}

// `path` holds the containers being compared above this one. Only a container met again on it
// is a cycle: two arrays that each hold one object twice compare as they should.
bool EqualDeep(CosValue a, CosValue b, Vector<CosObj>& path) {
  if (a.handle() == b.handle()) return true;
  const CosType type = a.Type();
  // The types have to match first, so integer 1 and real 1.0 differ.
  if (type != b.Type()) return false;
  switch (type) {
    case kCosNull:
      return true;
    case kCosInteger:
      return a.AsInt64() == b.AsInt64();
    case kCosReal:
      // Reals are equal when their 16.16 values are: 0.5 and 0.500001 both give 32768.
      return CosFixedValue(a) == CosFixedValue(b);
    case kCosBoolean:
      return a.AsBool() == b.AsBool();
    case kCosName:
      return a.AsCosName() == b.AsCosName();
    case kCosString:
      return a.AsString() == b.AsString();
    default:
      break;
  }
  const DepthScope depth;
  // Only `a` is tracked. Both sides are walked in step, so a ring in `b` alone ends where `a`
  // ends.
  Require(std::find(path.begin(), path.end(), a.handle()) == path.end());
  path.push_back(a.handle());
  ScopeExit pop([&] { path.pop_back(); });
  if (type == kCosArray) {
    const CosArray first(a);
    const CosArray second(b);
    if (first.size() != second.size()) return false;
    for (int32_t i = first.size() - 1; i >= 0; --i) {
      if (!EqualDeep(first[i], second[i], path)) return false;
    }
    return true;
  }
  const CosDict first(a);
  const CosDict second(b);
  // With equal counts, matching each key of `first` is enough. {A 1, B 2} against {A 1, C 2}
  // passes the count, then Get(B) gives null, whose type differs from the integer's.
  if (first.Count() != second.Count()) return false;
  for (const CosEntry& entry : first.Entries()) {
    if (!EqualDeep(entry.value, second.Get(entry.key), path)) return false;
  }
  return type != kCosStream || StreamDataEqual(a, b);
}

}  // namespace

CosObj PDECosCopyRecursive(CosDoc doc, CosObj obj, bool indirect) {
  return Copy(doc, obj, indirect, true, TopStream::kRouted);
}

CosObj PDECosCopyRecursive(CosDoc doc, CosObj obj, bool indirect, FunctionRef<void(CosObj)> made) {
  return Copy(doc, obj, indirect, true, TopStream::kRouted, made);
}

CosObj PDECosCopyDirectParts(CosDoc doc, CosObj obj, bool indirect) {
  return Copy(doc, obj, indirect, false, TopStream::kRouted);
}

CosObj PDECosCopyRecursivePlainStreams(CosDoc doc, CosObj obj, bool indirect) {
  return Copy(doc, obj, indirect, true, TopStream::kPlain);
}

CosObj PDECosCopyOCReference(CosDoc doc, CosObj obj, bool indirect) {
  const CosDict source(obj);
  const CosDict copy = PDECosCopyRecursive(doc, obj, indirect);
  if (!copy || copy.Doc() != doc) return kCosNullObj;
  // A group stands for one copy in each target, whatever copies of it were made.
  const auto map_group = [&](CosValue source_group, CosValue copied) -> CosValue {
    if (source_group.Doc() == doc) return source_group;
    CosObj group = copied.handle();
    // When two membership dictionaries name group G, the first call records its copy G1. The
    // second arrives with a new copy G2, and `group` is overwritten with G1.
    PDEDocResMapOCG(doc, source_group.handle(), &group);
    return group;
  };
  if (source.HasName(atoms::Type, atoms::OCG)) return map_group(source, copy);
  if (!source.HasName(atoms::Type, atoms::OCMD)) return kCosNullObj;
  const CosValue groups = source.Get(atoms::OCGs);
  const CosValue copied_groups = copy.Get(atoms::OCGs);
  if (groups.IsArray()) {
    const CosArray from(groups);
    const CosArray to(copied_groups);
    if (from.empty()) return copy;
    // CopyWhole writes each element at its source index, so index i names the same group in both
    // arrays.
    for (int32_t i = 0; i < from.size() && i < to.size(); ++i) {
      to.Put(i, map_group(from[i], to[i]));
    }
    copy.Remove(atoms::OCGs);
    copy.Put(atoms::OCGs, to);
    return copy;
  }
  if (groups.IsDict()) {
    const CosValue mapped = map_group(groups, copied_groups);
    copy.Remove(atoms::OCGs);
    copy.Put(atoms::OCGs, mapped);
    return copy;
  }
  // Reached by a membership dictionary whose OCGs is absent or neither an array nor a dictionary.
  return kCosNullObj;
}

bool PDECosObjEqualDeep(CosObj a, CosObj b) {
  Vector<CosObj> path;
  return EqualDeep(a, b, path);
}

PDECosDocDirtyGuard::PDECosDocDirtyGuard(CosDoc doc) : doc_(doc), dirty_(false) {
  if (!doc_) KSAssertFailed(__FILE__, __LINE__, "dP != NULL");
  if (doc_) dirty_ = CosDocIsDirty(doc_);
}

PDECosDocDirtyGuard::~PDECosDocDirtyGuard() {
  // Try keeps an error inside, since a destructor may run while another error is already on its
  // way.
  if (doc_) Try([&] { CosDocSetDirty(doc_, dirty_); });
}

// The outermost scope on a thread owns the cache. An inner one finds it in place, sets owner_ to
// false and leaves it alone at its end, so its copies stay shared with the rest of the outer
// scope.
StreamCopyCacheScope::StreamCopyCacheScope() : owner_(!CopyState().stream_copies) {
  if (owner_) CopyState().stream_copies.emplace();
}

StreamCopyCacheScope::~StreamCopyCacheScope() {
  if (owner_) CopyState().stream_copies.reset();
}

}  // namespace zolf

CosObj PDECosCopyRecursive(CosDoc doc, CosObj obj, KSBool indirect) {
  return zolf::Guard([&] { return zolf::PDECosCopyRecursive(doc, obj, indirect != 0); });
}
