/*
 * Checks a screen's description before a halftone is made from it, so that a Halftone object
 * always holds one that passed. Make picks the IsValid overload for the variant's alternative and
 * answers null on failure rather than raising.
 */
#include "graphics/model/halftone.h"

#include <algorithm>

namespace zolf::vexel {
namespace {

constexpr int kSpotType = 1;
constexpr int kColorantsType = 5;
constexpr int kRectangleType = 6;
constexpr int kSquaresType = 10;
constexpr int kWideSamplesType = 16;

// Written so that a frequency that is not a number fails too.
bool IsValid(const SpotScreen& screen) { return screen.frequency >= 0; }

// The default is required, while an empty list of entries passes.
bool IsValid(const ColorantScreens& screens) {
  const auto is_single = [](const Ref<const Halftone>& halftone) {
    return halftone && halftone->type() != kColorantsType;
  };
  return is_single(screens.fallback) &&
         std::all_of(screens.entries.begin(), screens.entries.end(),
                     [&](const auto& entry) { return is_single(entry.halftone); });
}

bool IsValid(const ThresholdScreen& screen) {
  // Must precede the conversion to unsigned, which would turn -1 into a huge size.
  if (std::min({screen.width, screen.height, screen.width2, screen.height2}) < 0) return false;
  const uint64_t width = screen.width, height = screen.height;
  uint64_t bytes = 0;
  if (screen.type == kRectangleType) bytes = width * height;
  // Two squares, one after the other: sides of 3 and 2 need 9 + 4 = 13 bytes.
  if (screen.type == kSquaresType) bytes = width * width + height * height;
  if (screen.type == kWideSamplesType) {
    // Two bytes a threshold; a second rectangle of size 0 adds nothing. Even the largest int sizes
    // fit in 64 bits.
    bytes = 2 * (width * height + static_cast<uint64_t>(screen.width2) * screen.height2);
  }
  // An unknown type has left `bytes` at 0 and fails here.
  return bytes > 0 && bytes <= screen.thresholds.size();
}

}  // namespace

Halftone::Halftone(Screen screen, Ref<const Function> transfer, std::string_view name)
    : screen_(std::move(screen)), transfer_(std::move(transfer)), name_(name) {}

Ref<const Halftone> Halftone::Make(Screen screen, Ref<const Function> transfer,
                                   std::string_view name) {
  if (!std::visit([](const auto& kind) { return IsValid(kind); }, screen)) return nullptr;
  return Ref(new Halftone(std::move(screen), std::move(transfer), name));
}

int Halftone::type() const {
  if (const auto* thresholds = std::get_if<ThresholdScreen>(&screen_)) return thresholds->type;
  return std::holds_alternative<SpotScreen>(screen_) ? kSpotType : kColorantsType;
}

}  // namespace zolf::vexel
