// Ports made outside the library (zolf/display_tree.h): the interfaces that port libraries
// register, the answers about the tree that they are given, and a port of the library that hands
// each graphic to such a port.
#pragma once

#include "graphics/ports/port.h"
#include "zolf/display_tree.h"

namespace zolf::vexel {

// The client handed to a port library's start entry.
const VexelClientRec& PortLibraryClient();

// The procedures registered under `name`, or null.
const void* FindRegisteredInterface(const char* name);

// Draws through the procedures of a port of its own maker, which stays the maker's to release.
class ForeignPort final : public Port {
 public:
  ForeignPort(void* port, const VexelPortProcs& procs) : port_(port), procs_(procs) {}

  PortType type() const override { return PortType::kOther; }
  bool WantsText() const override { return true; }

  // Whether the port writes the leaf as it is.
  bool Accepts(const Leaf& leaf) const;

 private:
  bool OnBeginGroup(const GroupAttributes& attributes) override;
  void OnEndGroup() override;
  void OnDraw(const Leaf& leaf) override;

  void* port_;
  VexelPortProcs procs_;
};

}  // namespace zolf::vexel
