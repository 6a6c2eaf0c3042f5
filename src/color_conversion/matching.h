// How a colour finds its colour action, and a colourant its ink action: the tests of the action
// records in array order, the first that passes winning.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "graphics/model/color_space.h"
#include "zolf/color_convert.h"

namespace zolf::color_conversion {

inline constexpr int kNoAction = -1;

struct ActionMatch {
  int index = kNoAction;
  // Matched through the attributes of the alternate of a Separation or DeviceN colour.
  bool via_alternate = false;
};

// The first colour action that the colour passes. `intent` is the object's (-1 for none);
// `size` that of a text run, 0 for other objects.
ActionMatch MatchAction(std::span<const CCActionRec> actions, const vexel::ColorSpace& space,
                        uint32_t object_attributes, uint32_t space_attributes, int32_t intent,
                        double size);

// The family of a colourant that is no process colourant.
inline constexpr uint32_t kSpotFamily = 0x40000000;
inline constexpr uint32_t kInkActionFamily = 4;

struct InkLookup {
  int index = kNoAction;  // of the ink action of a spot colourant
  bool is_process = false;
  // kInkActionFamily when an ink action names it; for a process colourant 0 gray, 1 RGB,
  // 2 CMYK; else kSpotFamily.
  uint32_t family = kSpotFamily;
};

InkLookup FindInk(std::span<const CCActionRec> inks, KSAtom name);

struct InkAction {
  int32_t action = kNoAction;
  int index = kNoAction;  // of the ink action, or kNoAction when a colour action decided
};

// The action that applies to the colourant: its ink action's; for a process colourant without one,
// that of the colour action that its device space matches; 0 for "All" and "None".
InkAction InkActionFor(std::span<const CCActionRec> colors, std::span<const CCActionRec> inks,
                       KSAtom name, uint32_t object_attributes, double size);

// 0 to 3 for the four intents of ISO 32000-1, 8.6.5.8; -1 for any other name.
int32_t IntentFromName(std::string_view name);

// The size of a text run: the length of (1, 0) under its text matrix.
double TextRunSize(const double matrix[6]);

}  // namespace zolf::color_conversion
