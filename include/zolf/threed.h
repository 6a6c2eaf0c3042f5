// 3D and RichMedia annotations (ISO 32000-1, 13.6): the pictures handed to the 3D run time.
#ifndef ZOLF_THREED_H_
#define ZOLF_THREED_H_

#include "zolf/atom.h"
#include "zolf/cos.h"
#include "zolf/stream.h"

/* A colour of a view: space 0 DeviceGray, 1 DeviceRGB, 2 DeviceCMYK; components 16.16 fixed. */
typedef struct PD3DColorValueRec {
  uint16_t space;
  KSFixed value[4];
} PD3DColorValueRec;

/* A view's settings as the "PD3D" table's view selectors read and write them. Atoms are -1 where
 * the view has no name for the field (MS, the projection's Subtype, its scale mode); mScale is
 * the orthographic scale for projection O, the projection scale otherwise; the field of view is
 * in degrees; mRenderMode and mLighting are the codes of the render-mode and lighting names. */
typedef struct PD3DViewParamsRec {
  uint32_t mReserved;
  KSAtom mMatrixSpecifier;
  double mMatrix[12];
  KSAtom mProjection;
  uint16_t mHasProjection;
  uint16_t mHasClipping;
  double mFar;
  double mNear;
  double mFieldOfView;
  double mScale;
  KSAtom mScaleMode;
  uint16_t mHasBackground;
  PD3DColorValueRec mBackgroundColor;
  uint16_t mBackgroundEntire;
  double mCenterOfOrbit;
  int32_t mRenderMode;
  int32_t mLighting;
} PD3DViewParamsRec;

// An image XObject of 1 to 8 bits in DeviceGray or DeviceRGB, directly or through an Indexed
// table, as a pixel image: a 512-byte header (magic 474, then 0, 8, the channel count, width,
// height and the channel count again, each 16-bit big-endian), then one byte a sample, bottom
// row first, each channel a plane or, when `interleaved` is set, each pixel's channels together.
// An SMask adds an alpha channel, scaled to the image. The caller closes the stream; NULL for any
// other image or object.
ZOLF_API KSStm PD3DGetRGBAStmFromImage(CosObj image, KSBool interleaved);

#endif  // ZOLF_THREED_H_
