#include "support/font_folder.h"

#include <gtest/gtest.h>

#include "content/fonts/sys_font.h"

namespace zolf::test {

FontFolderInForce::FontFolderInForce(const std::string& folder) : previous_(SysFontContext()) {
  const Ref<GXFontSet> context = MakeRef<GXFontSet>();
  context->AddDirectory(String(folder));
  EXPECT_EQ(SetSysFontContext(context.get()), 0);
}

FontFolderInForce::~FontFolderInForce() { EXPECT_EQ(SetSysFontContext(previous_.get()), 0); }

}  // namespace zolf::test
