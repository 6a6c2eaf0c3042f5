// A container of page content as a standalone SVG 1.1 document: the converter tree that mirrors
// the container's elements, the clip definitions it refers to, and the names of its images.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "content/model/containers.h"
#include "content/model/object.h"
#include "content/svg/svg_output.h"
#include "runtime/containers.h"
#include "zolf/file.h"

namespace zolf::svg {

class Converter;
class ClipConverter;

}  // namespace zolf::svg

struct _t_PDESVGContent : _t_PDEObject {
  static constexpr PDEType kType = kPDESVGContent;

  // Builds the whole tree. Without `frame` the container's box is the frame.
  _t_PDESVGContent(_t_PDEContainer& container, const KSFixedRect* frame);
  ~_t_PDESVGContent() override;

  PDEType GetType() const override { return kPDESVGContent; }
  const char* GetTypeName() const override { return "PDESVGContent"; }

  // Whether the clip takes part for an element of this frame: made and hit-tested on first need.
  bool ClipVisible(_t_PDEClip* clip, const KSFixedRect& frame);
  // Whether any member of a clip met before meets the frame of its first element.
  bool ClipMeetsFrame(_t_PDEClip* clip) const;
  // The numbers of the clip's clipPath definitions, one for each path among its members.
  const zolf::Vector<uint32_t>& ClipIds(_t_PDEClip* clip);
  // The number the next clipPath definition gets; numbers run in the order clips are met.
  uint32_t NextClipId() { return next_clip_id_++; }

  void RegisterImageName(CosObj image, KSAtom filter);
  // Null without a registered name.
  const std::string* GetImageName(CosObj image) const;
  void SetError() { error_ = true; }
  bool error() const { return error_; }

  // The document, as text; answers whether every element could be converted.
  bool WriteSVG(std::string& out);
  // 0 when the file holds a document in which everything converted, else 1. Raises
  // kErrFileWrite when the file takes less than the whole.
  int32_t WriteToFile(KSFile file, uint32_t flags);

  zolf::svg::Log& log() { return log_; }

 private:
  zolf::Ref<_t_PDEContainer> container_;
  zolf::svg::Log log_;
  std::unique_ptr<zolf::svg::Converter> root_;
  zolf::Vector<std::unique_ptr<zolf::svg::ClipConverter>> clips_;  // in the order met
  std::unordered_map<const _t_PDEClip*, zolf::svg::ClipConverter*> clip_index_;
  std::unordered_map<uint64_t, std::string> image_names_;  // by object number and generation
  uint32_t next_clip_id_ = 1;
  uint32_t raster_dpi_;  // the thread's preference when the tree was built
  bool error_ = false;
};

namespace zolf {

// Whether every element of the container converts: paths without pattern colours, and containers
// of such elements.
bool PDEElementCanConvertToSVG(_t_PDEElement& element);

// The SVG of a container that can convert, with the caller's reference, or null for an element
// that is no container or holds what does not convert. `frame`, in page space, or null for the
// container's box.
Ref<_t_PDESVGContent> PDEElementToSVGContent(_t_PDEElement& element, const KSFixedRect* frame);
// The same without the check: text, images and shadings take part.
Ref<_t_PDESVGContent> PDEContainerToSVGContent(_t_PDEContainer& container,
                                               const KSFixedRect* frame = nullptr);
int32_t PDESVGContentWriteToFile(_t_PDESVGContent& svg, KSFile file, uint32_t flags);

}  // namespace zolf
