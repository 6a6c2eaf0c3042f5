// Navigators in a portfolio: resources added, replaced and removed, and navigator files installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attachments/collection.h"
#include "attachments/navigators.h"
#include "cos/streams/stream_access.h"
#include "document/fixtures.h"
#include "document/flags.h"
#include "runtime/atoms.h"
#include "runtime/notifications.h"
#include "values/text/text_ptr.h"
#include "zip/navigator.h"
#include "zip/package_file.h"
#include "zip/zip_archive.h"
#include "zolf/atom.h"
#include "zolf/file_sys.h"
#include "zolf/trees.h"

namespace zolf::test {
namespace {

// Reads through the stream's filters, so the result can be compared with the bytes that were put
// in. Each pass appends just the count that was read, and a count of zero ends the loop: "movie"
// takes one pass of five bytes and then stops.
std::string Data(CosObj stream) {
  const StmPtr stm = CosStreamOpenInternal(stream, kCosOpenFiltered);
  std::string bytes;
  char block[256];
  while (const int32_t got = KSStmRead(block, 1, sizeof block, stm.get())) bytes.append(block, got);
  return bytes;
}

// The key goes in with its length, as name tree keys are counted bytes. A key that is not in the
// tree gives a null object, which the tests use to show that a resource is absent.
CosObj Lookup(CosValue tree, const std::string& key) {
  return PDNameTreeLookup(CosObj(tree), key.data(), static_cast<int32_t>(key.size()));
}

std::string heard;
// Logs each event as name, colon, change code and a space. The codes seen below are 0 for an added
// resource, 1 for a replaced one and 2 for a removed one.
void ResourceChanged(CosObj, KSText name, uint16_t change, void*) {
  heard +=
      std::string(Utf8Of(name).data(), Utf8Of(name).size()) + ":" + std::to_string(change) + " ";
}

class NavigatorsTest : public DocumentTest {
 protected:
  PDDoc Portfolio() { return Open(FlatPdf(1, "p", "/Collection<</View/D>>")); }

