// Everything that a host does with a document, when things fail and when threads do it at once.

#include <filesystem>
#include <thread>

#include "io/files/path_name.h"
#include "support/failing_allocator.h"
#include "support/failing_file_sys.h"
#include "support/files.h"
#include "support/library.h"
#include "zolf/atom.h"
#include "zolf/document.h"
#include "zolf/draw.h"
#include "zolf/page_edit.h"
#include "zolf/save.h"
#include "zolf/word_finder.h"

namespace zolf::test {
namespace {

// Runs one full round of work on a copy of the sample PDF (open, edit, draw, find words, save) and
// checks what it yields and what it leaves on disk. UsersFile::Work is that round: it fills an
// Outcome through Draw and FindWords before it saves over the file it has open. The tests repeat
// it with failing allocations, failing file operations and eight threads. After the failure runs,
// ExpectWhole inspects the folder; the threaded runs are compared with a single run by Outcome's
// equality.
struct Outcome {
  bool operator==(const Outcome&) const = default;

  std::vector<uint8_t> pixels = std::vector<uint8_t>(104 * 74 * 3);
  int32_t words = 0;
};

void Draw(PDDoc doc, Outcome& outcome) {
  const PDPage page = PDDocAcquirePage(doc, 1);
  const ScopeExit release([&] { PDPageRelease(page); });
  // A quarter scale onto 104 by 74 pixels of three 8-bit channels needs 104 * 74 * 3 = 23088
  // bytes, the size that Outcome reserves. Change matrix, area and buffer together.
  const KSFixedMatrix quarter = {kKSFixedOne / 4, 0, 0, kKSFixedOne / 4, 0, 0};
  const KSFixedRect area = {0, 74 * kKSFixedOne, 104 * kKSFixedOne, 0};
  PDPageDrawContentsToMemory(page, kPDDrawAnnots, &quarter, nullptr,
                             kPDSmoothText | kPDSmoothLineArt, KSAtomFromString("DeviceRGB"), 8,
                             &area, outcome.pixels.data(),
                             static_cast<int32_t>(outcome.pixels.size()), nullptr, nullptr);
}

void FindWords(PDDoc doc, Outcome& outcome) {
  const PDWordFinder finder = PDDocCreateWordFinderEx(doc, 3, true, nullptr);
  // Destroys the finder on the way out, after the word list has been released below.
  const ScopeExit destroy([&] { PDWordFinderDestroy(finder); });
  PDWord first;
  PDWordFinderAcquireWordList(finder, 1, &first, nullptr, nullptr, &outcome.words);
  PDWordFinderReleaseWordList(finder, 1);
}

// A copy of the sample, which each run edits and saves over.
class UsersFile {
 public:
  Outcome Work(KSFileSys fs = nullptr) const {
    // Starting from the original bytes keeps an earlier run's save out of this one.
    WriteFile(path_, original_);
    const PathName path = PathName::Create(fs, KSAtomFromString("Cstring"), path_.c_str());
    const PDDoc doc = PDDocOpen(path.GetKSPathName(), fs, nullptr, true);
    const ScopeExit close([&] { PDDocClose(doc); });
    PDDocSetInfo(doc, "Title", "Edited", 6);
    PDDocInsertPages(doc, 0, doc, 0, 1, PDInsertFlagAll, nullptr, nullptr, nullptr, nullptr);
    Outcome outcome;
    Draw(doc, outcome);
    FindWords(doc, outcome);
    PDDocSave(doc, kPDSaveFull, path.GetKSPathName(), fs, nullptr, nullptr);
    return outcome;
  }

  // The old file or a whole new one, and nothing beside it.
  void ExpectWhole() const {
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1);
    const std::string now = ReadFile(path_);
    EXPECT_TRUE(now == original_ || (now.ends_with("%%EOF\r\n") && now.find("Edited") != now.npos));
  }

 private:
  // Members are initialised in this order: path_ needs the folder to exist already.
  const TempFolder folder_;
  const std::string path_ = folder_ / "file.pdf";
  const std::string original_ = ReadFile(ZOLF_SAMPLE_PDF);
};

TEST(WholeRoad, SurvivesEachFailedAllocation) {
  const UsersFile file;
  FailEachAllocation([&] {
    // Declared before the work, so that the check runs once Work has ended, whether it returned or
    // raised.
    const ScopeExit check([&] { file.ExpectWhole(); });
    file.Work();
  });
}

TEST(WholeRoad, SurvivesEachFailedFileOperation) {
  const UsersFile file;
  FailingFileSys files;
  for (long n = 1;; ++n) {
    files.FailAt(n);
    const KSErrorCode error = Try([&] { file.Work(files.get()); });
    file.ExpectWhole();
    // A run that met its failure leads to the next n. The first run with fewer than n operations
    // meets none, must succeed, and ends the loop.
    if (files.has_failed()) continue;
    EXPECT_EQ(error, kNoError);
    break;
  }
}

TEST(WholeRoad, GivesTheSameOnEightThreads) {
  Outcome outcomes[8];
  {
    std::vector<std::jthread> threads;
    for (Outcome& outcome : outcomes) {
      threads.emplace_back([&outcome] {
        const StartedLibrary library;
        EXPECT_RAISES(kNoError, outcome = UsersFile().Work());
      });
    }
  }
  const Outcome alone = UsersFile().Work();
  // Guards against eight equal but empty results.
  EXPECT_GT(alone.words, 20);
  EXPECT_NE(alone.pixels, Outcome().pixels);
  for (const Outcome& outcome : outcomes) EXPECT_TRUE(outcome == alone);
}

}  // namespace
}  // namespace zolf::test
