// The ink lists that separations and the conversion of a page's inks are made from: the page ink
// records of the document, each with the page's spot colours to give it a colour space.
#pragma once

#include <span>

#include "graphics/model/ink_list.h"
#include "render/page/spot_colors.h"
#include "zolf/draw.h"

namespace zolf {

// The page's spot colours, shared by every ink of a list and of the lists made from it.
struct SharedSpotColors final : RefCounted {
  SpotColors colors;
};

class PDInkWrapper final : public vexel::IExtInk {
 public:
  PDInkWrapper(const PDPageInkRec& record, Ref<const SharedSpotColors> spots)
      : record_(record), spots_(std::move(spots)) {}

  std::string_view Name() const override;
  double Density() const override { return record_.neutralDensity; }
  uint32_t Order() const override { return record_.order; }
  double Frequency() const override { return record_.frequency; }
  double Angle() const override { return record_.angle; }
  bool ConvertToProcess() const override { return record_.emitState == kPDInkConvertToProcess; }
  std::string_view AliasName() const override;
  bool IsProcess() const override { return record_.isProcess != 0; }
  // A process ink: the Separation of its component of the thread's CMYK working space; a spot:
  // that of the spot colour of its name.
  Ref<const vexel::ColorSpace> Space() const override;
  vexel::ColorantKind Kind() const override;
  // Compares all that prints: not the emit state, the preview colour or the order.
  bool Equals(const vexel::IExtInk& other) const override;
  Ref<const vexel::ValueDict> Description() const override;

  KSAtom name_atom() const { return record_.colorantName; }
  // KSAtomNull when the ink has no alias.
  KSAtom alias_atom() const;
  const PDPageInkRec& record() const { return record_; }

 private:
  PDPageInkRec record_;
  Ref<const SharedSpotColors> spots_;
};

class PDInkListWrapper final : public vexel::IExtInkList {
 public:
  // `process` is the CMYK space over which aliases of process inks are made.
  PDInkListWrapper(Ref<const SharedSpotColors> spots, Ref<const vexel::ColorSpace> process)
      : spots_(std::move(spots)), process_(std::move(process)) {}
  // One ink a record, in order.
  PDInkListWrapper(std::span<const PDPageInkRec> records, Ref<const SharedSpotColors> spots,
                   Ref<const vexel::ColorSpace> process);

  uint32_t IndexOf(const vexel::IExtInk& ink) const override;
  uint32_t IndexOfName(std::string_view name) const override;
  std::unique_ptr<vexel::IExtInkList> InksToConvert() const override;
  Ref<const vexel::ColorSpace> AliasSpace(uint32_t index) const override;
  uint32_t AliasIndex(uint32_t index) const override;
  uint32_t AliasIndexOfName(std::string_view name) const override;
  uint32_t Count() const override { return static_cast<uint32_t>(inks_.size()); }
  const PDInkWrapper& InkAt(uint32_t index) const override;
  void Append(const vexel::IExtInk& ink) override;
  void Remove(const vexel::IExtInk& ink) override;
  std::unique_ptr<vexel::IExtInkList> FilteredCopy(uint32_t flags) override;
  Ref<const vexel::ValueArray> InkArray() const override;

  // The first ink of that name, or kNotFound.
  uint32_t IndexOfAtom(KSAtom name) const;

 private:
  std::unique_ptr<PDInkListWrapper> EmptyCopy() const;

  Vector<PDInkWrapper> inks_;
  Ref<const SharedSpotColors> spots_;
  Ref<const vexel::ColorSpace> process_;
};

}  // namespace zolf
