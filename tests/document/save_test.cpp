/*
 * Saves small handwritten PDFs in the ways that the flags allow, then opens the results again to
 * check what was kept, packed, merged or reported. In the Saving fixture, Save fills in the
 * parameter record, TitleIn reads back the title that marks a finished save, and IsModified tells
 * whether the document still counts as unsaved. Failures are staged with copies of the disk's file
 * system record in which single callbacks are replaced. Those callbacks are plain function
 * pointers that capture nothing, so they share static variables with their test, which sets them
 * again before the save they are meant for.
 */
#include "zolf/save.h"

#include <filesystem>
#include <functional>
#include <tuple>
#include <vector>

#include "cos/objects/document_access.h"
#include "document/fixtures.h"
#include "document/hooks.h"
#include "document/info.h"
#include "document/save/object_groups.h"
#include "document/save/optimize.h"
#include "document/save/save.h"
#include "io/file_systems/disk.h"
#include "io/files/path_name.h"
#include "runtime/format_names.h"
#include "support/failing_file_sys.h"
#include "zolf/cos_file.h"
#include "zolf/file_sys.h"
#include "zolf/security.h"

namespace zolf::test {
namespace {

namespace fs = std::filesystem;

class Saving : public DocumentTest {
 protected:
  // An empty path asks for a save to the document's own file. The size, flags and target path are
  // overwritten whatever params holds, so a caller passes only the other fields. The PathName has
  // to live until the call returns, because params holds just its handle.
  static void Save(PDDoc doc, PDSaveFlags flags, const std::string& path = "",
                   PDDocSaveParams params = {}) {
    const PathName target = path.empty() ? PathName() : PathName::FromString(path.c_str());
    params.size = sizeof params;
    params.flags = flags;
    params.targetPath = target.GetKSPathName();
    PDDocSaveWithParams(doc, &params);
  }

  // Read from a copy, and without repair.
  std::string TitleIn(const std::string& path) {
    // The copy can be opened while a document still holds the original path. With repair off, a
    // file with broken structure fails here instead of being mended unnoticed. The tags expect the
    // two pages of FlatPdf(2), so this helper does not suit files with another page count.
    const DocumentPtr doc(OpenPath(Write(ReadFile(path)), /*repair=*/false));
    EXPECT_EQ(Tags(doc.get()), (Strings{"p0", "p1"}));
    return GetInfo(doc.get(), "Title").c_str();
  }

  static bool IsModified(PDDoc doc) { return PDDocGetFlags(doc) & kPDDocNeedsSave; }
};

// One way of saving. Without a target the save goes to the file that the document was opened from.
struct Kind {
  PDSaveFlags flags;
  bool has_target;
};
// The tests for failure, cancelling and flushing run over this table. After the last two ways,
// which carry kPDSaveCopy, the document still counts as modified; after the other four it does
// not.
constexpr Kind kKinds[] = {{kPDSaveIncremental, false}, {kPDSaveFull, false},
                           {kPDSaveFull, true},         {kPDSaveForceIncremental, true},
                           {kPDSaveCopy, true},         {kPDSaveFull | kPDSaveCopy, true}};

// Each name tree is examined, though only the destinations go into object streams.
TEST_F(Saving, CompressionExaminesEveryNameTree) {
  // Compresses a document with the given Names entry and link action, and returns where the
  // monitor's bar stopped. Built on null pointers, the monitor still keeps its count.
  const auto steps = [&](const std::string& names, const std::string& action) {
    const PDDoc doc = Open(MakePdf(
        {"<</Type/Catalog/Pages 2 0 R/Names " + names + ">>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
         "<</Type/Page/Parent 2 0 R/Annots[<</Subtype/Link/Rect[0 0 1 1]/A " + action + ">>]>>",
         "[6 0 R]", "<</Names[(a)<</S/JavaScript/JS(1)>>]>>", "<</S/Named/N/NextPage>>",
         "<</Kids 4 0 R>>", "<</JavaScript 7 0 R/Templates<</Kids 4 0 R>>>>",
         "<</S/Named/N/FirstPage/Next 4 0 R>>"}));
    KSProgressMonitorC monitor(nullptr, nullptr, nullptr, nullptr, kErrUserCanceled);
    PDDocSaveCompressed(doc->cos, true, monitor);
    return monitor.GetCurrValue();
  };
  // The Names dictionary, the Kids array in each of the two trees that share it, and the array of
  // a Next.
  EXPECT_EQ(steps("8 0 R", "9 0 R"), steps("<<>>", "6 0 R") + 4);
}

// The compression's bar runs over the object numbers, as far as the cross-reference table's Size:
// a number that was freed counts, and so does an object that takes its number on saving.
TEST_F(Saving, CompressionCountsObjectNumbers) {
  // Six objects and the entry for number 0 make a Size of 7, the duration expected first.
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                    "<</Type/Page/Parent 2 0 R>>", "<<>>", "<<>>", "<<>>"}));
  const auto duration = [&] {
    KSProgressMonitorC monitor(nullptr, nullptr, nullptr, nullptr, kErrUserCanceled);
    PDDocSaveCompressed(doc->cos, true, monitor);
    return monitor.GetDuration();
  };
  EXPECT_EQ(duration(), 7u);
  // Numbers 4 and 5 become free, but 6 is still the highest, so the duration stays at 7.
  CosObjDestroy(CosDocGetObjByID(doc->cos, 4));
  CosObjDestroy(CosDocGetObjByID(doc->cos, 5));
  EXPECT_EQ(duration(), 7u);
  // The new indirect dictionary raises the duration to 8 although two lower numbers are free.
  CosNewDict(doc->cos, true, 0);
  EXPECT_EQ(duration(), 8u);
}

// Only the parent tree maps to arrays of structure elements.
TEST_F(Saving, CompressionRefusesAnIdentifierOfSeveralElements) {
  // Both trees map their key to the same array [4 0 R], so the kind of tree alone decides between
  // the error and success.
  for (const auto& [tree, error] : {std::pair("/IDTree<</Names[(a)[4 0 R]]>>", kErrExpectedDict),
                                    std::pair("/ParentTree<</Nums[0[4 0 R]]>>", kNoError)}) {
    const PDDoc doc = Open(MakePdf(
        {"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 3 0 R>>",
         "<</Type/Pages/Kids[5 0 R]/Count 1>>", "<</Type/StructTreeRoot" + std::string(tree) + ">>",
         "<</Type/StructElem/S/P/P 3 0 R>>", "<</Type/Page/Parent 2 0 R>>"}));
    KSProgressMonitorC monitor(nullptr, nullptr, nullptr, nullptr, kErrUserCanceled);
    EXPECT_EQ(Try([&] { PDDocSaveCompressed(doc->cos, false, monitor); }), error) << tree;
  }
}

// The outline's structure element is one like any other: it must be a dictionary.
TEST_F(Saving, CompressionRefusesAnOutlineElementThatIsNoDictionary) {
  // The third case shows that an array is not looked into: it holds the very element that passes
  // in the first case, and is refused all the same.
  for (const auto& [element, error] :
       {std::pair("4 0 R", kNoError), std::pair("5", kErrExpectedDict),
        std::pair("[4 0 R]", kErrExpectedDict)}) {
    const PDDoc doc = Open(MakePdf({"<</Type/Catalog/Pages 2 0 R/Outlines 3 0 R>>",
                                    "<</Type/Pages/Kids[5 0 R]/Count 1>>",
                                    "<</Type/Outlines/SE " + std::string(element) + ">>",
                                    "<</Type/StructElem/S/P>>", "<</Type/Page/Parent 2 0 R>>"}));
    KSProgressMonitorC monitor(nullptr, nullptr, nullptr, nullptr, kErrUserCanceled);
    // With false as its second argument the call packs structure elements and leaves the outline
    // as it is, but it still checks the outline's SE entry.
    EXPECT_EQ(Try([&] { PDDocSaveCompressed(doc->cos, false, monitor); }), error) << element;
    if (error == kNoError) {
      // A hybrid file packs the element though not the outline.
      EXPECT_TRUE(CosObjIsCompressed(CosDocGetObjByID(doc->cos, 4)));
      EXPECT_FALSE(CosObjIsCompressed(CosDocGetObjByID(doc->cos, 3)));
    }
  }
}

