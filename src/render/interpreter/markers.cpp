/*
 * Turns the bounds of documents, pages, XObjects and marked sequences into keyed dictionaries and
 * hands them to the port. Begin wraps the information and End sends the same key with a null
 * dictionary, so the calls must nest. Both go through Write, which flushes the output before it
 * marks. The options are fixed at construction, so a begin and its end see the same flags.
 * Metadata and layer descriptions are gathered under Try, so a failure there costs an entry and
 * not the marker.
 */
#include "render/interpreter/markers.h"

#include "document/document.h"
#include "fonts/font.h"
#include "render/interpreter/portable_layers.h"
#include "render/interpreter/run_context.h"
#include "render/resources/portable_value.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "zolf/page.h"

namespace zolf {
namespace {

using vexel::ValueDict;

constexpr std::string_view kSequenceKey = kSequenceMarkerKey;
constexpr std::string_view kLayersKey = kLayersMarkerKey;
constexpr std::string_view kMetadataKey = "XMP_META";
constexpr std::string_view kImageKey = "IMG_META";
constexpr std::string_view kOpiKey = "OPI_META";
constexpr std::string_view kPostScriptKey = "PS";
constexpr std::string_view kPrintStateKey = "PrintState";
constexpr std::string_view kTextPrintStateKey = "TextPrintState";

Ref<ValueDict> DictOf(std::string_view key, vexel::Value value) {
  const auto dict = MakeRef<ValueDict>();
  dict->Set(key, std::move(value));
  return dict;
}

// The parameter takes the step from a mutable to a const dictionary, which leaves the return a
// single conversion to Value; C++ does not chain two user-defined ones by itself.
vexel::Value AsValue(Ref<const ValueDict> dict) { return dict; }

Ref<ValueDict> NewInfo(std::string_view group_type) {
  return DictOf("GroupType", String(group_type));
}

// The information of a marker stands under a name of its own in the marker's dictionary.
Ref<ValueDict> Registered(std::string_view key, Ref<const ValueDict> info) {
  return DictOf(key == kImageKey ? "Zolf_IMGMETA" : kMarkerInfoKey, AsValue(std::move(info)));
}

// A transient object is copied, as the marker may outlive it.
void SetObject(ValueDict& info, CosValue object, CosDoc doc, bool transient = false) {
  if (!object.IsDict()) return;
  Try([&] {
    // One flag decides both whether the object is copied and whether the MarkedObject owns it, so
    // the document's own object is not destroyed along with a marker.
    const CosValue kept = transient ? CosValue(CosObjCopy(object.handle(), doc, false)) : object;
    info.Set(kMarkedObjectKey, Ref<const RefCounted>(MakeRef<MarkedObject>(kept, transient)));
  });
}

// What cannot be read is left out.
void SetPortable(ValueDict& info, std::string_view key, CosValue object) {
  Try([&] {
    if (object) info.Set(key, ToPortableValue(object));
  });
}

void SetDescription(ValueDict& info, std::string_view key,
                    FunctionRef<Ref<const ValueDict>()> describe) {
  // A null description and one that throws end alike: the key is not set.
  Try([&] {
    if (const Ref<const ValueDict> description = describe()) info.Set(key, description);
  });
}

void SetMetadata(ValueDict& info, CosDict owner) {
  Try([&] {
    const CosStream metadata = owner.FindStream(atoms::Metadata);
    if (!metadata) return;
    // The result is nested: Metadata holds a dictionary whose StreamData is the whole stream.
    info.Set("Metadata", AsValue(DictOf("StreamData", String(AsChars(metadata.ReadAll())))));
  });
}

void SetDocumentID(ValueDict& info, PDDoc doc) {
  const char *instance = nullptr, *permanent = nullptr;
  int32_t instance_size = 0, permanent_size = 0;
  if (!CosDocGetID(doc->cos, &instance, &permanent, &instance_size, &permanent_size)) return;
  const auto strings = MakeRef<vexel::ValueArray>();
  // The permanent part goes first, though the call above hands out the instance first. The sizes
  // are passed along because an ID is binary and may contain zero bytes.
  strings->items = {String(permanent, permanent_size), String(instance, instance_size)};
  info.Set("DocID", Ref<const vexel::ValueArray>(strings));
}

}  // namespace

MarkerWriter::XObjectScope::XObjectScope(MarkerWriter& writer, CosStream xobject,
                                         std::string_view group_type)
    : writer_(writer) {
  // Sends a marker and notes its key for the destructor. An image with all three options on opens
  // OC_META, XMP_META and IMG_META, and closes them in the opposite order.
  const auto begin = [&](std::string_view key, auto fill) {
    const Ref<ValueDict> info = NewInfo(group_type);
    fill(*info);
    writer.Begin(key, info);
    open_keys_.push_back(key);
  };
  if (writer.options_.layers) {
    begin(kLayersKey, [&](ValueDict& info) {
      SetDescription(info, "OC",
                     [&] { return DescribeMembership(FormXObjectMembership(xobject)); });
      SetObject(info, xobject.Get(atoms::OC), writer.params_.doc->cos);
    });
  }
  if (writer.options_.metadata) {
    begin(kMetadataKey, [&](ValueDict& info) { SetMetadata(info, xobject); });
  }
  if (writer.options_.object_numbers && group_type == "Image") {
    begin(kImageKey, [&](ValueDict& info) {
      info.Set("CosNum", static_cast<double>(CosObjGetID(xobject)));
      SetDocumentID(info, writer.params_.doc);
    });
  }
}

MarkerWriter::XObjectScope::~XObjectScope() {
  for (auto key = open_keys_.rbegin(); key != open_keys_.rend(); ++key) {
    // An exception that left a destructor would end the program. Each end has its own Try, so one
    // that fails does not hold back the rest.
    Try([&] { writer_.End(*key); });
  }
}

// Members are initialised in the order of their declaration, and the later flags build on
// port_listens_, so it must stay declared ahead of them. Asking for object numbers alone does not
// set enabled_.
MarkerWriter::MarkerWriter(ContentOutput& output, const ContentParams& params)
    : output_(output),
      params_(params),
      port_listens_(output.port() && output.port()->WantsMarkers()),
      options_(port_listens_ ? params.markers : MarkerOptions()),
      enabled_(options_.marked_content || options_.opi || options_.metadata || options_.layers),
      printing_(port_listens_ && params.colors && params.colors->flags().is_printing) {}

void MarkerWriter::BeginContent(CosDict content) {
  const CosDict catalog = params_.doc->catalog;
  if (options_.layers) {
    const auto entries = MakeRef<ValueDict>();
    SetDescription(*entries, "OCProperties", [&] { return DescribeLayers(params_.doc); });
    const Ref<ValueDict> info = NewInfo("PDFDoc");
    info->Set("Catalog", AsValue(entries));
    Begin(kLayersKey, info);
  }
  if (options_.metadata) {
    const Ref<ValueDict> document = NewInfo("PDFDoc");
    SetMetadata(*document, catalog);
    SetDocumentID(*document, params_.doc);
    Begin(kMetadataKey, document);
  }
  // Either marking tells where the page begins, with its metadata.
  if (!options_.metadata && !options_.layers) return;
  const bool is_page = content.HasName(atoms::Type, atoms::Page);
  const Ref<ValueDict> info = NewInfo(is_page ? "PDFPage" : "Unknown");
  SetMetadata(*info, content);
  if (is_page) info->Set("PageNum", static_cast<double>(PDPageNumFromCosObj(content)));
  // The content's marker uses the metadata key even when only layers were asked for. With both
  // options on, the keys open as OC_META, XMP_META, XMP_META; with layers alone, as OC_META,
  // XMP_META.
  Begin(kMetadataKey, info);
}

// Mirrors BeginContent from the inside out; a change to the conditions there must be made here
// too.
void MarkerWriter::EndContent() {
  if (options_.metadata || options_.layers) End(kMetadataKey);  // the content's
  if (options_.metadata) End(kMetadataKey);                     // the document's
  if (options_.layers) End(kLayersKey);
}

MarkedObject::~MarkedObject() {
  if (owned_) Try([&] { CosObjDestroy(object.handle()); });
}

void MarkerWriter::BeginSequence(std::string_view tag, CosDict properties, bool transient) {
  // Any of the four options behind enabled_ is enough for sequences to be marked, not just
  // marked_content.
  if (enabled_) Begin(kSequenceKey, SequenceInfo(tag, properties, transient));
}

void MarkerWriter::EndSequence() {
  if (enabled_) End(kSequenceKey);
}

void MarkerWriter::WritePoint(std::string_view tag, CosDict properties, bool has_properties) {
  // A point with properties is written whenever markers are enabled, one without only when layers
  // were asked for.
  if (!(has_properties ? enabled_ : options_.layers)) return;
  const Ref<ValueDict> info = SequenceInfo(tag, properties);
  // A point is sent as a begin and an end with nothing between; this entry tells it from an empty
  // sequence.
  info->Set("MPDP", 1.0);
  Begin(kSequenceKey, info);
  End(kSequenceKey);
}

void MarkerWriter::WritePostScript(const String& postscript, const vexel::Matrix& matrix) {
  // Depends on the port alone and not on an option. The dictionary goes straight to Write, so it
  // is not wrapped and has no end.
  if (!port_listens_) return;
  const Ref<ValueDict> info = DictOf("StreamData", postscript);
  const Ref<vexel::ValueArray> numbers = MakeRef<vexel::ValueArray>();
  for (const double number : {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f})
    numbers->items.push_back(number);
  info->Set("Matrix", Ref<const vexel::ValueArray>(numbers));
  Write(kPostScriptKey, info);
}

Ref<const ValueDict> MarkerWriter::OpiMetadata(CosStream xobject) const {
  const CosDict versions = options_.opi ? xobject.FindDict(atoms::OPI) : CosDict();
  if (!versions) return nullptr;
  const Ref<ValueDict> info = NewInfo("OPI");
  // Version 1.3 wins where both are present; an OPI dictionary with neither raises an error.
  if (versions.Has("1.3")) {
    SetPortable(*info, "OPI_13", versions.Get("1.3"));
  } else {
    Require(versions.Has("2.0"), kErrExpectedOperandType);
    SetPortable(*info, "OPI_20", versions.Get("2.0"));
  }
  // This goes into a group's attributes and not through Write, so the dictionary must carry the
  // marker's key itself: OPI_META, then Zolf_MCMETA, then the information.
  return DictOf(kOpiKey, AsValue(Registered(kOpiKey, info)));
}

Ref<ValueDict> MarkerWriter::SequenceInfo(std::string_view tag, CosDict properties,
                                          bool transient) const {
  const Ref<ValueDict> info = NewInfo("MarkedContent");
  info->Set("MCTag", String(tag));
  // The portable form is made just for OC, while the object itself goes along for any tag that has
  // properties.
  if (options_.layers && tag == "OC") SetPortable(*info, "MCData", properties);
  if (options_.layers && properties) SetObject(*info, properties, params_.doc->cos, transient);
  if (options_.metadata) SetMetadata(*info, properties);
  return info;
}

void MarkerWriter::WriteDeviceParameters(const IEGStateRec& state) {
  const Ref<ValueDict> info = DictOf("Flatness", double{state.flatness});
  info->Set("Smoothness", double{state.smoothness});
  if (state.rendering.halftone) {
    info->Set("Halftone", Ref<const RefCounted>(state.rendering.halftone));
  }
  Write(kPrintStateKey, info);
}

void MarkerWriter::WriteTextDeviceParameters(const IEGStateRec& state) {
  const TextState& text = state.text;
  // A font without a resource name counts as no font, so it compares equal to the initial null
  // object.
  const CosObj font =
      text.font && text.font_resource ? text.font->font->dict.handle() : kCosNullObj;
  // A second string with the same three values sends nothing. BeginText resets the two numbers but
  // not the font, so a font changed between text objects is still told.
  if (state.flatness == text_flatness_ && state.smoothness == text_smoothness_ &&
      CosObjEqual(font, text_font_)) {
    return;
  }
  text_flatness_ = state.flatness;
  text_smoothness_ = state.smoothness;
  text_font_ = font;
  const Ref<ValueDict> info = DictOf("Flatness", double{state.flatness});
  info->Set("Smoothness", double{state.smoothness});
  info->Set("FontName", text.font_resource.value_or(String()));
  Write(kTextPrintStateKey, info);
}

void MarkerWriter::Begin(std::string_view key, Ref<const ValueDict> info) {
  Write(key, Registered(key, std::move(info)));
}

void MarkerWriter::Write(std::string_view key, Ref<const ValueDict> info) {
  // Flushing comes first so that the mark does not overtake drawing still held in the output. The
  // port must exist here, so callers first test a flag that rests on port_listens_.
  output_.Flush();
  output_.port()->Mark({String(key), std::move(info)});
}

}  // namespace zolf
