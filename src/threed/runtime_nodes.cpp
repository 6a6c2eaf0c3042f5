/*
 * Moves node parameters between a run-time instance and maps keyed by node name. Reading asks the
 * instance for one attribute at a time and marks as present those it answers; collecting walks the
 * tree and stores the results. Applying goes the other way and sets only the marked parameters,
 * finding nodes by the instance's own name lookup for small jobs and through a sorted index for
 * large ones. The instance is passed in by the caller, and nothing is kept between calls.
 */
#include "threed/runtime_nodes.h"

#include <algorithm>
#include <cstring>

#include "runtime/error.h"
#include "runtime/limits.h"
#include "threed/render_modes.h"
#include "values/encoding/unicode.h"
#include "values/numbers/checked.h"

namespace zolf::threed {
namespace {

constexpr size_t kNameBufferBytes = 256;

// A 4 x 4 matrix, row by row, of a PDF matrix [a b c d e f g h i tx ty tz].
void ToRows(const PD3DMatrixRec& matrix, double (&rows)[4][4]) {
  // Row r takes m[3r] to m[3r + 2], so the translation m[9] to m[11] lands in the first three
  // columns of row 3. The fourth column is 0, 0, 0, 1.
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) rows[row][column] = matrix.m[row * 3 + column];
    rows[row][3] = row == 3 ? 1 : 0;
  }
}

// The UTF-8 form of at most the first 512 units, cut at a character so that it fits 1024 bytes
// with its terminating zero.
String LookupName(std::u16string_view name) {
  size_t units = std::min(name.size(), limits::kSceneLookupUnits);
  if (units < name.size() && units > 0 && name[units - 1] >= 0xd800 && name[units - 1] < 0xdc00) {
    --units;  // keep a surrogate pair whole
  }
  String utf8 = Utf16ToUtf8(name.substr(0, units));
  if (utf8.size() >= limits::kSceneLookupBytes) {
    // `end` is the first byte to be dropped. If it continues a character, that character began
    // earlier, so the cut moves back to its lead byte. With 512 two-byte characters, 1024 bytes,
    // `end` starts at 1023 on a continuation byte, moves to 1022 and leaves 511 whole characters.
    size_t end = limits::kSceneLookupBytes - 1;
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xc0) == 0x80) --end;
    utf8.resize(end);
  }
  return utf8;
}

// One slot of the sorted index; a slot without a node keeps an empty name.
struct NodeWithName {
  void* node = nullptr;
  U16String name;
};

}  // namespace

U16String PD3DRuntimeGetNodeName(XyvoInstance* instance, void* node) {
  if (!instance || !node) {
    KSAssertFailed(__FILE__, __LINE__,
                   "(runtimeInstance != NULL) && (node != NULL) && (name != NULL)");
    return {};
  }
  // Zeroed first, so a call that writes nothing yields an empty name; the last byte is set to zero
  // below so that the length scan ends inside the buffer. A name thus has at most 255 bytes.
  char buffer[kNameBufferBytes] = {};
  instance->GetNodeAttribute(node, kXyvoNodeName, buffer);
  buffer[kNameBufferBytes - 1] = 0;
  return Utf8ToUtf16(std::string_view(buffer, std::strlen(buffer)));
}

PD3DNodeParams PD3DNodeParamsFromRuntime(XyvoInstance* instance, void* node, U16String* name) {
  PD3DNodeParams params;
  if (!instance) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return params;
  }
  int32_t visible = 1;
  // An attribute call returns 0 when it succeeds. On another result the flag is false and the
  // parameter keeps its default.
  params.mHasVisibility = instance->GetNodeAttribute(node, kXyvoNodeVisible, &visible) == 0;
  if (params.mHasVisibility) params.mVisible = visible != 0;
  float opacity = 1.0f;
  params.mHasOpacity = instance->GetNodeAttribute(node, kXyvoNodeOpacity, &opacity) == 0;
  if (params.mHasOpacity) params.mOpacity = opacity;
  double rows[4][4] = {};
  params.mHasMatrix = instance->GetNodeAttribute(node, kXyvoNodeMatrix, rows) == 0;
  if (params.mHasMatrix) {
    for (int row = 0; row < 4; ++row) {
      // The fourth column is dropped here; ToRows puts it back as constants when the matrix is
      // applied.
      for (int column = 0; column < 3; ++column) {
        params.mMatrix.m[row * 3 + column] = rows[row][column];
      }
    }
  }
  int32_t mode = 0;
  params.mHasRenderMode = instance->GetNodeAttribute(node, kXyvoNodeRenderMode, &mode) == 0;
  // A mode outside 1 to 15 is stored as 0 but still counts as given: 16 gives mHasRenderMode true
  // and mRenderMode 0.
  if (params.mHasRenderMode) params.mRenderMode = mode >= 1 && mode <= 15 ? mode : 0;
  if (name) *name = PD3DRuntimeGetNodeName(instance, node);
  return params;
}

void PD3DRuntimeAddNodeParams(XyvoInstance* instance, void* node, PD3DNodeParamsMap& map) {
  if (!instance) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return;
  }
  if (!node) return;
  U16String name;
  PD3DNodeParams params = PD3DNodeParamsFromRuntime(instance, node, &name);
  // A later node of the same name replaces the earlier entry.
  map.insert_or_assign(std::move(name), params);
}

