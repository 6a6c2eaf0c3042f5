/*
 * Builds colour spaces through factory functions that return null for arguments that do not fit
 * together. Indexed, Separation and DeviceN spaces hold a base space, and ToBase() takes a colour
 * one step down to it, by a tint transform if there is one and by the table otherwise. Device and
 * calibrated spaces have no base, so ToBase() must not be called on them. Because the factories
 * check the counts of components beforehand, ToBase() and Range() work without checks of their
 * own.
 */
#include "graphics/model/color_space.h"

#include <algorithm>

namespace zolf::vexel {
namespace {

constexpr size_t kMaxTableEntries = 256;

ColorFamily FamilyOf(kce::ProfileSpace space) {
  switch (space) {
    case kce::ProfileSpace::kGray:
      return ColorFamily::kGray;
    case kce::ProfileSpace::kRgb:
      return ColorFamily::kRgb;
    case kce::ProfileSpace::kCmyk:
      return ColorFamily::kCmyk;
    case kce::ProfileSpace::kLab:
      break;
  }
  // Lab leaves the switch by its break, so this is its result, and also that of any value not
  // listed.
  return ColorFamily::kLab;
}

bool CanTint(size_t colorants, const ColorSpace* alternate, const Function* tint_transform) {
  // The alternate may not have a base of its own. The counts must agree because ToBase() hands the
  // transform bare pointers, which carry no sizes.
  return alternate && !alternate->base() && tint_transform &&
         static_cast<size_t>(tint_transform->inputs()) == colorants &&
         tint_transform->outputs() == alternate->components();
}

// The tints of one colorant alone, as a table.
Ref<const Function> SampleColorant(const ColorSpace& space, int colorant) {
  // 64 steps make 65 samples, so that both 0 and 1 are hit exactly; step 32 is the tint 0.5.
  constexpr uint32_t kSteps = 64;
  const ColorSpace& base = *space.base();
  Vector<Interval> range;
  for (int c = 0; c < base.components(); ++c) range.push_back(base.Range(c));
  SampledDefinition table;
  table.sizes = {kSteps + 1};
  for (uint32_t step = 0; step <= kSteps; ++step) {
    // The braces set the other colorants to 0.
    Components tints{}, color;
    tints[colorant] = static_cast<float>(step) / kSteps;
    space.ToBase(tints.data(), color.data());
    // Samples are bytes that span the range of each base component; the same ranges go to the
    // function with the table.
    for (int c = 0; c < base.components(); ++c) table.samples.push_back(range[c].ToByte(color[c]));
  }
  return Function::Make({Interval{}}, std::move(range), std::move(table));
}

}  // namespace

Ref<const ColorSpace> ColorSpace::Device(ColorFamily family) {
  // The family is used as an index into kComponents, so gray, RGB and CMYK must stay the first
  // three enumerators, in this order.
  if (family > ColorFamily::kCmyk) return nullptr;
  constexpr int kComponents[] = {1, 3, 4};
  return Ref(new ColorSpace(family, kComponents[static_cast<int>(family)]));
}

Ref<const ColorSpace> ColorSpace::Calibrated(Ref<const kce::Profile> profile) {
  if (!profile) return nullptr;
  // Family and channel count are read here, before the profile is moved away.
  auto space = Ref(new ColorSpace(FamilyOf(profile->space()), profile->channels()));
  space->profile_ = std::move(profile);
  return space;
}

Ref<const ColorSpace> ColorSpace::Indexed(Ref<const ColorSpace> base, ByteSpan table) {
  // The base may be a Separation or DeviceN space, so an Indexed colour can need two steps to
  // reach a space without a base.
  if (!base || base->family() == ColorFamily::kIndexed) return nullptr;
  // The division drops an incomplete last entry: 10 bytes over a base of 3 components make 3
  // entries.
  const size_t entries = table.size() / base->components();
  if (entries == 0 || entries > kMaxTableEntries) return nullptr;
  auto space = Ref(new ColorSpace(ColorFamily::kIndexed, 1));
  // Has to come before the move of base, which is still asked for its components.
  space->table_.assign(table.begin(), table.begin() + entries * base->components());
  space->base_ = std::move(base);
  return space;
}

Ref<const ColorSpace> ColorSpace::Separation(std::string_view colorant,
                                             Ref<const ColorSpace> alternate,
                                             Ref<const Function> tint_transform) {
  if (!CanTint(1, alternate.get(), tint_transform.get())) return nullptr;
  auto space = Ref(new ColorSpace(ColorFamily::kSeparation, 1));
  space->colorants_.emplace_back(colorant);
  space->base_ = std::move(alternate);
  space->tint_transform_ = std::move(tint_transform);
  return space;
}

Ref<const ColorSpace> ColorSpace::ProcessSeparation(Ref<const ColorSpace> process, int component) {
  if (!process || process->family() != ColorFamily::kCmyk || component < 0 || component > 3)
    return nullptr;
  ExponentialDefinition tint{.c0 = {0, 0, 0, 0}, .c1 = {0, 0, 0, 0}};
  // Tint 1 is then full ink of this component and none of the others: component 1 gives {0, 1, 0,
  // 0}.
  tint.c1[static_cast<size_t>(component)] = 1;
  return Separation(kProcessInks[component], std::move(process),
                    Function::Make({{0, 1}}, {}, std::move(tint)));
}

Ref<const ColorSpace> ColorSpace::DeviceN(Vector<String> colorants, Ref<const ColorSpace> alternate,
                                          Ref<const Function> tint_transform,
                                          DeviceNAttributes attributes) {
  // The number of names must equal the inputs of the transform, so each component has a name in
  // colorants_.
  if (!CanTint(colorants.size(), alternate.get(), tint_transform.get())) return nullptr;
  auto space = Ref(new ColorSpace(ColorFamily::kDeviceN, tint_transform->inputs()));
  space->colorants_ = std::move(colorants);
  space->base_ = std::move(alternate);
  space->tint_transform_ = std::move(tint_transform);
  space->attributes_ = std::move(attributes);
  return space;
}

Interval ColorSpace::Range(int component) const {
  // The highest valid index, so 16 entries give 0 to 15.
  if (family_ == ColorFamily::kIndexed) return {0, table_entries() - 1.f};
  if (family_ != ColorFamily::kLab) return {};
  if (component == 0) return {0, 100};
  // A Lab space has a profile, since Device() refuses the family and Calibrated() sets one.
  const auto& calibration = profile_->calibration();
  if (!calibration) return {-128, 127};
  // The ranges lie in pairs: component 1 reads elements 0 and 1, component 2 reads 2 and 3.
  return {calibration->range[2 * component - 2], calibration->range[2 * component - 1]};
}

int ColorSpace::table_entries() const {
  // Spaces without a table may have no base either, so the empty case is answered before base_ is
  // used.
  return table_.empty() ? 0 : static_cast<int>(table_.size()) / base_->components();
}

void ColorSpace::ToBase(const float* color, float* base_color) const {
  if (tint_transform_) return tint_transform_->Evaluate(color, base_color);
  const int count = base_->components();
  // Clamped, then rounded to the nearest entry: with 16 entries 2.6 gives 3 and 99 gives 15, so
  // the read stays within the table.
  const int index = static_cast<int>(Range(0).Clamp(color[0]) + 0.5f);
  for (int c = 0; c < count; ++c)
    base_color[c] = base_->Range(c).FromByte(table_[index * count + c]);
}

Ref<const ColorSpace> ColorSpace::ColorantSpace(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= colorants_.size()) return nullptr;
  const String& name = colorants_[index];
  // With one component the transform already describes this colorant alone.
  if (components_ == 1) return Separation(name, base_, tint_transform_);
  // A Separation listed in the attributes under this name goes before one worked out from the
  // mixture.
  for (const auto& space : attributes_.colorants) {
    if (space && space->family_ == ColorFamily::kSeparation && space->colorants_[0] == name) {
      return space;
    }
  }
  // The transform needs a tint for every colorant, so it is sampled with the others at 0.
  return Separation(name, base_, SampleColorant(*this, index));
}

bool ColorSpace::Equals(const ColorSpace& other) const {
  if (this == &other) return true;
  if (family_ != other.family_) return false;
  // The families are equal here, and the family decides whether there is a base, so the other
  // space has one too.
  if (base_) {
    return tint_transform_ == other.tint_transform_ && colorants_ == other.colorants_ &&
           table_ == other.table_ && base_->Equals(*other.base_);
  }
  // Two spaces without a profile are equal; one with and one without are not.
  if (!profile_ || !other.profile_) return profile_ == other.profile_;
  return profile_->Matches(*other.profile_);
}

}  // namespace zolf::vexel
