// The tree of the nestings of memberships that were met in a page's content.
#pragma once

#include <cstdint>
#include <utility>

#include "layers/properties.h"

namespace zolf {

class OCVisCache : public KSAlloc {
 public:
  static constexpr uint32_t kRoot = 0;

  // The node for being inside `membership` within `node`.
  uint32_t Advance(uint32_t node, PDOCMD membership);
  // From the innermost outwards. An unknown node counts as the root.
  Vector<PDOCMD> PathMDs(uint32_t node) const;

  void MarkAsOf(const _t_PDPage& page);
  // Whether the nodes are those of this page as the document is now.
  bool Describes(const _t_PDPage& page) const;

 private:
  using Node = std::pair<uint32_t, PDOCMD>;  // its parent, and the membership that it adds

  Vector<Node> nodes_ = {{kRoot, nullptr}};
  Map<Node, uint32_t> numbers_;
  CosDict page_;
  uint64_t document_changes_ = 0;
};

}  // namespace zolf