// The trees are taken in a fixed order, and each kind's collection is made when it is first met:
// that order is the order of the object streams in the file.
TEST_F(Saving, CompressionFilesThreadsBeforeTheDestinationsOfTheNameTrees) {
  // The catalog lists Names before Threads, and yet the threads are expected in the earlier
  // collection: the order comes from the walk and not from the file.
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R/Names 4 0 R/Threads 5 0 R>>",
                    "<</Type/Pages/Kids[3 0 R]/Count 1>>", "<</Type/Page/Parent 2 0 R>>",
                    "<</Dests 6 0 R>>", "[7 0 R]", "<</Names[(a) 8 0 R]>>", "<</F 9 0 R>>",
                    "[3 0 R/Fit]", "<</T 7 0 R/N 9 0 R/V 9 0 R/P 3 0 R>>"}));
  KSProgressMonitorC monitor(nullptr, nullptr, nullptr, nullptr, kErrUserCanceled);
  PDDocSaveCompressed(doc->cos, true, monitor);
  // The upper 32 bits of a collection's number hold its index, counted from 0 in the order in
  // which the collections were made.
  const auto index = [&](uint32_t number) {
    return CosObjGetCollection(CosDocGetObjByID(doc->cos, number)) >> 32;
  };
  EXPECT_EQ(index(2), 0u);  // the page tree
  EXPECT_EQ(index(5), 1u);  // the threads and their beads
  EXPECT_EQ(index(9), 1u);
  EXPECT_EQ(index(8), 2u);  // the destination in the Dests name tree
}

// What a save writes does not depend on the order in which the file's objects were read before.
TEST_F(Saving, WritesTheSameWhateverWasReadBefore) {
  // Object streams need PDF 1.5.
  // Opening reads the page tree; the outline and the destinations are packed apart from it.
  std::string flat =
      FlatPdf(12, "p", "/Outlines 15 0 R/Dests 17 0 R",
              {"<</Type/Outlines/First 16 0 R/Last 16 0 R/Count 1>>",
               "<</Title(a)/Parent 15 0 R/Dest[14 0 R/Fit]>>", "<</a 18 0 R>>", "[3 0 R/Fit]"});
  // The new header is as long as the eight bytes it replaces, so the offsets in the
  // cross-reference table stay right. The twelve pages take the numbers 3 to 14, which is why the
  // extra objects begin at 15.
  const PDDoc made = Open(flat.replace(0, 8, "%PDF-1.5"));
  const std::string packed = folder_ / "packed.pdf";
  Save(made, kPDSaveFull | kPDSaveCopy, packed, {.flags2 = kPDSaveCompressed});
  const std::string original = Write(ReadFile(packed));
  // The numbers to read first, in that order.
  using Numbers = std::vector<uint32_t>;
  // Opens the packed file afresh, reads the given objects, saves, and returns the bytes with the
  // parts that differ from save to save blanked. The modification date is kept, since a new stamp
  // would make two results differ as well.
  const auto saved = [&](const Numbers& read, PDSaveFlags flags, uint32_t flags2) {
    const DocumentPtr doc(OpenPath(original));
    // Asking for the type is enough to make the object be read.
    for (const uint32_t number : read) CosObjGetType(CosDocGetObjByID(doc->cos, number));
    const std::string out = Write("");
    Save(doc.get(), flags | kPDSaveFull | kPDSaveKeepModDate, out, {.flags2 = flags2});
    // Each save is told apart by the second half of its identifier and by its XMP instance.
    std::string bytes = ReadFile(out);
    // The skips count from the start of the mark. "/ID[<" has 5 characters, the first identifier
    // 32 digits and "><" 2 more, so the second one begins at 39. "InstanceID>uuid:" has 16
    // characters, and the identifier after it 36.
    for (const auto& [mark, skip, length] :
         {std::tuple<std::string, size_t, size_t>{"/ID[<", 39, 32}, {"InstanceID>uuid:", 16, 36}}) {
      for (size_t at = bytes.find(mark); at != std::string::npos; at = bytes.find(mark, at + 1))
        bytes.replace(at + skip, length, length, '0');
    }
    return bytes;
  };
  for (const auto& [flags, flags2] : {std::pair<PDSaveFlags, uint32_t>{0, kPDSaveCompressed},
                                      {0, kPDSaveCompressed | kPDSaveRegroupObjects},
                                      {kPDSaveLinearized, kPDSaveCompressed},
                                      {kPDSaveLinearized, kPDSaveUncompressed}}) {
    const std::string plain = saved({}, flags, flags2);
    // Makes sure that the flags took effect; otherwise equal bytes below would say nothing about
    // object streams.
    EXPECT_EQ(plain.find("/ObjStm") != std::string::npos, (flags2 & kPDSaveCompressed) != 0);
    for (const Numbers& read : {Numbers{18, 16}, Numbers{16, 18}, Numbers{18, 17}}) {
      EXPECT_EQ(saved(read, flags, flags2), plain) << flags << " " << flags2 << " " << read[0];
    }
  }
}

// Lets the first file operation of a save fail, then the second, and so on, for each way of
// saving. Every round starts with a fresh folder and document, and ends with a save that succeeds,
// either the first one or its repetition.
TEST_F(Saving, AFailureAtAnyStepLosesNothingAndCanBeRetried) {
  const std::string original = FlatPdf(2);
  FailingFileSys files;
  for (const auto& [flags, has_target] : kKinds) {
    for (long n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << "flags " << flags << ", operation " << n);
      const TempFolder folder;
      const std::string source = folder / "source.pdf",
                        path = has_target ? folder / "target.pdf" : source;
      WriteFile(source, original);
      // With a target, the old content is there too, so this is a replacement. Without one, path
      // is the source and the same bytes are written again.
      WriteFile(path, original);
      const DocumentPtr doc(PDDocOpen(PathName::FromString(source.c_str()).GetKSPathName(),
                                      files.get(), nullptr, false));
      SetInfo(doc.get(), "Title", "new");
      const auto save = [&, kind = Kind{flags, has_target}] {
        Save(doc.get(), kind.flags, kind.has_target ? path : "", {.targetFileSys = files.get()});
      };

      files.FailAt(n);
      const KSErrorCode error = Try(save);
      const bool met_failure = files.has_failed();
      // Zero disarms the file system, so that the second save below meets no failure.
      files.FailAt(0);
      // The folder may hold the source and, if there is one, the target. A temporary file left
      // behind would make the count one too high.
      EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1 + has_target);
      if (error) {
        // A failure may come after the new file has taken its place, so either content will do.
        // What must not appear is a mixture: TitleIn would fail to open it.
        EXPECT_TRUE(ReadFile(path) == original || TitleIn(path) == "new");
        EXPECT_TRUE(IsModified(doc.get()));
        ASSERT_EQ(Try(save), kNoError);
      }
      EXPECT_EQ(TitleIn(path), "new");
      EXPECT_EQ(IsModified(doc.get()), (flags & kPDSaveCopy) != 0);
      EXPECT_TRUE(!has_target || ReadFile(source) == original);
      // The save ended before its nth operation, so every operation it makes has had its turn to
      // fail.
      if (!met_failure) break;
    }
  }
}

// The update is written, and that the file stays open for writing is told; the save can be redone.
TEST_F(Saving, AnUpdateReportsAFileThatCannotBeMadeReadOnlyAgain) {
  static bool refuse_reading = false;
  static KSFileSysRec files = *DiskFileSys();
  files.getFileSysName = [] { return KSAtomFromString("ReadRefuser"); };
  // Opening again for reading alone fails with a file error while the switch is on. Any other
  // request is answered as by a file system that has no such method.
  files.reopen = [](KSMDFile, KSFileMode mode, KSErrorCode* error) -> KSMDFile {
    *error = refuse_reading && !(mode & kKSFileWrite) ? kErrFileIO : kErrMethodUnavailable;
    return nullptr;
  };
  const std::string path = Write(FlatPdf(2));
  const DocumentPtr doc(
      PDDocOpen(PathName::FromString(path.c_str()).GetKSPathName(), &files, nullptr, false));
  SetInfo(doc.get(), "Title", "new");
  refuse_reading = true;
  const KSErrorCode error = Try([&] { Save(doc.get(), kPDSaveIncremental); });
  refuse_reading = false;
  EXPECT_EQ(error, kErrFileIO);
  // The document stays modified although its change is already in the file, and this is what lets
  // the second save below run as an update.
  EXPECT_TRUE(IsModified(doc.get()));
  EXPECT_EQ(TitleIn(path), "new");
  EXPECT_EQ(Try([&] { Save(doc.get(), kPDSaveIncremental); }), kNoError);
}

// Cancels at the first question, then at the second, and so on, until a save is through before the
// answer turns to yes. The same document is used for all the tries of one way, so a cancelled save
// must also leave it fit for the next.
TEST_F(Saving, CancellingAtAnyPointLeavesTheOldFile) {
  const std::string original = FlatPdf(2);
  for (const auto& [flags, has_target] : kKinds) {
    const std::string source = Write(original), path = has_target ? Write(original) : source;
    const DocumentPtr doc(OpenPath(source));
    SetInfo(doc.get(), "Title", "new");
    for (int allowed = 0;; ++allowed) {
      // The callback counts this down and cancels once it falls below zero. With allowed at 2 it
      // goes to 1, 0 and -1, so the third question cancels.
      int left = allowed;
      const PDDocSaveParams params{
          .cancel = [](void* count) -> KSBool { return --*static_cast<int*>(count) < 0; },
          .cancelData = &left};
      const KSErrorCode error = Try([&, kind = Kind{flags, has_target}] {
        Save(doc.get(), kind.flags, kind.has_target ? path : "", params);
      });
      if (!error) break;
      ASSERT_EQ(error, kErrSaveCanceled);
      // This holds for an update of the document's own file too: a cancelled update leaves no
      // appended bytes behind.
      ASSERT_EQ(ReadFile(path), original);
      ASSERT_TRUE(IsModified(doc.get()));
    }
    EXPECT_EQ(TitleIn(path), "new");
  }
}

