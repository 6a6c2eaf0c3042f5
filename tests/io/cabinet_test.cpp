#include "io/files/path_name.h"
#include "io/streams/memory_streams.h"
#include "runtime/atoms.h"
#include "support/files.h"
#include "support/library.h"
#include "values/cabinet/cab_ptr.h"
#include "values/text/text_ptr.h"
#include "zolf/cabinet_io.h"

namespace zolf {
namespace {

using namespace std::string_view_literals;

std::string TextOf(KSCab cab) {
  Bytes bytes;
  KSCabWriteToStream(cab, OpenMemoryWriter(bytes).get());
  return {bytes.begin(), bytes.end()};
}

CabPtr Read(std::string_view text) {
  return CabPtr(KSCabReadFromStream(OpenMemoryReader(AsBytes(text)).get()));
}

TEST(Cabinet, RefusesToContainItself) {
  const CabPtr cab(KSCabNew());
  KSCabPutInt(cab.get(), "a:b", 1);
  EXPECT_RAISES(kErrBadParameter, KSCabPutCab(cab.get(), "c", cab.get()));
  EXPECT_RAISES(kErrBadParameter, KSCabPutCab(KSCabGetCab(cab.get(), "a"), "c", cab.get()));
}

TEST(CabinetText, HasAFixedLayoutAndKeepsEveryValue) {
  const CabPtr cab(KSCabNew());
  KSCabPutInt(cab.get(), "a", 1);
  KSCabPutBool(cab.get(), "b:c", true);
  KSCabPutInt64(cab.get(), "wide", 1);
  EXPECT_EQ(TextOf(cab.get()), "<</a [/i 1]\n/b [/c <<\t/c [/b true]\n>>]\n>>");

  KSCabRemove(cab.get(), "wide");
  KSCabPutUns(cab.get(), "with space", UINT32_MAX);
  KSCabPutDouble(cab.get(), "d", -0.1);
  KSCabPutAtom(cab.get(), "atom", Intern("a b#c"));
  CabPutString(cab.get(), "s", ")(\\\r\n");
  CabPutTextCopy(cab.get(), "t", TextFromUtf8("größer ≥").get());
  CabPutBinary(cab.get(), "r", "\0\xFF"sv);
  CabPutBinary(cab.get(), "empty", "");
  KSCabPutNull(cab.get(), "n");
  EXPECT_TRUE(KSCabEqual(Read(TextOf(cab.get())).get(), cab.get()));

  const CabPtr loose = Read("% note\n<</s[/s(a\\101\\\n\r\n)]/h[/s<41 424>]>>");
  EXPECT_STREQ(KSCabGetString(loose.get(), "s"), "aA\n");
  EXPECT_STREQ(KSCabGetString(loose.get(), "h"), "AB");
}

TEST(CabinetText, MalformedTextGivesNull) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<</a[/c";
  for (const char* text : {"", "[", "<</a[/i 5.0]>>", "<</a[/i 2147483648]>>", "<</a[/z 1]>>",
                           "<</a[/i 1>>", "<</a[/s(", "<</a$[/i 1]>>", deep.c_str()}) {
    EXPECT_FALSE(Read(text)) << std::string_view(text).substr(0, 40);
  }
}

TEST(CabinetPaths, AreMadeAgainFromTextAndHaveProperties) {
  const test::TempFolder folder;
  test::WriteFile(folder / "file", "0123456789");
  const PathName file = PathName::FromString((folder / "file").c_str());
  const CabPtr cab(KSCabNew());
  KSCabPutPathName(cab.get(), "p", nullptr, KSFileSysCopyPathName(nullptr, file.GetKSPathName()));

  const CabPtr back = Read(TextOf(cab.get()));
  KSFileSys fs;
  KSPathName path;
  KSCabDetachPathName(back.get(), "p", &fs, &path);
  const PathName detached = PathName::Adopt(fs, path);
  EXPECT_TRUE(detached.IsSameFile(file));
  EXPECT_EQ(KSCabNumEntries(back.get()), 0);

  const CabPtr wanted = Read("<</fileSize[/n null]/other[/n null]>>");
  EXPECT_EQ(KSFileSysGetItemPropsAsCab(fs, path, wanted.get()), kNoError);
  EXPECT_EQ(TextOf(wanted.get()), "<</fileSize [/u 10]\n>>");

  KSFileSysItemPropsRec props = {.size = offsetof(KSFileSysItemPropsRec, fileSizeHigh),
                                 .fileSizeHigh = 7};
  EXPECT_EQ(KSFileSysConvertCabToItemProps(&props, wanted.get()), kNoError);
  EXPECT_EQ(props.fileSize, 10u);
  EXPECT_EQ(props.fileSizeHigh, 7u);
}

}  // namespace
}  // namespace zolf
