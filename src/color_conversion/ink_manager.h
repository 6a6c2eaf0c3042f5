// The ink manager of a conversion: how the colours of Separation and DeviceN spaces print once a
// list of inks has its say. An ink with an alias prints on its alias ink's plate, a spot marked
// convert-to-process goes through its alternate into the process space, and "All", "None" and
// inks the list does not name print as they are.
#pragma once

#include <optional>

#include "graphics/model/color_converter.h"
#include "graphics/model/ink_list.h"

namespace zolf::color_conversion {

// A process colourant's Separation over the device space of its family (Cyan, Magenta, Yellow:
// CMYK; Black: gray; Red, Green, Blue: RGB), tinted by a calculator function; null for any other
// name. Raises kErrInternal only if a built-in program fails to parse.
Ref<const vexel::ColorSpace> ProcessInkSpace(std::string_view name);

// Where the colourants of one space print.
struct InkMapping {
  // The Separation or DeviceN space mapped (the base of an Indexed space).
  Ref<const vexel::ColorSpace> source;
  // What colours of `source` become: the process space, one plate's Separation, or a DeviceN
  // space of the plates whose look is the old tint transform's.
  Ref<const vexel::ColorSpace> space;
  // The plate of each colourant of `source`; empty when the colour goes into the process space.
  Vector<size_t> plate_of;
  vexel::ConversionOptions options;

  bool to_process() const { return plate_of.empty(); }
  // One colour of `source` as one of `space`. Colourants on one plate give it the larger tint.
  void MapValue(const float* in, float* out) const;
  // Pixels of a byte a component of `source` into pixels of a byte a component of `space`.
  void MapRow(const uint8_t* in, uint8_t* out, size_t count) const;
};

class InkMgrUtils {
 public:
  // `inks` is lent for the manager's life; `process` is the CMYK space that converted spots go
  // into.
  InkMgrUtils(const vexel::IExtInkList& inks, Ref<const vexel::ColorSpace> process,
              vexel::ConversionOptions options = {});

  // How colours of a Separation or DeviceN space, or of an Indexed space over one, print;
  // nothing when each colourant prints on its own plate, or when an alias chain is longer than
  // the limit of ink actions.
  std::optional<InkMapping> Map(const Ref<const vexel::ColorSpace>& space) const;

  // The space that a colour of `space` prints in, with the colour there in `out`; null when the
  // colour prints as it is. An Indexed colour keeps its index, in an Indexed space over the
  // mapped one.
  Ref<const vexel::ColorSpace> MapColorSpaceAndValue(const Ref<const vexel::ColorSpace>& space,
                                                     const float* in, float* out) const;
  // An Indexed space over `space` whose table is mapped; null when nothing maps.
  Ref<const vexel::ColorSpace> MapIndexed(const Ref<const vexel::ColorSpace>& indexed) const;
  // A paint's function into `space` followed by the mapping, sampled: a function into the mapped
  // space. Null when the function does not fit the space or nothing maps.
  Ref<const vexel::Function> MapPaint(const InkMapping& mapping,
                                      const Ref<const vexel::Function>& function) const;

  const vexel::IExtInkList& inks() const { return inks_; }

 private:
  // The plate that ink `name` prints on, following aliases; nothing for the process space, or
  // for a chain that is too long (then `too_long` is set).
  std::optional<String> PlateOf(std::string_view name, bool& too_long) const;
  Ref<const vexel::ColorSpace> PlateSpace(std::string_view plate,
                                          const vexel::ColorSpace& source) const;

  const vexel::IExtInkList& inks_;
  Ref<const vexel::ColorSpace> process_;
  vexel::ConversionOptions options_;
};

}  // namespace zolf::color_conversion