  // Wraps the bytes in a memory stream that stays open until the call is over. With with_params
  // false the call gets a null pointer, and the replace argument then has no effect.
  static void Add(CosObj navigator, const char* name, std::string_view bytes, uint8_t replace,
                  bool with_params = true) {
    const KSStm source = KSMemStmRdOpen(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const ScopeExit close([&] { KSStmClose(source); });
    const PDNavigatorResourceParams params = {.size = sizeof params, .replace = replace};
    PDNavigatorAddResource(navigator, TextFromUtf8(name).get(), source,
                           with_params ? &params : nullptr);
  }

  // Opens a navigator file from the test's folder. With a non-empty list it first writes a zip
  // package of that name, keeping the order of the list; with an empty list the file must already
  // be there.
  std::unique_ptr<pkg::NavDoc> Nav(const std::vector<std::pair<std::string, std::string>>& files,
                                   const std::string& file) {
    const std::string path = folder_ / file;
    if (!files.empty()) {
      // The writer lives only in this block, so it is finished and destroyed before the package is
      // opened for reading below.
      pkg::zip::ArchiveWriter writer(pkg::OpenDiskFile(path, pkg::kModeWrite | pkg::kModeTruncate));
      for (const auto& [name, data] : files) {
        // Method 0 stores the mimetype entry uncompressed and 8 deflates the others, so the media
        // type stands as plain bytes in the package.
        writer.Begin(name, name == "mimetype" ? 0 : 8, {0x5021, 0});
        writer.Write(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        writer.End();
      }
      writer.Commit("");
    }
    const KSFileSys disk = KSGetDefaultFileSys();
    KSPathName where =
        KSFileSysCreatePathName(disk, KSAtomFromString("Cstring"), path.c_str(), nullptr);
    // Runs after the return value has been built, so the path name is still valid while Create
    // uses it.
    const ScopeExit release([&] { KSFileSysReleasePathName(disk, where); });
    pkg::NavDocOpenParams params;
    params.locale = "en_US";
    params.host = {2, 0, 0, 0};
    return pkg::NavDoc::Create(disk, where, params);
  }
};

TEST_F(NavigatorsTest, ResourcesAreAddedReplacedAndRemoved) {
  const PDDoc doc = Portfolio();
  // Belongs to the document but is not linked from its collection; the resource calls work on the
  // dictionary they are given.
  const CosDict navigator = CosDict::New(PDDocGetCosDoc(doc), CosKind::kIndirect);
  heard.clear();
  Subscribe(Notification(kPDCollectionResourceDidChange), ResourceChanged);
  Add(navigator, "img/a.png", "first", 0);
  // The name is taken, so adding it again needs replace set to 1. Passing no parameters counts as
  // not replacing.
  EXPECT_RAISES(kErrFileExists, Add(navigator, "img/a.png", "second", 0));
  EXPECT_RAISES(kErrFileExists, Add(navigator, "img/a.png", "second", 0, false));
  Add(navigator, "img/a.png", "second", 1);
  EXPECT_EQ(Data(Lookup(navigator.Get(Intern("Resources")), "img/a.png")), "second");

  // Replacing "first" by "second" has not set the flag; removing the resource does.
  EXPECT_FALSE(PDDocGetAllFlags(doc) & kPDDocContentWasRemoved);
  PDNavigatorRemoveResource(navigator, TextFromUtf8("img/a.png").get());
  EXPECT_TRUE(PDDocGetAllFlags(doc) & kPDDocContentWasRemoved);
  EXPECT_EQ(CosObjGetType(Lookup(navigator.Get(Intern("Resources")), "img/a.png")), kCosNull);
  Unsubscribe(Notification(kPDCollectionResourceDidChange), ResourceChanged);
  // Three events for five calls: the two refused adds sent no notification.
  EXPECT_EQ(heard, "img/a.png:0 img/a.png:1 img/a.png:2 ");

  const KSStm source = KSMemStmRdOpen("x", 1);
  const ScopeExit close([&] { KSStmClose(source); });
  const PDNavigatorResourceParams small = {.size = 40};
  // The navigator and the source are both usable here, so it is the size of 40 that gets the
  // parameters refused.
  EXPECT_RAISES(kErrBadParameter,
                PDNavigatorAddResourceQuiet(navigator, TextFromUtf8("b").get(), source, &small));
  EXPECT_RAISES(kErrBadParameter,
                PDNavigatorRemoveResourceQuiet(CosNewNull(), TextFromUtf8("b").get()));
}

TEST_F(NavigatorsTest, InstallsAPackageNavigator) {
  const std::string ns = pkg::kNavigatorNamespace;
  // Must outlive both installs below, since they are handed only the raw pointer.
  const auto nav =
      Nav({{"mimetype", pkg::kNavigatorMediaType},
           {"navigator.xml",
            "<navigator xmlns=\"" + ns +
                "\" id=\"urn:zolf:nav:t\" version=\"1.2\" apiVersion=\"1.0.0.1\" src=\"nav.qvb\">"
                "<name>Flip</name><icon src=\"img/icon.png\"/>"
                "<initialView splitDirection=\"vertical\" splitPosition=\"30\"/>"
                "<initialFields><field name=\"who\" type=\"text\"><displayName>Who</displayName>"
                "</field></initialFields></navigator>"},
           {"nav.qvb", "player"},
           {"img/icon.png", "icon"}},
          "flip.nav");
  const PDDoc doc = Portfolio();
  PDCollectionInstallNavigator(doc, reinterpret_cast<NavDocRec>(nav.get()));

  const CosDict collection(PDDocGetCollection(doc));
  // The portfolio was opened with /View/D, so the install itself switched the view to C.
  EXPECT_TRUE(collection.HasName(Intern("View"), Intern("C")));
  const CosDict navigator = collection.FindDict(Intern("Navigator"));
  EXPECT_TRUE(CosValue(CosObj(navigator)).IsIndirect());
  EXPECT_EQ(navigator.FindString(Intern("ID")), "urn:zolf:nav:t");
  EXPECT_EQ(navigator.FindString(Intern("Version")), "1.2");
  EXPECT_EQ(navigator.FindString(Intern("APIVersion")), "1.0.0.1");
  EXPECT_EQ(navigator.FindString(Intern("Name")), "Flip");
  // Comes from the src attribute of the description, and is also the key of that file among the
  // resources.
  EXPECT_EQ(navigator.FindString(Intern("QVB")), "nav.qvb");
  EXPECT_EQ(navigator.FindString(Intern("Icon")), "img/icon.png");
  // The description has neither a load type nor a description text, and such entries are left out
  // instead of being written empty.
  EXPECT_FALSE(navigator.Has(Intern("LoadType")));
  EXPECT_FALSE(navigator.Has(Intern("Desc")));
  const CosDict split = navigator.FindDict(Intern("InitialSplit"));
  // The word "vertical" from the XML is stored as the name V, and the position 30 as an integer.
  EXPECT_TRUE(split.HasName(Intern("Direction"), Intern("V")));
  EXPECT_EQ(split.FindInt(Intern("Position")), 30);
  EXPECT_TRUE(navigator.IsWeak(Intern("InitialSplit")));
  EXPECT_TRUE(navigator.FindDict(Intern("InitialFields")).Has(Intern("who")));
  // The navigator's fields went into the portfolio's schema; its split into the view's.
  EXPECT_TRUE(collection.FindDict(Intern("Schema")).Has(Intern("who")));
  // The size has to be filled in before the call, as with the resource parameters.
  PDCollectionViewData view = {.size = sizeof view};
  PDCollectionGetViewData(CosObj(collection), &view);
  EXPECT_EQ(view.splitKind, kPDCollectionSplitVertical);
  EXPECT_EQ(view.splitPosition, 30);
  // Every file of the package that is not the description is a resource, by its package path.
  const CosValue resources = navigator.Get(Intern("Resources"));
  EXPECT_EQ(Data(Lookup(resources, "nav.qvb")), "player");
  EXPECT_EQ(Data(Lookup(resources, "img/icon.png")), "icon");
  EXPECT_EQ(CosObjGetType(Lookup(resources, "navigator.xml")), kCosNull);

  // A second navigator retires the first into /Navigators.
  PDCollectionInstallNavigator(doc, reinterpret_cast<NavDocRec>(nav.get()));
  // Installing the same package again makes a new dictionary even though the ID is equal. The old
  // handle still points to the first one, which is now at index 0 of /Navigators.
  EXPECT_NE(CosObj(collection.FindDict(Intern("Navigator"))), CosObj(navigator));
  EXPECT_EQ(collection.FindArray(Intern("Navigators")).Get(0), CosObj(navigator));
}

TEST_F(NavigatorsTest, InstallsAPlayerMovieAsItsOwnResource) {
  WriteFile(folder_ / "show.qvb", "movie");
  // An empty list makes Nav open the movie just written instead of building a package.
  const auto nav = Nav({}, "show.qvb");
  const PDDoc doc = Portfolio();
  PDCollectionInstallNavigator(doc, reinterpret_cast<NavDocRec>(nav.get()));
  const CosDict navigator = CosDict(PDDocGetCollection(doc)).FindDict(Intern("Navigator"));
  // With no description to read, the name is the file name without its extension, and the ID is
  // generated. Only the nine characters of its "urn:uuid:" prefix are compared.
  EXPECT_EQ(navigator.FindString(Intern("Name")), "show");
  EXPECT_EQ(navigator.FindString(Intern("QVB")), "show.qvb");
  EXPECT_EQ(navigator.FindString(Intern("ID"))->substr(0, 9), "urn:uuid:");
  EXPECT_FALSE(navigator.Has(Intern("Version")));
  EXPECT_FALSE(navigator.Has(Intern("InitialSplit")));
  EXPECT_EQ(Data(Lookup(navigator.Get(Intern("Resources")), "show.qvb")), "movie");

  // This document has no /Collection, and installing does not create one.
  const PDDoc plain = Open(FlatPdf(1));
  EXPECT_RAISES(kErrBadParameter,
                PDCollectionInstallNavigator(plain, reinterpret_cast<NavDocRec>(nav.get())));
}

}  // namespace
}  // namespace zolf::test
