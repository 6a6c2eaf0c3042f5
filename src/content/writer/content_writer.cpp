// The content writer's entry: set-up, the body, and the stream object with its filters and the
// Resources dictionary.

#include "content/writer/content_writer.h"

#include "content/model/color_space.h"
#include "content/model/containers.h"
#include "content/model/content.h"
#include "content/model/deep_copy.h"
#include "content/model/document_record.h"
#include "content/model/image.h"
#include "content/model/resource_names.h"
#include "content/model/utilities.h"
#include "content/writer/emit_state.h"
#include "io/streams/stream.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "zolf/document.h"

namespace zolf {
namespace {

// Whether the object goes into the Resources under a name of its own.
bool IsNamedResource(_t_PDEObject& object) {
  switch (object.GetType()) {
    case kPDEImage:
    case kPDEForm:
    case kPDEPS:
    case kPDEExtGState:
    case kPDEPattern:
    case kPDEShading:
    case kPDEFont:
    case kPDEPlace:
    case kPDEContainer:
    case kPDEBeginContainer:
      return true;
    case kPDEColorSpace:
      // Device spaces and a bare Pattern are written by name.
      return !static_cast<_t_PDECosObj&>(object).cos_obj().IsName();
    default:
      return false;
  }
}

// The parameters that a filter encodes with and that the stream records. The decoding ones that a
// filter array read from a stream holds describe that stream's data, not what is written now.
CosValue FilterParams(const PDEFilterSpec& spec) { return spec.encode_parms; }

void PutFormEntries(CosDict dict, CosDoc doc, const PDEContentAttrs& attrs, bool no_bbox) {
  dict.PutName(atoms::Subtype, atoms::Form);
  // The entries are the fixed numbers themselves: a float would round those above 256.
  if (!no_bbox) {
    const KSFixedRect& box = attrs.form_bbox;
    const double values[4] = {KSFixedToDouble(box.left), KSFixedToDouble(box.bottom),
                              KSFixedToDouble(box.right), KSFixedToDouble(box.top)};
    dict.Put(atoms::BBox, CosArray::NewNumbers(doc, values));
  }
  if (attrs.flags & kPDEContentHasFormMatrix) {
    const KSFixedMatrix& m = attrs.form_matrix;
    const double values[6] = {KSFixedToDouble(m.a), KSFixedToDouble(m.b), KSFixedToDouble(m.c),
                              KSFixedToDouble(m.d), KSFixedToDouble(m.h), KSFixedToDouble(m.v)};
    dict.Put(atoms::Matrix, CosArray::NewNumbers(doc, values));
  }
}

void PutProcSet(CosDict resources, uint32_t procset) {
  if (procset == 0) return;
  // Atoms live as long as the library, which may start again: none is kept here.
  static constexpr const char* kNames[] = {"Text", "ImageB", "ImageC", "ImageI"};
  const CosArray array = CosArray::New(resources.Doc());
  array.Append(CosValue::Name(atoms::PDF));
  for (int bit = 0; bit < 4; ++bit) {
    if (procset & (1u << bit)) array.Append(CosValue::Name(Intern(kNames[bit])));
  }
  resources.Put(atoms::ProcSet, array);
}

// The stream object over what was written, encoded by the filters.
CosObj MakeStream(EmitState& state, const PDEFilterArray* filters) {
  CosDoc doc = state.doc();
  const StmPtr source(PEStmOpenReadStm(state.out()));
  CosDict attributes;
  CosValue params;
  const int32_t count = filters ? filters->count : 0;
  if (count >= 1) {
    attributes = CosDict::New(doc);
    if (count == 1) {
      attributes.PutName(atoms::Filter, filters->spec[0].name);
      params = FilterParams(filters->spec[0]);
    } else {
      const CosArray names = CosArray::New(doc);
      bool any = false;
      for (int32_t i = 0; i < count; ++i) {
        names.Append(CosValue::Name(filters->spec[i].name));
        any = any || !FilterParams(filters->spec[i]).IsNull();
      }
      attributes.Put(atoms::Filter, names);
      if (any) {
        const CosArray list = CosArray::New(doc);
        for (int32_t i = 0; i < count; ++i) list.Append(FilterParams(filters->spec[i]));
        params = list;
      }
    }
    if (!params.IsNull()) attributes.Put(atoms::DecodeParms, params);
  }
  if (state.is_form()) {
    if (!attributes) attributes = CosDict::New(doc);
    PutFormEntries(attributes, doc, state.attrs(), (state.flags() & kPDEWriteNoBBox) != 0);
  }
  return CosNewStream(doc, true, source.get(), -1, true, attributes, params, -1);
}

// Whether an inline image writes this space of its own in its BI dictionary.
bool SpelledInline(_t_PDEObject& resource, _t_PDEObject* owner) {
  if (resource.GetType() != kPDEColorSpace || !owner || owner->GetType() != kPDEImage) {
    return false;
  }
  return static_cast<_t_PDEImage*>(owner)->space_is_inline_array() &&
         InlineImageSpellsSpace(static_cast<_t_PDEColorSpace&>(resource));
}

void NameResources(EmitState& state, _t_PDEContent& content) {
  content.EnumResources(
      [](_t_PDEObject* resource, _t_PDEObject* owner, void* data) {
        if (resource && IsNamedResource(*resource) && !SpelledInline(*resource, owner)) {
          auto& s = *static_cast<EmitState*>(data);
          const PDEType type = resource->GetType();
          // Forms and graphics states are named as they are written: a state equal to the one in
          // force writes nothing, and its dictionary is no resource of the stream.
          if (type == kPDEForm || type == kPDEExtGState) return true;
          // An inline dictionary is not a resource.
          if (type == kPDEPlace || type == kPDEContainer || type == kPDEBeginContainer) {
            if (static_cast<_t_PDEMarkedElement*>(static_cast<_t_PDEElement*>(resource))
                    ->is_inline) {
              return true;
            }
          }
          s.ResourceName(*resource);
        }
        return true;
      },
      &state);
}

// The content's default colour spaces, as they stand in the target, unless the resources name
// the key already. A direct space that lives in another container is copied.
void PutDefaultSpaces(_t_PDEContent& content, CosDict resources) {
  CosDict spaces;
  for (const KSAtom key : {atoms::DefaultRGB, atoms::DefaultCMYK, atoms::DefaultGray}) {
    _t_PDEObject* space = content.DefaultColorSpace(key);
    if (!space) continue;
    if (!spaces) spaces = resources.EnsureDict(atoms::ColorSpace);
    if (spaces.Has(key)) continue;
    spaces.Put(key, ResourceValue(space->GetCosObjForDoc(resources.Doc()), spaces));
  }
}

// Gives up the content's naming pass however the write ends.
class NamingPass {
 public:
  NamingPass(_t_PDEContent& content, bool new_resources) : content_(content) {
    PDEContentStartNaming(content, new_resources);
  }
  ~NamingPass() { PDEContentFinishNaming(content_); }
  NamingPass(const NamingPass&) = delete;
  NamingPass& operator=(const NamingPass&) = delete;

