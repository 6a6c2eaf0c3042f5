// Painting image XObjects and inline images (ISO 32000-1, 8.9).

#include "document/document.h"
#include "render/images/point_sampling.h"
#include "render/interpreter/parser.h"
#include "runtime/atoms.h"

namespace zolf {
namespace {

bool IsLarge(const vexel::ImageInfo& info) {
  constexpr uint64_t kLargeImageBytes = 128 * 1024;
  return uint64_t{info.RowBytes(info.width)} * info.height > kLargeImageBytes;
}

}  // namespace

void IPParser::DrawImageXObject(CosStream stream) {
  const CosStream chosen = ChooseImage(stream);
  if (!chosen) return;
  const ImageResource resource = AcquireImageXObject(Scope(), chosen, params_.images);
  const MarkerWriter::XObjectScope marked(markers_, stream, "Image");
  vexel::GroupAttributes opi_group;
  opi_group.metadata = markers_.OpiMetadata(stream);
  if (!opi_group.metadata) return DrawImage(resource);

  const int outside = output_.open_groups();
  if (!output_.BeginGroup(opi_group)) return;
  const ScopeExit end([&] { output_.EndGroupsDownTo(outside); });
  DrawImage(resource);
}

// The image itself, one of its alternates, or null (ISO 32000-1, 8.9.5.4).
CosStream IPParser::ChooseImage(CosStream stream) {
  const CosDict layer = stream.FindDict(atoms::OC);
  CosStream chosen = context_.IsVisible(layer) ? stream : CosStream();
  const CosValue alternates = stream.Get(atoms::Alternates);
  const auto complain = [this] { Report(kErrBadImage, "Alternates"); };
  if (alternates && !alternates.IsArray()) complain();

  bool has_printing_default = false;
  for (const CosDict alternate : alternates.AsArray()) {
    const CosStream image = alternate.FindStream(atoms::Image);
    const CosValue for_printing = alternate.Get(atoms::DefaultForPrinting);
    if (!image) {
      complain();
    } else if (layer) {
      const CosDict own_layer = alternate.FindDict(atoms::OC);
      if (!chosen && own_layer && context_.IsVisible(own_layer) &&
          context_.IsVisible(image.FindDict(atoms::OC))) {
        chosen = image;
      }
    } else if (for_printing.AsBool() == true) {
      if (std::exchange(has_printing_default, true)) complain();
      if (colors_->flags().is_printing) chosen = image;
    } else if (for_printing && !for_printing.AsBool()) {
      complain();
    }
  }
  return chosen;
}

void IPParser::DrawInlineImage() {
  CosDict dict;
  // Whatever is wrong with the dictionary, the data after it are no operators.
  if (const KSErrorCode error = Try([&] {
        operands_.CloseMark(Op::kBeginImage);
        dict = operands_.ToCosObj(params_.doc->cos, operands_.Pop());
      })) {
    SkipInlineImage({}, *input_);
    Raise(error);
  }
  const ScopeExit destroy([&] { CosObjDestroy(dict); });
  if (!Shows() || !DrawsGraphics()) {
    // A hidden image is passed at the length it would be read at if shown.
    return PassInlineImage(resources_, dict, *input_);
  }

  ImageResource resource;
  const KSErrorCode error =
      Try([&] { resource = ReadInlineImage(Scope(), dict, *input_, params_.images); });
  if (resource.image) {
    TellObserver(
        [&](auto& observer) { return observer.OnInlineImage(*resource.image, dict, state_); });
  }
  if (!error) return DrawImage(resource, ImageSource::kInline);
  // A bad image costs only itself, and its data are passed at their length where it has one.
  Require(!context_.IsFatal(error), error);
  PassInlineImage(resources_, dict, *input_);
  Report(error, {});
}

void IPParser::SetImageOptions(bool target_given, bool progressive_images, bool port_options_test,
                               bool yield_present, const GXMachine* machine) {
  context_.images->SetOptions({.target_given = target_given,
                               .progressive_images = progressive_images,
                               .port_options_test = port_options_test,
                               .yield_present = yield_present,
                               .machine = machine});
}

void IPParser::CancelImageProducers() { context_.images->CancelAll(); }

void IPParser::DrawImage(const ImageResource& resource, ImageSource source) {
  if (!resource.image) return;
  // The run sees its images while they are read, to pass its options on and to stop them.
  const Ref<const vexel::Image> image = context_.images->Watch(resource.image);
  const vexel::ImageInfo& info = image->info();
  // A port that draws at once reads the image here. One whose data has not arrived yet is left
  // out, as it is where the drawing renders later, and the content goes on.
  const auto draw = [&](const vexel::Leaf& leaf) {
    context_.images->TakeNotArrived();
    try {
      output_.Draw(leaf);
    } catch (const _KSExceptionInfo& raise) {
      if (raise.code != kErrBytesNotReady || !context_.images->TakeNotArrived()) throw;
    }
  };
  if (info.kind == vexel::ImageKind::kStencil) {
    const auto stencil = params_.images.no_resampling ? WithoutResampling(image) : image;
    draw(PaintedLeaf(vexel::Shape::ImageArea(stencil), state_.fill));
    return context_.NoteCancelledImages();
  }

  vexel::Leaf leaf = NewLeaf(vexel::Shape::ImageArea(), state_.fill);
  if (!params_.show_large_images && IsLarge(info)) {
    constexpr float kPlaceholderGray = 0.5f;
    leaf.paint = vexel::Paint::Gray(kPlaceholderGray);
    // An inline image's stand-in takes the alpha, overprint and blend mode of the state, but not
    // its soft mask, which an image XObject's does take.
    if (source == ImageSource::kInline) leaf.compositing.soft_mask.reset();
    return output_.Draw(leaf);
  }
  leaf.paint = vexel::Paint::Make(vexel::ImagePaint{image});
  leaf.paint_matrix = state_.ctm;
  if (resource.intent) leaf.rendering.intent = *resource.intent;
  if (info.has_alpha || (info.mask && info.mask->info().kind == vexel::ImageKind::kAlpha)) {
    context_.summary.uses_transparency = true;
    // The image's own soft mask overrides the state's (ISO 32000-1, 11.6.4.3).
    leaf.compositing.soft_mask.reset();
  }
  draw(leaf);
  // A port that draws at once has read the image, and may have heard a cancel meanwhile.
  context_.NoteCancelledImages();
}

}  // namespace zolf
