// Ports made outside the library (zolf/display_tree.h): the interfaces that port libraries
// register, the answers about the tree that they are given, and a port of the library that hands
// each graphic to such a port.
#pragma once

#include "graphics/print/print_port.h"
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
  // The paint of every leaf goes through the pipeline's colour segments first.
  void InstallPipeline(Ref<const ColorPipeline> pipeline) { pipeline_ = std::move(pipeline); }

 private:
  bool OnBeginGroup(const GroupAttributes& attributes) override;
  void OnEndGroup() override;
  void OnDraw(const Leaf& leaf) override;
  // Marked-content sequences and layer membership go on to a port that takes them.
  void OnMark(const Marker& marker) override;

  // The leaf with the pipeline's paint: `leaf` itself, or `mapped`.
  const Leaf& Mapped(const Leaf& leaf, Leaf& mapped) const;

  void* port_;
  VexelPortProcs procs_;
  Ref<const ColorPipeline> pipeline_;
  // For each open sequence and each open layer marker, whether the port was told of it.
  Vector<bool> sequences_, layers_;
};

}  // namespace zolf::vexel
