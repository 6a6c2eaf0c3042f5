// The conversion of shadings: a function of one parameter is followed by the conversion and
// sampled anew in the destination; a mesh without one gets each vertex colour converted.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>

#include "color_conversion/actions.h"
#include "color_conversion/content_walk.h"
#include "color_conversion/cos_reading.h"
#include "color_conversion/cos_writing.h"
#include "color_conversion/matching.h"
#include "color_conversion/mesh_colors.h"
#include "color_conversion/tint_resampling.h"
#include "cos/objects/views.h"
#include "io/streams/memory_streams.h"
#include "runtime/error.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_elements.h"
#include "zolf/content_shadings.h"

namespace zolf::color_conversion {
namespace {

using vexel::ColorFamily;
using vexel::ColorSpace;

// Function-based, axial and radial shadings (ISO 32000-1, 8.7.4.5.2 to 8.7.4.5.4).
constexpr int32_t kFunctionBased = 1;
constexpr int32_t kAxial = 2;
constexpr int32_t kRadial = 3;
// Meshes: free-form, lattice-form, Coons and tensor-product (8.7.4.5.5 to 8.7.4.5.8).
constexpr int32_t kFreeForm = 4;
constexpr int32_t kLattice = 5;
constexpr int32_t kCoons = 6;
constexpr int32_t kTensor = 7;
// Types 8 and 9 are the Coons and tensor-product patch meshes again, with the same data.
constexpr int32_t kBicubicCoons = 8;
constexpr int32_t kBicubicTensor = 9;

bool IsMesh(int32_t type) { return type >= kFreeForm && type <= kBicubicTensor; }

// The mesh whose data layout a shading of `type` has.
int32_t MeshDataType(int32_t type) {
  if (type == kBicubicCoons) return kCoons;
  return type == kBicubicTensor ? kTensor : type;
}
constexpr int kCoordinateBits[] = {1, 2, 4, 8, 12, 16, 24, 32};
constexpr int kComponentBits[] = {1, 2, 4, 8, 12, 16};

bool ValidBits(int bits, std::span<const int> allowed) {
  return std::ranges::find(allowed, bits) != allowed.end();
}

// Whether a function-based shading's entry holds its default value, which a written shading
// leaves out: Domain exactly [0 1 0 1], and a Matrix that is the identity to within 2^-19.
bool IsDefaultFunctionBasedEntry(KSAtom key, CosArray array) {
  if (key == atoms::Domain) {
    if (array.size() != 4) return false;
    constexpr double kDefault[] = {0, 1, 0, 1};
    for (size_t i = 0; i < 4; ++i) {
      if (array[i].AsNumber() != kDefault[i]) return false;
    }
    return true;
  }
  if (key == atoms::Matrix) {
    if (array.size() != 6) return false;
    std::array<double, 6> matrix{};
    for (size_t i = 0; i < 6; ++i) {
      const std::optional<double> value = array[i].AsNumber();
      if (!value) return false;
      matrix[i] = *value;
    }
    return IsIdentityMatrix(matrix);
  }
  return false;
}

// Whether a written shading of `type` carries the entry: those that say how it draws, and
// nothing else of the source's. Length, Filter and DecodeParms belong to a mesh's data.
bool IsWrittenEntry(int32_t type, KSAtom key) {
  static const KSAtom kCommon[] = {atoms::ShadingType, atoms::ColorSpace, atoms::Background,
                                   atoms::BBox,        atoms::AntiAlias,  atoms::Function};
  if (std::ranges::find(kCommon, key) != std::end(kCommon)) return true;
  if (type == kFunctionBased) return key == atoms::Matrix || key == atoms::Domain;
  if (type == kAxial || type == kRadial)
    return key == atoms::Coords || key == atoms::Domain || key == atoms::Extend;
  if (!IsMesh(type)) return false;
  if (key == atoms::BitsPerCoordinate || key == atoms::BitsPerComponent || key == atoms::Decode ||
      key == atoms::Length || key == atoms::Filter || key == atoms::DecodeParms)
    return true;
  return key == (type == kLattice ? atoms::VerticesPerRow : atoms::BitsPerFlag);
}

// Whether a shading's entry holds its default value, which a written shading leaves out: for an
// axial or radial one, Domain [0 1] and Extend [false false].
bool IsDefaultEntry(int32_t type, KSAtom key, CosValue value) {
  if (type == kFunctionBased) return IsDefaultFunctionBasedEntry(key, value.AsArray());
  if (type != kAxial && type != kRadial) return false;
  const CosArray array = value.AsArray();
  if (!array || array.size() != 2) return false;
  if (key == atoms::Domain) {
    return array[0].AsNumber() == 0.0 && array[1].AsNumber() == 1.0;
  }
  if (key == atoms::Extend) {
    return array[0].AsBool() == false && array[1].AsBool() == false;
  }
  return false;
}

// A mesh's data with each vertex colour of `components` values mapped into `out_components`, and
// the Decode array that reads them: nothing when the shading's layout is not one of a mesh.
struct MappedMesh {
  Bytes data;
  Vector<float> decode;
  int bits = 8;
};

std::optional<MappedMesh> MapMesh(CosDict dict, CosStream stream, int32_t type, int components,
                                  int out_components, const MeshColorMap& map) {
  const CosArray decode = dict.Get(atoms::Decode).AsArray();
  const int coordinate_bits = dict.FindInt(atoms::BitsPerCoordinate).value_or(0);
  const int component_bits = dict.FindInt(atoms::BitsPerComponent).value_or(0);
  const int flag_bits = dict.FindInt(atoms::BitsPerFlag).value_or(0);
  if (!decode || decode.size() != 4 + 2 * components ||
      !ValidBits(coordinate_bits, kCoordinateBits) || !ValidBits(component_bits, kComponentBits) ||
      (type != kLattice && flag_bits != 2 && flag_bits != 4 && flag_bits != 8))
    return std::nullopt;
  Vector<vexel::Interval> ranges;
  for (int i = 0; i < components; ++i)
    ranges.push_back({static_cast<float>(decode[4 + 2 * i].AsNumber().value_or(0)),
                      static_cast<float>(decode[5 + 2 * i].AsNumber().value_or(1))});
  MappedMesh mesh;
  for (int i = 0; i < 4; ++i)
    mesh.decode.push_back(static_cast<float>(decode[i].AsNumber().value_or(0)));
  for (int i = 0; i < out_components; ++i) mesh.decode.insert(mesh.decode.end(), {0, 1});
  mesh.bits = component_bits > 8 ? 16 : 8;
  const MeshLayout layout{MeshDataType(type), coordinate_bits, component_bits, flag_bits, ranges};
  mesh.data = MapMeshColors(stream.ReadAll(), layout, map, out_components, mesh.bits);
  return mesh;
}

// A copy of a mesh shading's dictionary over `space` with `mesh`'s data, as a new stream.
CosObj MeshStreamOver(CosDoc doc, CosDict dict, CosObj space, const MappedMesh& mesh,
                      CosValue background) {
  const CosDict made = CosDict::New(doc, CosKind::kDirect);
  const int32_t type = dict.FindInt(atoms::ShadingType).value_or(0);
  for (const CosEntry entry : dict) {
    const KSAtom key = entry.key.Atom();
    if (IsWrittenEntry(type, key) && key != atoms::ColorSpace && key != atoms::Function &&
        key != atoms::Background && key != atoms::Length && key != atoms::Filter &&
        key != atoms::DecodeParms && key != atoms::Decode && key != atoms::BitsPerComponent)
      made.Put(key, CopyForEntry(doc, entry.value));
  }
  made.Put(atoms::ColorSpace, CosValue(space));
  const CosArray decode = CosArray::New(doc);
  for (const float value : mesh.decode) decode.Append(CosValue::Real(value));
  made.Put(atoms::Decode, decode);
  made.PutInt(atoms::BitsPerComponent, mesh.bits);
  if (!background.IsNull()) made.Put(atoms::Background, background);
  made.Put(atoms::Filter, CosArray::New(doc, {CosValue::Name(atoms::FlateDecode)}));
  const StmPtr data = OpenMemoryReader(mesh.data);
  return CosNewStream64(doc, true, data.get(), -1, true, made, kCosNullObj, -1, false);
}

// Samples of a function standing for an array of functions of one value each.
constexpr uint32_t kCombinedSamples = 1024;

// The function of a shading: one, or an array of one for each colour component, which becomes a
// single function of them all, sampled finely in 16 bits. Null when it does not read.
Ref<const vexel::Function> ShadingFunction(CosValue object, int components) {
  const CosArray array = object.AsArray();
  if (!array) return ReadFunction(object);
  if (array.size() != components || components > vexel::Function::kMaxValues) return nullptr;
  Vector<Ref<const vexel::Function>> parts;
  for (const CosValue each : array) {
    Ref<const vexel::Function> part = ReadFunction(each);
    if (!part || part->inputs() != 1 || part->outputs() != 1) return nullptr;
    parts.push_back(std::move(part));
  }
  const vexel::Interval domain = parts[0]->domain()[0];
  Vector<float> values(size_t{kCombinedSamples} * components);
  for (uint32_t i = 0; i < kCombinedSamples; ++i) {
    const float t = domain.At(static_cast<float>(i) / (kCombinedSamples - 1));
    for (int c = 0; c < components; ++c) values[i * components + c] = parts[c]->Evaluate(t);
  }
  Vector<vexel::Interval> range(static_cast<size_t>(components));
  for (int c = 0; c < components; ++c) {
    float low = values[c], high = values[c];
    for (uint32_t i = 1; i < kCombinedSamples; ++i) {
      low = std::min(low, values[i * components + c]);
      high = std::max(high, values[i * components + c]);
    }
    range[c] = {low, high > low ? high : low + 1};
  }
  vexel::SampledDefinition sampled;
  sampled.sizes = {kCombinedSamples};
  sampled.bits_per_sample = 16;
  sampled.samples.resize(values.size() * 2);
  for (size_t i = 0; i < values.size(); ++i) {
    const vexel::Interval r = range[i % components];
    const auto code =
        static_cast<uint16_t>(std::lround((values[i] - r.min) / (r.max - r.min) * 65535.0));
    sampled.samples[2 * i] = static_cast<uint8_t>(code >> 8);
    sampled.samples[2 * i + 1] = static_cast<uint8_t>(code);
  }
  return vexel::Function::Make({domain}, std::move(range), std::move(sampled));
}

}  // namespace

CosObj ContentWalk::ConvertShading(CosObj shading, uint32_t object_attributes, int32_t intent) {
  const CosDict dict = CosValue(shading).AsDict();
  if (!dict) return kCosNullObj;
  // A shading that cannot be read, such as a radial one of a negative radius, fails the page, whose
  // content is then left as it was: converting the rest would report a page it did not convert.
  ReadShading(shading, run_.cache_);
  const Ref<const ColorSpace> space = ReadColorSpace(dict.Get(atoms::ColorSpace), run_.cache_);
  if (!space) return kCosNullObj;
  const uint32_t attributes = ColorSpaceAttributes(space.get());
  const ActionMatch match =
      MatchAction(run_.colors_, *space, object_attributes | kCCObjShading, attributes, intent, 0);
  if (match.index == kNoAction) return kCosNullObj;
  const CCActionRec& action = run_.colors_[match.index];
  const ConversionRun::Destination& destination = run_.destinations_[match.index];
  const uint32_t kind = object_attributes | kCCObjShading;
  if (match.via_alternate) {
    const Ref<const ColorSpace> rebuilt = ConvertAlternate(space, match.index, intent);
    Report(kind, attributes, action.action);
    return rebuilt == space ? kCosNullObj : ShadingIn(shading, rebuilt);
  }
  bool convert = action.action == kCCActionConvert;
  // A function-based shading that an action would convert keeps its colours; it is reported as
  // skipped, as an image whose samples cannot be converted is, so that no count calls it converted.
  const bool function_based = dict.FindInt(atoms::ShadingType).value_or(0) == kFunctionBased;
  const ColorSpace& colorants = Colorants(*space);
  if (colorants.family() == ColorFamily::kSeparation ||
      colorants.family() == ColorFamily::kDeviceN) {
    const InkState state = InkStateOf(colorants, kind, 0);
    const uint32_t reported = action.action == kCCActionPreserve && !state.keep
                                  ? uint32_t{kCCActionConvert}
                                  : action.action;
    if (state.keep) {
      Report(kind, attributes, reported);
      return kCosNullObj;
    }
    // A kept spot with an alias is drawn on its alias ink's plate, with the same tints.
    const CCActionRec* ink = state.remap && colorants.family() == ColorFamily::kSeparation
                                 ? run_.InkActionNamed(Intern(colorants.colorants()[0]))
                                 : nullptr;
    if (ink) {
      Report(kind, attributes, reported);
      const Ref<const ColorSpace> alias = InkSpaceFor(ink->inkName, action);
      return alias && space->family() == ColorFamily::kSeparation ? ShadingIn(shading, alias)
                                                                  : kCosNullObj;
    }
    // A DeviceN shading is drawn on the plates of its colourants' aliases.
    if (state.remap) {
      if (const CosObj mapped = RemapShading(shading, space, action); !CosValue(mapped).IsNull()) {
        Report(kind, attributes, reported);
        return mapped;
      }
    }
    Report(kind, attributes, reported, function_based ? 1 : 0);
    convert = true;
  } else {
    const Ref<const ColorSpace> device =
        action.action == kCCActionDecalibrate ? Decalibrate(space) : space;
    const bool changes = action.action == kCCActionDecalibrate ? device != space
                                                               : action.action != kCCActionPreserve;
    Report(kind, attributes, action.action, function_based && changes ? 1 : 0);
    // Kept gray is drawn on the plate of the Black ink's alias, as tints 1 - g.
    if (action.action == kCCActionPreserve && space->family() == ColorFamily::kGray &&
        !space->profile())
      return GrayShadingOnBlackAlias(shading, action);
    // A calibrated shading keeps its values in the device space of its family; a function-based
    // one keeps its colours, as under conversion.
    if (action.action == kCCActionDecalibrate)
      return device == space || function_based ? kCosNullObj : ShadingIn(shading, device);
    // Every other action that keeps no colour takes the shading into its destination.
    convert = action.action != kCCActionPreserve;
  }
  if (!convert || !destination.space) return kCosNullObj;
  // A spot whose ink goes into its alternate takes the shading there.
  std::optional<AlternateTargets> alternate;
  if (colorants.family() == ColorFamily::kSeparation || colorants.family() == ColorFamily::kDeviceN)
    alternate.emplace(*this, space);
  const int32_t type = dict.FindInt(atoms::ShadingType).value_or(0);
  // Function-based shadings keep their colours.
  const bool mesh = IsMesh(type);
  if (type != kAxial && type != kRadial && !mesh) return kCosNullObj;
  const CosValue function_obj = dict.Get(atoms::Function);
  const CosStream mesh_stream = mesh ? CosValue(shading).AsStream() : CosStream();
  if (mesh && !mesh_stream) return kCosNullObj;
  const bool has_function = !function_obj.IsNull();
  if (!has_function && !mesh) return kCosNullObj;

  const vexel::ConversionOptionsDict options = OptionsFor(match.index, intent);
  // The destination profile's numbers, also where the shading is then labelled with the device
  // space of its family, as fills and images are.
  const Ref<const ColorSpace>& target = destination.space;
  Ref<const vexel::Function> sampled;
  if (has_function) {
    const Ref<const vexel::Function> function = ShadingFunction(function_obj, space->components());
    if (!function || function->inputs() != 1 || function->outputs() != space->components())
      return kCosNullObj;
    // The function followed by the conversion, whatever the shading's space: a Separation or
    // DeviceN space goes through its tint transform.
    const vexel::ConversionOptions converting = options.ToConversionOptions();
    const Ref<const ColorSpace> source = options.SourceFor(space, target);
    Vector<vexel::Interval> range;
    for (int c = 0; c < target->components(); ++c) range.push_back(target->Range(c));
    sampled =
        SampleFunction(function->domain(), std::move(range), [&](const float* in, float* out) {
          vexel::Components colour{};
          if (!function->TryEvaluate(in, colour.data())) return false;
          vexel::ConvertOneColor(source, colour.data(), target, out, converting);
          return true;
        });
  }

  // A mesh's data: as they are beside a function, else with each vertex colour converted.
  Bytes mesh_data;
  Vector<float> mesh_decode;
  int mesh_bits = 0;
  if (mesh) {
    if (has_function) {
      mesh_data = mesh_stream.ReadAll();
    } else {
      const vexel::ColorConverter converter(options.SourceFor(space, target), target,
                                            options.ToConversionOptions());
      std::optional<MappedMesh> mapped =
          MapMesh(dict, mesh_stream, type, space->components(), target->components(),
                  [&](const float* in, float* out) { converter.Convert(in, out); });
      if (!mapped) return kCosNullObj;
      mesh_data = std::move(mapped->data);
      mesh_decode = std::move(mapped->decode);
      mesh_bits = mapped->bits;
    }
  }

  const CosDoc doc = run_.cos_doc_;
  const CosDict made = CosDict::New(doc, mesh ? CosKind::kDirect : CosKind::kIndirect);
  for (const CosEntry entry : dict) {
    const KSAtom key = entry.key.Atom();
    if (IsWrittenEntry(type, key) && key != atoms::ColorSpace && key != atoms::Function &&
        key != atoms::Background && key != atoms::Length && key != atoms::Filter &&
        key != atoms::DecodeParms &&
        !(mesh_bits && (key == atoms::Decode || key == atoms::BitsPerComponent)) &&
        !IsDefaultEntry(type, key, entry.value))
      made.Put(key, CopyForEntry(doc, entry.value));
  }
  CosObj destination_obj;
  PDEColorSpaceGetCosObj(destination.element_space.as<PDEColorSpace>(), &destination_obj);
  made.Put(atoms::ColorSpace, CosValue(destination_obj));
  if (sampled) made.Put(atoms::Function, WriteFunction(doc, *sampled));
  if (mesh_bits) {
    const CosArray decode = CosArray::New(doc);
    for (const float value : mesh_decode) decode.Append(CosValue::Real(value));
    made.Put(atoms::Decode, decode);
    made.PutInt(atoms::BitsPerComponent, mesh_bits);
  }
  if (const CosArray background = dict.Get(atoms::Background).AsArray();
      background && background.size() == space->components()) {
    float in[vexel::kMaxComponents] = {}, out[vexel::kMaxComponents] = {};
    for (int i = 0; i < space->components(); ++i)
      in[i] = static_cast<float>(background[i].AsNumber().value_or(0));
    vexel::ConvertOneColor(space, in, destination.space, out, options);
    const CosArray converted = CosArray::New(doc);
    for (int i = 0; i < destination.space->components(); ++i)
      converted.Append(CosValue::Real(out[i]));
    made.Put(atoms::Background, converted);
  }
  if (!mesh) return made;
  made.Put(atoms::Filter, CosArray::New(doc, {CosValue::Name(atoms::FlateDecode)}));
  const StmPtr data = OpenMemoryReader(mesh_data);
  return CosNewStream64(doc, true, data.get(), -1, true, made, kCosNullObj, -1, false);
}

CosObj ContentWalk::RemapShading(CosObj shading, const Ref<const ColorSpace>& space,
                                 const CCActionRec& action) {
  const std::optional<InkMapping> mapping = InkMappingOf(space, action);
  const CosDict dict = CosValue(shading).AsDict();
  const CosValue function_obj = dict.Get(atoms::Function);
  if (!mapping) return kCosNullObj;
  // The background's colour on the plates.
  const auto background = [&]() -> CosValue {
    const CosArray old = dict.Get(atoms::Background).AsArray();
    if (!old || old.size() != space->components()) return {};
    float in[vexel::kMaxComponents] = {}, out[vexel::kMaxComponents] = {};
    for (int i = 0; i < space->components(); ++i)
      in[i] = static_cast<float>(old[i].AsNumber().value_or(0));
    mapping->MapValue(in, out);
    const CosArray values = CosArray::New(run_.cos_doc_);
    for (int i = 0; i < mapping->space->components(); ++i) values.Append(CosValue::Real(out[i]));
    return values;
  };
  if (function_obj.IsNull()) {
    // A mesh's vertex colours go onto the plates one by one.
    const int32_t type = dict.FindInt(atoms::ShadingType).value_or(0);
    const CosStream stream = CosValue(shading).AsStream();
    if (!IsMesh(type) || !stream) return kCosNullObj;
    const std::optional<MappedMesh> mesh =
        MapMesh(dict, stream, type, space->components(), mapping->space->components(),
                [&](const float* in, float* out) { mapping->MapValue(in, out); });
    if (!mesh) return kCosNullObj;
    const size_t mark = held_.size();
    CosObj written;
    PDEColorSpaceGetCosObj(ElementSpace(AsWritten(mapping->space, action), nullptr), &written);
    ReleaseHeld(mark);
    return MeshStreamOver(run_.cos_doc_, dict, written, *mesh, background());
  }
  const Ref<const vexel::Function> function = ShadingFunction(function_obj, space->components());
  const Ref<const vexel::Function> mapped =
      function ? run_.InkManagerFor(action).MapPaint(*mapping, function) : nullptr;
  if (!mapped) return kCosNullObj;
  const CosObj made = ShadingIn(shading, AsWritten(mapping->space, action));
  const CosDict made_dict = CosValue(made).AsDict();
  made_dict.Put(atoms::Function, WriteFunction(run_.cos_doc_, *mapped));
  made_dict.Remove(atoms::Background);
  if (const CosValue values = background(); !values.IsNull())
    made_dict.Put(atoms::Background, values);
  return made;
}

CosObj ContentWalk::GrayShadingOnBlackAlias(CosObj shading, const CCActionRec& action) {
  const CosDict dict = CosValue(shading).AsDict();
  const int32_t type = dict.FindInt(atoms::ShadingType).value_or(0);
  const CosValue function_obj = dict.Get(atoms::Function);
  if (type < kFunctionBased || type > kBicubicTensor) return kCosNullObj;
  const Ref<const ColorSpace> ink = BlackAliasSpace(action);
  if (!ink) return kCosNullObj;
  if (function_obj.IsNull()) {
    // A mesh's vertex colours become tints 1 - g through its Decode: the gray range [d0 d1]
    // reads as the tint range [1 - d0, 1 - d1], and the data stay as they are.
    const CosArray decode = dict.Get(atoms::Decode).AsArray();
    if (type < kFreeForm || !CosValue(shading).IsStream() || decode.size() != 6) return kCosNullObj;
    const CosObj made = ShadingIn(shading, ink);
    const CosDict made_dict = CosValue(made).AsDict();
    Vector<double> values;
    for (const CosValue each : decode) values.push_back(each.AsNumber().value_or(0));
    values[4] = 1 - values[4];
    values[5] = 1 - values[5];
    made_dict.Put(atoms::Decode, CosArray::NewNumbers(run_.cos_doc_, values));
    if (const CosArray background = dict.Get(atoms::Background).AsArray(); background.size() == 1) {
      const double g = background[0].AsNumber().value_or(0);
      made_dict.Put(atoms::Background, CosArray::NewNumbers(run_.cos_doc_, std::array{1 - g}));
    }
    return made;
  }
  // A function-based shading's function takes the point, the others' take their parameter.
  const Ref<const vexel::Function> gray = ShadingFunction(function_obj, 1);
  const int inputs = type == kFunctionBased ? 2 : 1;
  if (!gray || gray->inputs() != inputs || gray->outputs() != 1) return kCosNullObj;
  const auto tint =
      SampleFunction(gray->domain(), {vexel::Interval{0, 1}}, [&](const float* in, float* out) {
        float value = 0;
        if (!gray->TryEvaluate(in, &value)) return false;
        out[0] = 1 - value;
        return true;
      });
  const CosObj made = ShadingIn(shading, ink);
  const CosDict made_dict = CosValue(made).AsDict();
  made_dict.Put(atoms::Function, WriteFunction(run_.cos_doc_, *tint));
  if (const CosArray background = dict.Get(atoms::Background).AsArray(); background.size() == 1) {
    const double g = background[0].AsNumber().value_or(0);
    made_dict.Put(atoms::Background, CosArray::NewNumbers(run_.cos_doc_, std::array{1 - g}));
  }
  return made;
}

CosObj ContentWalk::ShadingIn(CosObj shading, const Ref<const ColorSpace>& space) {
  const CosDoc doc = run_.cos_doc_;
  const size_t mark = held_.size();
  CosObj written;
  PDEColorSpaceGetCosObj(ElementSpace(space, nullptr), &written);
  ReleaseHeld(mark);
  const CosValue old(shading);
  const int32_t type = old.AsDict().FindInt(atoms::ShadingType).value_or(0);
  if (old.IsStream()) {
    const CosDict copy = CosValue(CosObjCopy(shading, doc, false)).AsDict();
    Vector<KSAtom> dropped;
    for (const CosEntry entry : copy)
      if (!IsWrittenEntry(type, entry.key.Atom())) dropped.push_back(entry.key.Atom());
    for (const KSAtom key : dropped) copy.Remove(key);
    copy.Put(atoms::ColorSpace, CosValue(written));
    return copy;
  }
  const CosDict made = CosDict::New(doc, CosKind::kIndirect);
  for (const CosEntry entry : old.AsDict()) {
    if (IsWrittenEntry(type, entry.key.Atom()) &&
        !IsDefaultEntry(type, entry.key.Atom(), entry.value))
      made.Put(entry.key, CopyForEntry(doc, entry.value));
  }
  made.Put(atoms::ColorSpace, CosValue(written));
  return made;
}

PDERef ContentWalk::ConvertShadingElement(PDEElement element) {
  CosObj shading;
  PDEShadingGetCosObj(reinterpret_cast<PDEShading>(element), &shading);
  if (run_.client_.filter && !run_.client_.filter(shading, run_.client_.filter_data)) return {};
  PDEGraphicState state;
  const bool has_state = PDEElementHasGState(element, &state, sizeof(state));
  const int32_t intent = has_state ? IntentFromName(AtomName(state.rendering_intent)) : -1;
  // The state's colours paint nothing here, but the content names them: they go along.
  const size_t mark = held_.size();
  const bool state_changed =
      has_state && !run_.client_.filter && ConvertGState(state, kCCObjVector, 0);
  const CosObj made = ConvertShading(shading, 0, intent);
  if (CosValue(made).IsNull()) {
    if (state_changed) PDEElementSetGState(element, &state, sizeof(state));
    ReleaseHeld(mark);
    return {};
  }
  KSFixedMatrix matrix;
  PDEElementGetMatrix(element, &matrix);
  PDERef result(PDEShadingCreateFromCosObj(&made, &matrix));
  PDEElementSetClip(result.as<PDEElement>(), PDEElementGetClip(element));
  if (has_state) PDEElementSetGState(result.as<PDEElement>(), &state, sizeof(state));
  ReleaseHeld(mark);
  return result;
}

}  // namespace zolf::color_conversion