// The host's end report may fail any of the operations of a save: the save then fails with its
// error and leaves the old file.
TEST_F(Saving, AFailingEndReportFailsTheSave) {
  // Unlike Kind, this also carries the second set of flags, because packed saves are among the
  // cases.
  struct Way {
    PDSaveFlags flags;
    PDSaveFlags2 flags2;
    bool has_target;
  };
  const std::string original = FlatPdf(2);
  static int left = 0, ends = 0;
  // Counts each end report and fails the one that comes after the allowed number. With allowed at
  // 0 the very first fails.
  static const KSProgressProcs procs = {.size = sizeof procs, .endOperation = [](void*) {
                                          ++ends;
                                          Require(--left >= 0, kErrBadParameter);
                                        }};
  for (const auto& [flags, flags2, has_target] :
       {Way{kPDSaveIncremental, 0, false}, Way{kPDSaveFull | kPDSaveCopy, 0, true},
        Way{kPDSaveFull, kPDSaveCompressed, true}, Way{kPDSaveFull | kPDSaveLinearized, 0, true},
        Way{kPDSaveCopy, 0, true}}) {
    SCOPED_TRACE(testing::Message() << "flags " << flags << ", flags2 " << flags2);
    const std::string source = Write(original), path = has_target ? Write(original) : source;
    const DocumentPtr doc(OpenPath(source));
    SetInfo(doc.get(), "Title", "new");
    int failures = 0;
    for (int allowed = 0;; ++allowed) {
      left = allowed;
      ends = 0;
      const KSErrorCode error = Try([&, way = Way{flags, flags2, has_target}] {
        Save(doc.get(), way.flags, way.has_target ? path : "",
             {.progress = &procs, .flags2 = way.flags2});
      });
      if (!error) break;
      ++failures;
      ASSERT_EQ(error, kErrBadParameter);
      ASSERT_EQ(ReadFile(path), original);
    }
    EXPECT_GT(failures, 0);
    // If a good save reports three ends, the rounds that allow 0, 1 and 2 fail and the fourth
    // passes with ends at 3. An end whose failure was swallowed would make failures the smaller
    // number.
    EXPECT_EQ(failures, ends);
    EXPECT_EQ(TitleIn(path), "new");
  }
}

TEST_F(Saving, ReplacingKeepsPermissionsAndLinks) {
  const std::string path = Write(FlatPdf(2)), link = folder_ / "link.pdf";
  // A mode that a newly created file would hardly get by default, so it has to be carried over
  // from the old file.
  fs::permissions(path, fs::perms(0640));
  fs::create_symlink(path, link);
  // The document is opened through the link. A save that renamed its new file onto this path would
  // put a plain file where the link was.
  PDDoc doc = OpenPath(link);
  SetInfo(doc, "Title", "first");
  Save(doc, kPDSaveFull);
  SetInfo(doc, "Title", "second");
  // The update follows a full save, so it is appended to the file that has just replaced the first
  // one.
  Save(doc, kPDSaveIncremental);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
  EXPECT_EQ(TitleIn(path), "second");
}

// The disk, counting the temporary paths that it is asked for.
class CountingDisk {
 public:
  // The counter and the switch are static, shared by all objects of this class. Building a new one
  // resets both, so two should not be in use at the same time.
  CountingDisk() : record_(*DiskFileSys()) {
    temporaries = 0;
    gives_temporaries = true;
    record_.getTempPathName = [](KSPathName sibling) -> KSPathName {
      ++temporaries;
      // A null path plays a file system that has no temporary path to offer. The request is
      // counted either way.
      return gives_temporaries ? DiskFileSys()->getTempPathName(sibling) : nullptr;
    };
  }
  // The record lies inside this object, which therefore has to outlive the documents opened
  // through it.
  KSFileSys get() { return &record_; }

  static inline int temporaries = 0;
  static inline bool gives_temporaries = true;

 private:
  KSFileSysRec record_;
};

// A file that is not there yet is written where it goes; one that is there is replaced only once
// its successor is complete.
TEST_F(Saving, ANewFileIsWrittenInPlaceUnlessATemporaryOneIsAskedFor) {
  CountingDisk disk;
  PDDoc doc = Open(FlatPdf(2));
  SetInfo(doc, "Title", "new");
  // The last field is the number of temporary paths that the save should ask for.
  struct Case {
    bool exists;
    uint32_t flags2;
    int temporaries;
  };
  // Only a new file without the flag does without a temporary path. Where both reasons for one
  // apply, still just one is asked for.
  for (const Case& kind : {Case{false, 0, 0}, Case{false, kPDSaveThroughTempFile, 1},
                           Case{true, 0, 1}, Case{true, kPDSaveThroughTempFile, 1}}) {
    const TempFolder folder;
    const std::string path = folder / "target.pdf";
    if (kind.exists) WriteFile(path, FlatPdf(2));
    CountingDisk::temporaries = 0;
    Save(doc, kPDSaveFull | kPDSaveCopy, path,
         {.targetFileSys = disk.get(), .flags2 = kind.flags2});
    EXPECT_EQ(CountingDisk::temporaries, kind.temporaries) << kind.exists << " " << kind.flags2;
    EXPECT_EQ(TitleIn(path), "new");
    // Only the target is left, so the temporary file has been renamed or removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1);
  }

  // A new file that fails to be written is not left behind. One that is whole stays, even when its
  // folder then fails to be flushed.
  static FailingFileSys failing;
  // Set when the failure hits the flush of the folder. That comes after the file is complete, so
  // the expectations differ from those for earlier failures.
  static bool flush_failed = false;
  static KSFileSysRec files = *failing.get();
  files.flushVolume = [](KSPathName path) {
    const KSErrorCode code = failing.get()->flushVolume(path);
    flush_failed = code != kNoError;
    return code;
  };
  for (long n = 1;; ++n) {
    SCOPED_TRACE(testing::Message() << "operation " << n);
    const TempFolder folder;
    const std::string path = folder / "target.pdf";
    failing.FailAt(n);
    // Cleared for each round, or a failed flush in an earlier one would decide which branch is
    // checked.
    flush_failed = false;
    const KSErrorCode error =
        Try([&] { Save(doc, kPDSaveFull | kPDSaveCopy, path, {.targetFileSys = &files}); });
    const bool met_failure = failing.has_failed();
    failing.FailAt(0);
    if (flush_failed) {
      EXPECT_EQ(error, kErrFileIO);
      EXPECT_EQ(TitleIn(path), "new");
    } else if (error) {
      // The target did not exist before, so after an early failure the folder has to be empty
      // again.
      EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 0);
    } else {
      EXPECT_EQ(TitleIn(path), "new");
    }
    if (!met_failure) break;
  }
}

// However the bytes got there, the folder is flushed once, so that the file survives a power cut.
TEST_F(Saving, EveryWayOfWritingFlushesTheFolderOnce) {
  static int flushes = 0;
  static KSFileSysRec files = *DiskFileSys();
  files.flushVolume = [](KSPathName path) {
    ++flushes;
    return DiskFileSys()->flushVolume(path);
  };
  for (const auto& [flags, has_target] : kKinds) {
    for (const bool target_exists : {false, true}) {
      // Without a target there is nothing that could exist beforehand, and the second round would
      // repeat the first.
      if (target_exists && !has_target) continue;
      SCOPED_TRACE(testing::Message() << "flags " << flags << ", target " << has_target
                                      << ", existing " << target_exists);
      const TempFolder folder;
      const std::string source = folder / "source.pdf", target = folder / "target.pdf";
      WriteFile(source, FlatPdf(2));
      if (target_exists) WriteFile(target, FlatPdf(2));
      const DocumentPtr doc(
          PDDocOpen(PathName::FromString(source.c_str()).GetKSPathName(), &files, nullptr, false));
      SetInfo(doc.get(), "Title", "new");
      // Reset after the document is opened and changed, so that the count covers the save alone.
      flushes = 0;
      Save(doc.get(), flags, has_target ? target : "");
      // No flush would leave the new directory entry at risk, and a second one would be wasted
      // work.
      EXPECT_EQ(flushes, 1);
      EXPECT_EQ(TitleIn(has_target ? target : source), "new");
    }
  }
}

