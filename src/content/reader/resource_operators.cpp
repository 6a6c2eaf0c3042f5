// The operators that draw resources (sh, Do) and the glyph metrics of a Type 3 glyph (d0, d1).

#include <algorithm>

#include "content/model/form.h"
#include "content/model/image.h"
#include "content/model/shading_element.h"
#include "content/reader/inline_images.h"
#include "content/reader/reader_state.h"
#include "cos/streams/content_tokens.h"
#include "document/pages/page_errors.h"
#include "io/streams/memory_streams.h"
#include "render/images/image_resource.h"
#include "runtime/atoms.h"

namespace zolf::reader {
PDEColorValueRec ColorValueOf(const ReaderColor& color) {
  PDEColorValueRec value{};
  std::copy_n(color.values, 7, value.color);
  if (color.pattern) {
    value.color_obj = color.pattern.get();
    value.color_obj2 = color.devicen.get();
  } else {
    value.color_obj = color.devicen.get();
  }
  return value;
}

void _t_PDEState::Shade() {
  DropLastStroke();
  const std::string_view name = ops_.PopNameText();
  MarkLevelPainted();
  const CosValue shading = FindResource(atoms::Shading, name);
  if (shading.IsNull()) {
    // A repaired document may miss one shading, but not the whole dictionary.
    const auto has_shadings = [&] {
      if (resources_.FindDict(atoms::Shading)) return true;
      return std::ranges::any_of(
          outer_, [](CosObj outer) { return CosValue(outer).AsDict().Has(atoms::Shading); });
    };
    Require(repaired_ && has_shadings(), kErrPDEShadingResource);
    return;
  }
  const std::array<double, 6> matrix = MatrixNumbers(cur().ctm);
  auto element = MakeRef<_t_PDEShading>(shading, matrix.data());
  element->AdoptGState(cur().gstate.Interned());
  AttachClip(*element);
  AddElement(element.get());
  element_state_ = ElementState::kNone;
}

void _t_PDEState::DrawXObject() {
  DropLastStroke();
  const std::string_view name = ops_.PopNameText();
  MarkLevelPainted();
  const CosValue xobject = FindResource(atoms::XObject, name);
  if (xobject.IsNull() && repaired_) return;
  if (!xobject.IsStream()) {
    // Drawing draws nothing for it. What is not there has no type, which the log says.
    const std::optional<KSAtom> subtype = xobject.AsDict().FindName(atoms::Subtype);
    NoteProblem(kErrUnknownXObjectType, "Do", subtype ? AtomName(*subtype) : "(none)");
    element_state_ = ElementState::kNone;
    return;
  }
  FullStateRec& state = cur();
  const std::array<double, 6> matrix = MatrixNumbers(state.ctm);
  const CosDict dict = xobject.AsStream();
  // As drawing reads it: a second subtype, where there is one, says what the XObject is.
  std::optional<KSAtom> subtype = dict.FindName(atoms::Subtype2);
  if (!subtype) subtype = dict.FindName(atoms::Subtype);
  if (subtype == atoms::Image) {
    // A stencil mask paints in the fill colour in force.
    Ref<_t_PDEImage> image;
    if (dict.FindBool(atoms::ImageMask) == true) {
      const PDEColorValueRec value = ColorValueOf(state.gstate.fill);
      image = _t_PDEImage::CreateFromCosObj(xobject, matrix.data(), kPDEImageIsXObject,
                                            state.gstate.fill.space.get(), &value);
    } else {
      image = _t_PDEImage::CreateFromCosObj(xobject, matrix.data(), kPDEImageIsXObject, nullptr,
                                            nullptr);
    }
    image->AdoptGState(state.gstate.Interned());
    AttachClip(*image);
    AddElement(image.get());
  } else if (subtype == atoms::Form) {
    const CosObj resources = resources_;
    auto form = MakeRef<_t_PDEForm>(xobject, &resources, matrix.data(), true, nullptr,
                                    state.leading_offset);
    form->SetFlagsChecked(form->flags() | kPDEFormReadFlags);
    form->set_outer_resources(ScopesWithin());
    form->set_text_state(state.text_state);
    form->set_font(state.font.get());
    form->set_inherits(state.font_inherited, !state.leading_set);
    form->AdoptGState(state.gstate.Interned());
    AttachClip(*form);
    AddElement(form.get());
  } else if (subtype == atoms::PS) {
    AddElement(MakeRef<_t_PDEPS>(xobject).get());
  } else {
    // The XObject is left out; the log names the type it gives, which the message shows.
    NoteProblem(kErrUnknownXObjectType, "Do", subtype ? AtomName(*subtype) : "(none)");
  }
  element_state_ = ElementState::kNone;
}

void _t_PDEState::InlineImage() {
  DropLastStroke();
  Require(cursor_ != nullptr, kErrPDEImageDict);
  const CosDict dict = CosReadInlineImage(doc_, *cursor_);
  Require(static_cast<bool>(dict), kErrPDEImageDict);
  PoppedObject owner(dict);
  MarkLevelPainted();
  const uint64_t data_start = cursor_->Tell();
  const KSErrorCode error = Try([&] { AddInlineImage(owner); });
  if (!error || IsPassingError(error)) return RaiseIfError(error);
  // A bad image costs only itself, as in drawing: the reading goes on after its EI.
  SeekBack(data_start);
  zolf::SkipInlineImage(dict, *cursor_);
  Raise(error);
}

void _t_PDEState::AddInlineImage(PoppedObject& owner) {
  const CosDict dict(owner.get());
  ReaderColor& fill = cur().gstate.fill;
  Ref<_t_PDEColorSpace> space;
  PDEColorValueRec value{};
  int64_t components = 1;
  int64_t bits = 1;
  // The full key first here, as the image element reads it.
  if (dict.Find(atoms::ImageMask).value_or(dict.Get(atoms::IM)).AsBool() == true) {
    space = fill.space;
    value = ColorValueOf(fill);
  } else {
    const CosValue named = InlineEntry(dict, atoms::CS, atoms::ColorSpace);
    // A space given as an array is left to the image; the reader resolves only names.
    if (const std::optional<KSAtom> name = named.AsName()) {
      space = FindColorSpace(*name, true);
      components = PDECosColorSpaceNumComps(space->cos_obj(), true);
    } else if (named.IsArray()) {
      components = PDECosColorSpaceNumComps(named, true);
    }
    bits = InlineEntry(dict, atoms::BPC, atoms::BitsPerComponent).AsInt64().value_or(0);
  }
  const std::optional<uint64_t> size = InlineDataSize(
      InlineEntry(dict, atoms::W, atoms::Width).AsInt64().value_or(0),
      InlineEntry(dict, atoms::H, atoms::Height).AsInt64().value_or(0), components, bits);
  Require(size.has_value(), kErrPDEImageData);
  Bytes data;
  const uint64_t start = cursor_->Tell();
  if (const std::optional<uint64_t> end = PartEnd(start)) {
    // An inline image ends in the part of the contents where it began: the data and the EI
    // come from that part alone.
    const StmPtr part = OpenMemoryReader(ByteSpan(joined_).subspan(start, *end - start));
    StreamCursor input(*part);
    data = ReadInlineData(input, dict, *size);
    ExpectInlineEnd(input);
    cursor_->Seek(start + input.Tell());
  } else {
    data = ReadInlineData(*cursor_, dict, *size);
    ExpectInlineEnd(*cursor_);
  }
  const std::array<double, 6> matrix = MatrixNumbers(cur().ctm);
  const Ref<_t_PDEImage> image = _t_PDEImage::CreateFromCosObj(
      dict, matrix.data(), kPDEImageIsInlineImageFromCosObj, space.get(), &value, data);
  owner.Keep();
  image->AdoptGState(cur().gstate.Interned());
  AttachClip(*image);
  AddElement(image.get());
}

void _t_PDEState::SetGlyphWidth() {
  PDEContentAttrs attrs = content().attrs();
  attrs.glyph_metrics[1] = ContentFixed(ops_.PopNumber());
  attrs.glyph_metrics[0] = ContentFixed(ops_.PopNumber());
  attrs.flags |= kPDEContentHasCharWidth;
  content().SetAttrs(&attrs, sizeof attrs);
  element_state_ = ElementState::kNone;
}

void _t_PDEState::SetGlyphWidthAndBox() {
  PDEContentAttrs attrs = content().attrs();
  for (int i = 5; i >= 0; --i) attrs.glyph_metrics[i] = ContentFixed(ops_.PopNumber());
  attrs.flags |= kPDEContentHasCacheDevice;
  content().SetAttrs(&attrs, sizeof attrs);
  element_state_ = ElementState::kNone;
}

}  // namespace zolf::reader
