// The kinds into which the visitors of resources sort what they are handed.
#pragma once

#include <cstdint>

#include "zolf/cos.h"

namespace zolf {

enum class CosResourceKind : int32_t {
  kBlackGeneration,
  kColorSpace,
  kDataSource,
  kExtGState,
  kFont,
  kForm,
  kShadingFunction,
  kHalftone,
  kImage,
  kInlineImage,
  kMadePattern,
  kPage,
  kPattern,
  kFunction,
  kProcSet,
  kProperties,
  kPostScript,
  kShading,
  kSpotFunction,
  kTintTransform,
  kTransferFunction,
  kUndercolorRemoval,
  kUnknown,
};

KSAtom CosResourceKindAtom(CosResourceKind kind);
// The category under which PostScript output knows the kind; null if there is none.
const char* CosResourceKindName(CosResourceKind kind);
// The kind that a key or category stands for. Only for XObject is the object looked at.
CosResourceKind CosResourceKindOf(KSAtom atom, CosObj object);

}  // namespace zolf
