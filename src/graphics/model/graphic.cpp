/*
 * Fills in a leaf or a group's attributes for one simple use; fields not set here keep their
 * defaults.
 */
#include "graphics/model/graphic.h"

namespace zolf::vexel {

Leaf Leaf::ForImage(Ref<const Image> image, const Matrix& matrix) {
  Leaf leaf;
  leaf.shape = Shape::ImageArea();
  // One matrix for both keeps the image exactly on its square.
  leaf.matrix = leaf.paint_matrix = matrix;
  leaf.paint = Paint::Make(ImagePaint{std::move(image)});
  return leaf;
}

GroupAttributes GroupAttributes::ForClip(Ref<const Shape> clip, const Matrix& clip_matrix) {
  GroupAttributes attributes;
  attributes.clip = std::move(clip);
  attributes.clip_matrix = clip_matrix;
  return attributes;
}

}  // namespace zolf::vexel
