// Owning handles for Little CMS objects. Only the colour engine's own sources include this.
#pragma once

#include <memory>

#include "color/little_cms_calls.h"
#include "runtime/containers.h"

namespace zolf::kce {

struct LcmsDeleter {
  void operator()(cmsToneCurve* curve) const { LittleCms().FreeToneCurve(curve); }
  void operator()(cmsPipeline* pipeline) const { LittleCms().PipelineFree(pipeline); }
  void operator()(cmsMLU* text) const { LittleCms().MLUfree(text); }
};
struct LcmsProfileDeleter {
  void operator()(cmsHPROFILE profile) const { LittleCms().CloseProfile(profile); }
};
struct LcmsTransformDeleter {
  void operator()(cmsHTRANSFORM transform) const { LittleCms().DeleteTransform(transform); }
};

template <typename T>
using Lcms = std::unique_ptr<T, LcmsDeleter>;
using LcmsProfile = std::unique_ptr<void, LcmsProfileDeleter>;
using LcmsTransform = std::unique_ptr<void, LcmsTransformDeleter>;

// An open profile is not safe for two threads, so everybody opens their own. Null when refused.
inline LcmsProfile OpenLcmsProfile(ByteSpan icc) {
  if (icc.empty() || icc.size() > UINT32_MAX) return nullptr;
  return LcmsProfile(
      LittleCms().OpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
}

}  // namespace zolf::kce
