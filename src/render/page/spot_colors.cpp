#include "render/page/spot_colors.h"

#include <algorithm>

#include "document/pages/detectors.h"
#include "document/pages/page_errors.h"
#include "render/interpreter/run_context.h"
#include "render/resources/resources.h"

namespace zolf {
namespace {

class SpotCollector final : public ResourceEnumerator {
 public:
  SpotCollector(CosDict page, uint32_t options) : ResourceEnumerator(options), page_(page) {}

  void EnumColorSpace(CosValue name, CosValue space) override {
    const CosArray array = space;
    if (array[0].IsName(atoms::Separation)) {
      const auto colorant = array[1].AsCosName();
      if (colorant && IsSpotColorant(colorant->Text())) {
        if (auto separation = Load(space)) separations_.AddUnique(std::move(separation));
        return;
      }
    } else if (array[0].IsName(atoms::DeviceN) &&
               !array[4].AsDict().HasName(atoms::Subtype, atoms::NChannel)) {
      if (const auto device_n = Load(space)) AddColorants(*device_n);
    }
    ResourceEnumerator::EnumColorSpace(name, space);
  }

  void EnumForm(CosDict form) override {
    const bool followed = FollowReference(form, [this](CosDict page) {
      const ScopedValue inside(page_, page);
      EnumPageResources(page);
    });
    if (!followed) ResourceEnumerator::EnumForm(form);
  }

  // A Separation space says more about its colourant than a DeviceN space does.
  SpotColors Result() {
    for (const auto& space : of_device_n_.spaces()) separations_.AddNew(space);
    return std::move(separations_);
  }

 private:
  // Null for a damaged space, which the page may well not use. An alternate space that no
  // colourant can be shown in is no damage but a fault of the space itself, and raises.
  Ref<const vexel::ColorSpace> Load(CosValue object) const {
    const CosDict resources = FindResources(page_);
    const auto colors = MakeRef<ColorSetupObject>(page_, resources);
    const ResourceScope scope{FindDocument(page_), resources, *colors};
    Ref<const vexel::ColorSpace> space;
    if (!TryPageRead([&] { space = AcquireColorSpace(scope, object)->space; })) {
      Require(!HasAlternateOfNoFamily(scope, object), kErrBadColorSpace);
    }
    return space && !space->colorants().empty() ? space : nullptr;
  }

  // Whether the alternate is a space that is neither gray, RGB nor CMYK and has no profile: a
  // Pattern, Indexed, Separation or DeviceN space.
  static bool HasAlternateOfNoFamily(const ResourceScope& scope, CosValue object) {
    Ref<const ColorSpaceResource> alternate;
    TryPageRead([&] { alternate = AcquireColorSpace(scope, CosArray(object)[2]); });
    return alternate && (alternate->is_pattern || alternate->space->base());
  }

  void AddColorants(const vexel::ColorSpace& device_n) {
    int index = 0;
    for (const String& colorant : device_n.colorants()) {
      if (IsSpotColorant(colorant) && !of_device_n_.Find(colorant)) {
        if (auto space = device_n.ColorantSpace(index)) of_device_n_.AddNew(std::move(space));
      }
      ++index;
    }
  }

  CosDict page_;
  SpotColors separations_, of_device_n_;
};

}  // namespace

const vexel::ColorSpace* SpotColors::Find(std::string_view colorant) const {
  for (const auto& space : spaces_) {
    if (space->colorants()[0] == colorant) return space.get();
  }
  return nullptr;
}

// Tint transforms of separate objects never compare equal, so they play no part.
void SpotColors::AddUnique(Ref<const vexel::ColorSpace> space) {
  const auto is_equal = [&](const auto& other) {
    return other->colorants() == space->colorants() && other->base()->Equals(*space->base());
  };
  if (std::ranges::none_of(spaces_, is_equal)) spaces_.push_back(std::move(space));
}

void SpotColors::AddNew(Ref<const vexel::ColorSpace> space) {
  if (!Find(space->colorants()[0])) spaces_.push_back(std::move(space));
}

SpotColors PDPageCollectSpotColors(CosDict page, uint32_t options) {
  SpotCollector collector(page, options);
  if (options & kVisitAnnots) {
    collector.EnumPage(page);
  } else {
    collector.EnumPageResources(page);
  }
  return collector.Result();
}

}  // namespace zolf
