// The SVG content object: builds the converter tree of a container and writes the document.
#include "content/svg/svg_content.h"

#include "content/model/clip.h"
#include "content/model/path.h"
#include "content/svg/converters.h"
#include "cos/objects/object_services.h"
#include "document/preferences.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "zolf/content_color_spaces.h"
#include "zolf/cos.h"
#include "zolf/errors.h"

using zolf::svg::ClipConverter;

_t_PDESVGContent::_t_PDESVGContent(_t_PDEContainer& container, const KSFixedRect* frame)
    : container_(&container), raster_dpi_(zolf::Prefs().raster_dpi) {
  root_ = zolf::svg::CreateConverter(&container, frame, nullptr, this);
  zolf::svg::BuildConverter(*root_);
}

_t_PDESVGContent::~_t_PDESVGContent() = default;

bool _t_PDESVGContent::ClipVisible(_t_PDEClip* clip, const KSFixedRect& frame) {
  const auto found = clip_index_.find(clip);
  if (found != clip_index_.end()) return found->second->visible() && !found->second->ids().empty();
  auto made = std::make_unique<ClipConverter>(clip, frame, this);
  zolf::svg::BuildConverter(*made);
  ClipConverter* converter = made.get();
  clips_.push_back(std::move(made));
  clip_index_.emplace(clip, converter);
  return converter->visible() && !converter->ids().empty();
}

bool _t_PDESVGContent::ClipMeetsFrame(_t_PDEClip* clip) const {
  return clip_index_.at(clip)->visible();
}

const zolf::Vector<uint32_t>& _t_PDESVGContent::ClipIds(_t_PDEClip* clip) {
  return clip_index_.at(clip)->ids();
}

namespace {

uint64_t ImageKey(CosObj image) {
  const zolf::FileObjNumAndGen place = zolf::CosObjGetIDAndGeneration(image);
  return (uint64_t{place.number} << 16) | place.generation;
}

}  // namespace

void _t_PDESVGContent::RegisterImageName(CosObj image, KSAtom filter) {
  const uint64_t key = ImageKey(image);
  if (image_names_.contains(key)) return;
  const char* extension = filter == zolf::atoms::DCTDecode     ? "jpg"
                          : filter == zolf::atoms::FlateDecode ? "bmp"
                                                               : "XYZ";
  const zolf::FileObjNumAndGen place = zolf::CosObjGetIDAndGeneration(image);
  std::string name;
  zolf::svg::AppendFormat(name, "Obj_%lu_%u.%s", static_cast<unsigned long>(place.number),
                          static_cast<unsigned>(place.generation), extension);
  image_names_.emplace(key, std::move(name));
}

const std::string* _t_PDESVGContent::GetImageName(CosObj image) const {
  const auto found = image_names_.find(ImageKey(image));
  return found == image_names_.end() ? nullptr : &found->second;
}

bool _t_PDESVGContent::WriteSVG(std::string& out) {
  zolf::svg::AppendHeader(out);
  // The log has a header of its own and closes its root itself, when it closes: it takes the
  // rest of the document as it is written, with the comments made on the way in their places.
  log_.Follow(out);
  // A document written while the log is open names it.
  if (log_.IsOpen()) zolf::svg::AppendFormat(out, "<!-- %s -->\n", log_.name().c_str());
  const zolf::ScopeExit unfollow([&] { log_.Unfollow(); });
  zolf::svg::AppendRootElement(out, root_->frame(), raster_dpi_);
  if (!clips_.empty()) {
    log_.Comment("Outputting our Clip paths");
    out += "<defs>\n";
    for (const auto& clip : clips_) {
      if (clip->visible()) clip->Write(out);
    }
    out += "</defs>\n";
  }
  log_.Comment("Outputting our Content");
  if (root_->Shown()) root_->Write(out);
  log_.Unfollow();
  out += "</svg>\n";
  return !error_;
}

int32_t _t_PDESVGContent::WriteToFile(KSFile file, uint32_t) {
  zolf::Require(file != nullptr);
  std::string text;
  const bool whole = WriteSVG(text);
  for (size_t at = 0; at < text.size();) {
    const auto piece = static_cast<int32_t>(std::min<size_t>(text.size() - at, 1 << 30));
    const int32_t wrote = KSFileWrite(file, text.data() + at, piece);
    zolf::Require(wrote == piece, kErrFileWrite);
    at += static_cast<size_t>(piece);
  }
  KSFileFlush(file);
  return whole ? 0 : 1;
}

namespace zolf {

namespace {

bool PatternColored(const PDEColorSpec& spec) {
  if (!spec.space) return false;
  return PDEColorSpaceGetName(spec.space) == atoms::Pattern;
}

}  // namespace

bool PDEElementCanConvertToSVG(_t_PDEElement& element) {
  if (element.GetType() == kPDEPath) {
    // SVG has no pattern paint: a Pattern space in either colour refuses the path, even in a
    // colour that this path does not paint with.
    PDEGraphicState state{};
    element.GetGState(&state, sizeof state);
    return !PatternColored(state.fill) && !PatternColored(state.stroke);
  }
  if (element.GetType() != kPDEContainer) return false;
  // A container that was never given a content has nothing to convert; an empty one has.
  const Ref<_t_PDEContent> content = element.GetContent();
  if (!content) return false;
  const ContentDepth depth;
  for (int32_t i = 0; i < content->size(); ++i) {
    _t_PDEElement* member = content->Get(i);
    if (member && !PDEElementCanConvertToSVG(*member)) return false;
  }
  return true;
}

Ref<_t_PDESVGContent> PDEElementToSVGContent(_t_PDEElement& element, const KSFixedRect* frame) {
  if (element.GetType() != kPDEContainer || !PDEElementCanConvertToSVG(element)) return nullptr;
  return PDEContainerToSVGContent(static_cast<_t_PDEContainer&>(element), frame);
}

Ref<_t_PDESVGContent> PDEContainerToSVGContent(_t_PDEContainer& container,
                                               const KSFixedRect* frame) {
  return MakeRef<_t_PDESVGContent>(container, frame);
}

int32_t PDESVGContentWriteToFile(_t_PDESVGContent& svg, KSFile file, uint32_t flags) {
  return svg.WriteToFile(file, flags);
}

}  // namespace zolf
