// The port: where graphics go, one by one or as a tree.
#pragma once

#include <functional>
#include <span>

#include "graphics/model/graphic.h"

namespace zolf::vexel {

enum class PortType : uint8_t { kRaster = 0, kRecording = 1, kOther = 2 };

enum class DrawStatus : uint8_t {
  kComplete = 0,
  kStopped = 1,  // the caller's test asked for it
  kWaiting = 2,  // the tree is not finished yet
};

// A port has no graphics state but its matrix and its open groups: every leaf carries all that it
// needs, and a clip is a group. One thread at a time may use a port. After a raise it is as it
// was before the call, but for what was drawn.
class Port : public RefCounted {
 public:
  virtual PortType type() const = 0;
  // False when markers are ignored, so that nobody need make them.
  virtual bool WantsMarkers() const { return false; }
  // True when text runs are to carry their Unicode text, for ports that write text out.
  virtual bool WantsText() const { return false; }

  // User space to device space. A change holds for what follows at the top level.
  const Matrix& matrix() const { return matrix_; }
  void SetMatrix(const Matrix& matrix) { matrix_ = matrix; }
  void Concat(const Matrix& matrix) { matrix_ = matrix * matrix_; }

  // From now on only graphics whose layers are all among `items` are taken.
  void SetVisibleLayers(std::span<const uint16_t> items);

  // False when nothing in the group could show. The caller then skips its content and its end.
  [[nodiscard]] bool BeginGroup(const GroupAttributes& attributes);
  // Raises kErrBadParameter when no group is open.
  void EndGroup();
  int open_groups() const { return open_groups_; }
  // Ends groups until `depth` are open; what they hold so far is composited.
  void EndGroupsDownTo(int depth);

  void Draw(const Leaf& leaf);
  void Mark(const Marker& marker) { OnMark(marker); }
  // Draws all that the group holds now. Leaves no group of its own open, even after a raise.
  virtual void Draw(const Ref<const Group>& group);
  // Draws on from where the iterator stands, asking `should_stop` (if given) after each leaf.
  // Unless it is complete, groups stay open for the next call; a leaf that raised is passed over.
  DrawStatus Draw(GraphicIterator& iterator, const std::function<bool()>& should_stop = {});

 protected:
  // Whether a graphic with these layers (null: none) is taken.
  bool IsVisible(const LayerList* layers) const;
  // Gives a port that draws on this one's behalf the same layers.
  void ShareVisibleLayers(Port& other) const { other.visible_layers_ = visible_layers_; }

  virtual bool OnBeginGroup(const GroupAttributes& attributes) = 0;
  // The group is closed even if this raises.
  virtual void OnEndGroup() = 0;
  virtual void OnDraw(const Leaf& leaf) = 0;
  virtual void OnMark(const Marker&) {}

 private:
  Matrix matrix_;
  int open_groups_ = 0;
  Ref<const LayerList> visible_layers_;  // sorted; null: no choice was made
};

}  // namespace zolf::vexel
