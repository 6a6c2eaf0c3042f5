/*
 * Swaps a calibrated colour space for the plain device space of its family when its profile is
 * listed, leaving the component values unconverted. Map sorts the paint by kind and asks Untagged
 * for the device space; null from either means that the paint stays as it is. Replaced images are
 * remembered in a map that a lock guards.
 */
#include "graphics/flatten/tag_untag.h"

#include <algorithm>

namespace zolf::vexel {
namespace {

bool SameProfile(const kce::Profile& a, const kce::Profile& b) {
  if (&a == &b) return true;
  if (a.space() != b.space()) return false;
  // The size test must come first, as std::equal is given no end for y.
  const ByteSpan x = a.Data(), y = b.Data();
  return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin());
}

}  // namespace

Ref<const ColorSpace> TagUntagSegment::Untagged(const ColorSpace* space) const {
  if (!space || !space->profile() || !space->IsProcess()) return nullptr;
  // The family's number picks its list, so ColorFamily has to count gray, RGB, CMYK from 0 as
  // Profiles does.
  const auto family = static_cast<size_t>(space->family());
  if (family >= untagged_.size()) return nullptr;  // Lab
  const auto& profiles = untagged_[family];
  const bool listed = std::any_of(profiles.begin(), profiles.end(), [&](const auto& profile) {
    return profile && SameProfile(*space->profile(), *profile);
  });
  return listed ? ColorSpace::Device(space->family()) : nullptr;
}

Ref<const Paint> TagUntagSegment::Map(const Paint& paint) const {
  if (const auto* constant = paint.As<ConstantPaint>()) {
    Ref<const ColorSpace> device = Untagged(constant->color_space.get());
    return device ? Paint::Make(ConstantPaint{std::move(device), constant->color}) : nullptr;
  }
  if (const auto* image = paint.As<ImagePaint>(); image && image->image) {
    const ImageInfo& info = image->image->info();
    if (info.kind != ImageKind::kColor || !image->image->producer()) return nullptr;
    Ref<const ColorSpace> device = Untagged(info.color_space.get());
    if (!device) return nullptr;
    // Held from the lookup to the insertion, so that two threads mapping one image cannot make two
    // replacements.
    const std::lock_guard hold(lock_);
    auto found = images_.find(image->image.get());
    if (found == images_.end()) {
      ImageInfo untagged = info;
      untagged.color_space = std::move(device);
      Ref<const Image> made = Image::FromProducer(std::move(untagged), image->image->producer());
      found = images_.emplace(image->image.get(), Entry{image->image, std::move(made)}).first;
    }
    return Paint::Make(ImagePaint{found->second.untagged});
  }
  if (const auto* tiling = paint.As<TilingPaint>(); tiling && tiling->color) {
    const Ref<const Paint> color = Map(*tiling->color);
    if (!color) return nullptr;
    TilingPaint untagged = *tiling;
    untagged.color = color;
    return Paint::Make(std::move(untagged));
  }
  return nullptr;
}

}  // namespace zolf::vexel
