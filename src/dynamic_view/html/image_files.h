// Image files made from a document for its alternate renditions: the picture of an image
// object in a requested format, and embedded files drawn from a marked-content container or
// from a structure element's content.
#pragma once

#include <string>
#include <string_view>

#include "zolf/content_objects.h"
#include "zolf/cos.h"
#include "zolf/page.h"
#include "zolf/stream.h"
#include "zolf/text.h"

namespace zolf::dynamic_view {

// The text after the last "." of a format name ("" without one); `mime` becomes the type of
// "jpeg", "jpg", "png" and "gif", compared case-sensitively, and stays as it was otherwise.
std::string DVImageFormatInfo(std::string_view format, std::string& mime);

// A stream over the image in the format that `format` ends in, the caller's to close, and its
// MIME type into `mime` (which may be null); null when there is nothing to read. A DCT-encoded
// image asked for as JPEG gives its stored bytes.
KSStm DVOpenImageData(KSText format, CosObj image, KSText mime);

// A new embedded file in the page's document holding the picture of a marked-content container
// in the format that `format` ends in ("jpeg", "jpg", "png", "gif"; "svg" or none for SVG); the
// null object for another element or format, or when it cannot be made. `unused` is not read.
CosObj PDAlternatesContentToImageFile(PDEObject element, PDPage page, KSText format);
CosObj PDAlternatesContentToImageFileEx(PDEObject element, PDPage page, KSText format,
                                        CosObj unused);

// A new embedded file in the element's document holding the picture of the element's content,
// which must lie on one page; the null object otherwise.
CosObj RavloStructElemToImageFile(CosObj element, KSText format);

}  // namespace zolf::dynamic_view
