#include "render/page/spot_colors.h"

#include <algorithm>

#include "document/pages/detectors.h"
#include "document/pages/page_errors.h"
#include "render/interpreter/run_context.h"
#include "render/resources/resources.h"

namespace zolf {
namespace {

// One colourant of a DeviceN space as a Separation space of its own: the DeviceN tint transform
// with every other colourant at 0, in 256 samples of 8 bits over this colourant's domain; each
// output is scaled to a byte over the transform's range (0 to 1 where it gives none) and truncated.
Ref<const vexel::ColorSpace> SampledColorant(const vexel::ColorSpace& device_n, int index) {
  constexpr int kSamples = 256;
  const Ref<const vexel::ColorSpace>& alternate = device_n.base();
  const Ref<const vexel::Function>& transform = device_n.tint_transform();
  if (!alternate || !transform || index >= transform->inputs()) return nullptr;
  const vexel::Interval domain = transform->domain()[index];
  Vector<vexel::Interval> range(static_cast<size_t>(alternate->components()));
  for (size_t c = 0; c < range.size() && c < transform->range().size(); ++c) {
    range[c] = transform->range()[c];
  }
  vexel::SampledDefinition table;
  table.sizes = {kSamples};
  table.samples.reserve(kSamples * range.size());
  for (int k = 0; k < kSamples; ++k) {
    vexel::Components tints{}, color{};
    tints[index] = k == kSamples - 1
                       ? domain.max
                       : domain.min + (domain.max - domain.min) * static_cast<float>(k) /
                                          static_cast<float>(kSamples - 1);
    transform->Evaluate(tints.data(), color.data());
    for (size_t c = 0; c < range.size(); ++c) {
      const auto [low, high] = range[c];
      const float y = color[c];
      // Not above the range (or not a number) is the range's bottom.
      table.samples.push_back(!(y > low) ? 0
                              : y >= high
                                  ? UINT8_MAX
                                  : static_cast<uint8_t>((y - low) * UINT8_MAX / (high - low)));
    }
  }
  return vexel::ColorSpace::Separation(
      device_n.colorants()[index], alternate,
      vexel::Function::Make({domain}, std::move(range), std::move(table)));
}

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
        if (auto space = SampledColorant(device_n, index)) of_device_n_.AddNew(std::move(space));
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
