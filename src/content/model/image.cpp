#include "content/model/image.h"

#include <algorithm>
#include <utility>

using namespace zolf;

namespace zolf {

bool PDEBoxMeetsRect(const KSFixedRect& box, KSFixedRect rect) {
  if (rect.left == rect.right || rect.top == rect.bottom) return false;
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.bottom > rect.top) std::swap(rect.bottom, rect.top);
  return rect.left <= box.right && box.left <= rect.right && rect.bottom <= box.top &&
         box.bottom <= rect.top;
}

}  // namespace zolf