TEST_F(Saving, ReplacingTheOwnFileWithoutATemporaryPathCannotWriteIt) {
  CountingDisk disk;
  const std::string path = Write(FlatPdf(2)), original = ReadFile(path);
  // The disk is declared before the document and so outlives it, as the document keeps using its
  // record.
  const DocumentPtr doc(
      PDDocOpen(PathName::FromString(path.c_str()).GetKSPathName(), disk.get(), nullptr, false));
  SetInfo(doc.get(), "Title", "new");
  CountingDisk::gives_temporaries = false;
  // A full save of the own file needs a temporary file beside it. With no path for one, the save
  // gives up instead of writing over the file that it still reads from.
  EXPECT_RAISES(kErrCannotWriteDoc, Save(doc.get(), kPDSaveFull));
  EXPECT_EQ(ReadFile(path), original);
  CountingDisk::gives_temporaries = true;
  // The failed try has not spoiled the document: once paths are given again, the same save goes
  // through.
  Save(doc.get(), kPDSaveFull);
  EXPECT_EQ(TitleIn(path), "new");
}

// Such a file system replaces its files by itself, so the temporary file is the caller's choice.
TEST_F(Saving, AFileSystemThatReplacesItsOwnFilesTakesATemporaryOneOnlyWhenAsked) {
  CountingDisk disk;
  static KSFileSysRec named = *disk.get();
  // This name is what marks the file system as one that replaces its own files. The rest of the
  // record is the counting disk's.
  named.getFileSysName = [] { return KSAtomFromString("CSP"); };
  const std::string own = Write(FlatPdf(2)), other = Write(FlatPdf(2));
  const DocumentPtr doc(
      PDDocOpen(PathName::FromString(own.c_str()).GetKSPathName(), &named, nullptr, false));
  for (const uint32_t flags2 : {0u, uint32_t{kPDSaveThroughTempFile}}) {
    // The title is the flag's decimal value, so each round leaves a different mark and an old file
    // cannot pass for the new one.
    SetInfo(doc.get(), "Title", std::to_string(flags2).c_str());
    CountingDisk::temporaries = 0;
    Save(doc.get(), kPDSaveFull | kPDSaveCopy, other, {.targetFileSys = &named, .flags2 = flags2});
    EXPECT_EQ(CountingDisk::temporaries, flags2 ? 1 : 0);
    EXPECT_EQ(TitleIn(other), std::to_string(flags2));
  }
  // The document's own file, which the disk does not let be written while it is open.
  Save(doc.get(), kPDSaveFull, "", {.flags2 = kPDSaveThroughTempFile});
  // The last round reset the counter and then asked for one path. The save just above adds the
  // second.
  EXPECT_EQ(CountingDisk::temporaries, 2);
  // The title was last set in the second round of the loop, to the value of this flag.
  EXPECT_EQ(TitleIn(own), std::to_string(kPDSaveThroughTempFile));
}

// Where a rename does not replace a file that is there, the document's file first makes room, and
// takes its place again when the new one cannot.
TEST_F(Saving, ReplacingWorksOnAFileSystemThatRenamesOntoNoFile) {
  static FailingFileSys failing;
  static KSFileSysRec files = *failing.get();
  // Refuses a rename whose destination exists, as some file systems do. Otherwise it passes the
  // call to the failing file system, where it can be the operation that fails.
  files.rename = [](KSMDFile* file, KSPathName from, KSPathName to) {
    KSFileSysItemPropsRec props{.size = sizeof props};
    if (DiskFileSys()->getItemProps(to, &props) == kNoError && props.isThere)
      return KSErrorCode{kErrFileExists};
    return failing.get()->rename(file, from, to);
  };
  const std::string original = FlatPdf(2);
  // Starts at 0, which arms no failure, so the plain replacement is tried first.
  for (long n = 0;; ++n) {
    SCOPED_TRACE(testing::Message() << "operation " << n);
    const TempFolder folder;
    const std::string path = folder / "doc.pdf";
    WriteFile(path, original);
    const DocumentPtr doc(
        PDDocOpen(PathName::FromString(path.c_str()).GetKSPathName(), &files, nullptr, false));
    SetInfo(doc.get(), "Title", "new");
    failing.FailAt(n);
    const KSErrorCode error = Try([&] { Save(doc.get(), kPDSaveFull); });
    const bool met_failure = failing.has_failed();
    failing.FailAt(0);
    // Neither the old file that was moved aside nor the temporary one may remain, whichever step
    // failed.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1);
    if (error) {
      EXPECT_TRUE(ReadFile(path) == original || TitleIn(path) == "new");
      ASSERT_EQ(Try([&] { Save(doc.get(), kPDSaveFull); }), kNoError);
    }
    EXPECT_EQ(TitleIn(path), "new");
    // An update now has to reach the file at its usual path. It would go astray if the document
    // were still tied to the file that was moved aside.
    SetInfo(doc.get(), "Title", "appended");
    Save(doc.get(), kPDSaveIncremental);
    EXPECT_EQ(TitleIn(path), "appended");
    // Round 0 meets no failure by design, so it must not end the loop.
    if (n > 0 && !met_failure) break;
  }
}

TEST_F(Saving, RefusesBadRecordsAndTargetsThatAreOpen) {
  const std::string own = Write(FlatPdf(2)), other = Write(FlatPdf(2));
  PDDoc doc = OpenPath(own);
  // This second document stays open, which is what makes the path a refused target further down.
  OpenPath(other);
  // The record states its own size, and one that claims 87 bytes is refused.
  const PDDocSaveParams too_short{87, kPDSaveFull};
  EXPECT_RAISES(kErrBadParameter, PDDocSaveWithParams(doc, &too_short));
  EXPECT_RAISES(kErrAlreadyOpenClass4, Save(doc, kPDSaveFull, other));
  // A copy must not land on the file that the document goes on reading from, so the own path is
  // refused here, though a full save without kPDSaveCopy may replace it.
  EXPECT_RAISES(kErrCannotWriteDoc, Save(doc, kPDSaveFull | kPDSaveCopy, own));
  EXPECT_RAISES(kErrCannotOpenForSave, Save(doc, kPDSaveFull, folder_ / "missing/out.pdf"));
}

// An update asked for with a target goes to the target, never into the document's own file.
TEST_F(Saving, AnUpdateWithATargetWritesTheTargetAndLeavesTheSource) {
  const std::string original = FlatPdf(2);
  const std::string source = Write(original), out = folder_ / "update.pdf";
  PDDoc doc = OpenPath(source);
  SetInfo(doc, "Title", "new");
  Save(doc, kPDSaveIncremental, out);
  EXPECT_EQ(ReadFile(source), original);
  // The target gets the whole original first and the update after it, so it can be opened on its
  // own.
  EXPECT_TRUE(ReadFile(out).starts_with(original));
  EXPECT_EQ(TitleIn(out), "new");
  // Without kPDSaveCopy the save counts as the document's own, even though the source was not
  // touched.
  EXPECT_FALSE(IsModified(doc));

  // Naming the document's own file is the same as naming none.
  const std::string own = Write(original);
  PDDoc again = OpenPath(own);
  SetInfo(again, "Title", "again");
  Save(again, kPDSaveIncremental, own);
  EXPECT_TRUE(ReadFile(own).starts_with(original));
  EXPECT_EQ(TitleIn(own), "again");
}

TEST_F(Saving, ASignedDocumentIsOnlyAppendedToAndAnUnchangedOneCopied) {
  // In SigFlags, bit 1 says that signatures exist and bit 2 that the file may only be appended to.
  // The value 3 sets both.
  const std::string form = std::string("/") + format_names::kFormKey + "<</Fields[]/SigFlags 3>>";
  const std::string original = FlatPdf(2, "p", form), out = folder_ / "out.pdf";
  PDDoc doc = Open(original);
  // Nothing has changed and the date is kept, so there is nothing to append and the copy equals
  // the file byte for byte.
  Save(doc, kPDSaveCopy | kPDSaveKeepModDate, out);
  EXPECT_EQ(ReadFile(out), original);
  SetInfo(doc, "Title", "new");
  // A full save is asked for, but the signatures cover the original bytes. The result therefore
  // has to begin with them, and the change follows as an update.
  Save(doc, kPDSaveFull, out);
  EXPECT_TRUE(ReadFile(out).starts_with(original));
  EXPECT_EQ(TitleIn(out), "new");
}

