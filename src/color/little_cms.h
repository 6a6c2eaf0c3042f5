// Owning handles for Little CMS objects. Only the colour engine's own sources include this.
#pragma once

#include <lcms2.h>

#include <memory>

#include "runtime/containers.h"

namespace zolf::kce {

struct LcmsDeleter {
  void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
  void operator()(cmsPipeline* pipeline) const { cmsPipelineFree(pipeline); }
  void operator()(cmsMLU* text) const { cmsMLUfree(text); }
};
struct LcmsProfileDeleter {
  void operator()(cmsHPROFILE profile) const { cmsCloseProfile(profile); }
};
struct LcmsTransformDeleter {
  void operator()(cmsHTRANSFORM transform) const { cmsDeleteTransform(transform); }
};

template <typename T>
using Lcms = std::unique_ptr<T, LcmsDeleter>;
using LcmsProfile = std::unique_ptr<void, LcmsProfileDeleter>;
using LcmsTransform = std::unique_ptr<void, LcmsTransformDeleter>;

// An open profile is not safe for two threads, so everybody opens their own. Null when refused.
inline LcmsProfile OpenLcmsProfile(ByteSpan icc) {
  if (icc.empty() || icc.size() > UINT32_MAX) return nullptr;
  return LcmsProfile(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
}

}  // namespace zolf::kce
