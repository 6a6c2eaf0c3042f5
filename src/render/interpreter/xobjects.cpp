// The operators that paint whole objects: Do (ISO 32000-1, 8.8 and 8.10) and sh (8.7.4.2).

#include <cmath>

#include "document/preferences.h"
#include "graphics/ports/recording_port.h"
#include "render/images/opi_proxy.h"
#include "render/interpreter/parser.h"
#include "render/resources/eps_metadata.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// The errors that say more than that the XObject could not be used.
bool IsReportedAsItself(KSErrorCode error) {
  return error == kErrBadColorSpace || error == kErrMissingKey ||
         (error >= kErrReferenceTargetNotFound && error <= kErrReferenceToItself);
}

constexpr KSErrorCode kCodeNumberMask = 0xFFFF;

// Beyond this, a form's box says nothing of where it draws, and the group for it would be larger
// than any picture; the box is then narrowed to what the form really draws.
constexpr double kHugeCoordinate = 327670;

bool IPBoxIsHuge(const vexel::Rect& box, const vexel::Matrix& matrix) {
  const vexel::Rect mapped = matrix.MapRect(box);
  return !mapped.IsNothing() &&
         std::max({std::abs(mapped.x0), std::abs(mapped.y0), std::abs(mapped.x1),
                   std::abs(mapped.y1)}) >= kHugeCoordinate;
}

}  // namespace

void IPParser::RunObjectOperator(Op op) {
  if (op == Op::kImageData) return DrawInlineImage();
  const std::string_view name = operands_.PopName();
  if (op == Op::kShading) return DrawShading(name);
  glyph_.sets_color = true;
  failing_image_ = false;
  if (const KSErrorCode error = Try([&] { DoXObject(name); })) HandleXObjectError(error, name);
}

void IPParser::DoXObject(std::string_view name) {
  const CosStream xobject = LookupResource(atoms::XObject, name).AsStream();
  Require(xobject, kErrXObjectNotFound);
  const CosValue subtype = xobject.Find(atoms::Subtype2).value_or(xobject.Get(atoms::Subtype));
  TellObserver([&](ContentObserver& observer) {
    return !context_.IsVisible(xobject.FindDict(atoms::OC)) ||
           observer.OnXObject(name, xobject, resources_, state_);
  });
  // A printer gets the device parameters that hold for what the XObject paints.
  if (subtype.IsName(atoms::Image) || subtype.IsName(atoms::Form)) markers_.WritePrintState(state_);
  if (subtype.IsName(atoms::Image)) {
    failing_image_ = true;
    if (Shows() && DrawsGraphics()) DrawImageXObject(xobject);
    failing_image_ = false;
  } else if (subtype.IsName(atoms::Form)) {
    DrawForm(xobject);
  } else {
    if (subtype.IsName(atoms::PS) && Shows() && colors_->flags().is_ps_printing &&
        Prefs().pass_marked_content_metadata) {
      markers_.WritePostScript(AcquirePostScript(params_.doc, xobject)->data, state_.ctm);
    }
    return;
  }
  ++context_.summary.xobjects;
}

// A bad XObject costs only itself.
void IPParser::HandleXObjectError(KSErrorCode error, std::string_view name) {
  Require(!context_.IsFatal(error), error);
  Require(error != kErrStreamRead && error != kErrImageRendering, kErrImageRendering);
  if (error != kErrXObjectNotFound) context_.summary.xobject_failed = true;
  if (!IsReportedAsItself(error)) {
    // An image that was found says what is wrong with it, where that is a fault of the content.
    const bool tells_own = failing_image_ && (error & ~kCodeNumberMask) == kErrContentNone;
    return Report(tells_own ? error : kErrXObjectNotFound, name);
  }
  // Asked to raise, it ends the content, and not just its form.
  if (params_.raise_reference_errors) {
    ends_run_ = true;
    Raise(error);
  }
  Report(error, name);
}

void IPParser::DrawForm(CosStream form) {
  if (!CapturesText() && (!Shows() || !context_.IsVisible(form.FindDict(atoms::OC)))) return;
  const Ref<const FormResource> resource = AcquireForm(params_.doc, form);
  CheckNesting(form);
  if (CapturesText()) return CaptureForm(form, *resource);

  const MarkerWriter::XObjectScope marked(markers_, form, "Form");
  vexel::GroupAttributes attributes = FormGroup(form, *resource);
  if (params_.retains_forms) {
    RunContext::RetainedForm& kept = context_.retained_forms[form];
    if (!kept.metadata || kept.resources.handle() != resources_.handle()) {
      kept.metadata = FormEpsMetadata(params_.doc, form, resources_);
      kept.resources = resources_;
    }
    attributes.metadata = WithEpsMetadata(attributes.metadata, kept.metadata);
  }
  const int outside = output_.open_groups();
  if (!output_.BeginGroup(attributes)) return;
  ScopeExit end_after_raise([&] { output_.EndGroupsDownTo(outside); });

  const vexel::Matrix& matrix = attributes.clip_matrix;
  if (!params_.draw_reference || !form.Has(atoms::Ref) ||
      !params_.draw_reference(form, *output_.port(), matrix)) {
    IEGStateRec state = state_;
    state.ctm = matrix;
    if (attributes.transparency) state.ResetTransparency();
    if (params_.retains_forms) {
      DrawRetainedForm(form, std::move(state));
    } else {
      IPParser(*this, form, output_.port(), std::move(state)).Run();
    }
  }
  end_after_raise.Dismiss();
  output_.EndGroupsDownTo(outside);
}