TEST_F(Saving, ASignedDocumentsUpdateMayPackAndNewSecurityCostsItsSignatures) {
  const std::string form = std::string("/") + format_names::kFormKey + "<</Fields[]/SigFlags 3>>";
  // Cross-reference streams and object streams came with PDF 1.5. An update of a 1.4 file
  // therefore stays plain even when compression is asked for.
  for (const char* version : {"1.4", "1.5"}) {
    SCOPED_TRACE(version);
    std::string original = FlatPdf(2, "p", form);
    original.replace(0, 8, std::string("%PDF-") + version);
    const std::string out = folder_ / (std::string(version) + ".pdf");
    PDDoc doc = Open(original);
    SetInfo(doc, "Title", "new");
    // Gives the update a new indirect object to pack. It is tied to the catalog, as an update
    // leaves out what the document does not reach.
    doc->catalog.Put("Added", CosDict::New(doc->cos, CosKind::kIndirect));
    Save(doc, kPDSaveFull, out, {.flags2 = kPDSaveCompressed});
    const std::string saved = ReadFile(out);
    ASSERT_TRUE(saved.starts_with(original));
    // Searches the appended part alone, so that nothing in the original can match.
    const std::string update = saved.substr(original.size());
    EXPECT_EQ(update.find("/Type/XRef") != std::string::npos, version == std::string("1.5"));
    EXPECT_EQ(update.find("/Type/ObjStm") != std::string::npos, version == std::string("1.5"));
    EXPECT_EQ(TitleIn(out), "new");
  }

  PDDoc doc = Open(FlatPdf(2, "p", form));
  PDDocSetNewCryptHandler(doc, atoms::Standard);
  auto* data = static_cast<StdSecurityData*>(PDDocNewSecurityData(doc));
  data->revision = 4;
  data->permissions = UINT32_MAX;
  // The settings take effect with the next save. Encrypting changes strings and streams throughout
  // the file, so the old bytes cannot be kept as a prefix.
  PDDocSetNewSecurityData(doc, data);
  const std::string out = folder_ / "locked.pdf";
  Save(doc, kPDSaveFull, out);
  EXPECT_FALSE(ReadFile(out).starts_with(FlatPdf(2, "p", form)));
  EXPECT_NE(ReadFile(out).find("/Encrypt"), std::string::npos);
  // This document was given no title, hence the empty string. The call still shows that the file
  // opens without a password and has both of its pages.
  EXPECT_EQ(TitleIn(out), "");
}

TEST_F(Saving, PacksAndUnpacksObjectStreamsDespiteCycles) {
  // The outline names itself as its First and its Next, and the element lists itself among its
  // kids. A walk that did not remember where it had been would not end. The Version entry lifts
  // the 1.4 file to one that may hold object streams.
  PDDoc doc = Open(FlatPdf(2, "p", "/Version/1.5/Outlines 5 0 R/StructTreeRoot<</K 6 0 R>>",
                           {"<</First 5 0 R/Next 5 0 R>>", "<</S/P/K[6 0 R]>>"}));
  // The first form packs pages and structure, the second the structure alone, and the third
  // nothing.
  for (const PDSaveFlags2 form :
       {kPDSaveCompressed, kPDSaveCompressStructureOnly, kPDSaveUncompressed}) {
    const std::string path = Write("");
    Save(doc, kPDSaveFull, path, {.flags2 = form});
    const DocumentPtr saved(OpenPath(Write(ReadFile(path)), /*repair=*/false));
    EXPECT_EQ(CosObjIsCompressed(saved->pages), form == kPDSaveCompressed);
    EXPECT_EQ(CosObjIsCompressed(saved->catalog.FindDict(atoms::StructTreeRoot).Get(atoms::K)),
              form != kPDSaveUncompressed);
  }
}

// Outline items past their level's Last, and kids of a structure element that are arrays, are not
// what these walks pack.
TEST_F(Saving, PacksOutlinesUpToTheLastItemAndOnlyDictionaryKids) {
  // The first extra object has number 5. Item 6 is both First and Last, yet its Next leads on to
  // item 7. Element 8 holds array 9, and that array holds element 10.
  PDDoc doc =
      Open(FlatPdf(2, "p", "/Version/1.5/Outlines 5 0 R/StructTreeRoot<</K 8 0 R>>",
                   {"<</First 6 0 R/Last 6 0 R>>", "<</Title(a)/Parent 5 0 R/Next 7 0 R>>",
                    "<</Title(b)/Parent 5 0 R>>", "<</S/P/K[9 0 R]>>", "[10 0 R]", "<</S/Span>>"}));
  const std::string path = Write("");
  Save(doc, kPDSaveFull, path, {.flags2 = kPDSaveCompressed});
  const DocumentPtr saved(OpenPath(Write(ReadFile(path)), /*repair=*/false));
  const CosDict first = saved->catalog.FindDict(atoms::Outlines).Get(atoms::First);
  EXPECT_TRUE(CosObjIsCompressed(first));
  // Item 7 is still written, as item 6 refers to it, but the outline walk stopped at Last and did
  // not file it.
  EXPECT_FALSE(CosObjIsCompressed(first.Get(atoms::Next)));
  const CosDict element = saved->catalog.FindDict(atoms::StructTreeRoot).Get(atoms::K);
  EXPECT_TRUE(CosObjIsCompressed(element));
  const CosArray nested = element.FindArray(atoms::K)[0];
  // Being in an array of its own puts the kid out of the walk's reach, so neither array 9 nor
  // element 10 is packed.
  EXPECT_FALSE(CosObjIsCompressed(nested));
  EXPECT_FALSE(CosObjIsCompressed(nested[0]));
}

TEST_F(Saving, MergesOnlyEqualResourcesAndKeepsContentThatDoesNotDecode) {
  const auto form = [](const std::string& entries) {
    return StreamObject("/Subtype/Form" + entries, "q Q");
  };
  // A and B have equal entries. C has the same numbers nested differently, [[1 2]] against [[1]2].
  // D and E name two optional content groups that look alike but can be switched separately, so
  // the forms must stay apart.
  PDDoc doc =
      Open(MakePdf({"<</Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                    "<</Type/Page/Parent 2 0 R/Contents[11 0 R 12 0 R]/Resources<</XObject<</A 4 0 "
                    "R/B 5 0 R/C 6 0 R/D 7 0 R/E 8 0 R>>>>>>",
                    form("/X[[1]2]"), form("/X[[1]2]"), form("/X[[1 2]]"), form("/OC 9 0 R"),
                    form("/OC 10 0 R"), "<</Type/OCG/Name(a)>>", "<</Type/OCG/Name(a)>>",
                    StreamObject("/Filter/ASCIIHexDecode", "71>"),
                    StreamObject("/Filter/ASCIIHexDecode", "51zz>")}));
  Save(doc, kPDSaveFull, Write(""),
       {.flags2 = kPDSaveMergeDuplicates | kPDSaveConsolidateContents});
  const CosDict page = PDDocGetPageObjByNum(doc, 0);
  const CosDict forms = page.FindDict(atoms::Resources).FindDict(atoms::XObject);
  EXPECT_EQ(forms.Get("A"), forms.Get("B"));
  EXPECT_NE(forms.Get("A"), forms.Get("C"));
  EXPECT_NE(forms.Get("D"), forms.Get("E"));
  // The first piece, "71>", decodes to the letter q and is written without its filter. The second
  // holds characters that are no hexadecimal digits, so it keeps its bytes and its filter.
  EXPECT_FALSE(page.FindArray(atoms::Contents)[0].AsDict().Has(atoms::Filter));
  EXPECT_TRUE(page.FindArray(atoms::Contents)[1].AsDict().Has(atoms::Filter));
}

// A copy that something else still uses keeps its place there, and what it uses is merged too.
TEST_F(Saving, MergesWhatTheCopyOfAResourceUses) {
  const auto form = [](const std::string& image) {
    return StreamObject("/Subtype/Form/Resources<</XObject<</I " + image + ">>>>", "/I Do");
  };
  const std::string image = StreamObject("/Subtype/Image/Width 1/Height 1/BitsPerComponent 8", "x");
  // Form 5 is used twice, as B on the page and as Keep in the catalog. The forms differ only in
  // the images they name, 6 and 7, which are themselves equal.
  PDDoc doc = Open(MakePdf({"<</Pages 2 0 R/Keep 5 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                            "<</Type/Page/Parent 2 0 R/Resources<</XObject<</A 4 0 R/B 5 0 R>>>>>>",
                            form("6 0 R"), form("7 0 R"), image, image}));
  Save(doc, kPDSaveFull, Write(""), {.flags2 = kPDSaveMergeDuplicates});
  const CosDict forms =
      CosDict(PDDocGetPageObjByNum(doc, 0)).FindDict(atoms::Resources).FindDict(atoms::XObject);
  EXPECT_EQ(forms.Get("A"), forms.Get("B"));
  const auto image_of = [](CosDict form) {
    return form.FindDict(atoms::Resources).FindDict(atoms::XObject).Get("I");
  };
  // Keep still leads to form 5, which the page no longer uses. Its image must be the one used by
  // the surviving form, or the second image would stay in the file.
  EXPECT_EQ(image_of(doc->catalog.FindDict("Keep")), image_of(forms.Get("A")));
}

