// The walk of a conversion run over page content: each element's colours matched to the colour
// actions and changed, forms converted once a run, and tiling patterns rebuilt.
#pragma once

#include <functional>
#include <optional>

#include "color_conversion/conversion_run.h"
#include "cos/objects/views.h"
#include "zolf/content_objects.h"

namespace zolf::color_conversion {

// The state bits of a fill and of a stroke colour that a conversion changed.
inline constexpr uint32_t kFillChanged = 0x3;
inline constexpr uint32_t kStrokeChanged = 0xC;

// The space whose colourants a colour names: the base of an Indexed space, else the space.
const vexel::ColorSpace& Colorants(const vexel::ColorSpace& space);
// The same space with device spaces in place of calibrated ones (the base of an Indexed space, the
// alternate of a Separation or DeviceN space); the space itself when nothing is calibrated.
Ref<const vexel::ColorSpace> Decalibrate(const Ref<const vexel::ColorSpace>& space);

// A lookup table of gray levels as tints of an ink: each byte b becomes 255 - b.
Bytes InvertedTable(ByteSpan table);

// What the inks of a Separation or DeviceN colour ask for: to keep the colour, or to map it
// through the inks' aliases.
struct InkState {
  bool keep = true;
  bool remap = false;
};

// The value for another object of the document: a direct array or dictionary belongs to one
// container, so it is copied.
CosValue CopyForEntry(CosDoc doc, CosValue value);

class ContentWalk {
 public:
  explicit ContentWalk(ConversionRun& run) : run_(run) {}

  // Converts the list in place.
  void Walk(PDEContent content);
  // Whether the fill or stroke colour changed; the state's handles are then the walk's for the
  // life of the walk.
  bool ConvertGState(PDEGraphicState& state, uint32_t object_kind, double size);
  // Gives the page's transparency group the destination's space when that is gray.
  void ConvertPageGroup(CosDict page);
  // The converted form of an element that is not a list, for ConvertElement; null to keep it.
  PDERef ConvertOne(PDEElement element);

 private:
  bool ConvertSpec(PDEColorSpec& spec, uint32_t object_attributes, int32_t intent, double size);
  // The element that takes the place of the one at `index`, or null.
  PDERef ConvertElementAt(PDEContent content, int32_t index);
  void ConvertForm(PDEContent content, int32_t index, PDEElement form);
  void ConvertText(PDEText text);
  // The destination of a transparency group's space, lent; null to keep it.
  PDEColorSpace GroupDestination(PDEColorSpace space);
  PDERef ConvertImage(PDEElement image);
  // Whether the fill colour of a stencil mask drawn in `state` is converted at all: under a
  // converting colour action, or, for a spot colour, when its inks do not keep it. The colour's
  // own conversion then goes as its space and inks ask.
  bool StencilColorConverts(const PDEGraphicState& state);
  // The conversion of image XObject `image` by colour action `action` at `intent`, made by `make`
  // once a run and drawn again wherever the image is.
  PDERef Once(PDEElement element, CosObj image, int action, int32_t intent,
              const std::function<PDERef()>& make);
  // A new image XObject of the image's samples converted row by row into the destination.
  PDERef ConvertImageSamples(PDEElement element, CosStream stream, int32_t bits,
                             const Ref<const vexel::ColorSpace>& space,
                             const ConversionRun::Destination& destination,
                             const vexel::ConversionOptionsDict& options);
  // A new image XObject of the image's samples as the inks print them, 8 bits each.
  PDERef RemapImageSamples(PDEElement image, CosStream stream, int32_t bits,
                           const InkMapping& mapping);
  // The same for an inline image of 8 bits a component.
  PDERef RemapInlineSamples(PDEElement image, const PDEImageAttrs& attrs, const InkMapping& mapping,
                            const CCActionRec& action);
  // An inline image's samples again, in `space`, with its two decode values exchanged.
  PDERef InlineImageIn(PDEElement image, const PDEImageAttrs& attrs, PDEColorSpace space);
  // An image element over the XObject in the element's place: its matrix, clip and state.
  PDERef ImageOver(PDEElement element, CosObj xobject);
  // A new inline image in the destination, of 16 bits a component for a source of 16, else 8.
  PDERef ConvertInlineSamples(PDEElement image, const PDEImageAttrs& attrs,
                              const Ref<const vexel::ColorSpace>& space,
                              const ConversionRun::Destination& destination,
                              const vexel::ConversionOptionsDict& options);
  bool ConvertPattern(PDEColorSpec& spec);
  bool ConvertUncolored(PDEColorSpec& spec, uint32_t object_attributes, int32_t intent,
                        double size);
  // A new shading dictionary in the destination, or the null object when the shading stays.
  CosObj ConvertShading(CosObj shading, uint32_t object_attributes, int32_t intent);
  PDERef ConvertShadingElement(PDEElement element);
  // A gray shading drawn by a function, moved onto the plate of the Black ink's alias with tints
  // 1 - g; the null object when it stays.
  CosObj GrayShadingOnBlackAlias(CosObj shading, const CCActionRec& action);
  // A DeviceN shading drawn by a function, moved onto the plates that its inks print on; the null
  // object when it stays.
  CosObj RemapShading(CosObj shading, const Ref<const vexel::ColorSpace>& space,
                      const CCActionRec& action);
  // A copy of the shading dictionary or stream that names `space` for its colours.
  CosObj ShadingIn(CosObj shading, const Ref<const vexel::ColorSpace>& space);

