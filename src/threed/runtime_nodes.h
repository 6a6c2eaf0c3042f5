// Scene nodes of a run-time instance by name: their parameters read into and applied from the
// name-keyed maps that views and scenes keep.
#pragma once

#include "threed/node_params.h"
#include "threed/runtime_interface.h"

namespace zolf::threed {

// The node's name (node attribute 22), read as UTF-8.
U16String PD3DRuntimeGetNodeName(XyvoInstance* instance, void* node);
// The node's visibility, opacity, matrix and render mode, each given when the run time answers.
PD3DNodeParams PD3DNodeParamsFromRuntime(XyvoInstance* instance, void* node, U16String* name);
// Stores the node's parameters under its name.
void PD3DRuntimeAddNodeParams(XyvoInstance* instance, void* node, PD3DNodeParamsMap& map);
// Collects, depth first below `node` (null: the root), the parameters of every node, or with
// `reference` only of those that differ from its entry of the same name.
void PD3DRuntimeCollectNodeParams(XyvoInstance* instance, PD3DNodeParamsMap& map,
                                  const PD3DNodeParamsMap* reference, void* node);

// Sets each parameter that `params` gives on the node.
void PD3DNodeParamsApplyToNode(const PD3DNodeParams& params, XyvoInstance* instance, void* node);
// The same on the node of that name; a name too long for the run time is cut at a character.
void PD3DNodeParamsApplyByName(const PD3DNodeParams& params, XyvoInstance* instance,
                               std::u16string_view name);
// Applies `first` (when given), then `map`, to the nodes of their names; from 10,000 entries, or
// entries times nodes, through a sorted index of the nodes.
void PD3DRuntimeApplyNodeParams(XyvoInstance* instance, const PD3DNodeParamsMap& map,
                                const PD3DNodeParamsMap* first);

inline constexpr uint32_t kXyvoNodeName = 22;
inline constexpr uint32_t kXyvoNodeNotCollected = 61;
inline constexpr size_t kNodeIndexThreshold = 10000;

}  // namespace zolf::threed
