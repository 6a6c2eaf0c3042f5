#include "support/font_folder.h"

#include <gtest/gtest.h>

#include "content/fonts/sys_font.h"

namespace zolf::test {

FontFolderInForce::FontFolderInForce(const std::string& folder)
    : previous_(PDSysFontGetFontContext()) {
  const Ref<GXFontSet> context = MakeRef<GXFontSet>();
  context->AddDirectory(String(folder));
  EXPECT_EQ(PDSysFontSetFontContext(context.get()), 0);
}

FontFolderInForce::~FontFolderInForce() { EXPECT_EQ(PDSysFontSetFontContext(previous_.get()), 0); }

}  // namespace zolf::test
