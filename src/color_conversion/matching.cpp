/*
 * Tests colours and colourants against arrays of action records, where the first record that
 * passes decides. MatchAction compares object, space, intent and size, and may judge a Separation
 * or DeviceN colour by its alternate space. FindInk and InkActionFor look a colourant up among the
 * ink actions first and then in a fixed table of process names. InkActionFor finally sends a
 * process colourant back through MatchAction as a device colour.
 */
#include "color_conversion/matching.h"

#include <cmath>

#include "color_conversion/actions.h"
#include "runtime/atoms.h"

namespace zolf::color_conversion {
namespace {

using vexel::ColorFamily;
using vexel::ColorSpace;

bool PassesIntentAndSize(const CCActionRec& action, uint32_t object_attributes, int32_t intent,
                         double size) {
  // An action with -1 takes any intent. An object without an intent, passed as -1, therefore meets
  // only such actions.
  if (action.matchIntent != -1 && action.matchIntent != intent) return false;
  // The minimum binds text alone, while the maximum binds all objects; others come with size 0 and
  // so pass any maximum that is not negative. Both limits are inclusive.
  if ((object_attributes & kCCObjText) && action.minTextSize > size) return false;
  return size <= action.maxTextSize;
}

// The alternate test lets an empty "all" word pass; the general test does not.
bool PassesAlternate(uint32_t any, uint32_t all, uint32_t attributes) {
  // With both words 0 this yields true, because (0 & attributes) == 0, whereas PassesGeneral
  // yields false for the same words.
  return (any & attributes) != 0 || (all & attributes) == all;
}

bool PassesGeneral(uint32_t any, uint32_t all, uint32_t attributes) {
  return (any & attributes) != 0 || (all != 0 && (all & attributes) == all);
}

// Looks through an Indexed space to its base, so Indexed over Separation gives the Separation's
// alternate. Null for a space without colourants, such as Indexed over DeviceRGB.
const ColorSpace* AlternateOf(const ColorSpace& space) {
  const ColorSpace* colorants = &space;
  if (space.family() == ColorFamily::kIndexed) colorants = space.base().get();
  if (!colorants || (colorants->family() != ColorFamily::kSeparation &&
                     colorants->family() != ColorFamily::kDeviceN))
    return nullptr;
  return colorants->base().get();
}

struct ProcessColorant {
  std::string_view name;
  uint32_t family;  // 0 gray, 1 RGB, 2 CMYK
  uint32_t device_attributes;
};
// Black has the gray family but CMYK device attributes: FindInk reports 0 for it, while
// InkActionFor matches it as a DeviceCMYK colour.
constexpr ProcessColorant kProcessColorants[] = {
    {"Cyan", 2, kCCCsCMYK | kCCCsDevice},   {"Magenta", 2, kCCCsCMYK | kCCCsDevice},
    {"Yellow", 2, kCCCsCMYK | kCCCsDevice}, {"Black", 0, kCCCsCMYK | kCCCsDevice},
    {"Red", 1, kCCCsRGB | kCCCsDevice},     {"Green", 1, kCCCsRGB | kCCCsDevice},
    {"Blue", 1, kCCCsRGB | kCCCsDevice},
};

const ProcessColorant* FindProcess(std::string_view name) {
  for (const ProcessColorant& colorant : kProcessColorants)
    if (colorant.name == name) return &colorant;
  return nullptr;
}

}  // namespace

ActionMatch MatchAction(std::span<const CCActionRec> actions, const ColorSpace& space,
                        uint32_t object_attributes, uint32_t space_attributes, int32_t intent,
                        double size) {
  const bool has_colorants = (space_attributes & (kCCCsSeparation | kCCCsDeviceN)) != 0;
  for (size_t i = 0; i < actions.size(); ++i) {
    const CCActionRec& action = actions[i];
    const bool asks_alternate = ((action.csAttrsAll | action.csAttrsAny) & 0xFF & kCCCsAlternate);
    const ColorSpace* alternate = asks_alternate && has_colorants ? AlternateOf(space) : nullptr;
    if (alternate) {
      // The alternate flag is added so that an action whose "all" word contains it can be
      // satisfied.
      const uint32_t attributes = ColorSpaceAttributes(alternate) | kCCCsAlternate;
      if (PassesAlternate(action.objAttrsAny, action.objAttrsAll, object_attributes) &&
          PassesAlternate(action.csAttrsAny, action.csAttrsAll, attributes)) {
        if (PassesIntentAndSize(action, object_attributes, intent, size))
          return {static_cast<int>(i), true};
        // Once the attributes pass through the alternate, a wrong intent or size rules the action
        // out; the general test below is not tried for it. It is tried when the alternate's
        // attributes fail.
        continue;
      }
    }
    if (PassesGeneral(action.objAttrsAny, action.objAttrsAll, object_attributes) &&
        PassesGeneral(action.csAttrsAny, action.csAttrsAll, space_attributes) &&
        PassesIntentAndSize(action, object_attributes, intent, size))
      return {static_cast<int>(i), false};
  }
  return {};
}

InkLookup FindInk(std::span<const CCActionRec> inks, KSAtom name) {
  for (size_t i = 0; i < inks.size(); ++i) {
    if (inks[i].inkName != name) continue;
    // A spot record settles the lookup. A process record ends the search without giving its index,
    // and the name goes to the process table: "Cyan" then yields family 2, and a name not in the
    // table yields kSpotFamily.
    if (!inks[i].isProcessInk) return {static_cast<int>(i), false, kInkActionFamily};
    break;
  }
  if (const ProcessColorant* process = FindProcess(AtomName(name)))
    return {kNoAction, true, process->family};
  return {};
}

InkAction InkActionFor(std::span<const CCActionRec> colors, std::span<const CCActionRec> inks,
                       KSAtom name, uint32_t object_attributes, double size) {
  for (size_t i = 0; i < inks.size(); ++i)
    if (inks[i].inkName == name) return {static_cast<int32_t>(inks[i].action), static_cast<int>(i)};
  // Tested after the ink actions, so a record that names "All" or "None" itself takes precedence
  // over the fixed 0.
  const std::string_view text = AtomName(name);
  if (text == vexel::kAllColorants || text == vexel::kNoColorant) return {0, kNoAction};
  const ProcessColorant* process = FindProcess(text);
  if (!process) return {};
  const auto device =
      process->device_attributes & kCCCsCMYK ? ColorSpace::DeviceCmyk() : ColorSpace::DeviceRgb();
  // The intent is passed as -1, so only colour actions that accept any intent can decide for a
  // process colourant.
  const ActionMatch match =
      MatchAction(colors, *device, object_attributes, process->device_attributes, -1, size);
  if (match.index == kNoAction) return {};
  return {static_cast<int32_t>(colors[match.index].action), kNoAction};
}

int32_t IntentFromName(std::string_view name) {
  // The position is the returned number, so the order must stay: "Saturation" gives 2. The
  // comparison is exact, case included.
  static constexpr std::string_view kIntents[] = {"Perceptual", "RelativeColorimetric",
                                                  "Saturation", "AbsoluteColorimetric"};
  for (int32_t i = 0; i < 4; ++i)
    if (name == kIntents[i]) return i;
  return -1;
}

// Only the horizontal unit vector counts: a matrix starting 12 0 0 8 gives 12, and one turned by
// 90 degrees, 0 12 -12 0, gives 12 as well.
double TextRunSize(const double matrix[6]) { return std::hypot(matrix[0], matrix[1]); }

}  // namespace zolf::color_conversion