TEST_F(Saving, HeadersAndDatesFollowTheChanges) {
  const std::string flat = FlatPdf(1), out = folder_ / "out.pdf";
  const auto header = [&] { return ReadFile(out).substr(0, 8); };
  PDDoc doc = Open(flat);
  Save(doc, kPDSaveFull | kPDSaveCopy, out);
  EXPECT_EQ(header(), "%PDF-1.4");
  std::string old = flat;
  // Both versions are three characters long, so no offset in the file moves.
  old.replace(old.find("1.4"), 3, "1.2");
  Save(Open(old), kPDSaveFull | kPDSaveCopy, out);
  // A header of 1.2 is raised to 1.3, while the 1.4 above was left alone.
  EXPECT_EQ(header(), "%PDF-1.3");

  const std::string long_ago = "D:19990101000000Z";
  SetInfo(doc, "CreationDate", long_ago);
  SetInfo(doc, "ModDate", long_ago);
  // Closes its document each time, since the next save writes to the same path and an open target
  // is refused.
  const auto dates = [&] {
    const PDDoc copy = OpenPath(out);
    const std::string both =
        std::string(GetInfo(copy, "CreationDate").c_str()) + " " + GetInfo(copy, "ModDate").c_str();
    PDDocClose(copy);
    return both;
  };
  Save(doc, kPDSaveFull | kPDSaveCopy | kPDSaveKeepModDate, out);
  // The same document was written as 1.4 before its information dictionary was changed, so the
  // higher version comes with the change.
  EXPECT_EQ(header(), "%PDF-1.6");
  EXPECT_EQ(dates(), long_ago + " " + long_ago);
  Save(doc, kPDSaveFull | kPDSaveCopy, out);
  // The creation date survives and the modification date is stamped anew. Only the start of the
  // year is compared, as the rest depends on the clock.
  EXPECT_TRUE(dates().starts_with(long_ago + " D:2"));
}

// A mangled creation date that a host puts in is written mended, also when the save stamps the
// modification date, which brings the metadata up to date from the dictionary.
TEST_F(Saving, WritesAMangledCreationDateMended) {
  const std::string out = folder_ / "out.pdf";
  for (const PDSaveFlags keep : {PDSaveFlags{kPDSaveKeepModDate}, PDSaveFlags{0}}) {
    PDDoc doc = Open(FlatPdf(1));
    // The year is written as "19" followed by the years since 1900: 19, 110, then 01 02 03 04 05.
    // That makes 1900 + 110 = 2010, January 2, 03:04:05. The string is put straight into the
    // dictionary.
    PDDocGetOrMakeInfo(doc).PutString("CreationDate", "D:191100102030405");
    Save(doc, kPDSaveFull | kPDSaveCopy | keep, out);
    // The mended value is also found in the open document, not just in the file.
    EXPECT_EQ(CosDict(CosDocGetInfoDict(doc->cos)).FindString("CreationDate"), "D:20100102030405")
        << keep;
    const std::string saved = ReadFile(out);
    EXPECT_EQ(saved.find("D:191"), std::string::npos) << keep;
    EXPECT_NE(saved.find("(D:20100102030405)"), std::string::npos) << keep;
  }
}

// Upkeep that fails (the metadata, the alternate renditions) does not stop the save: the failure
// is logged with the line of the step, and kept out of the document's own log.
TEST_F(Saving, LogsUpkeepThatFailsAndStillSaves) {
  const auto metadata = document_hooks::update_metadata_for_save;
  const auto alternates = save_hooks::alternates_will_save;
  const auto restore = [&] {
    document_hooks::update_metadata_for_save = metadata;
    save_hooks::alternates_will_save = alternates;
  };
  // The hooks are shared by the whole program. They have to be put back even when an error leaves
  // the test early, or later saves would run the failing ones.
  const ScopeExit restore_at_exit(restore);
  // The unary plus turns each lambda into the plain function pointer that is connected to the
  // hook.
  const std::function<void()> failures[] = {
      [] {
        document_hooks::update_metadata_for_save.Connect(
            +[](PDDoc, bool, int32_t, bool) { Raise(kErrNoMemory); });
      },
      [] { save_hooks::alternates_will_save.Connect(+[](PDDoc) { Raise(kErrNoMemory); }); }};
  for (const auto& fail : failures) {
    const std::string out = folder_ / "out.pdf";
    fail();
    PDDoc doc = Open(FlatPdf(1));
    // Starts after the document is opened, so that the captured text comes from the save.
    testing::internal::CaptureStderr();
    Save(doc, kPDSaveFull | kPDSaveCopy, out);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("HANDLER save.cpp line "), std::string::npos) << logged;
    // The code of kErrNoMemory as the log prints it.
    EXPECT_NE(logged.find("(err 0x40000002)"), std::string::npos) << logged;
    EXPECT_EQ(PDDocErrLogCount(doc), 0);
    const DocumentPtr copy(OpenPath(out));
    EXPECT_EQ(Tags(copy.get()), Strings{"p0"});
    // Takes the first failing hook out before the second round, which is then about its own
    // failure alone.
    restore();
  }
}

TEST_F(Saving, AnUpdateFileHasItsOwnHeaderAndGrowsWithEachSave) {
  std::string flat = FlatPdf(1);
  flat.replace(flat.find("1.4"), 3, "1.7");
  const PDDoc doc = Open(flat);
  const std::string out = folder_ / "changes.pdfu";
  // Only the changes are written, without the original's bytes, so the result cannot be opened by
  // itself.
  PDDocSaveParams params = {.flags2 = kPDSaveUpdateFileOnly};
  params.targetFileSys = KSGetDefaultFileSys();
  SetInfo(doc, "Title", "first");
  Save(doc, kPDSaveCopy, out, params);
  const std::string first = ReadFile(out);
  // The version comes from the document, which was set to 1.7 above.
  EXPECT_TRUE(first.starts_with("%PDFUpdate-1.7\r")) << first.substr(0, 20);
  SetInfo(doc, "Title", "second");
  // The second save finds the file of the first and appends to it, so the earlier update stays as
  // a prefix.
  Save(doc, kPDSaveCopy, out, params);
  const std::string second = ReadFile(out);
  EXPECT_TRUE(second.starts_with(first));
  EXPECT_GT(second.size(), first.size());
}

TEST_F(Saving, AnUpdateFileIsLaidOverItsFileWhenOpened) {
  std::string flat = FlatPdf(2);
  flat.replace(flat.find("1.4"), 3, "1.7");
  const std::string changes = folder_ / "changes.pdfu";
  {
    // The inner block closes this document before the update is laid over a fresh copy of the
    // file.
    const DocumentPtr doc(Open(flat));
    SetInfo(doc.get(), "Title", "changed");
    Save(doc.get(), kPDSaveCopy, changes,
         {.targetFileSys = KSGetDefaultFileSys(), .flags2 = kPDSaveUpdateFileOnly});
  }
  // Writes flat to a new file at each call and opens it with the given update. It refers to flat
  // and does not copy it, so the change of version further down applies to the next call.
  const auto open_with = [&](const std::string& update_path) {
    const PathName base = PathName::FromString(Write(flat).c_str());
    KSFile update = nullptr;
    RaiseIfError(KSFileSysOpenFile(KSGetDefaultFileSys(),
                                   PathName::FromString(update_path.c_str()).GetKSPathName(),
                                   kKSFileRead, &update));
    // Runs when the lambda returns. The update file is thus closed while the opened document lives
    // on and is read from.
    const ScopeExit close([&] { KSFileClose(update); });
    PDDocOpenParams params = {.size = sizeof params, .path = base.GetKSPathName()};
    params.updateFile = update;
    return DocumentPtr(PDDocOpenWithParams(&params));
  };
  const DocumentPtr doc = open_with(changes);
  EXPECT_EQ(GetInfo(doc.get(), "Title"), "changed");
  EXPECT_EQ(Tags(doc.get()), (Strings{"p0", "p1"}));
  // A plain PDF in place of an update file is refused, even though it is valid in itself.
  EXPECT_RAISES(kErrCannotRecoverDoc, open_with(Write(flat)));

  // The update file's header gives the version, though the file's own says less.
  ASSERT_TRUE(ReadFile(changes).starts_with("%PDFUpdate-1.7"));
  flat.replace(flat.find("1.7"), 3, "1.4");
  const DocumentPtr older = open_with(changes);
  int16_t major = 0, minor = 0;
  PDDocGetVersion(older.get(), &major, &minor);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 7);
}

