// The conversion of image elements: relabelled, converted sample by sample into a new image
// XObject, or given a new lookup table.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "color_conversion/actions.h"
#include "color_conversion/content_walk.h"
#include "color_conversion/cos_writing.h"
#include "color_conversion/layered_jpx.h"
#include "color_conversion/matching.h"
#include "color_conversion/sample_reader.h"
#include "content/model/image.h"
#include "cos/objects/views.h"
#include "cos/streams/stream_access.h"
#include "io/streams/memory_streams.h"
#include "io/streams/stream.h"
#include "render/images/stream_producer.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_elements.h"
#include "zolf/content_ext_gstate.h"
#include "zolf/content_images.h"
#include "zolf/cos.h"
#include "zolf/geometry.h"
#include "zolf/stream.h"

namespace zolf::color_conversion {
namespace {

using vexel::ColorFamily;
using vexel::ColorSpace;

constexpr KSFixed kFixedOne = 0x10000;

bool HasFilter(CosDict dict, KSAtom filter) {
  const CosValue value = dict.Get(atoms::Filter);
  if (value.IsName(filter)) return true;
  for (const CosValue each : value.AsArray())
    if (each.IsName(filter)) return true;
  return false;
}

// Pulls converted rows for the stream that the new image XObject is encoded from.
struct RowSource {
  ConvertStreamReader& reader;
  ByteSpan pending;
};

int32_t ReadRows(char* data, int32_t count, void* client_data) {
  auto& source = *static_cast<RowSource*>(client_data);
  int32_t given = 0;
  while (given < count) {
    if (source.pending.empty()) {
      source.pending = source.reader.Read();
      if (source.pending.empty()) break;
    }
    const size_t n = std::min<size_t>(source.pending.size(), static_cast<size_t>(count - given));
    std::memcpy(data + given, source.pending.data(), n);
    source.pending = source.pending.subspan(n);
    given += static_cast<int32_t>(n);
  }
  return given;
}

// The soft mask of a converted image, copied whole into the document, so that the new image
// shares nothing with the old one. Its Matte is a colour of the image's space: one of
// `components` values goes through `map` into `out_components`, and one of the wrong count is
// dropped.
template <typename Map>
CosValue MapSoftMaskMatte(CosDoc doc, CosValue soft_mask, int components, int out_components,
                          Map map) {
  const CosStream mask = soft_mask.AsStream();
  if (!mask) return soft_mask;
  const CosStream copy = CosValue(CosObjCopy(soft_mask, doc, true)).AsStream();
  if (!mask.Has(atoms::Matte)) return copy;
  const CosArray matte = mask.Get(atoms::Matte).AsArray();
  if (matte.size() != components || matte.size() > vexel::kMaxComponents) {
    copy.Remove(atoms::Matte);
    return copy;
  }
  float in[vexel::kMaxComponents] = {}, out[vexel::kMaxComponents] = {};
  for (int i = 0; i < components; ++i) in[i] = static_cast<float>(matte[i].AsNumber().value_or(0));
  map(in, out);
  const CosArray converted = CosArray::New(doc);
  for (int i = 0; i < out_components; ++i) converted.Append(CosValue::Real(out[i]));
  copy.Put(atoms::Matte, converted);
  return copy;
}

CosValue ConvertSoftMask(CosDoc doc, CosValue soft_mask, const Ref<const ColorSpace>& space,
                         const Ref<const ColorSpace>& destination,
                         const vexel::ConversionOptionsDict& options) {
  return MapSoftMaskMatte(doc, soft_mask, space->components(), destination->components(),
                          [&](const float* in, float* out) {
                            vexel::ConvertOneColor(space, in, destination, out, options);
                          });
}

// The enumerated colour spaces of JPEG 2000 (ISO/IEC 15444-2, M.11.7.2): greyscale, CMYK, sRGB.
constexpr int32_t kJpxGray = 17;
constexpr int32_t kJpxCmyk = 12;
constexpr int32_t kJpxSrgb = 16;

// How a converted JPEG 2000 image is encoded again.
CosDict JpxEncodeParams(CosDoc doc, int32_t width, int32_t height, int colors) {
  const CosDict params = CosDict::New(doc);
  params.PutInt(atoms::Colors, colors);
  params.PutInt(atoms::Width, width);
  params.PutInt(atoms::Height, height);
  params.PutInt(atoms::TileWidth, 256);
  params.PutInt(atoms::TileHeight, 256);
  params.PutBool(atoms::ColorTransform, true);
  params.PutInt(atoms::Quality, 75);
  params.PutBool(atoms::EncodeLosslessly, false);
  params.PutInt(atoms::ResProgressionSize, 5);
  params.PutInt(atoms::BitsPerComponent, 8);
  const CosDict method = CosDict::New(doc);
  method.PutInt(atoms::Method, colors == 1 ? kJpxGray : colors == 4 ? kJpxCmyk : kJpxSrgb);
  params.Put(atoms::ColorSpace, CosArray::New(doc, {method}));
  return params;
}

// A converted image XObject keeps the filters of its source, in their order: a DCT or JPEG 2000
// filter is given the new image's colours and size to encode with, any other its defaults. Puts
// /Filter into `dict` (nothing for a source without filters) and returns the encoding parameters,
// one for each filter when there are several.
CosValue KeepFilters(CosDoc doc, CosStream source, CosDict dict, int32_t width, int32_t height,
                     int colors) {
  const CosValue filter = source.Get(atoms::Filter);
  const CosArray filters = filter.AsArray();
  if (!filter.IsName() && !filters) return {};
  const auto params_for = [&](CosValue name) -> CosValue {
    if (name.IsName(atoms::JPXDecode)) return JpxEncodeParams(doc, width, height, colors);
    if (!name.IsName(atoms::DCTDecode)) return kCosNullObj;
    const CosDict params = CosDict::New(doc);
    params.PutInt(atoms::Colors, colors);
    params.PutInt(atoms::Columns, width);
    params.PutInt(atoms::Rows, height);
    return params;
  };
  if (filter.IsName()) {
    dict.Put(atoms::Filter, filter);
    return params_for(filter);
  }
  const CosArray names = CosArray::New(doc, {});
  const CosArray params = CosArray::New(doc, {});
  bool any_params = false;
  for (const CosValue name : filters) {
    names.Append(name);
    const CosValue own = params_for(name);
    any_params = any_params || !own.IsNull();
    params.Append(own);
  }
  dict.Put(atoms::Filter, names);
  return any_params ? CosValue(params) : CosValue();
}

// The Decode array of an image of `components` components; empty when absent or not two values a
// component.
Vector<float> ReadDecode(CosStream stream, int components) {
  Vector<float> decode;
  if (const CosArray array = stream.Get(atoms::Decode).AsArray()) {
    for (const CosValue value : array)
      decode.push_back(static_cast<float>(value.AsNumber().value_or(0)));
    if (decode.size() != 2 * static_cast<size_t>(components)) decode.clear();
  }
  return decode;
}

// The size of an image XObject's samples as they are decoded and drawn: a JPEG's own, which may
// differ from the dictionary's. Zero when the dictionary gives no size.
SampleSize SamplesSize(CosStream stream, int32_t bits, int components) {
  const int32_t width = stream.FindInt(atoms::Width).value_or(0);
  const int32_t height = stream.FindInt(atoms::Height).value_or(0);
  if (width <= 0 || height <= 0) return {};
  return DecodedSampleSize(stream, width, height, bits, components);
}

// A new dictionary of the image's entries but those that describe its samples and masks, which a
// converted copy writes anew, of samples `width` x `height`.
CosDict CopyImageEntries(CosDoc doc, CosStream stream, int32_t width, int32_t height) {
  const CosDict dict = CosDict::New(doc);
  for (const CosEntry entry : stream) {
    const KSAtom key = entry.key.Atom();
    if (key == atoms::Filter || key == atoms::DecodeParms || key == atoms::Length ||
        key == atoms::Decode || key == atoms::ColorSpace || key == atoms::BitsPerComponent ||
        key == atoms::Mask || key == atoms::SMask)
      continue;
    if (key == atoms::Width || key == atoms::Height)
      dict.PutInt(key, key == atoms::Width ? width : height);
    else
      dict.Put(key, CopyForEntry(doc, entry.value));
  }
  return dict;
}

// The Decode array of an inline image of `components` components, read whole (the attributes hold
// only eight values); empty when absent or not two values a component.
Vector<float> InlineDecode(PDEImage image, const PDEImageAttrs& attrs, int components) {
  if (!(attrs.flags & kPDEImageAttrHasDecode)) return {};
  const auto count = static_cast<size_t>(2 * components);
  Vector<KSFixed> values(count);
  if (PDEImageGetDecodeArray(image, values.data(), static_cast<int32_t>(count)) !=
      static_cast<int32_t>(count))
    return {};
  Vector<float> decode;
  for (const KSFixed value : values) decode.push_back(KSFixedToFloat(value));
  return decode;
}

// A colour key of 8-bit samples from the two converted ends of each component's range, which a
// conversion may have swapped.
CosArray ColorKeyMask(CosDoc doc, const float* low, const float* high, int count) {
  const CosArray mask = CosArray::New(doc);
  for (int i = 0; i < count; ++i) {
    mask.Append(CosValue::Int(static_cast<int32_t>(std::min(low[i], high[i]) * 255 + 0.5f)));
    mask.Append(CosValue::Int(static_cast<int32_t>(std::max(low[i], high[i]) * 255 + 0.5f)));
  }
  return mask;
}

}  // namespace

PDERef ContentWalk::ConvertImage(PDEElement element) {
  const auto image = reinterpret_cast<PDEImage>(element);
  PDEImageAttrs attrs;
  PDEImageGetAttrs(image, &attrs, sizeof(attrs));
  const bool is_xobject = PDEImageIsCosObj(image);
  CosObj obj = kCosNullObj;
  if (is_xobject) PDEImageGetCosObj(image, &obj);
  if (run_.client_.filter && (!is_xobject || !run_.client_.filter(obj, run_.client_.filter_data)))
    return {};
  PDEGraphicState state;
  PDEElementGetGState(element, &state, sizeof(state));

  // A stencil mask paints its fill colour.
  if (attrs.flags & kPDEImageAttrIsMask) {
    const size_t mark = held_.size();
    if (!run_.client_.filter && StencilColorConverts(state) &&
        ConvertGState(state, kCCObjVector, 0))
      PDEElementSetGState(element, &state, sizeof(state));
    ReleaseHeld(mark);
    return {};
  }
  const CosStream stream = is_xobject ? CosValue(obj).AsStream() : CosStream();
  // A code stream behind other filters tells its colours and depth itself.
  const std::optional<LayeredJpx> layered =
      stream && HasFilter(stream, atoms::JPXDecode) ? ReadLayeredJpx(stream) : std::nullopt;
  Ref<const ColorSpace> space;
  if (stream) {
    if (stream.Has(atoms::ColorSpace)) {
      space = ReadColorSpace(stream.Get(atoms::ColorSpace), run_.cache_);
    } else if (layered) {
      space = layered->space;
    } else if (HasFilter(stream, atoms::JPXDecode)) {
      // JPEG 2000 that carries its colours: the code stream's space.
      if (const PDEColorSpace own = PDEImageGetColorSpaceEx(image, 0)) space = SpaceOf(own);
    }
  } else if (const PDEColorSpace inline_space = PDEImageGetColorSpaceEx(image, 0)) {
    // The image's own space: its samples are read as stored, at their own depth.
    space = SpaceOf(inline_space);
  }
  // An image without a space stays as it is.
  if (!space) return {};

  uint32_t object_attributes = kCCObjImage;
  if (state.ext_gstate) {
    if (PDEExtGStateGetOPFill(state.ext_gstate)) object_attributes |= kCCObjOverprint;
    if (PDEExtGStateGetOpacityFill(state.ext_gstate) < 0x10000)
      object_attributes |= kCCObjTransparent;
  }
  const int32_t intent = IntentFromName(AtomName(state.rendering_intent));
  const uint32_t attributes = ColorSpaceAttributes(space.get());
  const ActionMatch match =
      MatchAction(run_.colors_, *space, object_attributes, attributes, intent, 0);
  if (match.index == kNoAction) return {};
  const CCActionRec& action = run_.colors_[match.index];
  const ConversionRun::Destination& destination = run_.destinations_[match.index];
  const bool indexed = space->family() == ColorFamily::kIndexed;
  const bool jpx = stream && HasFilter(stream, atoms::JPXDecode);
  const int32_t bits =
      layered  ? layered->bits
      : stream ? stream.FindInt(atoms::BitsPerComponent).value_or(attrs.bits_per_component)
               : attrs.bits_per_component;
  if (bits != 8 && bits != 16 && !(indexed && !jpx)) {
    Report(object_attributes, attributes, action.action, 1);
    return {};
  }
  Report(object_attributes, attributes, action.action);

  const ColorFamily family = indexed && space->base() ? space->base()->family() : space->family();
  const bool has_inks = family == ColorFamily::kSeparation || family == ColorFamily::kDeviceN;
  // The same samples in another space of as many components; `invert` turns gray values into
  // tints of an ink.
  const auto relabel = [&](const Ref<const ColorSpace>& target, bool invert = false) -> PDERef {
    if (!target || target == space) return {};
    const size_t mark = held_.size();
    const PDEColorSpace written = ElementSpace(target, nullptr);
    PDERef result;
    if (stream) {
      // An element's conversion changes a copy of the image XObject, a page's the XObject itself.
      const CosStream target =
          run_.copies_ ? CosValue(CosObjCopy(stream, run_.cos_doc_, false)).AsStream() : stream;
      CosObj written_obj;
      PDEColorSpaceGetCosObj(written, &written_obj);
      target.Put(atoms::ColorSpace, CosValue(written_obj));
      if (invert) {
        const CosArray decode = stream.Get(atoms::Decode).AsArray();
        const double d0 = decode.size() == 2 ? decode[0].AsNumber().value_or(0) : 0;
        const double d1 = decode.size() == 2 ? decode[1].AsNumber().value_or(1) : 1;
        target.Put(atoms::Decode, CosArray::NewNumbers(run_.cos_doc_, std::array{d1, d0}));
      }
      if (run_.copies_)
        result = ImageOver(element, target);
      else
        PDEImageSetColorSpace(image, written);
    } else if (invert) {
      result = InlineImageIn(element, attrs, written);
    } else {
      result = PDERef(PDEElementCopy(element, kPDEElementCopyClipping));
      PDEImageSetColorSpace(result.as<PDEImage>(), written);
    }
    ReleaseHeld(mark);
    return result;
  };

  if (match.via_alternate) return relabel(ConvertAlternate(space, match.index, intent));
  if (action.action == kCCActionDecalibrate) return relabel(Decalibrate(space));
  // Kept gray prints on the plate of the Black ink's alias.
  if (action.action == kCCActionPreserve && Colorants(*space).family() == ColorFamily::kGray &&
      !Colorants(*space).profile()) {
    const Ref<const ColorSpace> ink = BlackAliasSpace(action);
    if (!ink) return {};
    if (!indexed) return relabel(ink, true);
    return relabel(ColorSpace::Indexed(ink, InvertedTable(space->table())));
  }
  bool convert = action.action == kCCActionConvert;
  if (has_inks) {
    const InkState state = InkStateOf(Colorants(*space), object_attributes, 0);
    convert = !state.keep;
    // A kept spot with an alias prints its samples on its alias ink's plate.
    const CCActionRec* ink = state.remap && family == ColorFamily::kSeparation
                                 ? run_.InkActionNamed(Intern(Colorants(*space).colorants()[0]))
                                 : nullptr;
    if (ink) {
      Ref<const ColorSpace> alias = InkSpaceFor(ink->inkName, action);
      if (alias && indexed) alias = ColorSpace::Indexed(alias, space->table());
      if (alias) return relabel(alias);
    }
    if (state.remap && indexed) {
      // An Indexed image keeps its indices; its table goes onto the plates.
      if (const Ref<const ColorSpace> mapped = run_.InkManagerFor(action).MapIndexed(space))
        return relabel(AsWritten(mapped, action));
    } else if (state.remap) {
      // A DeviceN image's samples go onto the plates of its colourants' aliases.
      if (const std::optional<InkMapping> mapping = InkMappingOf(space, action)) {
        if (stream)
          return Once(element, obj, match.index, intent,
                      [&] { return RemapImageSamples(element, stream, bits, *mapping); });
        return RemapInlineSamples(element, attrs, *mapping, action);
      }
    }
  }
  if (!convert || !destination.space) return {};
  // A spot whose ink goes into its alternate takes the image there.
  std::optional<AlternateTargets> alternate;
  if (has_inks) alternate.emplace(*this, space);
  const vexel::ConversionOptionsDict options = OptionsFor(match.index, intent);

  // An Indexed image keeps its indices and gets a new table.
  if (indexed && !jpx) {
    const Ref<const ColorSpace>& base = space->base();
    const int entries = space->table_entries();
    Bytes table(static_cast<size_t>(entries) * destination.space->components());
    vexel::ConvertColors(base, destination.space, entries, space->table().data(), table.data(),
                         options);
    return relabel(ColorSpace::Indexed(
        action.embedProfile ? destination.space : Decalibrate(destination.space), table));
  }

  if (!stream) return ConvertInlineSamples(element, attrs, space, destination, options);
  return Once(element, obj, match.index, intent, [&] {
    return ConvertImageSamples(element, stream, bits, space, destination, options);
  });
}

bool ContentWalk::StencilColorConverts(const PDEGraphicState& state) {
  if (!state.fill.space) return false;
  // A pattern counts as matched by the first converting colour action.
  if (PDEColorSpaceFullFamily(PDEColorSpaceGetName(state.fill.space)) == atoms::Pattern) {
    return std::any_of(run_.colors_.begin(), run_.colors_.end(),
                       [](const CCActionRec& action) { return action.action == kCCActionConvert; });
  }
  const Ref<const ColorSpace> space = SpaceOf(state.fill.space);
  if (!space) return false;
  uint32_t object_attributes = kCCObjVector;
  if (state.ext_gstate) {
    if (PDEExtGStateGetOPFill(state.ext_gstate)) object_attributes |= kCCObjOverprint;
    if (PDEExtGStateGetOpacityFill(state.ext_gstate) < kFixedOne)
      object_attributes |= kCCObjTransparent;
  }
  const int32_t intent = IntentFromName(AtomName(state.rendering_intent));
  const ActionMatch match = MatchAction(run_.colors_, *space, object_attributes,
                                        ColorSpaceAttributes(space.get()), intent, 0);
  if (match.index == kNoAction) return false;
  if (run_.colors_[match.index].action == kCCActionConvert) return true;
  const ColorSpace& colorants = Colorants(*space);
  if (colorants.family() != ColorFamily::kSeparation && colorants.family() != ColorFamily::kDeviceN)
    return false;
  const InkState inks = InkStateOf(colorants, object_attributes, 0);
  return !inks.keep || inks.remap;
}

PDERef ContentWalk::Once(PDEElement element, CosObj image, int action, int32_t intent,
                         const std::function<PDERef()>& make) {
  for (const ConversionRun::ConvertedImage& done : run_.converted_images_)
    if (done.from == image && done.action == action && done.intent == intent)
      return ImageOver(element, done.to);
  PDERef made = make();
  if (made && PDEImageIsCosObj(made.as<PDEImage>())) {
    CosObj xobject;
    PDEImageGetCosObj(made.as<PDEImage>(), &xobject);
    run_.converted_images_.push_back({image, action, intent, xobject});
  }
  return made;
}

PDERef ContentWalk::ConvertImageSamples(PDEElement element, CosStream stream, int32_t bits,
                                        const Ref<const ColorSpace>& space,
                                        const ConversionRun::Destination& destination,
                                        const vexel::ConversionOptionsDict& options) {
  // Samples converted row by row into a new image XObject of 8 bits a component.
  const CosObj obj = stream;
  const bool indexed = space->family() == ColorFamily::kIndexed;
  const auto [width, height] = SamplesSize(stream, bits, space->components());
  if (width <= 0 || height <= 0) return {};
  const Vector<float> decode = ReadDecode(stream, space->components());
  StmPtr samples = CosStreamOpenInternal(obj);
  ConvertStreamReader reader(*samples.get(), options.SourceFor(space, destination.space),
                             static_cast<uint32_t>(bits * space->components()), destination.space,
                             options.ToConversionOptions(), static_cast<uint32_t>(width), decode);
  RowSource source{reader, {}};
  const StmPtr rows(KSProcStmRdOpen(ReadRows, &source));

  const CosDoc doc = run_.cos_doc_;
  const CosDict dict = CopyImageEntries(doc, stream, width, height);
  if (const CosValue soft_mask = stream.Get(atoms::SMask); !soft_mask.IsNull())
    dict.Put(atoms::SMask, ConvertSoftMask(doc, soft_mask, space, destination.space, options));
  CosObj destination_obj;
  PDEColorSpaceGetCosObj(reinterpret_cast<PDEColorSpace>(destination.element_space.get()),
                         &destination_obj);
  dict.Put(atoms::ColorSpace, CosValue(destination_obj));
  dict.PutInt(atoms::BitsPerComponent, 8);
  const int colors = destination.space->components();
  const CosValue encode_params = KeepFilters(doc, stream, dict, width, height, colors);
  // A colour key masks the same colours once they are converted: its samples are read through
  // the image's Decode array, as the image's own are.
  if (const CosArray key = stream.Get(atoms::Mask).AsArray();
      key && key.size() == 2 * space->components() && space->components() <= 32) {
    float low[vexel::kMaxComponents] = {}, high[vexel::kMaxComponents] = {};
    const float top = static_cast<float>((1 << bits) - 1);
    for (int i = 0; i < space->components(); ++i) {
      const vexel::Interval range = !decode.empty()
                                        ? vexel::Interval{decode[2 * static_cast<size_t>(i)],
                                                          decode[2 * static_cast<size_t>(i) + 1]}
                                    : indexed ? vexel::Interval{0, top}
                                              : space->Range(i);
      const auto at = [&](int j) {
        return range.At(static_cast<float>(key[j].AsNumber().value_or(0)) / top);
      };
      low[i] = std::min(at(2 * i), at(2 * i + 1));
      high[i] = std::max(at(2 * i), at(2 * i + 1));
    }
    float low_out[vexel::kMaxComponents] = {}, high_out[vexel::kMaxComponents] = {};
    vexel::ConvertOneColor(space, low, destination.space, low_out, options);
    vexel::ConvertOneColor(space, high, destination.space, high_out, options);
    dict.Put(atoms::Mask, ColorKeyMask(doc, low_out, high_out, colors));
  } else if (const CosValue mask = stream.Get(atoms::Mask); mask.IsStream()) {
    dict.Put(atoms::Mask, mask);
  }
  const CosObj made =
      CosNewStream64(doc, true, rows.get(), -1, true, dict, encode_params, -1, false);
  return ImageOver(element, made);
}

namespace {

// Pulls rows of plate tints, 8 bits each, from rows of colourant samples.
struct PlateRows {
  ConvertStreamReader& samples;
  const InkMapping& mapping;
  Bytes out_row;
  ByteSpan pending;
  // For a mapping into the process space: made once for the whole image.
  std::optional<vexel::ColorConverter> converter;
};

int32_t ReadPlateRows(char* data, int32_t count, void* client_data) {
  auto& rows = *static_cast<PlateRows*>(client_data);
  const auto plates = static_cast<size_t>(rows.mapping.space->components());
  const auto colorants = static_cast<size_t>(rows.mapping.source->components());
  int32_t given = 0;
  while (given < count) {
    if (rows.pending.empty()) {
      const ByteSpan in_row = rows.samples.Read();
      if (in_row.empty()) break;
      const size_t pixels = in_row.size() / colorants;
      if (rows.out_row.size() < pixels * plates) rows.out_row.resize(pixels * plates);
      if (rows.converter)
        rows.converter->ConvertRow(in_row.data(), rows.out_row.data(), pixels);
      else
        rows.mapping.MapRow(in_row.data(), rows.out_row.data(), pixels);
      rows.pending = ByteSpan(rows.out_row.data(), pixels * plates);
    }
    const size_t n = std::min<size_t>(rows.pending.size(), static_cast<size_t>(count - given));
    std::memcpy(data + given, rows.pending.data(), n);
    rows.pending = rows.pending.subspan(n);
    given += static_cast<int32_t>(n);
  }
  return given;
}

}  // namespace

PDERef ContentWalk::RemapImageSamples(PDEElement element, CosStream stream, int32_t bits,
                                      const InkMapping& mapping) {
  const Ref<const vexel::ColorSpace>& space = mapping.source;
  const int colorants = space->components();
  const auto [width, height] = SamplesSize(stream, bits, colorants);
  if (width <= 0 || height <= 0 || (bits != 8 && bits != 16)) return {};
  const int plates = mapping.space->components();
  const Vector<float> decode = ReadDecode(stream, colorants);
  const CosDoc doc = run_.cos_doc_;
  const CosDict dict = CopyImageEntries(doc, stream, width, height);
  const size_t mark = held_.size();
  CosObj written;
  PDEColorSpaceGetCosObj(ElementSpace(mapping.space, nullptr), &written);
  ReleaseHeld(mark);
  dict.Put(atoms::ColorSpace, CosValue(written));
  dict.PutInt(atoms::BitsPerComponent, 8);
  const CosValue encode_params = KeepFilters(doc, stream, dict, width, height, plates);
  if (const CosValue soft_mask = stream.Get(atoms::SMask); !soft_mask.IsNull())
    dict.Put(atoms::SMask,
             MapSoftMaskMatte(doc, soft_mask, colorants, plates,
                              [&](const float* in, float* out) { mapping.MapValue(in, out); }));
  // A colour key masks the same colours on the plates: the decoded minima and maxima are each
  // mapped as one colour.
  if (const CosArray key = stream.Get(atoms::Mask).AsArray();
      key && static_cast<size_t>(key.size()) == 2 * static_cast<size_t>(colorants) &&
      colorants <= 32) {
    float low[vexel::kMaxComponents] = {}, high[vexel::kMaxComponents] = {};
    const float top = static_cast<float>((1 << bits) - 1);
    for (int i = 0; i < colorants; ++i) {
      const float d0 = decode.empty() ? 0.f : decode[2 * static_cast<size_t>(i)];
      const float d1 = decode.empty() ? 1.f : decode[2 * static_cast<size_t>(i) + 1];
      const auto at = [&](int j) {
        const float sample = static_cast<float>(key[j].AsNumber().value_or(0)) / top;
        return std::clamp(d0 + (d1 - d0) * sample, 0.f, 1.f);
      };
      low[i] = std::min(at(2 * i), at(2 * i + 1));
      high[i] = std::max(at(2 * i), at(2 * i + 1));
    }
    float low_out[vexel::kMaxComponents] = {}, high_out[vexel::kMaxComponents] = {};
    mapping.MapValue(low, low_out);
    mapping.MapValue(high, high_out);
    dict.Put(atoms::Mask, ColorKeyMask(doc, low_out, high_out, plates));
  } else if (const CosValue mask = stream.Get(atoms::Mask); mask.IsStream()) {
    dict.Put(atoms::Mask, CopyForEntry(doc, mask));
  }
  StmPtr samples = CosStreamOpenInternal(stream);
  ConvertStreamReader reader(*samples.get(), space, static_cast<uint32_t>(bits * colorants),
                             nullptr, mapping.options, static_cast<uint32_t>(width), decode);
  PlateRows rows{reader, mapping, {}, {}, std::nullopt};
  if (mapping.to_process()) rows.converter.emplace(space, mapping.space, mapping.options);
  const StmPtr source(KSProcStmRdOpen(ReadPlateRows, &rows));
  const CosObj made =
      CosNewStream64(doc, true, source.get(), -1, true, dict, encode_params, -1, false);
  return ImageOver(element, made);
}

PDERef ContentWalk::RemapInlineSamples(PDEElement element, const PDEImageAttrs& attrs,
                                       const InkMapping& mapping, const CCActionRec& action) {
  const auto image = reinterpret_cast<PDEImage>(element);
  const int32_t length = PDEImageGetDataLen(image);
  if (length <= 0 || attrs.width <= 0 || attrs.height <= 0) return {};
  const auto width = static_cast<size_t>(attrs.width);
  const auto height = static_cast<size_t>(attrs.height);
  const auto colorants = static_cast<size_t>(mapping.source->components());
  const auto plates = static_cast<size_t>(mapping.space->components());
  const int32_t bits = attrs.bits_per_component;
  if (bits != 8 && bits != 16) return {};
  Bytes data(static_cast<size_t>(length));
  PDEImageGetData(image, 0, data.data());
  // Samples are read at their depth and through the whole Decode array, as tints of 8 bits.
  const StmPtr samples = OpenMemoryReader(data);
  ConvertStreamReader reader(*samples.get(), mapping.source,
                             static_cast<uint32_t>(bits) * static_cast<uint32_t>(colorants),
                             nullptr, mapping.options, static_cast<uint32_t>(width),
                             InlineDecode(image, attrs, static_cast<int>(colorants)));
  // Short data leave the last rows as they are drawn: empty.
  Bytes mapped(width * height * plates);
  size_t done = 0;
  for (ByteSpan row = reader.Read(); !row.empty() && done < mapped.size(); row = reader.Read()) {
    const size_t pixels = std::min(row.size() / colorants, (mapped.size() - done) / plates);
    mapping.MapRow(row.data(), &mapped[done], pixels);
    done += pixels * plates;
  }
  PDEImageAttrs made_attrs = attrs;
  made_attrs.bits_per_component = 8;
  made_attrs.flags &= ~uint32_t{kPDEImageAttrHasDecode};
  const size_t mark = held_.size();
  const PDEColorSpace written = ElementSpace(AsWritten(mapping.space, action), nullptr);
  KSFixedMatrix matrix;
  PDEElementGetMatrix(element, &matrix);
  PDERef result(PDEImageCreate(&made_attrs, sizeof(made_attrs), &matrix, 0, written, nullptr,
                               nullptr, nullptr, mapped.data(), 0));
  ReleaseHeld(mark);
  PDEElementSetClip(result.as<PDEElement>(), PDEElementGetClip(element));
  PDEGraphicState state;
  PDEElementGetGState(element, &state, sizeof(state));
  PDEElementSetGState(result.as<PDEElement>(), &state, sizeof(state));
  return result;
}

PDERef ContentWalk::InlineImageIn(PDEElement element, const PDEImageAttrs& attrs,
                                  PDEColorSpace space) {
  const auto image = reinterpret_cast<PDEImage>(element);
  const int32_t length = PDEImageGetDataLen(image);
  if (length <= 0) return {};
  Bytes data(static_cast<size_t>(length));
  PDEImageGetData(image, 0, data.data());
  PDEImageAttrs made_attrs = attrs;
  if (!(made_attrs.flags & kPDEImageAttrHasDecode)) {
    made_attrs.decode[0] = 0;
    made_attrs.decode[1] = kFixedOne;
  }
  std::swap(made_attrs.decode[0], made_attrs.decode[1]);
  made_attrs.flags |= kPDEImageAttrHasDecode;
  KSFixedMatrix matrix;
  PDEElementGetMatrix(element, &matrix);
  PDERef result(PDEImageCreate(&made_attrs, sizeof(made_attrs), &matrix, 0, space, nullptr, nullptr,
                               nullptr, data.data(), 0));
  PDEElementSetClip(result.as<PDEElement>(), PDEElementGetClip(element));
  PDEGraphicState state;
  PDEElementGetGState(element, &state, sizeof(state));
  PDEElementSetGState(result.as<PDEElement>(), &state, sizeof(state));
  return result;
}

PDERef ContentWalk::ImageOver(PDEElement element, CosObj xobject) {
  KSFixedMatrix matrix;
  PDEElementGetMatrix(element, &matrix);
  PDERef result(PDEImageCreateFromCosObj(&xobject, &matrix, nullptr, nullptr));
  const auto made = result.as<PDEElement>();
  PDEElementSetClip(made, PDEElementGetClip(element));
  PDEGraphicState state;
  PDEElementGetGState(element, &state, sizeof(state));
  PDEElementSetGState(made, &state, sizeof(state));
  return result;
}

PDERef ContentWalk::ConvertInlineSamples(PDEElement element, const PDEImageAttrs& attrs,
                                         const Ref<const ColorSpace>& space,
                                         const ConversionRun::Destination& destination,
                                         const vexel::ConversionOptionsDict& options) {
  const auto image = reinterpret_cast<PDEImage>(element);
  const int32_t length = PDEImageGetDataLen(image);
  if (length <= 0 || attrs.width <= 0 || attrs.height <= 0) return {};
  Bytes data(static_cast<size_t>(length));
  PDEImageGetData(image, 0, data.data());
  const Vector<float> decode = InlineDecode(image, attrs, space->components());
  const StmPtr samples = OpenMemoryReader(data);
  ConvertStreamReader reader(*samples.get(), options.SourceFor(space, destination.space),
                             static_cast<uint32_t>(attrs.bits_per_component * space->components()),
                             destination.space, options.ToConversionOptions(),
                             static_cast<uint32_t>(attrs.width), decode);
  // The new image keeps the depth of its source: a converted byte b is the 16-bit sample b x 257.
  // Short data leave the last rows as they are drawn: empty.
  const bool wide = attrs.bits_per_component == 16;
  const size_t pixel_bytes = static_cast<size_t>(destination.space->components()) * (wide ? 2 : 1);
  const uint64_t pixels =
      uint64_t(static_cast<uint32_t>(attrs.width)) * static_cast<uint32_t>(attrs.height);
  Require(pixels <= SIZE_MAX / pixel_bytes, kErrNoMemory);
  Bytes converted(static_cast<size_t>(pixels) * pixel_bytes);
  size_t done = 0;
  for (ByteSpan row = reader.Read(); !row.empty() && done < converted.size(); row = reader.Read()) {
    for (size_t i = 0; i < row.size() && done < converted.size(); ++i) {
      converted[done++] = row[i];
      if (wide) converted[done++] = row[i];
    }
  }
  PDEImageAttrs made_attrs = attrs;
  made_attrs.bits_per_component = wide ? 16 : 8;
  made_attrs.flags &= ~uint32_t{kPDEImageAttrHasDecode};
  KSFixedMatrix matrix;
  PDEElementGetMatrix(element, &matrix);
  PDERef result(PDEImageCreate(&made_attrs, sizeof(made_attrs), &matrix, 0,
                               destination.element_space.as<PDEColorSpace>(), nullptr, nullptr,
                               nullptr, converted.data(), 0));
  PDEElementSetClip(result.as<PDEElement>(), PDEElementGetClip(element));
  PDEGraphicState state;
  PDEElementGetGState(element, &state, sizeof(state));
  PDEElementSetGState(result.as<PDEElement>(), &state, sizeof(state));
  return result;
}

}  // namespace zolf::color_conversion