void PD3DRuntimeCollectNodeParams(XyvoInstance* instance, PD3DNodeParamsMap& map,
                                  const PD3DNodeParamsMap* reference, void* node) {
  if (!instance) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return;
  }
  // Depth first, without recursion: a model's tree may be deep.
  Vector<void*> pending;
  const auto push_children = [&](void* parent) {
    Vector<void*> children;
    for (void* child = instance->GetFirstChild(parent); child;
         child = instance->GetNextSibling(child)) {
      children.push_back(child);
    }
    // Pushed in reverse, so that the first child is on top and is taken next. For children A and
    // B, where A has a child A1, the visits run A, A1, B.
    pending.insert(pending.end(), children.rbegin(), children.rend());
  };
  // Only the children are pushed, so the starting node itself is not collected.
  push_children(node ? node : instance->GetRootNode());
  while (!pending.empty()) {
    void* child = pending.back();
    pending.pop_back();
    int32_t skip = 0;
    // A node is left out only when the attribute is answered and not zero. Its children are still
    // visited, since they are pushed below either way.
    const bool excluded =
        instance->GetNodeAttribute(child, kXyvoNodeNotCollected, &skip) == 0 && skip != 0;
    if (!excluded) {
      U16String name;
      const PD3DNodeParams params = PD3DNodeParamsFromRuntime(instance, child, &name);
      bool collect = !reference;
      if (reference) {
        const auto found = reference->find(name);
        // A name missing from the reference is skipped too, not taken as a difference.
        collect = found != reference->end() && !(found->second == params);
      }
      if (collect) map.insert_or_assign(std::move(name), params);
    }
    push_children(child);
  }
}

// The run time gets a bare pointer to each value, so the local types must match what the attribute
// holds: int32_t, float, or sixteen doubles. A parameter that is not given leaves the node's own
// value as it is.
void PD3DNodeParamsApplyToNode(const PD3DNodeParams& params, XyvoInstance* instance, void* node) {
  if (!instance) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return;
  }
  if (params.mHasVisibility) {
    const int32_t visible = params.mVisible ? 1 : 0;
    instance->SetNodeAttribute(node, kXyvoNodeVisible, &visible);
  }
  if (params.mHasOpacity) {
    const float opacity = KSDoubleToFloatChecked(params.mOpacity);
    instance->SetNodeAttribute(node, kXyvoNodeOpacity, &opacity);
  }
  if (params.mHasMatrix) {
    double rows[4][4];
    ToRows(params.mMatrix, rows);
    instance->SetNodeAttribute(node, kXyvoNodeMatrix, rows);
  }
  if (params.mHasRenderMode) {
    const int32_t mode = static_cast<int32_t>(PD3DRenderModeToRuntime(params.mRenderMode));
    instance->SetNodeAttribute(node, kXyvoNodeRenderMode, &mode);
  }
}

void PD3DNodeParamsApplyByName(const PD3DNodeParams& params, XyvoInstance* instance,
                               std::u16string_view name) {
  if (!instance) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return;
  }
  const String utf8 = LookupName(name);
  PD3DNodeParamsApplyToNode(params, instance, instance->FindNodeByUtf8Name(utf8.c_str()));
}

void PD3DRuntimeApplyNodeParams(XyvoInstance* instance, const PD3DNodeParamsMap& map,
                                const PD3DNodeParamsMap* first) {
  if (!instance) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return;
  }
  const uint32_t entries = static_cast<uint32_t>(map.size() + (first ? first->size() : 0));
  const int32_t nodes = instance->GetNodeCount();
  const uint32_t product = entries * static_cast<uint32_t>(std::max(nodes, 0));
  // Sorting pays off only for larger jobs: 100 entries on 50 nodes make 5,000 and go name by name,
  // while 100 entries on 100 nodes make 10,000 and use the index.
  if (entries < kNodeIndexThreshold && product < kNodeIndexThreshold) {
    // The order matters: `map` comes second, so its values win where both name a node. A parameter
    // given only in `first` stays in force.
    for (const PD3DNodeParamsMap* source : {first, &map}) {
      if (!source) continue;
      for (const auto& [name, params] : *source) PD3DNodeParamsApplyByName(params, instance, name);
    }
    return;
  }
  Vector<NodeWithName> index(static_cast<size_t>(std::max(nodes, 0)));
  for (int32_t at = 0; at < nodes; ++at) {
    index[at].node = instance->GetNodeByIndex(at);
    if (index[at].node) index[at].name = PD3DRuntimeGetNodeName(instance, index[at].node);
  }
  // Stable, so among nodes of equal name the one with the lowest index stays in front, and that is
  // the one the search below finds.
  std::stable_sort(index.begin(), index.end(),
                   [](const NodeWithName& a, const NodeWithName& b) { return a.name < b.name; });
  for (const PD3DNodeParamsMap* source : {first, &map}) {
    if (!source) continue;
    for (const auto& [name, params] : *source) {
      const auto found = std::lower_bound(
          index.begin(), index.end(), name,
          [](const NodeWithName& entry, const U16String& wanted) { return entry.name < wanted; });
      // The search returns the first name not less than the wanted one, so equality has to be
      // checked: seeking "b" among "a" and "c" gives "c". An entry without a node is reported and
      // the rest still apply.
      if (found == index.end() || found->name != name || !found->node) {
        KSAssertFailed(__FILE__, __LINE__, "pFound && pFound->Node()");
        continue;
      }
      PD3DNodeParamsApplyToNode(params, instance, found->node);
    }
  }
}

}  // namespace zolf::threed