// The drawing is placed where it was recorded, so only a use at the same place can take it again.
void IPParser::DrawRetainedForm(CosStream form, IEGStateRec state) {
  Vector<RunContext::RetainedDrawing>& kept = context_.retained_forms[form].drawings;
  for (const RunContext::RetainedDrawing& each : kept) {
    if (each.colors == colors_.get() && each.state.Matches(state) &&
        each.state.ctm() == state.ctm) {
      return output_.port()->Draw(each.drawing);
    }
  }
  vexel::RecordingPort recorder;
  IPParser(*this, form, &recorder, state).Run();
  const Ref<const vexel::Group> drawing = recorder.Finish();
  kept.push_back({colors_.get(), GStateSnapshot(std::move(state)), drawing});
  output_.port()->Draw(drawing);
}

void IPParser::CaptureForm(CosStream form, const FormResource& resource) {
  const CosDict layer = form.FindDict(atoms::OC);
  context_.CallSink([&](TextSink& sink) {
    if (layer) sink.OnBeginLayer(layer);
    sink.OnBeginForm(form);
  });
  IEGStateRec state = state_;
  state.ctm = resource.matrix * state_.ctm;
  const KSErrorCode error = Try([&] { IPParser(*this, form, nullptr, std::move(state)).Run(); });
  if (!context_.IsFatal(error)) {
    context_.CallSink([&](TextSink& sink) {
      sink.OnEndForm();
      if (layer) sink.OnEndLayer();
    });
  }
  RaiseIfError(error);
}

vexel::GroupAttributes IPParser::FormGroup(CosStream form, const FormResource& resource) {
  const vexel::Matrix matrix = resource.matrix * state_.ctm;
  vexel::Rect box = resource.bbox;
  if (IPBoxIsHuge(box, matrix)) {
    const vexel::Rect drawn = IPMeasureContentBounds(form, box, matrix);
    const std::optional<vexel::Matrix> to_form = matrix.Inverse();
    box = to_form && !drawn.IsNothing() ? box.Intersect(to_form->MapRect(drawn))
                                        : vexel::Rect::Nothing();
  }
  auto attributes = vexel::GroupAttributes::ForClip(vexel::Shape::Rectangle(box), matrix);
  attributes.metadata = markers_.OpiMetadata(form);
  // A form that stands for an image outside the file tells a printer so, as an image does. A
  // damaged OPI dictionary costs the printer those comments, not the page the form.
  if (!attributes.metadata) {
    const KSErrorCode error =
        Try([&] { attributes.metadata = IPMakeOPIProxy(form.FindDict(atoms::OPI)); });
    Require(!context_.IsFatal(error), error);
    if (error) Report(kErrBadForm, "OPI");
  }
  if (resource.is_transparency_group && params_.mode != DrawMode::kRecoloredText) {
    attributes.transparency = {
        .isolated = resource.isolated,
        .knockout = resource.knockout,
        // Any other group blends in its parent's space (ISO 32000-1, 11.6.6).
        .color_space = resource.isolated ? GroupColorSpace(resource.group_color_space) : nullptr,
        .compositing = state_.CompositingOf(state_.fill),
        .intent = state_.rendering.intent};
  }
  return attributes;
}

vexel::Rect IPParser::IPMeasureContentBounds(CosStream content, const vexel::Rect& box,
                                             const vexel::Matrix& matrix) {
  vexel::RecordingPort list;
  if (list.BeginGroup(vexel::GroupAttributes::ForClip(vexel::Shape::Rectangle(box), matrix))) {
    // What the run meets is counted when the content is drawn; only a cancel stays.
    const RunSummary before = context_.summary;
    ScopeExit forget([&] {
      const bool cancelled = context_.summary.cancelled;
      context_.summary = before;
      context_.summary.cancelled |= cancelled;
    });
    IEGStateRec state = state_;
    state.ctm = matrix;
    IPParser measuring(*this, content, &list, std::move(state));
    measuring.measures_ = true;
    measuring.Run();
  }
  return list.Finish()->Bounds();
}

Ref<const vexel::ColorSpace> IPParser::GroupColorSpace(CosValue object) const {
  return object ? AcquireColorSpace(Scope(), object)->space : nullptr;
}

void IPParser::CheckNesting(CosStream content) {
  int depth = 0;
  for (const IPParser* parser = this; parser; parser = parser->parent_) {
    // A form that is the whole drawing is run by the parser below the top one.
    const bool runs_content = parser->parent_ || !params_.as_form;
    Require(!runs_content || parser->content_.handle() != content.handle(), kErrBadNestedContent);
    Require(++depth <= limits::kNestedContents, kErrBadNestedContent);
  }
  Require(++context_.nested_runs <= limits::kNestedContentRuns, kErrBadNestedContent);
}

void IPParser::DrawShading(std::string_view name) {
  // Capturing text sets up no colours. A drawing reports a shading that is missing or broken
  // even where nothing of it would show.
  if (CapturesText()) return;
  const CosValue object = LookupResource(atoms::Shading, name);
  if (!object) Report(kErrMissingResource, {});
  Ref<const vexel::Shading> shading = AcquireShading(Scope(), object);
  if (!Shows() || !DrawsGraphics()) return;
  if (params_.color_replacer && params_.color_replacer->HidesShadings()) return;

  vexel::Leaf leaf = NewLeaf(vexel::Shape::Everything(), state_.fill);
  leaf.paint = vexel::Paint::Make(vexel::ShadingPaint{std::move(shading), false});
  leaf.paint_matrix = state_.ctm;
  output_.Draw(leaf);
}

}  // namespace zolf
