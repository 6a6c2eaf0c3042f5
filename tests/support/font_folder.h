// Installed fonts as a test wants them: the faces of one folder, in force for a scope.
#pragma once

#include <string>

#include "glyphs/font_set.h"
#include "runtime/memory.h"

namespace zolf::test {

// While it lives, the faces in `folder` are the thread's installed fonts; the set that was in
// force before comes back at its end.
class FontFolderInForce {
 public:
  explicit FontFolderInForce(const std::string& folder);
  ~FontFolderInForce();
  FontFolderInForce(const FontFolderInForce&) = delete;
  FontFolderInForce& operator=(const FontFolderInForce&) = delete;

 private:
  Ref<GXFontSet> previous_;
};

}  // namespace zolf::test