TEST_F(Saving, CopiesTheFileAsLastSaved) {
  const std::string original = FlatPdf(2), own = Write(original), out = folder_ / "copy.pdf";
  const PDDoc doc = OpenPath(own);
  SetInfo(doc, "Title", "new");
  const PathName self = PathName::FromString(own.c_str());
  const PathName other = PathName::FromString(out.c_str());
  PDDocCopyParams params{.size = sizeof params,
                         .targetPath = self.GetKSPathName(),
                         .targetFileSys = KSGetDefaultFileSys()};
  // The document's own file cannot be the target, as it would be read and overwritten at once.
  EXPECT_RAISES(kErrAlreadyOpen, PDDocCopyToFile(doc, &params));
  params.targetPath = other.GetKSPathName();
  PDDocCopyToFile(doc, &params);
  // The new title is still unsaved, and the copy must not show it.
  EXPECT_EQ(ReadFile(out), original);
  // One byte short of all the fields that come before saveChanges, which is too small a record to
  // be accepted.
  params.size = offsetof(PDDocCopyParams, saveChanges) - 1;
  EXPECT_RAISES(kErrBadParameter, PDDocCopyToFile(doc, &params));
  params.size = sizeof params;
  // Now the pending change goes into the copy as well.
  params.saveChanges = true;
  PDDocCopyToFile(doc, &params);
  EXPECT_EQ(TitleIn(out), "new");
}

// A file of a mebibyte or more is copied in steps that the monitor hears of, each of 8192 bytes.
TEST_F(Saving, CopiesALargeFileInStepsAndNamesWhatFailed) {
  // What the callbacks below were told. They could get data through a pointer, but none is passed,
  // so they use the static object.
  struct Heard {
    int32_t duration = 0;
    std::vector<int32_t> values;
    bool end_fails = false;
  };
  static Heard heard;
  static const KSProgressProcs procs = {
      sizeof procs,
      [](void*) {},
      [](void*) { Require(!heard.end_fails, kErrBadParameter); },
      [](int32_t duration, void*) { heard.duration = duration; },
      [](int32_t value, void*) { heard.values.push_back(value); },
      [](void*) { return heard.duration; },
      [](void*) { return heard.values.empty() ? 0 : heard.values.back(); },
      [](KSText, void*) {}};
  static KSFileSysRec refusing = *DiskFileSys();
  // Only writing is replaced, so the target can still be created and the failure comes with the
  // first bytes.
  refusing.getFileSysName = [] { return KSAtomFromString("WriteRefuser"); };
  refusing.write = [](const void*, size_t, size_t, KSMDFile, KSErrorCode* error) -> size_t {
    *error = kErrFileIO;
    return 0;
  };

  constexpr size_t kStepSize = 8192, kLarge = 1 << 20;
  for (const size_t size : {kLarge - 1, kLarge}) {
    SCOPED_TRACE(size);
    // The padding string grows the file byte for byte.
    std::string original;
    // Adds the missing bytes to the padding until the length is exact. If the first try is 300
    // bytes short, 300 are added. Another round is needed when a number in the file gains a digit.
    for (size_t padding = size - 1000; original.size() != size;) {
      original = FlatPdf(1, "p", "", {"(" + std::string(padding, 'x') + ")"});
      padding += size - original.size();
    }
    const std::string out = folder_ / "copy.pdf";
    const DocumentPtr doc(Open(original));
    const PathName target = PathName::FromString(out.c_str());
    PDDocCopyParams params{.size = sizeof params,
                           .targetPath = target.GetKSPathName(),
                           .targetFileSys = KSGetDefaultFileSys(),
                           .progress = &procs};
    heard = {};
    // heard was cleared just before, so the values come from this copy.
    PDDocCopyToFile(doc.get(), &params);
    EXPECT_EQ(ReadFile(out), original);
    // One byte below the limit the file is copied without a word to the monitor.
    if (size < kLarge) {
      EXPECT_TRUE(heard.values.empty());
    } else {
      // The bar has a fixed length whatever the file's size, so the progress is scaled to it.
      EXPECT_EQ(heard.duration, 1 << 24);
      // The monitor passes on neither the start nor the end.
      std::vector<int32_t> steps;
      // The first step is 8192 * 2^24 / 2^20 = 131072. The file makes 128 steps, and the last one,
      // at the full size, is left out, so 127 values are expected.
      for (size_t copied = kStepSize; copied < size; copied += kStepSize) {
        steps.push_back(static_cast<int32_t>(copied * (1 << 24) / size));
      }
      EXPECT_EQ(heard.values, steps);
      // The monitor's failure at the end is the copy's.
      const std::string ended = folder_ / "ended.pdf";
      const PathName ended_target = PathName::FromString(ended.c_str());
      PDDocCopyParams failing = params;
      failing.targetPath = ended_target.GetKSPathName();
      heard.end_fails = true;
      EXPECT_RAISES(kErrBadParameter, PDDocCopyToFile(doc.get(), &failing));
      heard.end_fails = false;
      // The bytes were all copied when the end report failed, but a copy that reports an error
      // leaves no file.
      EXPECT_FALSE(fs::exists(ended));
    }

    const PathName refused = PathName::FromString((folder_ / "refused.pdf").c_str());
    params.targetFileSys = &refusing;
    params.targetPath = refused.GetKSPathName();
    // The file system reports a file error, and the caller gets the error for a document that
    // cannot be written.
    EXPECT_RAISES(kErrCannotWriteDoc, PDDocCopyToFile(doc.get(), &params));
  }
}

// A failed write is recorded in the document's log as well as raised, whatever the way of saving.
TEST_F(Saving, LogsAFailedWriteInTheDocumentsLog) {
  static KSFileSysRec refusing = *DiskFileSys();
  refusing.getFileSysName = [] { return KSAtomFromString("WriteRefuser"); };
  refusing.write = [](const void*, size_t, size_t, KSMDFile, KSErrorCode* error) -> size_t {
    *error = kErrFileIO;
    return 0;
  };
  const DocumentPtr doc(Open(FlatPdf(1)));
  SetInfo(doc.get(), "Title", "new");
  const std::string out = folder_ / "out.pdf";
  // A full copy and a forced update take different ways to the target, and both have to log the
  // failure.
  for (const int flags : {kPDSaveFull | kPDSaveCopy, int{kPDSaveForceIncremental}}) {
    SCOPED_TRACE(flags);
    // Emptied for each round, so the single entry expected below belongs to this save.
    PDDocErrLogClear(doc.get());
    const KSErrorCode error = Try([&] {
      Save(doc.get(), static_cast<PDSaveFlags>(flags), out, {.targetFileSys = &refusing});
    });
    EXPECT_NE(error, kNoError);
    // Exactly one entry: the failure must not be logged again as it passes up through the callers.
    ASSERT_EQ(PDDocErrLogCount(doc.get()), 1);
    const LoggedError logged = LoggedAt(doc.get(), 0);
    EXPECT_EQ(logged.code, error);
    EXPECT_TRUE(logged.text.starts_with("HANDLER save_job.cpp line ")) << logged.text;
  }
  EXPECT_TRUE(IsModified(doc.get()));
}

// An unchanged document's update is its file's bytes: only the flush of the copy can fail it, and a
// failure of class 3 stops the save.
TEST_F(Saving, AnUnchangedUpdateTellsAFailedFlushOfTheCopy) {
  // What the next flush will return. Each case sets it before its save.
  static KSErrorCode flush_error = kNoError;
  static KSFileSysRec flushing = *DiskFileSys();
  flushing.getFileSysName = [] { return KSAtomFromString("FlushRefuser"); };
  flushing.hardFlush = [](KSMDFile) { return flush_error; };
  const std::string original = FlatPdf(1);
  const DocumentPtr doc(Open(original));
  const std::string out = folder_ / "out.pdf";
  const struct {
    // The first two failures are of the kind that means a stop, and both come out as the one code
    // for a cancelled save. An ordinary file error passes through unchanged.
    KSErrorCode flushed, raised;
  } cases[] = {{kNoError, kNoError},
               {kErrUserStop, kErrSaveCanceledClass3},
               {kErrCosSaveCanceledClass3, kErrSaveCanceledClass3},
               {kErrFileIO, kErrFileIO}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flushed);
    flush_error = c.flushed;
    EXPECT_EQ(Try([&] {
                Save(doc.get(), kPDSaveForceIncremental | kPDSaveCopy, out,
                     {.targetFileSys = &flushing});
              }),
              c.raised);
  }
  flush_error = kNoError;
  // The last case ended in an error, and still the whole original is there.
  EXPECT_EQ(ReadFile(out), original);
}

TEST_F(Saving, ANewDocumentTakesPagesAtEitherEnd) {
  const PDDoc doc = PDDocCreate();
  EXPECT_EQ(PDDocGetNumPages(doc), 0);
  EXPECT_NE(GetInfo(doc, "Producer"), "");
  // Given -1, the page goes in front of all the others. Releasing it gives up this handle and not
  // the page, which is still counted below.
  PDPageRelease(PDDocCreatePage(doc, -1, Rect(0, 0, 10, 10)));
  const PDPage first = PDDocCreatePage(doc, -1, Rect(0, 0, 20, 20));
  // The second page was put in front as well, so it is number 0 and the earlier one has moved to
  // number 1.
  EXPECT_EQ(PDPageGetNumber(first), 0);
  PDPageRelease(first);
  EXPECT_EQ(PDDocGetNumPages(doc), 2);
  PDDocClose(doc);
}

