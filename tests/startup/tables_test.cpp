#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "cos/objects/handle.h"
#include "document/security/permissions.h"
#include "runtime/atoms.h"
#include "runtime/hft.h"
#include "runtime/thread.h"
#include "support/library.h"
#include "zolf/action.h"
#include "zolf/alternates.h"
#include "zolf/content_elements.h"
#include "zolf/content_objects.h"
#include "zolf/cos.h"
#include "zolf/cos_doc.h"
#include "zolf/document.h"
#include "zolf/dynamic_view.h"
#include "zolf/page.h"
#include "zolf/page_edit.h"
#include "zolf/page_objects.h"
#include "zolf/save.h"
#include "zolf/trees.h"

namespace zolf {
namespace {

constexpr uint32_t kModelVersion = 0xD0000;
constexpr int kSetInfo = 105;
constexpr int kUnfilled = 277;

template <auto Function>
auto EntryLike(HFT table, int selector) {
  return reinterpret_cast<decltype(Function)>(table[selector]);
}

TEST(Tables, OnlyTheClientsFormAsksForPermission) {
  const HFT client = KSGetHFTByNameAndVersion(atoms::PDModel, kModelVersion);
  const HFT unchecked = KSGetHFTByNameAndVersionEx(atoms::PDModel, kModelVersion);
  const PDDoc doc = PDDocCreate();
  EntryLike<PDDocSetInfo>(client, kSetInfo)(doc, "Title", "a", 1);

  PDDocDenyPermission(doc, kPDPermObjDoc, kPDPermOpModify);
  EXPECT_RAISES(kErrNotPermitted, EntryLike<PDDocSetInfo>(client, kSetInfo)(doc, "Title", "bb", 2));
  EXPECT_EQ(PDDocGetInfo(doc, "Title", nullptr, 0), 1);
  EntryLike<PDDocSetInfo>(unchecked, kSetInfo)(doc, "Title", "ccc", 3);
  EXPECT_EQ(PDDocGetInfo(doc, "Title", nullptr, 0), 3);

  EXPECT_RAISES(kErrUnfilledSelector, client[kUnfilled]());
  PDDocClose(doc);
}

// A new action with no document or no type is told to the assert hook before it is asked for.
TEST(Tables, TheClientsNewActionReportsAMissingDocumentOrType) {
  static std::vector<std::string> heard;
  heard.clear();
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  const HFT client = KSGetHFTByNameAndVersion(atoms::PDModel, kModelVersion);
  const auto new_action = EntryLike<PDActionNew>(client, 1);
  const PDDoc doc = PDDocCreate();
  EXPECT_TRUE(CosObjGetType(new_action(doc, atoms::GoTo)) == kCosDict);
  EXPECT_TRUE(heard.empty());
  Try([&] { new_action(doc, KSAtomNull); });
  Try([&] { new_action(nullptr, atoms::GoTo); });
  PDDocDenyPermission(doc, kPDPermObjDoc, kPDPermOpModify);
  EXPECT_RAISES(kErrNotPermitted, new_action(doc, atoms::GoTo));
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(heard, (std::vector<std::string>{"type != KSAtomNull", "doc"}));
  PDDocClose(doc);
}

// The library's tables as a plug-in sees them: name, version, selectors, whether a second form
// without permission checks comes from the same server, and the selectors the interface leaves
// empty.
struct BuiltInTable {
  KSAtom name;
  uint32_t version;
  int32_t count;
  bool two_forms;
  std::vector<int32_t> unfilled;
};

const BuiltInTable kBuiltInTables[] = {
    {atoms::Core, 0x50000, 14, false, {}},
    {KSAtomFromString("KestSupport"), 0xA0000, 130, false, {}},
    {KSAtomFromString("KSExternalWarningHandler"), 0x70000, 4, false, {}},
    {atoms::Cos, 0x90000, 109, false, {}},
    {atoms::PDModel, 0x800D0000, 670, true, {277, 278, 279, 289}},
    {KSAtomFromString("RaroRudu"), 0x800D0000, 549, true, {5, 81, 89, 130, 138, 375, 399, 400}},
    {KSAtomFromString("CustomTool"), 0xB0000, 4, true, {}},
    {KSAtomFromString("KSExtra"), 0x90000, 148, false, {}},
    {KSAtomFromString("PDSRead"), 0xD0000, 53, false, {}},
    {KSAtomFromString("PDSWrite"), 0xD0000, 54, true, {}},
    {KSAtomFromString("ZolfLibrary"), 0xD0000, 56, false, {}},
    {KSAtomFromString("ZolfPriv"), 0xB0000, 67, false, {10}},
    {KSAtomFromString("KestColorHFT"), 0xC0000, 64, false, {12}},
    {KSAtomFromString("PagePDEContent"), 0x60000, 15, true, {}},
    {KSAtomFromString("ZEZOvodRead"), 0xC0000, 164, true, {}},
    {KSAtomFromString("ZEZOvodWrite"), 0xA0000, 168, true, {}},
    {KSAtomFromString("ZEZOvodPrivate"), 0x80000, 36, true, {4, 5}},
    {KSAtomFromString("PDSysFont"), 0x40000, 15, true, {}},
    {KSAtomFromString("PDAlternatesPrivate"), 0x800D0000, 55, false, {}},
    {KSAtomFromString("PDDynamicViewPrivate"), 0x800D0000, 33, false, {}},
    {KSAtomFromString("RavloCreationPrivate"), 0x800D0000, 30, false, {}},
};

// The entries of the client's form that ask for a permission first.
const std::map<std::string_view, std::set<int32_t>> kCheckedSelectors = {
    {"PDModel", {1,   14,  85,  105, 110, 111, 143, 145, 147, 153, 154, 155, 163,
                 164, 223, 231, 235, 311, 313, 322, 324, 370, 376, 493, 496}},
    {"RaroRudu", {160, 164, 296, 338, 496}},
    {"ZEZOvodRead", {1, 62}},
    {"ZEZOvodWrite", {47}},
    {"PagePDEContent", {1, 15}},
};

TEST(Tables, EveryEntryIsFilledOrRaises) {
  const HFT model = KSGetHFTByNameAndVersion(atoms::PDModel, kModelVersion);
  const HFTEntry unfilled = model[kUnfilled];
  EXPECT_RAISES(kErrUnfilledSelector, unfilled());

  for (const BuiltInTable& expected : kBuiltInTables) {
    const std::string_view name = KSAtomGetString(expected.name);
    SCOPED_TRACE(name);
    const HFT client = KSGetHFTByNameAndVersion(expected.name, expected.version);
    const HFT unchecked = KSGetHFTByNameAndVersionEx(expected.name, expected.version);
    ASSERT_TRUE(client);
    ASSERT_EQ(unchecked != nullptr, expected.two_forms);
    EXPECT_EQ(HFTGetVersion(client), expected.version);
    EXPECT_TRUE(HFTHasEntry(client, expected.count));
    EXPECT_FALSE(HFTHasEntry(client, expected.count + 1));

    const auto checked = kCheckedSelectors.find(name);
    for (int32_t selector = 1; selector <= expected.count; ++selector) {
      ASSERT_TRUE(client[selector]) << selector;
      const bool left_empty =
          std::count(expected.unfilled.begin(), expected.unfilled.end(), selector) > 0;
      if (left_empty) {
        EXPECT_EQ(client[selector], unfilled) << selector;
      }
      if (!unchecked) continue;
      const bool asks = checked != kCheckedSelectors.end() && checked->second.count(selector);
      const bool built = client[selector] != unfilled;
      EXPECT_EQ(client[selector] != unchecked[selector], asks && built) << selector;
      if (asks && built) {
        EXPECT_RAISES(kErrNotReplaceable,
                      HFTReplaceEntry(client, selector, unfilled, kHFTEntryReplaceable));
      }
    }
  }
}

// Procedures that only the tables offer, a few from each kind of table.
TEST(Tables, EntriesWithoutAnExportReachTheirProcedures) {
  const HFT tools = KSGetHFTByNameAndVersion(atoms::RaroRudu, kModelVersion);
  const auto show_large_images = reinterpret_cast<void (*)(KSBool)>(tools[24]);
  const auto shows_large_images = reinterpret_cast<KSBool (*)()>(tools[34]);
  show_large_images(false);
  EXPECT_FALSE(shows_large_images());
  show_large_images(true);
  EXPECT_TRUE(shows_large_images());
  EXPECT_EQ(reinterpret_cast<int32_t (*)()>(tools[217])(), -1);

  const HFT support = KSGetHFTByNameAndVersion(KSAtomFromString("KestSupport"), 0xA0000);
  const auto value_class = reinterpret_cast<int64_t (*)(int32_t)>(support[39]);
  EXPECT_EQ(value_class(1), 0);
  EXPECT_EQ(value_class(6), 1);
  EXPECT_EQ(value_class(14), -1);
  EXPECT_EQ(value_class(15), 0);

  const HFT model = KSGetHFTByNameAndVersion(atoms::PDModel, kModelVersion);
  EXPECT_FALSE(reinterpret_cast<KSBool (*)(CosObj)>(model[661])(kCosNullObj));
  EXPECT_RAISES(kErrBadAction, reinterpret_cast<CosObj (*)(CosObj)>(model[665])(kCosNullObj));
}

// The private table's page transparency test with an options cabinet, and its signature test with
// a mask of flags.
TEST(Tables, ThePrivateTableTestsTransparencyAndSignatureFlags) {
  const HFT priv = KSGetHFTByNameAndVersion(KSAtomFromString("ZolfPriv"), 0xB0000);
  const PDDoc doc = PDDocCreate();
  const PDPage page = PDDocCreatePage(doc, kPDBeforeFirstPage, {0, 792 << 16, 612 << 16, 0});
  const auto has_transparency = EntryLike<PDPageHasTransparencyWithParams>(priv, 51);
  EXPECT_FALSE(has_transparency(page, nullptr));
  const CosDoc cos_doc = PDDocGetCosDoc(doc);
  const CosObj state = CosNewDict(cos_doc, false, 1);
  CosDictPut(state, KSAtomFromString("ca"), CosNewFixed(cos_doc, false, kKSFixedHalf));
  const CosObj states = CosNewDict(cos_doc, false, 1);
  CosDictPut(states, KSAtomFromString("G"), state);
  const CosObj resources = CosNewDict(cos_doc, false, 1);
  CosDictPut(resources, KSAtomFromString("ExtGState"), states);
  CosDictPut(PDPageGetCosObj(page), KSAtomFromString("Resources"), resources);
  EXPECT_TRUE(has_transparency(page, nullptr));

  const auto test_flags = reinterpret_cast<bool (*)(PDDoc, int32_t)>(priv[57]);
  EXPECT_FALSE(test_flags(doc, 1));
  const CosObj form = CosNewDict(cos_doc, true, 1);
  CosDictPut(form, KSAtomFromString("SigFlags"), CosNewInteger(cos_doc, false, 1));
  CosDictPut(CosDocGetRoot(cos_doc), KSAtomFromString("AcroForm"), form);
  EXPECT_TRUE(test_flags(doc, 1));
  EXPECT_FALSE(test_flags(doc, 3));
  PDPageRelease(page);
  PDDocClose(doc);
}

TEST(Tables, ThePageEntriesOfTheClientsFormAskFirst) {
  const HFT client = KSGetHFTByNameAndVersion(atoms::PDModel, kModelVersion);
  const PDDoc doc = PDDocCreate();
  const PDPage page = PDDocCreatePage(doc, kPDBeforeFirstPage, {0, 792 << 16, 612 << 16, 0});
  PDDocDenyPermission(doc, kPDPermObjPage, kPDPermOpRotate);
  PDDocDenyPermission(doc, kPDPermObjDoc, kPDPermOpExport);

  EXPECT_RAISES(kErrNotPermitted, EntryLike<PDPageSetRotate>(client, 143)(page, PDRotate{90}));
  EXPECT_EQ(PDPageGetRotate(page), PDRotate{0});
  const PDGraphicEnumMonitor monitor{sizeof monitor};
  EXPECT_NE(EntryLike<PDPageEnumContents>(client, 164)(page, &monitor, nullptr), 0);

  PDPageRelease(page);
  PDDocClose(doc);
  // A document that is gone is refused before its permissions are looked at.
  EXPECT_RAISES(kErrBadParameter, EntryLike<PDDocSetInfo>(client, kSetInfo)(doc, "Title", "a", 1));
}

// A plug-in's replacement of the save hears of every save, the one that gives a new document its
// file among them.
TEST(Tables, AReplacedSaveIsCalledForEverySaveOfADocument) {
  const HFT client = KSGetHFTByNameAndVersion(atoms::PDModel, kModelVersion);
  static int saves = 0;
  const auto count =
      +[](PDDoc, PDSaveFlags, KSPathName, KSFileSys, KSProgressMonitor, void*) { ++saves; };
  const HFTEntry replacement = reinterpret_cast<HFTEntry>(count);
  HFTReplaceEntry(client, 70, replacement, kHFTEntryReplaceable);
  const PDDoc doc = PDDocCreate();
  EXPECT_EQ(saves, 1);
  PDDocSave(doc, kPDSaveFull, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(saves, 2);
  HFTUnreplaceEntry(client, 70, replacement, nullptr);
  PDDocClose(doc);
}

TEST(Tables, ANameTreeOutsideAnyDocumentIsChangedAfterALoggedLookUp) {
  const HFT client = KSGetHFTByNameAndVersion(atoms::PDModel, kModelVersion);
  const CosDoc cos_doc = CosDocCreate(0);
  const PDNameTree tree = PDNameTreeFromCosObj(CosNewDict(cos_doc, true, 1));
  testing::internal::CaptureStderr();
  EntryLike<PDNameTreePut>(client, 322)(tree, CosNewString(cos_doc, false, "k", 1),
                                        CosNewInteger(cos_doc, false, 3));
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_EQ(logged.find("HANDLER "), 0u) << logged;
  EXPECT_NE(logged.find("(err 0x40030044)\n"), std::string::npos) << logged;
  EXPECT_TRUE(PDNameTreeGet(tree, "k", 1, nullptr));
  CosDocClose(cos_doc);
}

TEST(Tables, TheDynamicViewTablesServeTheirVersions) {
  for (const char* name : {"PDAlternatesPrivate", "PDDynamicViewPrivate", "RavloCreationPrivate"}) {
    SCOPED_TRACE(name);
    const KSAtom atom = KSAtomFromString(name);
    const HFT table = KSGetHFTByNameAndVersion(atom, 0x800D0000);
    ASSERT_TRUE(table);
    for (const uint32_t version : {0u, 0x10000u, 0xD0000u})
      EXPECT_EQ(KSGetHFTByNameAndVersion(atom, version), table) << version;
    for (const uint32_t version : {0xD0001u, 0x800C0000u, 0x800D0001u})
      EXPECT_FALSE(KSGetHFTByNameAndVersion(atom, version)) << version;
  }
  const HFT alternates = KSGetHFTByNameAndVersion(KSAtomFromString("PDAlternatesPrivate"), 0);
  EXPECT_EQ(reinterpret_cast<int32_t (*)(PDAlt)>(alternates[19])(nullptr), kPDAltPDF);
  EXPECT_EQ(reinterpret_cast<CosObj (*)()>(alternates[12])(), kCosNullObj);
  // A font that is none gives no web font.
  EXPECT_EQ(reinterpret_cast<KSStm (*)(PDFont)>(alternates[52])(nullptr), nullptr);
  // Without a container there is no picture to embed.
  using ContentToImage = CosObj (*)(PDEObject, PDPage, KSText);
  EXPECT_EQ(reinterpret_cast<ContentToImage>(alternates[53])(nullptr, nullptr, nullptr),
            kCosNullObj);
  const HFT views = KSGetHFTByNameAndVersion(KSAtomFromString("PDDynamicViewPrivate"), 0);
  EXPECT_EQ(reinterpret_cast<uint32_t (*)(PDDynamicView)>(views[32])(nullptr), 0u);
  EXPECT_RAISES(kErrBadParameter,
                reinterpret_cast<KSStm (*)(PDDynamicView, KSText)>(views[6])(nullptr, nullptr));
}

TEST(Tables, TheContentTablesServeTheirVersions) {
  const KSAtom read = KSAtomFromString("ZEZOvodRead");
  const KSAtom editing_private = KSAtomFromString("ZEZOvodPrivate");
  EXPECT_FALSE(KSGetHFTByNameAndVersion(read, 0xC0001));
  const HFT old_read = KSGetHFTByNameAndVersion(read, 0x20000);
  ASSERT_TRUE(old_read);
  EXPECT_EQ(old_read, KSGetHFTByNameAndVersion(read, 0xC0000));
  EXPECT_FALSE(KSGetHFTByNameAndVersion(editing_private, 5));
  const HFT shared = KSGetHFTByNameAndVersion(editing_private, 6);
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared[17], KSGetHFTByNameAndVersionEx(editing_private, 6)[17]);
}

TEST(Tables, TheContentEntriesOfTheClientsFormRefuseWhatMayNotBeRead) {
  const HFT client_read = KSGetHFTByNameAndVersion(KSAtomFromString("ZEZOvodRead"), 0xC0000);
  const HFT plain_read = KSGetHFTByNameAndVersionEx(KSAtomFromString("ZEZOvodRead"), 0xC0000);
  const HFT client_write = KSGetHFTByNameAndVersion(KSAtomFromString("ZEZOvodWrite"), 0xA0000);
  const HFT plain_write = KSGetHFTByNameAndVersionEx(KSAtomFromString("ZEZOvodWrite"), 0xA0000);
  const PDDoc doc = PDDocCreate();
  const CosObj dict = CosNewDict(PDDocGetCosDoc(doc), true, 1);
  const KSAtom tag = KSAtomFromString("Span");

  // Allowed, both forms make and read the container.
  const PDEContainer allowed = EntryLike<PDEContainerCreate>(client_write, 47)(tag, &dict, false);
  EXPECT_EQ(EntryLike<PDEContainerGetContent>(client_read, 62)(allowed),
            PDEContainerGetContent(allowed));

  const CosObj contents =
      CosNewStream(PDDocGetCosDoc(doc), true, nullptr, 0, false, CosNewNull(), CosNewNull(), 0);
  const CosObj number = CosNewInteger(PDDocGetCosDoc(doc), false, 1);

  PDDocDenyPermission(doc, kPDPermObjDoc, kPDPermOpExport);
  EXPECT_RAISES(kErrNotPermitted,
                EntryLike<PDEContentCreateFromCosObj>(client_read, 1)(&contents, nullptr));
  // What is no contents at all is refused as such, before the document is asked.
  EXPECT_RAISES(kErrBadParameter,
                EntryLike<PDEContentCreateFromCosObj>(client_read, 1)(&number, nullptr));
  EXPECT_RAISES(kErrBadParameter,
                EntryLike<PDEContentCreateFromCosObj>(client_read, 1)(nullptr, nullptr));
  const PDEContent read = EntryLike<PDEContentCreateFromCosObj>(plain_read, 1)(&contents, nullptr);
  EXPECT_EQ(PDEContentGetNumElems(read), 0);
  PDERelease(reinterpret_cast<PDEObject>(read));
  EXPECT_RAISES(kErrNotPermitted,
                EntryLike<PDEContainerCreate>(client_write, 47)(tag, &dict, false));
  EXPECT_RAISES(kErrNotPermitted, EntryLike<PDEContainerGetContent>(client_read, 62)(allowed));
  const PDEContainer plain = EntryLike<PDEContainerCreate>(plain_write, 47)(tag, &dict, false);
  EXPECT_EQ(EntryLike<PDEContainerGetContent>(plain_read, 62)(plain),
            PDEContainerGetContent(plain));
  // Without a dictionary there is nothing to ask about.
  const PDEContainer bare = EntryLike<PDEContainerCreate>(client_write, 47)(tag, nullptr, false);
  EXPECT_EQ(EntryLike<PDEContainerGetContent>(client_read, 62)(bare), PDEContainerGetContent(bare));
  // The type is checked before the permission.
  const PDEGroup group = PDEGroupCreate();
  EXPECT_RAISES(kErrPDEWrongType, EntryLike<PDEContainerGetContent>(
                                      client_read, 62)(reinterpret_cast<PDEContainer>(group)));
  PDERelease(reinterpret_cast<PDEObject>(group));

  for (PDEContainer container : {allowed, plain, bare})
    PDERelease(reinterpret_cast<PDEObject>(container));
  PDDocClose(doc);
}

}  // namespace
}  // namespace zolf
