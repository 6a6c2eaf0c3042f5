// The colour segment that takes the profile off colours that a document page writes as plain
// device colours: a calibrated gray, RGB or CMYK colour whose profile is one of those given for
// its family to be untagged becomes the device colour of its family with the same components.
// Colours of other profiles keep theirs, and a port that writes them tags them.
#pragma once

#include <array>
#include <map>
#include <mutex>

#include "color/profile.h"
#include "graphics/print/print_port.h"

namespace zolf::vexel {

class TagUntagSegment final : public ColorSegment {
 public:
  // The profiles to untag, by family: gray, RGB, CMYK.
  using Profiles = std::array<Vector<Ref<const kce::Profile>>, 3>;
  explicit TagUntagSegment(Profiles untagged) : untagged_(std::move(untagged)) {}

  // Constant colours, images and an uncoloured pattern's colour; null when nothing changes.
  Ref<const Paint> Map(const Paint& paint) const override;

 private:
  // The device space that replaces `space`, or null.
  Ref<const ColorSpace> Untagged(const ColorSpace* space) const;

  struct Entry {
    Ref<const Image> source;  // keeps the key's address from being reused
    Ref<const Image> untagged;
  };

  Profiles untagged_;
  mutable std::mutex lock_;
  mutable std::map<const Image*, Entry> images_;  // each image once, so that ports find it again
};

}  // namespace zolf::vexel
