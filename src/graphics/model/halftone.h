// Transfer functions and halftones (ISO 32000-1, 10.4 and 10.5).
#pragma once

#include <array>
#include <string_view>
#include <variant>

#include "graphics/model/function.h"

namespace zolf::vexel {

// For red or cyan, green or magenta, blue or yellow, and gray or black. Null is the identity.
class TransferFunctions final : public RefCounted {
 public:
  explicit TransferFunctions(std::array<Ref<const Function>, 4> list)
      : functions(std::move(list)) {}

  const std::array<Ref<const Function>, 4> functions;
};

class Halftone;

// Type 1.
struct SpotScreen {
  float frequency = 40;
  float angle = 60;
  Ref<const Function> spot_function;  // null: the device's own
  bool accurate_screens = false;
};

// Type 5.
struct ColorantScreens {
  struct Entry {
    String colorant;
    Ref<const Halftone> halftone;
  };

  Ref<const Halftone> fallback;  // the Default entry
  Vector<Entry> entries;
};

// Types 6, 10 and 16. Type 10 keeps Xsquare in `width` and Ysquare in `height`.
struct ThresholdScreen {
  int type = 6;
  int width = 0, height = 0;
  int width2 = 0, height2 = 0;
  Bytes thresholds;
};

// Halftones are carried for ports that print; the raster port does not screen.
class Halftone final : public RefCounted {
 public:
  using Screen = std::variant<SpotScreen, ColorantScreens, ThresholdScreen>;

  // Null when a threshold array is empty or too short, or a type 5 halftone holds another or has
  // no default.
  static Ref<const Halftone> Make(Screen screen, Ref<const Function> transfer = {},
                                  std::string_view name = {});

  int type() const;  // HalftoneType
  const Screen& screen() const { return screen_; }
  const Ref<const Function>& transfer() const { return transfer_; }
  const String& name() const { return name_; }

 private:
  Halftone(Screen screen, Ref<const Function> transfer, std::string_view name);

  Screen screen_;
  Ref<const Function> transfer_;
  String name_;
};

}  // namespace zolf::vexel
