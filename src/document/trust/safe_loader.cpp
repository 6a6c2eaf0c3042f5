#include "document/trust/safe_loader.h"

#include "platform/module.h"
#include "values/text/text_ptr.h"

namespace zolf {

void* SafeLoadModule(const char16_t* name) {
  return name ? SafeLoadModuleA(
                    Utf8Of(TextPtr(KSTextFromUnicode(name, kKSUTF16HostEndian)).get()).c_str())
              : nullptr;
}

void* SafeLoadModuleA(const char* name) {
  if (!name) return nullptr;
  const char* slash = std::strrchr(name, '/');
  if (slash && name[0] != '/') name = slash + 1;
  return *name ? platform::Module(name).Release() : nullptr;
}

}  // namespace zolf
