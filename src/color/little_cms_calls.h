// Little CMS's calls, reached through the library loaded on first use: only colour management needs
// it, and loading it with the library would map it into every process.
#pragma once

#include <lcms2.h>

// Each call that the library makes, named without its "cms" prefix.
#define ZOLF_LITTLE_CMS_CALLS(X)     \
  X(AdaptToIlluminant)               \
  X(BuildGamma)                      \
  X(BuildTabulatedToneCurve16)       \
  X(CloseProfile)                    \
  X(CreateExtendedTransform)         \
  X(CreateLab4Profile)               \
  X(CreateProfilePlaceholder)        \
  X(CreateTransform)                 \
  X(CreateXYZProfile)                \
  X(Create_sRGBProfile)              \
  X(D50_XYZ)                         \
  X(DeleteTransform)                 \
  X(DoTransform)                     \
  X(EvalToneCurveFloat)              \
  X(Float2LabEncodedV2)              \
  X(FormatterForColorspaceOfProfile) \
  X(FreeToneCurve)                   \
  X(GetColorSpace)                   \
  X(GetDeviceClass)                  \
  X(GetEncodedCMMversion)            \
  X(GetPCS)                          \
  X(GetProfileInfoASCII)             \
  X(IsIntentSupported)               \
  X(IsTag)                           \
  X(LabEncoded2FloatV2)              \
  X(LinkTag)                         \
  X(MLUalloc)                        \
  X(MLUfree)                         \
  X(MLUsetASCII)                     \
  X(OpenProfileFromMem)              \
  X(PipelineAlloc)                   \
  X(PipelineFree)                    \
  X(PipelineInsertStage)             \
  X(ReadTag)                         \
  X(SaveProfileToMem)                \
  X(SetColorSpace)                   \
  X(SetDeviceClass)                  \
  X(SetPCS)                          \
  X(SetProfileVersion)               \
  X(StageAllocCLut16bit)             \
  X(StageAllocToneCurves)            \
  X(StageSampleCLut16bit)            \
  X(WriteTag)

namespace zolf::kce {

struct LittleCmsCalls {
#define ZOLF_CMS_MEMBER(name) decltype(&cms##name) name = nullptr;
  ZOLF_LITTLE_CMS_CALLS(ZOLF_CMS_MEMBER)
#undef ZOLF_CMS_MEMBER
};

// The calls, the library loaded on the first use in the process and kept loaded. Raises
// kErrResourceLoad, with a line on the module as its detail, when it cannot be loaded or lacks
// one of them.
const LittleCmsCalls& LittleCms();

}  // namespace zolf::kce
