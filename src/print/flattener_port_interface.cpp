/*
 * Lets a port library written against plain C records read the display tree and receive drawing
 * from it. Objects cross as opaque handles that are simply their addresses, and the functions in
 * kTreeProcs read them. ForeignPort turns groups, leaves and markers into records and calls the
 * port's own procedures with them; a record points into storage that lives for the length of that
 * call. The library reaches the table through kClient, which also lets it register interfaces by
 * name in a locked registry, where FindRegisteredInterface looks them up.
 */
#include "print/flattener_port_interface.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "content/graphics/function_bridge.h"
#include "glyphs/font.h"
#include "glyphs/standard_fonts.h"
#include "graphics/model/image.h"
#include "graphics/model/paint.h"
#include "graphics/model/shape.h"
#include "render/interpreter/markers.h"
#include "render/page/blending_space.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/immortal.h"

namespace zolf::vexel {
namespace {

// Names are copied into the map, but the procedure tables are kept as bare pointers, so a table
// must stay in place for as long as it is registered.
struct Registry {
  std::mutex lock;
  std::map<std::string, const void*, std::less<>> interfaces;
};
// Made on first use, so that loading the library runs none of this file's code.
Registry& Interfaces() {
  static Immortal<Registry> registry;
  return *registry;
}

KSBool RegisterInterface(const char* name, const void* procs) {
  if (!name || !procs) return false;
  const std::lock_guard hold(Interfaces().lock);
  // The first registration of a name holds: a second one gives false and changes nothing until the
  // name is unregistered.
  return Interfaces().interfaces.emplace(name, procs).second;
}

void UnregisterInterface(const char* name) {
  if (!name) return;
  const std::lock_guard hold(Interfaces().lock);
  Interfaces().interfaces.erase(name);
}

// Turns a handle back into the object without counting a reference. A null handle comes through as
// null, and the functions below that read a space use the result untested, so their callers must
// pass a real one.
const ColorSpace* Space(VexelColorSpace space) {
  return reinterpret_cast<const ColorSpace*>(space);
}
VexelColorSpace Handle(const ColorSpace* space) { return reinterpret_cast<VexelColorSpace>(space); }
const Image* ImageOf(VexelImage image) { return reinterpret_cast<const Image*>(image); }
const GlyphSource* SourceOf(VexelGlyphSource source) {
  return reinterpret_cast<const GlyphSource*>(source);
}

int32_t SpaceFamily(VexelColorSpace space) { return static_cast<int32_t>(Space(space)->family()); }
int32_t SpaceComponents(VexelColorSpace space) { return Space(space)->components(); }
KSBool SpaceHasProfile(VexelColorSpace space) { return Space(space)->profile() != nullptr; }
KSBool SpaceIsProcess(VexelColorSpace space) { return Space(space)->IsProcess(); }
VexelColorSpace SpaceBase(VexelColorSpace space) { return Handle(Space(space)->base().get()); }
uint32_t SpaceColorantCount(VexelColorSpace space) {
  return static_cast<uint32_t>(Space(space)->colorants().size());
}
// An index past the last colorant gives an empty string, not null.
const char* SpaceColorant(VexelColorSpace space, uint32_t index) {
  const auto& colorants = Space(space)->colorants();
  return index < colorants.size() ? colorants[index].c_str() : "";
}
CosObj SpaceTintTransform(VexelColorSpace space, CosDoc doc) {
  const Function* tint = Space(space)->tint_transform().get();
  return tint ? gro::CosFunctionFromVexel(doc, tint) : CosNewNull();
}
CosObj SpaceCosObject(VexelColorSpace handle, CosDoc doc) {
  const ColorSpace& space = *Space(handle);
  // Only process spaces other than Lab are answered here. An ink gives null, and a caller can put
  // it together from its colorants, base and tint transform through the functions above.
  if (!space.IsProcess() || space.family() == ColorFamily::kLab) return CosNewNull();
  const CosValue object = ColorSpaceObject(doc, space);
  const CosArray array = object.AsArray();
  if (!array) return object;  // a device space's name
  // Indirect, so that the page's resources and its images can share it.
  // Its elements move: a direct one stands in one container only.
  const CosArray shared = CosArray::New(doc, CosKind::kIndirect);
  Vector<CosValue> elements;
  for (int32_t i = 0; i < array.size(); ++i) elements.push_back(array.Get(i));
  // Emptied before the loop below, so that an element has left the old array by the time it enters
  // the new one.
  array.RemoveRange(0, array.size());
  for (const CosValue& element : elements) shared.Append(element);
  return shared;
}
// Handles come without a reference of their own. A library that keeps a space beyond the call that
// gave it takes one here and gives it back with SpaceRelease.
void SpaceRetain(VexelColorSpace space) { Space(space)->AddRef(); }
void SpaceRelease(VexelColorSpace space) { Space(space)->ReleaseRef(); }

KSBool ImageGetInfo(VexelImage handle, VexelImageInfo* out) {
  // The caller fills in size beforehand; a record too small for these fields is refused before
  // anything is written to it.
  if (!handle || !out || out->size < sizeof(VexelImageInfo)) return false;
  const ImageInfo& info = ImageOf(handle)->info();
  out->width = info.width;
  out->height = info.height;
  out->bitsPerComponent = info.bits_per_component;
  out->space = Handle(info.color_space.get());
  out->rowBytes = static_cast<uint32_t>(info.RowBytes(info.width));
  // Says that the samples in their space are the whole picture, with nothing else needed to read
  // them. The sample depth is not part of it and has to be checked separately.
  out->plain = info.kind == ImageKind::kColor && info.color_space && !info.has_alpha &&
               !info.mask && info.color_key.empty() && info.decode.empty() && info.matte.empty();
  out->interpolate = info.interpolate;
  return true;
}

// Fills the buffer with the rows from the first to the last, without gaps between them: 50 rows of
// 300 bytes need at least 15000. When a row fails midway the answer is false, though the rows
// before it are already in the buffer.
KSBool ImageReadSamples(VexelImage handle, void* buffer, size_t size) {
  const Image& image = *ImageOf(handle);
  const ImageInfo& info = image.info();
  const size_t row_bytes = info.RowBytes(info.width);
  if (info.width <= 0 || info.height <= 0 || size < row_bytes * info.height) return false;
  const Ref<ImageRows> rows = image.producer()->Open(
      {.region = {0, 0, info.width, info.height}, .width = info.width, .height = info.height});
  if (!rows || rows->width() != info.width || rows->height() != info.height) return false;
  auto* out = static_cast<uint8_t*>(buffer);
  for (int y = 0; y < info.height; ++y) {
    const uint8_t* row = rows->Row(y);
    if (!row) return false;
    std::copy(row, row + row_bytes, out + row_bytes * y);
  }
  return true;
}

// A portable value of an encoding's parameters as a direct object; nothing for what a parameter
// dictionary never holds (such as a stream).
std::optional<CosValue> ParameterObject(CosDoc doc, const Value& value) {
  // Numbers come as doubles whatever they were, so whole ones are turned back into integers:
  // 1728.0 gives the integer 1728, and 0.5 stays a real.
  if (const auto* number = std::get_if<double>(&value)) {
    const auto whole = static_cast<int32_t>(*number);
    return whole == *number ? CosValue::Int(whole) : CosValue::Real(*number);
  }
  if (const auto* flag = std::get_if<bool>(&value)) return CosValue::Bool(*flag);
  if (const auto* name = std::get_if<Name>(&value)) {
    return CosValue::Name(CosName::FromText(doc, name->text));
  }
  return std::nullopt;
}

// Makes a stream from the image's data while it is still encoded, which spares decoding it and
// encoding it again. Null means that the data cannot stand for the image as it is; the samples can
// then still be asked for through ImageReadSamples.
CosObj ImageEncodedStream(VexelImage handle, CosDoc doc, CosObj attributes) {
  const Image& image = *ImageOf(handle);
  const ImageInfo& info = image.info();
  if (!image.producer()) return CosNewNull();
  const std::optional<EncodedImage> encoded = image.producer()->Encoded();
  if (!encoded || !encoded->parameters) return CosNewNull();
  const ValueDict& description = *encoded->parameters;
  // The data must give the samples that the image has: the same grid, 8 bits, no decode array.
  const auto* image_dict = description.Find("ImageDict");
  const auto* entries = image_dict ? std::get_if<Ref<const ValueDict>>(image_dict) : nullptr;
  if (!entries || !*entries) return CosNewNull();
  const auto number = [&](std::string_view key) {
    // A missing entry, or one that is not a number, reads as -1 and so fails the comparisons
    // below.
    const Value* value = (*entries)->Find(key);
    const auto* found = value ? std::get_if<double>(value) : nullptr;
    return found ? *found : -1.0;
  };
  if (number("Width") != info.width || number("Height") != info.height ||
      number("BitsPerComponent") != 8 || (*entries)->Find("Decode")) {
    return CosNewNull();
  }
  const auto array_of = [&](std::string_view key) -> const ValueArray* {
    const Value* value = description.Find(key);
    const auto* found = value ? std::get_if<Ref<const ValueArray>>(value) : nullptr;
    return found ? found->get() : nullptr;
  };
  const ValueArray* filters = array_of("Filter");
  const ValueArray* params = array_of("DecodeParms");
  // A missing list of filters is refused, while an empty one passes and leads to a stream without
  // a Filter entry.
  if (!filters) return CosNewNull();
  const CosArray filter_names = CosArray::New(doc);
  const CosArray parameters = CosArray::New(doc);
  bool any_parameters = false;
  for (size_t i = 0; i < filters->items.size(); ++i) {
    const auto* name = std::get_if<Name>(&filters->items[i]);
    // Decryption is done already; a filter named otherwise is not one to copy.
    if (!name || name->text == "Crypt") return CosNewNull();
    filter_names.Append(CosValue::Name(CosName::FromText(doc, name->text)));
    const auto* dict = params && i < params->items.size()
                           ? std::get_if<Ref<const ValueDict>>(&params->items[i])
                           : nullptr;
    if (!dict || !*dict || (*dict)->entries().empty()) {
      // The two arrays go by position, so a filter without parameters still needs its place: with
      // parameters for the second of two filters only, the result is a null and then a dictionary.
      parameters.Append(CosValue());
      continue;
    }
    const CosDict copied = CosDict::New(doc);
    for (const ValueDict::Entry& entry : (*dict)->entries()) {
      const std::optional<CosValue> object = ParameterObject(doc, entry.value);
      // Leaving out one parameter could change how the data decodes, so the whole copy is given up
      // instead.
      if (!object) return CosNewNull();
      copied.Put(CosName::FromText(doc, entry.key), *object);
    }
    parameters.Append(copied);
    any_parameters = true;
  }
  // The entries go into the caller's own dictionary. This comes after the last refusal, so a null
  // answer leaves that dictionary as it was.
  const CosDict dict(attributes);
  if (filter_names.size() > 0) dict.Put(atoms::Filter, filter_names);
  if (any_parameters) dict.Put(atoms::DecodeParms, parameters);
  return CosStream::NewEncoded(doc, encoded->data, dict);
}

uint64_t SourceIdentity(VexelGlyphSource source) { return SourceOf(source)->identity(); }
KSBool SourceHasProcedures(VexelGlyphSource source) { return SourceOf(source)->HasProcedures(); }

// Gives the outline's full number of nodes, even when fewer fit. A glyph of 12 nodes with room for
// 8 fills the 8 and returns 12; a capacity of 0 asks for the number alone.
uint32_t GlyphOutline(VexelGlyphSource source, uint32_t glyph, VexelPathNode* nodes,
                      uint32_t capacity) {
  Path outline;
  SourceOf(source)->AppendOutline(glyph, outline);
  const auto all = outline.nodes();
  for (uint32_t i = 0; i < all.size() && i < capacity; ++i) {
    nodes[i] = {static_cast<int32_t>(all[i].kind), all[i].point.x, all[i].point.y};
  }
  return static_cast<uint32_t>(all.size());
}

// The metrics that readers of the text take for a standard font, and for the fonts that stand in
// for them.
KSBool SourceMetrics(VexelGlyphSource source, double* ascent, double* descent) {
  const GXFontDict* font = SourceOf(source)->font();
  if (!font) return false;
  const std::string_view name = font->names().postscript;
  std::optional<StandardFont> standard = FindStandardFont(name);
  for (int i = 0; !standard && i < kStandardFontCount; ++i) {
    const StandardFontInfo& info = GetStandardFontInfo(static_cast<StandardFont>(i));
    if (info.substitute && name == info.substitute) standard = static_cast<StandardFont>(i);
  }
  if (!standard) return false;
  const StandardFontInfo& info = GetStandardFontInfo(*standard);
  *ascent = info.ascent;
  *descent = info.descent;
  return true;
}

// Filled by position, so the order must be that of VexelDisplayTreeProcs. Entries of the same
// signature, such as SpaceFamily and SpaceComponents, could be swapped without the compiler
// noticing.
constexpr VexelDisplayTreeProcs kTreeProcs{sizeof(VexelDisplayTreeProcs),
                                           SpaceFamily,
                                           SpaceComponents,
                                           SpaceHasProfile,
                                           SpaceIsProcess,
                                           SpaceBase,
                                           SpaceColorantCount,
                                           SpaceColorant,
                                           SpaceTintTransform,
                                           SpaceRetain,
                                           SpaceRelease,
                                           ImageGetInfo,
                                           ImageReadSamples,
                                           SourceIdentity,
                                           SourceHasProcedures,
                                           GlyphOutline,
                                           SourceMetrics,
                                           SpaceCosObject,
                                           ImageEncodedStream};

constexpr VexelClientRec kClient{sizeof(VexelClientRec), RegisterInterface, UnregisterInterface,
                                 &kTreeProcs};

VexelMatrix ToC(const Matrix& m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }

// The nodes of paths, kept while the record that points to them is in use.
void ToC(const Path& path, Vector<VexelPathNode>& nodes, VexelPath& out) {
  nodes.clear();
  for (const Path::Node& node : path.nodes()) {
    nodes.push_back({static_cast<int32_t>(node.kind), node.point.x, node.point.y});
  }
  out = {nodes.data(), static_cast<uint32_t>(nodes.size())};
}

bool Invisible(const Leaf& leaf) {
  if (!leaf.layers) return false;
  const auto& items = leaf.layers->items;
  return std::find(items.begin(), items.end(), LayerList::kInvisible) != items.end();
}

// A leaf as the record says it, with what the record points to.
struct LeafRecord {
  // Points into the members below and into the leaf itself. A copy of a LeafRecord would still
  // point into the one it was copied from, and the leaf must outlive the record.
  VexelLeafRec rec{};
  Vector<VexelPathNode> nodes;
  VexelStroke stroke{};
  Vector<VexelTextRun> runs;
  Vector<Vector<VexelGlyph>> glyphs;

