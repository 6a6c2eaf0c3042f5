// The port that builds a display tree.
#pragma once

#include "graphics/ports/port.h"

namespace zolf::vexel {

// It keeps everything, markers and invisible graphics too, unless visible layers were chosen.
class RecordingPort final : public Port {
 public:
  explicit RecordingPort(GroupAttributes root_attributes = {});

  PortType type() const override { return PortType::kRecording; }
  bool WantsMarkers() const override { return true; }

  // The tree so far. Another thread may draw it through an iterator while it grows.
  Ref<const Group> root() const { return groups_.front(); }
  // Ends the open groups, finalises the root and returns it.
  Ref<const Group> Finish();

  using Port::Draw;
  // Shares the group, which is not copied.
  void Draw(const Ref<const Group>& group) override;

 private:
  bool OnBeginGroup(const GroupAttributes& attributes) override;
  void OnEndGroup() override;
  void OnDraw(const Leaf& leaf) override;
  void OnMark(const Marker& marker) override;

  template <typename Graphic>
  void Append(const Graphic& graphic);

  Vector<Ref<Group>> groups_;
};

}  // namespace zolf::vexel
