#include "color/little_cms_calls.h"

#include <string>

#include "runtime/companion_library.h"

namespace zolf::kce {
namespace {

struct LittleCmsLibrary {
  static constexpr char kFile[] = "liblcms2.so.2";
  static void Find(const platform::Module& module, LittleCmsCalls& calls, std::string& failure) {
#define ZOLF_FIND(name) ZOLF_FIND_CALL(cms, name)
    ZOLF_LITTLE_CMS_CALLS(ZOLF_FIND)
#undef ZOLF_FIND
  }
};

}  // namespace

const LittleCmsCalls& LittleCms() { return CompanionCalls<LittleCmsCalls, LittleCmsLibrary>(); }

}  // namespace zolf::kce
