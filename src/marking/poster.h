// Posters: the normal appearance that viewers and printers show for an annotation whose content
// they cannot play (a 3D model, a media clip), made from a page-content element.
#pragma once

#include "zolf/annot.h"
#include "zolf/content_objects.h"
#include "zolf/cos.h"

namespace zolf {

// How the poster is framed: a black line of `width` whole points inside its edges; 0 for none.
struct PosterBorder {
  int32_t reserved = 0;
  int32_t width = 0;
};

// The poster form in `doc`: a form element's own stream (without border), else a new form that
// shows the element at the lower left of `box`, unscaled. Raises what placing and writing raise.
CosObj PDCDPosterForm(CosDoc doc, PDEElement element, const KSFixedRect& box,
                      const PosterBorder* border);

// Makes the poster the annotation's normal appearance; false, with the failure logged, when it
// cannot be made or the annotation is no dictionary.
bool PDAnnotSetPosterAppearance(PDAnnot annot, PDEElement element, const PosterBorder* border);

// Sets /AP /N to the stream (copied into the annotation's document when it is another's) and /F
// to print and read-only. False unless the annotation is a dictionary and `stream` a stream.
bool PDAnnotSetNormalAppearance(PDAnnot annot, CosObj stream);

}  // namespace zolf
