// The inks that separations are made for, as the graphics library asks about them: one ink, and
// the ordered list of a page's or a job's inks. Printing and colour conversion build the lists.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "graphics/model/color_space.h"
#include "graphics/model/value.h"

namespace zolf::vexel {

// What kind of colorant an ink is (ColorantKind).
enum class ColorantKind : int8_t {
  kOther = -1,
  kProcess = 0,
  kSpot = 2,
  kAllColorants = 3,
};

class IExtInk : public KSAlloc {
 public:
  virtual ~IExtInk() = default;

  virtual std::string_view Name() const = 0;
  virtual std::string_view PostScriptName() const { return Name(); }
  // Whether the ink can be printed at all; every ink of these lists can.
  virtual bool IsPrintable() const { return true; }
  virtual double Density() const = 0;
  virtual uint32_t Order() const = 0;
  virtual double Frequency() const = 0;
  virtual double Angle() const = 0;
  // A spot ink that is printed through the process inks.
  virtual bool ConvertToProcess() const = 0;
  // Empty for an ink that prints on its own plate.
  virtual std::string_view AliasName() const = 0;
  virtual bool IsProcess() const = 0;
  // A Separation space of the ink, or null when none can be told.
  virtual Ref<const ColorSpace> Space() const = 0;
  virtual ColorantKind Kind() const = 0;
  // An ink of another class is unequal.
  virtual bool Equals(const IExtInk& other) const = 0;
  // "Name" and "PSName" (strings), "ColorSpace" (the space of Space(), or null) and "Type"
  // ("Process" or "Spot").
  virtual Ref<const ValueDict> Description() const = 0;
};

class IExtInkList : public KSAlloc {
 public:
  static constexpr uint32_t kNotFound = 0xFFFFFFFF;
  // The flags of FilteredCopy.
  static constexpr uint32_t kOnlyPrintable = 1;
  static constexpr uint32_t kNoProcess = 2;  // drops converted spot inks too
  static constexpr uint32_t kNoAliased = 4;

  virtual ~IExtInkList() = default;

  // The first equal ink, or kNotFound.
  virtual uint32_t IndexOf(const IExtInk& ink) const = 0;
  virtual uint32_t IndexOfName(std::string_view name) const = 0;
  // A new list of the inks that are printed through the process inks.
  virtual std::unique_ptr<IExtInkList> InksToConvert() const = 0;
  // The Separation space of the ink on whose plate ink `index` prints, or null.
  virtual Ref<const ColorSpace> AliasSpace(uint32_t index) const = 0;
  virtual uint32_t AliasIndex(uint32_t index) const = 0;
  virtual uint32_t AliasIndexOfName(std::string_view name) const = 0;
  virtual uint32_t Count() const = 0;
  // Raises kErrBadParameter past the end.
  virtual const IExtInk& InkAt(uint32_t index) const = 0;
  // A copy; an ink of another class is ignored.
  virtual void Append(const IExtInk& ink) = 0;
  // Every equal ink; the others keep their order.
  virtual void Remove(const IExtInk& ink) = 0;
  // A new list of the inks that pass the flags, in list order; then sorts this list by
  // descending order of trapping.
  virtual std::unique_ptr<IExtInkList> FilteredCopy(uint32_t flags) = 0;
  // One dictionary an ink, at its index: "Ink" (its description), "Alias" (the index of the ink
  // that its alias names, -1 for none), "ConvertToProcess" (1 or 0) and "Order".
  virtual Ref<const ValueArray> InkArray() const = 0;
};

}  // namespace zolf::vexel