  // A Separation or DeviceN space (or an Indexed space over one) matched through its alternate,
  // rebuilt by colour action `index`: over the destination with a new tint transform, over the
  // device space of its alternate's family, or without its NChannel attributes. The space itself
  // when the action asks for none of these.
  Ref<const vexel::ColorSpace> ConvertAlternate(const Ref<const vexel::ColorSpace>& space,
                                                int index, int32_t intent);
  // The space of the ink that ink `ink` prints on, as the action writes it.
  Ref<const vexel::ColorSpace> InkSpaceFor(KSAtom ink, const CCActionRec& action) const;
  // How the run's inks print colours of the space; nothing when they print as they are, or go
  // into the process colours (which the destination stands for).
  std::optional<InkMapping> InkMappingOf(const Ref<const vexel::ColorSpace>& space,
                                         const CCActionRec& action) const;
  // The space that the inks map to, as the action writes it.
  Ref<const vexel::ColorSpace> AsWritten(const Ref<const vexel::ColorSpace>& space,
                                         const CCActionRec& action) const;
  // A DeviceN colour whose kept spots have aliases goes on the plates they print on. False, and
  // the colour as it was, when that cannot be done.
  bool RemapOntoAliasPlates(PDEColorSpec& spec, const Ref<const vexel::ColorSpace>& space,
                            const CCActionRec& action);
  // Ink action 4: when a spot of the space is to go into its alternate, the alternate becomes the
  // destination of every converting colour action until RestoreActionTargets. True when it did.
  // Raises kErrBadColorSpace for no space.
  bool RetargetActionsForInks(const Ref<const vexel::ColorSpace>& space);
  // Gives the actions back their own destinations after a retargeting, and clears the flag.
  void RestoreActionTargets(bool& retargeted);
  // The alternate as the destination of the converting actions for as long as it lives, when
  // the space's inks ask for it.
  class AlternateTargets {
   public:
    AlternateTargets(ContentWalk& walk, const Ref<const vexel::ColorSpace>& space)
        : walk_(walk), retargeted_(walk.RetargetActionsForInks(space)) {}
    ~AlternateTargets() { walk_.RestoreActionTargets(retargeted_); }
    AlternateTargets(const AlternateTargets&) = delete;
    AlternateTargets& operator=(const AlternateTargets&) = delete;

   private:
    ContentWalk& walk_;
    bool retargeted_;
  };
  // The space of the Black ink's alias, as the action writes it; null when "Black" has no alias.
  Ref<const vexel::ColorSpace> BlackAliasSpace(const CCActionRec& action) const;
  // A device gray colour kept by its action goes on the plate of the Black ink's alias, as 1 - g.
  bool MapGrayToInk(PDEColorSpec& spec, const CCActionRec& action);
  InkState InkStateOf(const vexel::ColorSpace& colorants, uint32_t object_attributes,
                      double size) const;
  Ref<const vexel::ColorSpace> SpaceOf(PDEColorSpace space);
  // A page-content space of its own for a space the conversion made, through the replacement
  // map under `old` when it is given.
  PDEColorSpace ElementSpace(const Ref<const vexel::ColorSpace>& space, PDEColorSpace old);
  PDEColorSpace Held(PDERef space);
  // The values into the colour record, or into a DeviceN colours object of their own for a DeviceN
  // space.
  void WriteValues(PDEColorSpec& spec, const vexel::ColorSpace& space, const float* values);
  // Drops what was held since `mark`, once the states that refer to it are set.
  void ReleaseHeld(size_t mark) {
    held_.erase(held_.begin() + static_cast<ptrdiff_t>(mark), held_.end());
  }
  void Report(uint32_t object_attributes, uint32_t space_attributes, uint32_t action,
              uint32_t skipped = 0);
  vexel::ConversionOptionsDict OptionsFor(int action, int32_t intent) const;

  ConversionRun& run_;
  int depth_ = 0;
  Vector<PDERef> held_;  // what the states handed back refer to
  // The destinations of the actions that a retargeting changed, as they were.
  Vector<std::pair<size_t, ConversionRun::Destination>> saved_targets_;
  Vector<int32_t> forms_in_progress_;  // the forms whose content is being walked, and their copies
  // The state bits (kFillChanged, kStrokeChanged) of the colours that the content of the form
  // being walked never sets: it paints in those of where it is drawn.
  uint32_t inherited_colors_ = 0;
};

}  // namespace zolf::color_conversion
