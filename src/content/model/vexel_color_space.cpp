// Colour spaces handed to the graphics library and taken back from it.
//
// The graphics library has no Pattern space: a pattern is a paint there. A Pattern space is
// handed out as a space of its own, made for the occasion and remembered by the thread, so that
// taking it back writes a Pattern space again.

#include "content/graphics/color_space_bridge.h"
#include "content/model/color_space.h"
#include "content/model/document_record.h"
#include "content/model/utilities.h"
#include "cos/objects/views.h"
#include "runtime/atoms.h"
#include "zolf/content_color_spaces.h"

using namespace zolf;

namespace {

using SpaceRef = Ref<const vexel::ColorSpace>;

// The Pattern spaces handed out, each held here too, so that its address stays its own.
struct HandedPatterns {
  static constexpr Layer kLayer = Layer::kContent;

  struct Entry {
    SpaceRef handle;
    SpaceRef underlying;  // null for a Pattern space without one
  };
  HashMap<const vexel::ColorSpace*, Entry> entries;
};

const HandedPatterns::Entry* FindPattern(const vexel::ColorSpace* space) {
  const HandedPatterns* patterns = FindThreadSlot<HandedPatterns>();
  if (!patterns) return nullptr;
  const auto found = patterns->entries.find(space);
  return found == patterns->entries.end() ? nullptr : &found->second;
}

SpaceRef HandOutPattern(CosValue space) {
  const CosArray array = space.AsArray();
  SpaceRef underlying;
  if (array && array.size() > 1 && !array.Get(1).IsNull()) {
    underlying = gro::MakeVexelColorSpaceFromCos(array.Get(1));
    Require(static_cast<bool>(underlying), kErrPDEUnknownColorSpace);
  }
  // One entry of the underlying space's components: a space of its own for this handle.
  const SpaceRef base = underlying ? underlying : vexel::ColorSpace::DeviceGray();
  const Bytes entry(static_cast<size_t>(base->components()));
  SpaceRef handle = vexel::ColorSpace::Indexed(base, entry);
  Require(static_cast<bool>(handle), kErrNoMemory);
  ThreadSlot<HandedPatterns>().entries[handle.get()] = {handle, underlying};
  return handle;
}

CosObj PatternToCos(CosDoc doc, const HandedPatterns::Entry& pattern) {
  const CosArray array = CosArray::New(doc, CosKind::kIndirect);
  array.Append(CosValue::Name(atoms::Pattern));
  if (pattern.underlying) array.Append(gro::CosColorSpaceFromVexel(doc, pattern.underlying.get()));
  return array;
}

// Runs `work`; a failure is logged in `doc` and raised again. A space that the graphics library
// cannot stand for is a failure too.
template <class Work>
auto LoggingFailures(CosDoc doc, Work&& work) {
  decltype(work()) result;
  const KSErrorCode code = Try([&] {
    result = work();
    Require(static_cast<bool>(result), kErrBadColorSpace);
  });
  if (code != kNoError) {
    PELogHandled(doc, code, __FILE_NAME__, __LINE__);
    Raise(code);
  }
  return result;
}

SpaceRef VexelSpaceOf(const _t_PDEColorSpace& space) {
  const CosValue cos = space.cos_obj();
  // A direct name belongs to no document, and only stored spaces can be handed out.
  Require(cos_handle::IsStored(cos.handle()), kErrInvalidObject);
  return LoggingFailures(PDECosObjGetDocNoRaise(cos), [&] {
    return space.family == atoms::Pattern ? HandOutPattern(cos)
                                          : gro::MakeVexelColorSpaceFromCos(cos);
  });
}

}  // namespace

namespace zolf {

Ref<const kce::Profile> PDEColorSpaceGetEngineProfile(const _t_PDEColorSpace& space) {
  // Built as for handing out, so a space the graphics library cannot stand for is refused.
  const SpaceRef vexel_space = VexelSpaceOf(space);
  return vexel_space->profile();
}

}  // namespace zolf

// --- Exports ---

VexelColorSpace PDEColorSpaceGetVexelColorSpace(PDEColorSpace space) {
  return Guard([&] {
    SpaceRef result = VexelSpaceOf(CheckedAs<_t_PDEColorSpace>(space));
    return reinterpret_cast<VexelColorSpace>(result.Leak());
  });
}

PDEColorSpace PDEColorSpaceCreateFromVexelColorSpaceInCosDoc(VexelColorSpace space, CosDoc doc) {
  return Guard([&]() -> PDEColorSpace {
    Require(space != nullptr, kErrBadParameter);
    if (!doc) doc = PDDocGetCosDoc(PDEGetGlobals().ScratchDoc());
    const auto* vexel_space = reinterpret_cast<const vexel::ColorSpace*>(space);
    const HandedPatterns::Entry* pattern = FindPattern(vexel_space);
    const CosObj cos = LoggingFailures(doc, [&] {
                         const CosObj made = pattern
                                                 ? PatternToCos(doc, *pattern)
                                                 : gro::CosColorSpaceFromVexel(doc, vexel_space);
                         return CosValue(made);
                       }).handle();
    return reinterpret_cast<PDEColorSpace>(PDEColorSpaceFromCosObj(cos).Leak());
  });
}

PDEColorSpace PDEColorSpaceCreateFromVexelColorSpace(VexelColorSpace space) {
  return PDEColorSpaceCreateFromVexelColorSpaceInCosDoc(space, nullptr);
}

void VexelColorSpaceRelease(VexelColorSpace space) {
  Guard([&] {
    const auto* vexel_space = reinterpret_cast<const vexel::ColorSpace*>(space);
    if (!vexel_space) return;
    // The thread's own reference to a Pattern handle goes with the caller's last.
    if (HandedPatterns* patterns = FindThreadSlot<HandedPatterns>()) {
      const auto found = patterns->entries.find(vexel_space);
      if (found != patterns->entries.end() && vexel_space->ref_count() <= 2) {
        patterns->entries.erase(found);
      }
    }
    vexel_space->ReleaseRef();
  });
}