 private:
  _t_PDEContent& content_;
};

}  // namespace

void PDEContentToCosObjInternal(_t_PDEContent& content, uint32_t flags,
                                const PDEContentAttrs* attrs, CosDoc doc,
                                const PDEFilterArray* filters, CosObj* contents, CosObj* resources,
                                _t_PDEFont* font, double leading, const PDETextState* text_state) {
  CheckedType(&content, kPDEContent);
  // Each out argument given holds the null object until the stream is made, even when the other
  // is missing.
  const CosObj given = resources ? *resources : kCosNullObj;
  if (contents) *contents = kCosNullObj;
  if (resources) *resources = kCosNullObj;
  Require(contents && resources);
  Require(doc != nullptr);

  // Set-up.
  CosDict dict;
  if (flags & kPDEWriteIntoResources) {
    dict = CosDict(given);
    if (!dict || PDECosObjGetDocNoRaise(dict) != doc) {
      KSAssertFailed(__FILE_NAME__, __LINE__,
                     "CosObjHasMaster(rsrcObj) && ((PDECosObjGetDocNoRaise(rsrcObj)) == dP)");
      Raise(kErrBadParameter);
    }
  } else {
    dict = CosDict::New(doc);
  }
  const StreamCopyCacheScope copies;
  const NamingPass naming(content, (flags & kPDEWriteIntoResources) == 0);
  PDEDocFromCosDoc(doc);
  const PDEContentAttrs& used = attrs ? *attrs : content.attrs();
  EmitState state(content, flags, used, doc, dict);
  state.uncolored_glyph = (flags & kPDEWriteGlyph) && (used.flags & kPDEContentHasCacheDevice);
  EmitLevel& level = state.level();
  if (flags & kPDEWriteKnownState) {
    level.known = kParamAllButExtGState;
    level.text_known = kTextAll;
  }
  state.precision = (flags & kPDEWriteFivePlaces) ? 5 : 3;
  if (flags & kPDEWriteAllKnown) {
    level.known = ~0u;
    level.text_known = ~0u;
  }
  Vector<Ref<_t_PDEColorSpace>> defaults;
  if (flags & kPDEWriteDefaultSpaces) {
    const CosDict spaces = dict.FindDict(atoms::ColorSpace);
    for (const KSAtom key : {atoms::DefaultRGB, atoms::DefaultGray}) {
      const CosValue space = spaces.Get(key);
      if (space.IsNull()) continue;
      Ref<_t_PDEColorSpace> object = PDEColorSpaceFromCosObj(space);
      (key == atoms::DefaultRGB ? state.default_rgb : state.default_gray) = object.get();
      defaults.push_back(std::move(object));
    }
  }
  if (flags & kPDEWriteGlyph) state.EmitGlyphMetrics();
  if ((flags & kPDEWriteForm) && text_state) level.ts = *text_state;
  if ((flags & kPDEWriteForm) && font && font != level.font) {
    level.font = font;
    level.text_known &= ~kTextFont;
  }
  // The content that draws a form sets its leading before Do, with a font or without one.
  if ((flags & kPDEWriteForm) && leading != 0) {
    level.initial_leading = leading;
    level.td_leading = leading;
  }
  NameResources(state, content);

  // The body.
  const bool bracket = (flags & kPDEWriteForm) && (flags & kPDEWriteExplicitState);
  if (bracket) state.PushQ();
  state.WriteElements(content);
  state.EndText();
  state.EmitClip(nullptr);
  if (bracket) state.PopQ();

  // The stream and the Resources.
  CosObj stream;
  try {
    stream = MakeStream(state, filters);
    PutProcSet(dict, state.procset);
  } catch (...) {
    PELogHandled(doc, CaughtErrorCode(), __FILE_NAME__, __LINE__);
    throw;
  }
  PutDefaultSpaces(content, dict);
  *contents = stream;
  *resources = dict;
}

}  // namespace zolf

void PDEContentToCosObj(PDEContent content, uint32_t flags, const PDEContentAttrs* attrs, uint32_t,
                        CosDoc doc, const PDEFilterArray* filters, CosObj* contents,
                        CosObj* resources) {
  zolf::Guard([&] {
    zolf::PDEContentToCosObjInternal(zolf::CheckedAs<_t_PDEContent>(content), flags, attrs, doc,
                                     filters, contents, resources, nullptr, 0);
  });
}