TEST_F(Saving, ConsolidationSharesOnlyLongPiecesAndSparesTrapping) {
  const auto page = [](const std::string& contents, const std::string& more = "") {
    return "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Contents " + contents + more + ">>";
  };
  // The save may leave Contents as one stream or as an array, and the comparisons need the first
  // stream in either case.
  const auto first = [](CosValue contents) {
    return contents.IsArray() ? CosArray(contents)[0] : contents;
  };
  // The spaces make the content either long enough to be shared between pages or too short for it.
  for (const size_t size : {5000u, 500u}) {
    // All three pages draw stream 6. The first names it directly, the second in an array, and the
    // third also has a trap network annotation.
    PDDoc doc = Open(
        MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 3/Kids[3 0 R 4 0 R 5 0 R]>>",
                 page("6 0 R"), page("[6 0 R]"), page("[6 0 R]", "/Annots[<</Subtype/TrapNet>>]"),
                 StreamObject("", "0 0 m" + std::string(size, ' ') + "S")}));
    Save(doc, kPDSaveFull, Write(""), {.flags2 = kPDSaveConsolidateContents});
    const auto contents = [&](int32_t number) {
      return CosDict(PDDocGetPageObjByNum(doc, number)).Get(atoms::Contents);
    };
    EXPECT_EQ(first(contents(0)) == first(contents(1)), size == 5000) << size;
    // The pages now use a stream made by the consolidation and not the original one.
    EXPECT_NE(first(contents(0)).handle(), CosDocGetObjByID(doc->cos, 6));
    EXPECT_FALSE(CosDict(first(contents(0))).Has(atoms::Filter));
    // The trap network was made for this very content, so the third page keeps its original stream
    // at both sizes.
    EXPECT_EQ(first(contents(2)).handle(), CosDocGetObjByID(doc->cos, 6)) << size;
  }
}

// An element of a page's Contents that is no stream draws nothing and is passed over; the streams
// around it are still consolidated, and a long one is still shared with the other pages using it.
// Contents that hold no stream at all are left as they are.
TEST_F(Saving, ConsolidationPassesOverContentsElementsThatAreNoStreams) {
  const auto page = [](const std::string& contents) {
    return "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Contents " + contents + ">>";
  };
  // The second page lists the integer 7, the long stream, an empty dictionary, a reference to
  // number 9, which no object has, and a short stream. The third lists an integer and null.
  PDDoc doc = Open(
      MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 3/Kids[3 0 R 4 0 R 5 0 R]>>",
               page("6 0 R"), page("[7 6 0 R<<>>9 0 R 8 0 R]"), page("[7 null]"),
               StreamObject("", "0 0 m" + std::string(5000, ' ') + "S"), "null",
               StreamObject("/Filter/ASCIIHexDecode", "71>")}));
  Save(doc, kPDSaveFull, Write(""), {.flags2 = kPDSaveConsolidateContents});
  const auto contents = [&](int32_t number) {
    return CosDict(PDDocGetPageObjByNum(doc, number)).Get(atoms::Contents);
  };
  const CosArray mixed = contents(1);
  ASSERT_EQ(mixed.size(), 2);
  // The long stream is shared with the first page although other elements stood around it.
  EXPECT_EQ(mixed[0], contents(0));
  EXPECT_NE(mixed[0].handle(), CosDocGetObjByID(doc->cos, 6));
  EXPECT_FALSE(mixed[1].AsDict().Has(atoms::Filter));
  // The short stream was written in hexadecimal, and 71 is the letter q.
  EXPECT_EQ(AsChars(CosStream(mixed[1]).ReadAll()), "q");
  const CosArray none = contents(2);
  ASSERT_EQ(none.size(), 2);
  // The integer is still there: with no stream to put together, the array was not rewritten.
  EXPECT_EQ(none[0].AsInt(), 7);
}

using Heard = std::vector<std::string>;
// Adds a line to the list that the host's data pointer leads to. The log therefore needs no static
// variable, unlike the callbacks further up.
void Hear(void* data, std::string what) { static_cast<Heard*>(data)->push_back(std::move(what)); }

// The monitor is told what is done, and for how long, before it hears of the first page.
TEST_F(Saving, ConsolidationReportsItsTextBeforeItsDuration) {
  const auto page = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Contents 5 0 R>>";
  PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]>>",
                    page, page, StreamObject("", "0 0 m S")}));
  // Every callback writes down its name and number, so the test can compare the whole order of
  // calls and not just their presence.
  static const KSProgressProcs procs = {
      .size = sizeof procs,
      .beginOperation = [](void* data) { Hear(data, "begin"); },
      .endOperation = [](void* data) { Hear(data, "end"); },
      .setDuration = [](int32_t n, void* data) { Hear(data, "duration " + std::to_string(n)); },
      .setCurrValue = [](int32_t n, void* data) { Hear(data, "value " + std::to_string(n)); },
      .getDuration = [](void*) { return int32_t{0}; },
      .getCurrValue = [](void*) { return int32_t{0}; },
      .setText = [](KSText, void* data) { Hear(data, "text"); }};
  Heard heard;
  PDDocConsolidateBackgrounds(doc, {.progress = &procs, .progressData = &heard});
  // Two pages give a duration of 2. The values stop at 1, the index of the second page, and the
  // end report closes the bar.
  EXPECT_EQ(heard, (Heard{"begin", "text", "duration 2", "value 0", "value 0", "value 1", "end"}));
}

// An update holds what the document reaches. A changed object that nothing reaches stays out, as
// from a full save, but keeps its change for the update that reaches it.
TEST_F(Saving, AnUpdateWritesAChangedObjectOnceItIsReached) {
  const std::string path =
      Write(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                     "<</Type/Page/Parent 2 0 R>>", "<</V 1>>"}));
  {
    const DocumentPtr doc(OpenPath(path));
    // Looked up by its number in the table, since nothing in the document refers to object 4.
    const CosDict orphan = CosDocGetObjByIDInTable(doc->cos, 4);
    orphan.PutInt(atoms::V, 2);
    Save(doc.get(), kPDSaveIncremental);
    // The file still has the old value 1 after the first update. The temporary document lives to
    // the end of this expression, long enough for the value to be read.
    EXPECT_EQ(CosDict(CosDocGetObjByIDInTable(DocumentPtr(OpenPath(Write(ReadFile(path))))->cos, 4))
                  .FindInt(atoms::V),
              1);
    // Now the catalog refers to the object. Its change dates from before the first update, so it
    // must still be marked as changed for the second one to write it.
    CosDict(CosDocGetRoot(doc->cos)).Put(atoms::Extends, orphan);
    Save(doc.get(), kPDSaveIncremental);
  }
  const DocumentPtr doc(OpenPath(path));
  const CosDict got = CosDict(CosDocGetRoot(doc->cos)).FindDict(atoms::Extends);
  EXPECT_EQ(got.FindInt(atoms::V), 2);
}

// Destroying an object that the file holds is a change: an update takes it out of the file.
TEST_F(Saving, DestroyingAnObjectOfTheFileIsSaved) {
  for (const PDSaveFlags flags : {PDSaveFlags{kPDSaveIncremental}, PDSaveFlags{kPDSaveFull}}) {
    SCOPED_TRACE(flags);
    const std::string path =
        Write(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                       "<</Type/Page/Parent 2 0 R>>", "<</V 1>>"}));
    {
      const DocumentPtr doc(OpenPath(path));
      EXPECT_FALSE(IsModified(doc.get()));
      // Object 4 is used by nothing, so the document's state can only change because the object
      // itself is gone.
      CosObjDestroy(CosDocGetObjByIDInTable(doc->cos, 4));
      EXPECT_TRUE(IsModified(doc.get()));
      Save(doc.get(), flags);
      EXPECT_FALSE(IsModified(doc.get()));
    }
    const DocumentPtr doc(OpenPath(path));
    // An update has to record the number as free; otherwise the old entry would bring the
    // dictionary back.
    EXPECT_EQ(CosObjGetType(CosDocGetObjByIDInTable(doc->cos, 4)), kCosNull);
  }
  // An object made since, and never saved, leaves the document as it was.
  const DocumentPtr doc(OpenPath(Write(FlatPdf(1))));
  // The file holds no trace of this dictionary, so there is nothing for a save to take out.
  CosObjDestroy(CosNewDict(doc->cos, true, 1));
  EXPECT_FALSE(IsModified(doc.get()));
}

}  // namespace
}  // namespace zolf::test
