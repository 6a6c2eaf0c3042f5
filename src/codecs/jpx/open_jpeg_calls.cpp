#include "codecs/jpx/open_jpeg_calls.h"

#include <string>

#include "runtime/companion_library.h"

namespace zolf::jpx {
namespace {

struct OpenJpegLibrary {
  static constexpr char kFile[] = "libopenjp2.so.7";
  static void Find(const platform::Module& module, OpenJpegCalls& calls, std::string& failure) {
#define ZOLF_FIND(name) ZOLF_FIND_CALL(opj_, name)
    ZOLF_OPEN_JPEG_CALLS(ZOLF_FIND)
#undef ZOLF_FIND
  }
};

}  // namespace

const OpenJpegCalls& OpenJpeg() { return CompanionCalls<OpenJpegCalls, OpenJpegLibrary>(); }

}  // namespace zolf::jpx
