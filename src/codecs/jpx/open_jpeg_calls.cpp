#include "codecs/jpx/open_jpeg_calls.h"

#include <string>

#include "platform/module.h"
#include "runtime/error.h"
#include "runtime/immortal.h"

namespace zolf::jpx {
namespace {

constexpr char kOpenJpegFile[] = "libopenjp2.so.7";

struct LoadedOpenJpeg {
  LoadedOpenJpeg() : module(kOpenJpegFile, failure) {
    if (!module) return;
#define ZOLF_OPJ_FIND(name)                                      \
  calls.name = module.Find<decltype(&opj_##name)>("opj_" #name); \
  if (!calls.name && failure.empty()) failure = "it has no opj_" #name;
    ZOLF_OPEN_JPEG_CALLS(ZOLF_OPJ_FIND)
#undef ZOLF_OPJ_FIND
  }

  std::string failure;  // why it cannot be used; empty when it can
  platform::Module module;
  OpenJpegCalls calls;
};

}  // namespace

const OpenJpegCalls& OpenJpeg() {
  // Loaded once and never let go; a failed load is not tried again.
  static Immortal<LoadedOpenJpeg> library;
  if (!library->failure.empty()) [[unlikely]] {
    RaiseWithDetail(kErrResourceLoad, platform::DescribeModuleFailure(
                                          kOpenJpegFile, {"the loader's path"}, library->failure));
  }
  return library->calls;
}

}  // namespace zolf::jpx
