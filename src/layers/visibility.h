// What drawing and text extraction ask of layers, beyond zolf/layer_context.h.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "cos/objects/views.h"
#include "runtime/atoms.h"
#include "runtime/hook.h"
#include "zolf/layer_context.h"

namespace zolf {

struct OCContextFreer {
  void operator()(PDOCContext context) const { PDOCContextFree(context); }
};
// Holds one reference.
using AutoFreeOCContext = std::unique_ptr<_t_PDOCContext, OCContextFreer>;
void PDOCContextAddRef(PDOCContext context);

// Whether content marked with this group or membership dictionary is drawn, by the states and the
// drawing type but whatever is on the stack. True for a null context and for any other object.
bool DrawsLayer(PDOCContext context, CosValue membership);

// The events of automatic states (ISO 32000-1, 8.11.4.4).
inline constexpr KSAtom kEveryAutoStateEvent[] = {atoms::View, atoms::Print, atoms::Export};

// PDOCContextApplyAutoStateChanges and PDOCContextMakeCopyWithAutoStateChanges for the elements
// of /AS of any of `events` at once: a group that one of them turns off stays off whatever another
// decides. The copy is null for a null context.
bool ApplyAutoStateChanges(PDOCContext context, PDOCConfig config, std::span<const KSAtom> events);
AutoFreeOCContext MakeCopyWithAutoStateChanges(PDOCContext context, PDOCConfig config,
                                               std::span<const KSAtom> events);

// Remembered answers are good while these two stay the same. Both are 0 for a null context.
uint32_t PDOCContextGetSerial(PDOCContext context);
uint32_t PDOCContextGetChangeCount(PDOCContext context);
// Whether the change count differs from `stamp`, which it then replaces.
KSBool PDOCContextChangedSince(PDOCContext context, uint32_t* stamp);

// Set while a page's visible bounding box is computed.
inline constexpr uint32_t kOCContextMeasuresPage = 1;
KSBool PDOCContextTestFlags(PDOCContext context, uint32_t mask);
void PDOCContextSetFlags(PDOCContext context, uint32_t mask, KSBool on);

// A node stands for a nesting of memberships on a page, so that whether a word is visible can be
// asked later and of any context. Node 0 is outside all of them.
//
// From now on, pushes number the nodes. Raises kErrBadLayer unless the stack is empty.
void PDOCContextEnsureVisCache(PDOCContext context);
uint32_t PDOCContextGetVisCacheNode(PDOCContext context);
// Hands the nodes to the document, which keeps those of one page.
void PDOCContextStoreVisCacheForPage(PDOCContext context, PDPage page);
KSBool PDPageOCNodeIsVisible(PDPage page, PDOCContext context, uint32_t node);
KSBool PDPageOCNodeMakeVisible(PDPage page, PDOCContext context, uint32_t node);

// PDOCMDsMakeContentVisible, which gives up (false, nothing changed) once its search has looked at
// more than `steps` conditions.
KSBool MakeContentVisible(const PDOCMD* memberships, PDOCContext context, uint64_t steps);

// Walks a page's text just to store its nodes again.
inline Hook<void(PDPage page)> rebuild_layer_nodes_hook;

}  // namespace zolf
