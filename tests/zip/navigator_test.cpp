// Navigator packages read into records: the description, the locale choice, strings and fields.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "runtime/thread.h"
#include "support/files.h"
#include "support/library.h"
#include "zip/navigator.h"
#include "zip/package_file.h"
#include "zip/ucf_file_sys.h"
#include "zip/zip_archive.h"
#include "zolf/atom.h"
#include "zolf/errors.h"
#include "zolf/file_sys.h"
#include "zolf/memory.h"
#include "zolf/stream.h"
#include "zolf/text.h"

namespace zolf::pkg {
namespace {

using test::TempFolder;
using Files = std::vector<std::pair<std::string, std::string>>;

const std::string kNav = kNavigatorNamespace;

// Gives a description that opens without error as it stands. attributes follows a closing quote
// directly, so it must start with a space. The name has both a string id and a text: "Plain" is
// seen when no string table is in use.
std::string Navigator(const std::string& inside, const std::string& attributes = "") {
  return "<navigator xmlns=\"" + kNav +
         "\" id=\"urn:zolf:nav:t\" apiVersion=\"1.0.0.1\" src=\"nav.qvb\"" + attributes +
         "><name sID=\"n1\">Plain</name>" + inside + "</navigator>";
}

// The path written for each table, such as s/en_US.xml, must match the name under which Package
// adds the file.
std::string Locales(const std::vector<std::string>& ids) {
  std::string xml = std::string("<locales xmlns=\"") + kNavigatorLocalesNamespace + "\">";
  for (const std::string& id : ids)
    xml += "<locale id=\"" + id + "\" strings=\"s/" + id + ".xml\"/>";
  return xml + "</locales>";
}

std::string Strings(const std::string& locale, const std::string& body) {
  return std::string("<asf xmlns=\"") + kNavigatorStringsNamespace +
         "\" version=\"1.0\" locale=\"" + locale + "\">" + body + "</asf>";
}

// The elements lie inside the navigator element, so the document is one level deeper than depth.
std::string Nested(int depth) {
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<a>";
  for (int i = 0; i < depth; ++i) xml += "</a>";
  return xml;
}

// Tests change the result by position, so the order counts: the mimetype is first, the module is
// last when no locales are given, and otherwise the last file is the string table of the last
// locale.
Files Package(const std::string& navigator, const std::vector<std::string>& locales = {}) {
  Files files = {
      {"mimetype", kNavigatorMediaType}, {"navigator.xml", navigator}, {"nav.qvb", "player"}};
  if (!locales.empty()) files.emplace_back("locales.xml", Locales(locales));
  // Each table gives n1 a text with its own locale in it, so Name() shows which table was read.
  for (const std::string& id : locales) {
    files.emplace_back("s/" + id + ".xml",
                       Strings(id, "<str name=\"n1\"><val>Name " + id + "</val></str>"));
  }
  return files;
}

class NavigatorTest : public testing::Test {
 protected:
  // Writes the files as an archive into the test's folder and opens it from there. The archive
  // stays after the call, so some tests call this just to have t.nav on disk and drop the
  // document.
  std::unique_ptr<NavDoc> Open(const Files& files, const std::string& locale = "en_US",
                               const std::string& file = "t.nav") {
    {
      // The writer is gone at the end of the block, before the archive is opened for reading.
      zip::ArchiveWriter writer(OpenDiskFile(folder_ / file, kModeWrite | kModeTruncate));
      for (const auto& [name, data] : files) {
        // The mimetype is stored and the rest deflated, so its text stands readable in the
        // archive.
        writer.Begin(name, name == "mimetype" ? 0 : 8, {0x5021, 0});
        writer.Write(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        writer.End();
      }
      writer.Commit("");
    }
    const KSFileSys disk = KSGetDefaultFileSys();
    const std::string path = folder_ / file;
    KSPathName where =
        KSFileSysCreatePathName(disk, KSAtomFromString("Cstring"), path.c_str(), nullptr);
    // Releases the path name also when Create raises, which many tests here provoke.
    const ScopeExit release([&] { KSFileSysReleasePathName(disk, where); });
    NavDocOpenParams params;
    params.locale = locale;
    params.host = {2, 0, 0, 0};
    return NavDoc::Create(disk, where, params);
  }

  // The function table's entry on a file of the folder.
  // Through the given file system; none stands for the default one.
  NavDocRec CreateRecord(const std::string& file, const NavDocOpenParamsRec* params,
                         KSFileSys fs = KSGetDefaultFileSys()) {
    // The path name is made on the default file system even when fs is null, so a null fs reaches
    // NavDocCreate with a valid path. The caller owns the record and ends it with its destroy
    // operation.
    const KSFileSys disk = KSGetDefaultFileSys();
    const std::string path = folder_ / file;
    KSPathName where =
        KSFileSysCreatePathName(disk, KSAtomFromString("Cstring"), path.c_str(), nullptr);
    const ScopeExit release([&] { KSFileSysReleasePathName(disk, where); });
    return NavDocCreate(fs, where, params);
  }

  KSErrorCode CodeOf(const Files& files, const std::string& locale = "en_US",
                     const std::string& file = "t.nav") {
    // The document is dropped at once; a successful opening gives kNoError.
    return Try([&] { Open(files, locale, file); });
  }

  TempFolder folder_;
};

// A failure of the package layer reaches the caller as a navigator code: here the central
// directory names an entry with no name, which no writer makes.
TEST_F(NavigatorTest, AnEntryWithoutANameIsAFailureOfTheNavigator) {
  Files files = Package(Navigator(""));
  files.emplace_back("Q", "nameless");
  // The document is opened while the archive is still sound. The file is changed under it
  // afterwards, so that Resources is what meets the nameless entry.
  std::unique_ptr<NavDoc> doc = Open(files);
  const std::string path = folder_ / "t.nav";
  std::string bytes = test::ReadFile(path);
  // The last central header is Q's: its name length becomes 0, and the directory a byte shorter.
  const size_t header = bytes.rfind(std::string("PK\1\2", 4));
  const size_t end = bytes.rfind(std::string("PK\5\6", 4));
  ASSERT_NE(header, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  ASSERT_EQ(bytes.substr(header + 46, 1), "Q");
  // The length has two bytes, and for a name of one letter the high one is 0 already.
  bytes[header + 28] = 0;
  bytes.erase(header + 46, 1);
  // The erased byte moved the end record down by one, hence end - 1; the directory's size is at
  // offset 12 in it. The directory's offset at 16 needs no change, as the directory still starts
  // where it did.
  const size_t size_at = end - 1 + 12;
  uint32_t size = 0;
  // Read from the highest byte down, since the field has its low byte first; the loop below writes
  // it back from the lowest up.
  for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<uint8_t>(bytes[size_at + i]);
  --size;
  for (int i = 0; i < 4; ++i) bytes[size_at + i] = static_cast<char>(size >> (8 * i));
  test::WriteFile(path, bytes);
  const KSErrorCode listed = Try([&] { doc->Resources(); });
  EXPECT_EQ(listed, kErrNavigatorUnreadable);
  const KSErrorCode opened = Try([&] {
    const KSFileSys disk = KSGetDefaultFileSys();
    KSPathName where =
        KSFileSysCreatePathName(disk, KSAtomFromString("Cstring"), path.c_str(), nullptr);
    const ScopeExit release([&] { KSFileSysReleasePathName(disk, where); });
    NavDocOpenParams params;
    params.host = {2, 0, 0, 0};
    NavDoc::Create(disk, where, params);
  });
  // The upper 16 bits are compared alone. Opening may succeed or fail with a code that shares
  // them, but a code from another layer must not come through.
  EXPECT_TRUE(opened == kNoError ||
              (opened & 0xFFFF0000u) == (kErrNavigatorUnreadable & 0xFFFF0000u))
      << std::hex << opened;
}

TEST_F(NavigatorTest, ReadsTheDescriptionAndResources) {
  const auto doc =
      Open(Package(Navigator("<description>About</description><locales src=\"locales.xml\"/>"
                             "<initialView splitDirection=\"vertical\" splitPosition=\"50%\"/>",
                             " version=\"1.x.3\" loadAs=\"module\""),
                   {"en_US"}));
  EXPECT_EQ(doc->Name(), "Name en_US");
  EXPECT_EQ(doc->Id(), "urn:zolf:nav:t");
  EXPECT_EQ(doc->Description(), "About");
  // The part x has no number and counts as 0.
  EXPECT_EQ(NavDocVersionToString(doc->Version()), "1.0.3");
  EXPECT_EQ(NavDocVersionToString(doc->APIVersion()), "1.0.0.1");
  EXPECT_EQ(doc->LoadAs(), 1);
  EXPECT_EQ(doc->SplitDirection(), kSplitVertical);
  EXPECT_EQ(doc->SplitPosition(), 50);
  // The mimetype, the description, the locale list and the string table are in the archive too,
  // but are not listed as resources.
  EXPECT_EQ(doc->Resources(), std::vector<std::string>{"nav.qvb"});
}

// An exact match beats a language match, which beats en_US, which beats the first listed.
TEST_F(NavigatorTest, ChoosesTheLocale) {
  // The first request, en-us, has neither the case nor the separator of en_US and still counts as
  // exact. The empty request has no language to match and so falls to en_US.
  const struct {
    const char* requested;
    std::vector<std::string> listed;
    const char* chosen;
  } cases[] = {{"en-us", {"fr_FR", "en_US"}, "en_US"},
               {"de_AT", {"en_US", "de_DE"}, "de_DE"},
               {"ja_JP", {"fr_FR", "en_US", "de_DE"}, "en_US"},
               {"ja_JP", {"fr_FR", "de_DE"}, "fr_FR"},
               {"", {"fr_FR", "en_US"}, "en_US"}};
  for (const auto& c : cases) {
    const auto doc =
        Open(Package(Navigator("<locales src=\"locales.xml\"/>"), c.listed), c.requested);
    EXPECT_EQ(doc->Locale(), c.chosen) << c.requested;
    EXPECT_EQ(doc->Name(), std::string("Name ") + c.chosen);
  }
}

// The host's string tables are looked for under the id's rest after the prefix; an empty prefix
// begins every id, and no prefix means no host tables.
TEST_F(NavigatorTest, TheHostsStringsAreFoundByTheIdsRestAfterItsPrefix) {
  Open(Package(Navigator("<locales src=\"locales.xml\"/>"), {"en_US"}));
  // Both folders are made because the prefix decides which is used: urn:zolf:nav: leaves t of the
  // id, and the empty prefix leaves the whole id.
  std::filesystem::create_directories(folder_ / "o/t");
  std::filesystem::create_directories(folder_ / "o/urn:zolf:nav:t");
  // The package lists no it_IT, so without the host's table the choice falls back to en_US. The
  // name therefore tells whether that table was found.
  const std::string strings = Strings("it_IT", "<str name=\"n1\"><val>Nome</val></str>");
  test::WriteFile(folder_ / "o/t/strings.asfx", strings);
  test::WriteFile(folder_ / "o/urn:zolf:nav:t/strings.asfx", strings);
  const KSFileSys disk = KSGetDefaultFileSys();
  const KSAtom c_string = KSAtomFromString("Cstring");
  const std::string package = folder_ / "t.nav", overrides = folder_ / "o";
  KSPathName where = KSFileSysCreatePathName(disk, c_string, package.c_str(), nullptr);
  KSPathName folder = KSFileSysCreatePathName(disk, c_string, overrides.c_str(), nullptr);
  const ScopeExit release([&] {
    KSFileSysReleasePathName(disk, where);
    KSFileSysReleasePathName(disk, folder);
  });
  // The prefix is optional because an empty one and none at all give different names.
  const struct {
    std::optional<std::string> prefix;
    const char* name;
  } cases[] = {{"urn:zolf:nav:", "Nome"},
               {"", "Nome"},
               {std::nullopt, "Name en_US"},
               {"urn:other:", "Name en_US"}};
  for (const auto& [prefix, name] : cases) {
    NavDocOpenParams params{.locale = "it_IT", .override_fs = disk, .override_folder = folder};
    params.override_prefix = prefix;
    params.host = {2, 0, 0, 0};
    const std::unique_ptr<NavDoc> doc = NavDoc::Create(disk, where, params);
    EXPECT_EQ(doc->Name(), name) << prefix.value_or("(none)");
  }
  // No file system for the folder stands for the default one.
  NavDocOpenParams params{.locale = "it_IT", .override_folder = folder};
  params.override_prefix = "urn:zolf:nav:";
  params.host = {2, 0, 0, 0};
  EXPECT_EQ(NavDoc::Create(disk, where, params)->Name(), "Nome");
}

TEST_F(NavigatorTest, BrokenRulesGiveTheirCodes) {
  Files no_module = Package(Navigator(""));
  // Without locales the module is the last file, so this removes nav.qvb while the description
  // still names it.
  no_module.pop_back();
  Files bad_type = Package(Navigator(""));
  bad_type[0].second += "X";
  Files bad_strings = Package(Navigator("<locales src=\"locales.xml\"/>"), {"en_US"});
  // The locale list still says en_US for this file, and the table inside now says en_GB.
  bad_strings.back().second = Strings("en_GB", "");
  // Each case changes one thing in a package that opens well, as the check after the loop
  // confirms. The type Date fails for its capital letter alone: the table of operations is tested
  // with a field of type date. The root in another namespace is taken for a newer format, not for
  // a broken description.
  const struct {
    const char* what;
    Files files;
    KSErrorCode code;
  } cases[] = {
      {"no module", no_module, kErrNavigatorNoModule},
      {"wrong mimetype", bad_type, kErrNavigatorMimetype},
      {"string table of another locale", bad_strings, kErrNavigatorBadStrings},
      {"position 0x", Package(Navigator("<initialView splitPosition=\"0x\"/>")),
       kErrNavigatorBadDescription},
      {"position 101", Package(Navigator("<initialView splitPosition=\"101\"/>")),
       kErrNavigatorBadDescription},
      {"root in another namespace",
       Package("<navigator xmlns=\"urn:x\" apiVersion=\"1\" src=\"nav.qvb\"/>"),
       kErrNavigatorTooNew},
      {"too deep", Package(Navigator(Nested(300))), kErrNavigatorBadDescription},
      {"field type Date",
       Package(Navigator("<initialFields><field name=\"a\" type=\"Date\"/></initialFields>")),
       kErrNavigatorBadDescription},
      {"locales missing", Package(Navigator("<locales src=\"none.xml\"/>")),
       kErrNavigatorNoLocales},
  };
  for (const auto& c : cases) EXPECT_EQ(CodeOf(c.files), c.code) << c.what;
  EXPECT_EQ(CodeOf(Package(Navigator(""))), kNoError);
  // Together with the case of 300 this brackets the limit on depth: 200 levels pass.
  EXPECT_EQ(CodeOf(Package(Navigator(Nested(200)))), kNoError);
  EXPECT_EQ(CodeOf(Package(Navigator("")), "en_US", "t.txt"), kErrNavigatorExtension);
}

TEST_F(NavigatorTest, FieldsKeepTheirIndicesWhenOneIsDropped) {
  // Field a has neither type nor display name, b has its display name in another namespace, and c
  // refers to a string id that no table has.
  auto doc = Open(Package(Navigator(
      "<initialFields><field name=\"a\" visible=\"false\"/>"
      "<field name=\"b\" type=\"size\"><displayName xmlns=\"urn:x\">B</displayName></field>"
      "<field name=\"c\" editable=\"true\"><displayName "
      "sID=\"none\">See</displayName></field></initialFields>")));
  const std::vector<NavDocField> fields = doc->Fields();
  ASSERT_EQ(fields.size(), 2u);
  // The order is the place in the description, counted before b is dropped, so the two that remain
  // have 0 and 2.
  EXPECT_EQ(fields[0].order, 0);
  EXPECT_EQ(fields[0].subtype, "S");
  EXPECT_FALSE(fields[0].visible);
  // With no display name the field's own name is shown.
  EXPECT_EQ(fields[0].display_name, "a");
  EXPECT_EQ(fields[1].order, 2);
  EXPECT_TRUE(fields[1].editable);
  // The text inside the element serves when its string id is not found.
  EXPECT_EQ(fields[1].display_name, "See");
  // A string id missing from the table is added to it with no text.
  EXPECT_EQ(doc->Strings().count("none"), 1u);
}

TEST_F(NavigatorTest, APlayerMovieIsItsOwnModule) {
  test::WriteFile(folder_ / "p.QVB", "movie");
  const KSFileSys disk = KSGetDefaultFileSys();
  const std::string path = folder_ / "p.QVB";
  KSPathName where =
      KSFileSysCreatePathName(disk, KSAtomFromString("Cstring"), path.c_str(), nullptr);
  // Empty parameters are enough, as a movie has no description that could ask for a host version.
  // The extension is matched without regard to case.
  const auto doc = NavDoc::Create(disk, where, {});
  // The document is used after this, so it must not depend on the caller's path name.
  KSFileSysReleasePathName(disk, where);
  // Name and module path come from the file name, and the id is made up: 9 characters of prefix
  // and the 36 of a UUID in text form.
  EXPECT_EQ(doc->Name(), "p");
  EXPECT_EQ(doc->ModulePath(), "p.QVB");
  EXPECT_EQ(doc->Id().substr(0, 9), "urn:uuid:");
  EXPECT_EQ(doc->Id().size(), 9u + 36);
  EXPECT_FALSE(NavDocPlayerAvailable());
}

// The variable turns the player off even where its plug-in is installed.
TEST(NavDocPlayer, TheVariableHidesAnInstalledPlugIn) {
  const char* const kVariable = "VARNEL_USE_STROBIXLESS_PORTFOLIO";
  // Cleared first, so that a value from the surrounding environment cannot decide the test.
  unsetenv(kVariable);
  EXPECT_FALSE(NavDocPlayerAvailable());
  player_plug_in_installed.Connect([] { return true; });
  EXPECT_TRUE(NavDocPlayerAvailable());
  // The variable is set to an empty text and still counts: its presence matters, not its value.
  setenv(kVariable, "", 1);
  EXPECT_FALSE(NavDocPlayerAvailable());
  unsetenv(kVariable);
  // The signal outlives the test, so the function is taken off again; other tests expect no
  // player.
  player_plug_in_installed.Connect(nullptr);
}

TEST_F(NavigatorTest, TheTableEntryTakesItsParamsRecord) {
  Open(Package(Navigator("")));
  NavDocOpenParamsRec params{.locale = "en_US", .host_version = {1, 0, 0, 1}};
  const NavDocRec record = CreateRecord("t.nav", &params);
  // The record that the table hands out is the NavDoc itself, seen through its base.
  EXPECT_EQ(static_cast<NavDoc*>(record)->Name(), "Plain");
  record->procs->destroy(record);
  const NavDocRec on_default = CreateRecord("t.nav", &params, nullptr);
  EXPECT_EQ(static_cast<NavDoc*>(on_default)->Name(), "Plain");
  on_default->procs->destroy(on_default);
  params.host_version[3] = 0;
  EXPECT_RAISES(kErrNavigatorTooNew, CreateRecord("t.nav", &params));
  EXPECT_RAISES(kErrBadParameter, CreateRecord("t.nav", nullptr));
}

// Destroys the text it is given. A text that belongs to a record, such as nav->name, must
// therefore be passed as a KSTextDup, or the record would be left with a destroyed one.
std::string Utf8(KSText text) {
  char* bytes = static_cast<char*>(KSTextGetUnicodeCopy(text, kKSUTF8));
  std::string utf8 = bytes ? bytes : "";
  KSfree(bytes);
  KSTextDestroy(text);
  return utf8;
}

// For strings that the operations hand over to the caller, who frees them with KSfree. A null
// becomes an empty text.
std::string Taken(char* bytes) {
  std::string text = bytes ? bytes : "";
  KSfree(bytes);
  return text;
}

// Reads blocks of 64 bytes until a read gives 0, then closes the stream, which the caller must not
// use again.
std::string ReadAll(KSStm stream) {
  std::string bytes;
  char block[64];
  while (const int32_t got = KSStmRead(block, 1, sizeof block, stream)) bytes.append(block, got);
  KSStmClose(stream);
  return bytes;
}

// Takes over the path name and releases it on the same file system that made it.
std::string Shown(KSFileSys fs, KSPathName path) {
  const std::string text = Taken(KSFileSysDisplayStringFromPath(fs, path));
  KSFileSysReleasePathName(fs, path);
  return text;
}

// What a plug-in that takes a record from the function table reads through its operations.
TEST_F(NavigatorTest, TheRecordAnswersThroughItsTableOfOperations) {
  Files files = Package(Navigator("<description>About</description><category>Cat</category>"
                                  "<icon src=\"i.png\"/><locales src=\"locales.xml\"/>"
                                  "<initialView splitDirection=\"vertical\" splitPosition=\"5\"/>"
                                  "<initialFields><field name=\"f\" type=\"date\">"
                                  "<displayName>When</displayName></field></initialFields>",
                                  " version=\"1.2\""),
                        {"en_US"});
  files.emplace_back("i.png", "icon");
  // Only the archive is wanted from this call; the record below is opened from it separately.
  Open(files);
  const KSFileSys disk = KSGetDefaultFileSys();
  NavDocOpenParamsRec params{.locale = "en_US", .host_version = {2, 0, 0, 0}};
  const NavDocRec nav = CreateRecord("t.nav", &params);
  const NavDocProcs& ops = *nav->procs;
  EXPECT_EQ(Utf8(KSTextDup(nav->name)), "Name en_US");
  EXPECT_STREQ(nav->id, "urn:zolf:nav:t");
  EXPECT_EQ(Utf8(ops.getDescription(nav)), "About");
  EXPECT_EQ(Utf8(ops.getCategory(nav)), "Cat");
  EXPECT_EQ(ops.getVersion(nav).part[1], 2);
  EXPECT_EQ(ops.getAPIVersion(nav).part[3], 1);
  EXPECT_EQ(Taken(ops.getIconPath(nav)), "i.png");
  EXPECT_EQ(Taken(ops.getModulePath(nav)), "nav.qvb");
  EXPECT_EQ(ops.getLoadAs(nav), 0);
  EXPECT_EQ(ops.getSplitDirection(nav), kSplitVertical);
  EXPECT_EQ(ops.getSplitPosition(nav), 5);
  EXPECT_EQ(Taken(ops.getLocale(nav)), "en_US");
  EXPECT_EQ(ReadAll(ops.getIconStream(nav)), "icon");
  EXPECT_EQ(ReadAll(ops.getModuleStream(nav)), "player");
  KSFileSys fs = nullptr;
  // The operation sets fs to the file system that the path belongs to, here the one for packages
  // and not the disk. The path must be released through that one.
  KSPathName root = ops.getRootFolder(nav, &fs);
  ASSERT_TRUE(root);
  EXPECT_EQ(fs, KSGetUCFFileSys());
  KSFileSysReleasePathName(fs, root);

  std::vector<std::string> resources;
  const NavDocResourceIterator each = ops.getResourceIterator(nav);
  while (each->procs->hasNext(each)) {
    // Each call gives a new path name and sets fs again, so both are used before the next round.
    const KSPathName path = each->procs->next(each, &fs);
    char name[64] = {};
    KSFileSysGetNameFromPath(fs, path, name, sizeof name);
    KSFileSysReleasePathName(fs, path);
    resources.push_back(name);
  }
  each->procs->destroy(each);
  // Resources come in the order of the archive, where i.png was added last.
  EXPECT_EQ(resources, (std::vector<std::string>{"nav.qvb", "i.png"}));

  const NavDocStringIterator strings = ops.getStringIterator(nav);
  ASSERT_TRUE(strings->procs->hasNext(strings));
  KSText id = nullptr, text = nullptr;
  // Both texts now belong to the caller, and Utf8 destroys them below.
  strings->procs->next(strings, &id, &text);
  EXPECT_EQ(Utf8(id) + "=" + Utf8(text), "n1=Name en_US");
  EXPECT_FALSE(strings->procs->hasNext(strings));
  strings->procs->destroy(strings);

  const NavDocFieldIterator fields = ops.getFieldIterator(nav);
  ASSERT_TRUE(fields->procs->hasNext(fields));
  const PDCollectionFieldRec field = fields->procs->next(fields);
  EXPECT_EQ(field.key, KSAtomFromString("f"));
  EXPECT_EQ(field.subtype, KSAtomFromString("D"));
  // Duplicated because Utf8 would destroy the name that the field holds.
  EXPECT_EQ(Utf8(KSTextDup(field.name)), "When");
  EXPECT_FALSE(fields->procs->hasNext(fields));
  fields->procs->destroy(fields);

  const KSText wanted = KSTextNew();
  KSTextSetUnicode(wanted, "i.png", kKSUTF8);
  const KSPathName icon = ops.getResourcePath(nav, wanted, &fs);
  ASSERT_TRUE(icon);
  KSFileSysReleasePathName(fs, icon);
  KSTextSetUnicode(wanted, "navigator.xml", kKSUTF8);
  // The description is in the archive but is no resource, so its path is refused with null.
  EXPECT_EQ(ops.getResourcePath(nav, wanted, &fs), nullptr);
  KSTextDestroy(wanted);
  // Acquires are counted: after two, the first release leaves the package open and the second lets
  // it go.
  ops.acquirePackage(nav);
  ops.acquirePackage(nav);
  ops.releasePackage(nav);
  EXPECT_TRUE(static_cast<NavDoc*>(nav)->package());
  ops.releasePackage(nav);
  EXPECT_FALSE(static_cast<NavDoc*>(nav)->package());
  ops.destroy(nav);

  // A player movie is its own module, resource and stream; its folder is its root.
  const std::string movie = folder_ / "p.qvb";
  test::WriteFile(movie, "movie");
  const NavDocRec qvb = CreateRecord("p.qvb", &params);
  EXPECT_EQ(Utf8(qvb->procs->getDescription(qvb)), "");
  EXPECT_EQ(qvb->procs->getIconStream(qvb), nullptr);
  EXPECT_EQ(ReadAll(qvb->procs->getModuleStream(qvb)), "movie");
  // Joining an empty name leaves a slash at the end, the form in which a folder is shown.
  EXPECT_EQ(Shown(disk, qvb->procs->getRootFolder(qvb, &fs)), folder_ / "");
  const NavDocResourceIterator own = qvb->procs->getResourceIterator(qvb);
  ASSERT_TRUE(own->procs->hasNext(own));
  EXPECT_EQ(Shown(disk, own->procs->next(own, &fs)), movie);
  EXPECT_FALSE(own->procs->hasNext(own));
  own->procs->destroy(own);
  const NavDocStringIterator none = qvb->procs->getStringIterator(qvb);
  EXPECT_FALSE(none->procs->hasNext(none));
  none->procs->destroy(none);
  qvb->procs->destroy(qvb);
}

// A release without its acquire is reported to the assert hook, and the record still reads.
TEST_F(NavigatorTest, AnUnpairedReleaseIsReportedAndReadingGoesOn) {
  // The hook is a plain function pointer and cannot capture, so the list has to be static; it is
  // cleared because it would keep its entries if the test ran again.
  static std::vector<std::string> heard;
  heard.clear();
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  Open(Package(Navigator("")));
  NavDocOpenParamsRec params{.host_version = {2, 0, 0, 0}};
  const NavDocRec nav = CreateRecord("t.nav", &params);
  const NavDocProcs& ops = *nav->procs;
  ops.acquirePackage(nav);
  ops.releasePackage(nav);
  EXPECT_TRUE(heard.empty());
  ops.releasePackage(nav);
  // The hook receives the text of the failed condition, which makes that text part of what is
  // tested.
  EXPECT_EQ(heard, (std::vector<std::string>{"mCount > 0 && mPackage.get()"}));
  EXPECT_FALSE(static_cast<NavDoc*>(nav)->package());
  // Getting the stream opens the package again although the count is off. That adds two more
  // reports, three in all, and the first of the two says that the count was not 0 at the start.
  EXPECT_EQ(ReadAll(ops.getModuleStream(nav)), "player");
  EXPECT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[1], "mCount == 0");
  EXPECT_FALSE(static_cast<NavDoc*>(nav)->package());
  ops.destroy(nav);
  // Taken away again so that later tests do not report into this list.
  current_thread->globals->assert_hook = nullptr;
}

TEST(NavDocVersion, ParsesAndPrints) {
  // Zeros at the end are not printed but those before another number are, and a fifth part is
  // dropped. A blank in front is skipped, and a part ends at the first character that is no digit,
  // so " 3abc" is 3.
  const struct {
    const char* text;
    const char* printed;
  } cases[] = {{"1.2", "1.2"},         {"7", "7"}, {"1.x.3", "1.0.3"}, {"7.0.2.4.5", "7.0.2.4"},
               {"0.0.0.1", "0.0.0.1"}, {"", ""},   {" 3abc", "3"}};
  for (const auto& c : cases)
    EXPECT_EQ(NavDocVersionToString(ParseNavDocVersion(c.text)), c.printed) << c.text;
}

}  // namespace
}  // namespace zolf::pkg