  // Without with_paths the nodes are left out, which spares building them when the port is merely
  // asked whether it accepts the leaf. Stroke, runs and glyphs are filled in either way.
  LeafRecord(const Leaf& leaf, const Matrix& port_matrix, int depth, bool with_paths) {
    rec.size = sizeof rec;
    rec.portMatrix = ToC(port_matrix);
    rec.depth = depth;
    rec.opaque = leaf.compositing.IsOpaque();
    rec.invisible = Invisible(leaf);
    rec.matrix = ToC(leaf.matrix);
    rec.paintMatrix = ToC(leaf.paint_matrix);
    // These values remain for kinds that the record cannot describe, so that the port can tell
    // them apart and decline.
    rec.shapeKind = kVexelShapeOther;
    rec.paintKind = kVexelPaintOther;
    if (leaf.paint) {
      if (const auto* constant = leaf.paint->As<ConstantPaint>()) {
        rec.paintKind = kVexelPaintConstant;
        rec.space = Handle(constant->color_space.get());
        rec.color = constant->color.data();
      } else if (const auto* image = leaf.paint->As<ImagePaint>()) {
        rec.paintKind = kVexelPaintImage;
        rec.image = reinterpret_cast<VexelImage>(image->image.get());
      }
    }
    // Without a shape the rest keeps its zeros: no path, no stroke and no runs.
    if (!leaf.shape) return;
    const Shape& shape = *leaf.shape;
    switch (shape.kind()) {
      case ShapeKind::kPath:
        rec.shapeKind = kVexelShapePath;
        if (with_paths) ToC(shape.path(), nodes, rec.path);
        break;
      case ShapeKind::kText:
        rec.shapeKind = kVexelShapeText;
        // Filled text is told by its runs alone; stroked text brings its outline as well.
        if (with_paths && shape.stroke()) ToC(shape.Outline(), nodes, rec.path);
        break;
      case ShapeKind::kImageArea:
        rec.shapeKind = kVexelShapeImageArea;
        break;
      default:
        break;
    }
    rec.masked = shape.mask() != nullptr;
    rec.evenOdd = shape.fill_rule() == FillRule::kEvenOdd;
    if (const auto& style = shape.stroke()) {
      stroke = {style->width,
                static_cast<int32_t>(style->cap),
                static_cast<int32_t>(style->join),
                style->miter_limit,
                style->dashes.data(),
                static_cast<uint32_t>(style->dashes.size()),
                style->dash_phase};
      // Stays null for a shape that is not stroked, which is how the port tells filling from
      // stroking.
      rec.stroke = &stroke;
    }
    // Reserved in full, so that adding a run's glyphs does not move the earlier vectors, whose
    // storage the runs already point to.
    glyphs.reserve(shape.runs().size());
    for (const TextRun& run : shape.runs()) {
      Vector<VexelGlyph>& own = glyphs.emplace_back();
      own.reserve(run.glyphs.size());
      for (const Glyph& glyph : run.glyphs) own.push_back({glyph.id, glyph.x, glyph.y});
      // The counts are of use only with one for each glyph. Otherwise the run's text still goes
      // over, but with a null in place of the counts.
      const bool has_text = run.unicode_counts.size() == run.glyphs.size();
      runs.push_back({reinterpret_cast<VexelGlyphSource>(run.source.get()), ToC(run.matrix),
                      own.data(), static_cast<uint32_t>(own.size()), run.vertical,
                      reinterpret_cast<const KSUTF16*>(run.unicode.data()),
                      static_cast<uint32_t>(run.unicode.size()),
                      has_text ? run.unicode_counts.data() : nullptr});
    }
    // Taken after the loop, since adding runs may move their storage.
    rec.runs = runs.data();
    rec.runCount = static_cast<uint32_t>(runs.size());
  }
};

}  // namespace

const VexelClientRec& PortLibraryClient() { return kClient; }

// The name must not be null. The result is the pointer that was registered, and it is handed out
// without a hold on the registration.
const void* FindRegisteredInterface(const char* name) {
  const std::lock_guard hold(Interfaces().lock);
  const auto found = Interfaces().interfaces.find(std::string_view(name));
  return found == Interfaces().interfaces.end() ? nullptr : found->second;
}

// Gives the leaf with its paint put through the pipeline. The result is either the given leaf,
// when there is nothing to change, or the caller's mapped, filled with a changed copy; the caller
// must therefore keep both alive while it uses the result.
const Leaf& ForeignPort::Mapped(const Leaf& leaf, Leaf& mapped) const {
  if (!pipeline_ || !leaf.paint) return leaf;
  Ref<const Paint> paint = pipeline_->Apply(leaf.paint);
  if (paint.get() == leaf.paint.get()) return leaf;
  mapped = leaf;
  mapped.paint = std::move(paint);
  return mapped;
}

bool ForeignPort::Accepts(const Leaf& given) const {
  Leaf mapped;
  // Asks about the mapped paint, the same that OnDraw hands over, so that the answer fits what is
  // drawn later.
  const LeafRecord record(Mapped(given, mapped), matrix(), open_groups(), false);
  return procs_.accepts(port_, &record.rec);
}

bool ForeignPort::OnBeginGroup(const GroupAttributes& attributes) {
  VexelGroupRec rec{};
  rec.size = sizeof rec;
  rec.portMatrix = ToC(matrix());
  rec.depth = open_groups();
  rec.matrix = ToC(attributes.matrix);
  rec.clipMatrix = ToC(attributes.clip_matrix);
  // Declared outside the branch because the clip in the record points into it until beginGroup
  // returns.
  Vector<VexelPathNode> nodes;
  if (attributes.clip && attributes.clip->kind() != ShapeKind::kEverything) {
    const Shape& clip = *attributes.clip;
    const bool path = clip.kind() == ShapeKind::kPath && !clip.stroke();
    // Tells an empty clip from none: an outline without nodes still sets this, and then nothing of
    // the group shows.
    rec.hasClip = true;
    ToC(path ? clip.path() : clip.Outline(), nodes, rec.clip);
    rec.clipEvenOdd = path && clip.fill_rule() == FillRule::kEvenOdd;
  }
  return procs_.beginGroup(port_, &rec);
}

void ForeignPort::OnEndGroup() { procs_.endGroup(port_); }

void ForeignPort::OnDraw(const Leaf& given) {
  Leaf mapped;
  const LeafRecord record(Mapped(given, mapped), matrix(), open_groups(), true);
  procs_.draw(port_, &record.rec);
}

// A marker with info begins something and one without it ends the latest of its kind. Marked
// sequences and layers keep separate stacks, whose entries remember whether the port was told of
// the begin, so that it gets an end for those begins alone.
void ForeignPort::OnMark(const Marker& marker) {
  const bool sequence = marker.key == kSequenceMarkerKey;
  if (!sequence && marker.key != kLayersMarkerKey) return;
  Vector<bool>& open = sequence ? sequences_ : layers_;
  // The size is tested first: a port with a shorter table has no such fields, and they must not be
  // read.
  const bool takes_marks = procs_.size >= offsetof(VexelPortProcs, endMarked) + sizeof(void*) &&
                           procs_.beginMarked && procs_.endMarked;
  if (!marker.info) {
    // An end whose begin went into flattened pixels, or was never passed on, ends nothing here.
    if (open.empty()) return;
    // With a told begin and then an untold one open, the first end passes silently and the second
    // reaches the port.
    const bool told = open.back();
    open.pop_back();
    if (told) procs_.endMarked(port_);
    return;
  }
  const Ref<const ValueDict>* info = nullptr;
  if (const Value* found = marker.info->Find(kMarkerInfoKey)) {
    info = std::get_if<Ref<const ValueDict>>(found);
  }
  const String* tag = nullptr;
  const MarkedObject* object = nullptr;
  bool point = false;
  if (info && *info) {
    if (const Value* found = (*info)->Find("MCTag")) tag = std::get_if<String>(found);
    if (const Value* found = (*info)->Find(kMarkedObjectKey)) {
      // Something else held under this key gives null here, and the marker then counts as one
      // without an object.
      if (const auto* held = std::get_if<Ref<const RefCounted>>(found)) {
        object = dynamic_cast<const MarkedObject*>(held->get());
      }
    }
    point = (*info)->Find("MPDP") != nullptr;
  }
  // Points mark no content; a layer marker tells of a membership only where there is one.
  const bool tell = takes_marks && !point && (sequence ? tag != nullptr : object != nullptr);
  // Noted even when the port is not told, so that the matching end finds this entry and not that
  // of an outer begin.
  open.push_back(tell);
  if (!tell) return;
  // The tag is copied to give the port a string that ends in a zero; a layer's marker goes under
  // the tag OC.
  const std::string name = sequence ? std::string(tag->data(), tag->size()) : std::string("OC");
  procs_.beginMarked(port_, name.c_str(), object ? object->object.handle() : CosObj{},
                     object && object->owned());
}

}  // namespace zolf::vexel
