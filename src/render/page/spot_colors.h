// The spot colours that a page's resources name (ISO 32000-1, 8.6.6.4 and 8.6.6.5).
#pragma once

#include <cstdint>
#include <string_view>

#include "cos/objects/views.h"
#include "graphics/model/color_space.h"

namespace zolf {

// Separation spaces, in the order in which they were met.
class SpotColors {
 public:
  const Vector<Ref<const vexel::ColorSpace>>& spaces() const { return spaces_; }
  bool empty() const { return spaces_.empty(); }
  // The first of that colourant, or null.
  const vexel::ColorSpace* Find(std::string_view colorant) const;

  // Unless there is an equal space.
  void AddUnique(Ref<const vexel::ColorSpace> space);
  // Unless there is a space of its colourant.
  void AddNew(Ref<const vexel::ColorSpace> space);

 private:
  Vector<Ref<const vexel::ColorSpace>> spaces_;
};

// The options are those of ResourceEnumerator.
SpotColors PDPageCollectSpotColors(CosDict page, uint32_t options);

}  // namespace zolf
