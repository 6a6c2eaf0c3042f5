// Little CMS's calls, reached through the library loaded on first use: only colour management needs
// it, and loading it with the library would map it into every process.
#pragma once

#include <lcms2.h>
#include "runtime/companion_library.h"

// Each call that the library makes, as its prefix "cms" and the name without it.
#define ZOLF_LITTLE_CMS_CALLS(X)          \
  X(cms, AdaptToIlluminant)               \
  X(cms, BuildGamma)                      \
  X(cms, BuildTabulatedToneCurve16)       \
  X(cms, CloseProfile)                    \
  X(cms, CreateExtendedTransform)         \
  X(cms, CreateLab4Profile)               \
  X(cms, CreateProfilePlaceholder)        \
  X(cms, CreateTransform)                 \
  X(cms, CreateXYZProfile)                \
  X(cms, Create_sRGBProfile)              \
  X(cms, D50_XYZ)                         \
  X(cms, DeleteTransform)                 \
  X(cms, DoTransform)                     \
  X(cms, EvalToneCurveFloat)              \
  X(cms, Float2LabEncodedV2)              \
  X(cms, FormatterForColorspaceOfProfile) \
  X(cms, FreeToneCurve)                   \
  X(cms, GetColorSpace)                   \
  X(cms, GetDeviceClass)                  \
  X(cms, GetEncodedCMMversion)            \
  X(cms, GetPCS)                          \
  X(cms, GetProfileInfoASCII)             \
  X(cms, IsIntentSupported)               \
  X(cms, IsTag)                           \
  X(cms, LabEncoded2FloatV2)              \
  X(cms, LinkTag)                         \
  X(cms, MLUalloc)                        \
  X(cms, MLUfree)                         \
  X(cms, MLUsetASCII)                     \
  X(cms, OpenProfileFromMem)              \
  X(cms, PipelineAlloc)                   \
  X(cms, PipelineFree)                    \
  X(cms, PipelineInsertStage)             \
  X(cms, ReadTag)                         \
  X(cms, SaveProfileToMem)                \
  X(cms, SetColorSpace)                   \
  X(cms, SetDeviceClass)                  \
  X(cms, SetPCS)                          \
  X(cms, SetProfileVersion)               \
  X(cms, StageAllocCLut16bit)             \
  X(cms, StageAllocToneCurves)            \
  X(cms, StageSampleCLut16bit)            \
  X(cms, WriteTag)

namespace zolf::kce {

struct LittleCmsCalls {
  ZOLF_LITTLE_CMS_CALLS(ZOLF_CALL_MEMBER)
};

// The calls, the library loaded on the first use in the process and kept loaded. Raises
// kErrResourceLoad, with a line on the module as its detail, when it cannot be loaded or lacks
// one of them.
const LittleCmsCalls& LittleCms();

}  // namespace zolf::kce
