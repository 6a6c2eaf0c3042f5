// A host's progress monitor may fail any operation at its end report: the caller hears of it.
#include "document/fixtures.h"
#include "document/pages/page.h"
#include "document/reference_map.h"
#include "io/files/path_name.h"
#include "zolf/comments.h"
#include "zolf/cos_doc.h"
#include "zolf/font.h"
#include "zolf/page.h"
#include "zolf/save.h"
#include "zolf/thumbnail.h"

namespace zolf::test {
namespace {

// Which end report raises (the first is 1), and what the host heard.
struct Host {
  int failing = 0;
  int begins = 0;
  int ends = 0;
};

const KSProgressProcs kProcs = {
    .size = sizeof kProcs,
    .beginOperation = [](void* data) { ++static_cast<Host*>(data)->begins; },
    .endOperation =
        [](void* data) {
          auto& host = *static_cast<Host*>(data);
          Require(++host.ends != host.failing, kErrTooComplex);
        },
    .setDuration = [](int32_t, void*) {},
    .setCurrValue = [](int32_t, void*) {}};

class EndReport : public DocumentTest {
 public:
  PDDoc Pages(int count, const char* tag = "p") { return Open(FlatPdf(count, tag)); }
  PDDoc Commented() {
    return Open(OnePagePdf("/Annots[5 0 R]", "",
                           {"<</Type/Annot/Subtype/Text/Rect[0 0 9 9]/Contents(note)>>"}));
  }
  std::string SavedPath() { return Write(FlatPdf(2)); }
};

// What a run leaves for its check to look at.
struct Left {
  PDDoc doc = nullptr;
  std::string path;
};

// Runs the operation on documents of its own, and raises what it raises. `sound` tells whether a
// run that failed after `passed` end reports left what it should: the user's file as it was, or
// the document as it was when the failure undoes.
struct Operation {
  const char* name;
  void (*run)(EndReport&, Host&, Left&);
  bool (*sound)(const Left&, int passed);
};

void Save(PDDoc doc, const std::string& path, PDSaveFlags2 flags2, Host& host) {
  const PathName target = PathName::FromString(path.c_str());
  PDDocSaveParams params = {.size = sizeof params,
                            .flags = kPDSaveFull,
                            .targetPath = target.GetKSPathName(),
                            .progress = &kProcs,
                            .progressData = &host,
                            .flags2 = flags2};
  PDDocSaveWithParams(doc, &params);
}

bool FileKept(const Left& left, int) { return ReadFile(left.path) == FlatPdf(2); }

const Operation kOperations[] = {
    {"insertion",
     [](EndReport& t, Host& host, Left& left) {
       left.doc = t.Pages(2);
       PDDocInsertPages(left.doc, 0, t.Pages(2, "s"), 0, kPDAllPages, 0, &kProcs, &host, nullptr,
                        nullptr);
     },
     // The copy is undone; once its end passed, the pages stay, and only the merge of their
     // fonts with those of the document reports to the monitor.
     [](const Left& left, int passed) {
       return Tags(left.doc) ==
              (passed < 2 ? Strings{"p0", "p1"} : Strings{"p0", "s0", "s1", "p1"});
     }},
    {"replacement",
     [](EndReport& t, Host& host, Left&) {
       PDDocReplacePages(t.Pages(2), 0, t.Pages(2, "s"), 0, 2, false, &kProcs, &host, nullptr,
                         nullptr);
     },
     nullptr},
    {"deletion",
     [](EndReport& t, Host& host, Left&) { PDDocDeletePages(t.Pages(3), 0, 1, &kProcs, &host); },
     nullptr},
    {"thumbnails",
     [](EndReport& t, Host& host, Left&) { PDDocDeleteThumbs(t.Pages(2), 0, 1, &kProcs, &host); },
     nullptr},
    {"reference map",
     [](EndReport& t, Host& host, Left& left) {
       left.doc = t.Pages(2);
       PDDocBuildReferenceMap(left.doc, &kProcs, &host);
     },
     [](const Left& left, int) { return PDDocGetReferenceMapState(left.doc) == 0; }},
    {"merging duplicates on save",
     [](EndReport& t, Host& host, Left& left) {
       left.path = t.SavedPath();
       Save(t.Pages(2), left.path, kPDSaveMergeDuplicates, host);
     },
     FileKept},
    {"merging backgrounds on save",
     [](EndReport& t, Host& host, Left& left) {
       left.path = t.SavedPath();
       Save(t.Pages(2), left.path, kPDSaveConsolidateContents, host);
     },
     FileKept},
    {"comment export",
     [](EndReport& t, Host& host, Left&) {
       int32_t count = 0;
       CosDocClose(
           PDDocExportNotes(t.Commented(), nullptr, nullptr, &kProcs, &host, nullptr, &count));
     },
     nullptr},
    {"comment import",
     [](EndReport& t, Host& host, Left& left) {
       left.doc = t.Pages(1);
       PDDocImportNotes(left.doc, t.Commented(), &kProcs, &host, nullptr);
     },
     [](const Left& left, int) { return PDPageGetNumAnnots(SmartPDPage(left.doc, 0)) == 0; }},
    {"font enumeration",
     [](EndReport& t, Host& host, Left&) {
       PDDocEnumFonts(
           t.Pages(2), 0, 1, [](PDFont, PDFontEnumInfo*, void*) -> KSBool { return true; }, nullptr,
           &kProcs, &host);
     },
     nullptr},
};

// Each end report in turn raises, and only that one: each time the operation fails with the host's
// error, and leaves what a failed run leaves. A run whose reports all pass succeeds and ends all
// that it began.
TEST_F(EndReport, AnErrorOfTheHostAtTheEndFailsTheOperation) {
  for (const auto& operation : kOperations) {
    SCOPED_TRACE(operation.name);
    int failures = 0;
    Host host;
    for (int allowed = 0; allowed < 20; ++allowed) {
      host = {.failing = allowed + 1};
      Left left;
      const KSErrorCode error = Try([&] { operation.run(*this, host, left); });
      if (!error) break;
      ++failures;
      ASSERT_EQ(error, kErrTooComplex);
      if (operation.sound) {
        EXPECT_TRUE(operation.sound(left, allowed)) << "after " << allowed << " ends";
      }
    }
    EXPECT_GT(failures, 0);
    EXPECT_EQ(failures, host.ends);
    EXPECT_EQ(host.begins, host.ends);
  }
}

}  // namespace
}  // namespace zolf::test
