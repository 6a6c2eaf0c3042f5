/*
 * Gives numbers to the nestings of memberships and answers visibility questions about them by
 * number. A context collects the nodes; storing them for a page moves them to the document's
 * properties, stamped with the page and the document's change counter. A later query turns a node
 * back into a terminated list of memberships for the visibility functions, and has the nodes
 * rebuilt first if the stamp no longer fits. A document keeps the nodes of one page at a time.
 */
#include "layers/node_cache.h"

#include "cos/objects/document_access.h"
#include "document/pages/page.h"
#include "layers/context.h"
#include "layers/visibility.h"

namespace zolf {
namespace {

// A terminated list. If the nodes cannot be had, it is as empty as the root's.
Vector<PDOCMD> MembershipsAround(PDPage page, uint32_t node) {
  const OCProperties& properties = OCProperties::Of(Checked(page).doc);
  const auto is_stored = [&] {
    return properties.page_nodes && properties.page_nodes->Describes(*page);
  };
  Vector<PDOCMD> path;
  if (node != OCVisCache::kRoot) {
    if (!is_stored()) rebuild_layer_nodes_hook(page);
    // Asked again because the hook may not have delivered nodes for this page.
    if (is_stored()) path = properties.page_nodes->PathMDs(node);
  }
  path.push_back(nullptr);
  return path;
}

}  // namespace

// On a new cache, Advance(0, A) gives 1 and Advance(1, B) gives 2; a repeated Advance(0, A) gives
// 1 again.
uint32_t OCVisCache::Advance(uint32_t node, PDOCMD membership) {
  const Node child(node, membership);
  if (const auto known = numbers_.find(child); known != numbers_.end()) return known->second;
  nodes_.push_back(child);
  return numbers_[child] = static_cast<uint32_t>(nodes_.size() - 1);
}

Vector<PDOCMD> OCVisCache::PathMDs(uint32_t node) const {
  Vector<PDOCMD> path;
  for (; node != kRoot && node < nodes_.size(); node = nodes_[node].first) {
    // A retired membership is left out, but the walk goes on to its parents.
    if (!nodes_[node].second->retired) path.push_back(nodes_[node].second);
  }
  return path;
}

void OCVisCache::MarkAsOf(const _t_PDPage& page) {
  page_ = page.dict;
  document_changes_ = CosDocChangeCounter(page.doc->cos);
}

bool OCVisCache::Describes(const _t_PDPage& page) const {
  return page_ == page.dict && document_changes_ == CosDocChangeCounter(page.doc->cos);
}

void PDOCContextEnsureVisCache(PDOCContext context) { Checked(context).EnsureNodes(); }

uint32_t PDOCContextGetVisCacheNode(PDOCContext context) { return Checked(context).node(); }

void PDOCContextStoreVisCacheForPage(PDOCContext context, PDPage page) {
  OCProperties& properties = OCProperties::Of(Checked(page).doc);
  // If the context has no nodes to give, this clears what was stored before.
  properties.page_nodes = Checked(context).TakeNodes();
  if (properties.page_nodes) properties.page_nodes->MarkAsOf(*page);
}

KSBool PDPageOCNodeIsVisible(PDPage page, PDOCContext context, uint32_t node) {
  // The temporary list lives until the end of the full expression, so its data outlasts the call.
  return PDOCMDsAreCurrentlyVisible(MembershipsAround(page, node).data(), context);
}

KSBool PDPageOCNodeMakeVisible(PDPage page, PDOCContext context, uint32_t node) {
  // Without optional-content properties there are no states to change: nothing can be shown.
  if (!OCProperties::Of(Checked(page).doc).Dict()) return false;
  return PDOCMDsMakeContentVisible(MembershipsAround(page, node).data(), context);
}

}  // namespace zolf
