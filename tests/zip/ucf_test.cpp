// Package entries read as files of the "UCF" file system, from packages opened through the disk's.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/thread.h"
#include "support/files.h"
#include "support/library.h"
#include "values/text/text_ptr.h"
#include "zip/base_file_system.h"
#include "zip/ks_pkg_file.h"
#include "zip/package.h"
#include "zip/package_error.h"
#include "zip/ucf_file_sys.h"
#include "zip/zip_archive.h"
#include "zolf/atom.h"
#include "zolf/errors.h"
#include "zolf/file.h"
#include "zolf/file_sys.h"
#include "zolf/memory.h"

namespace zolf::pkg {
namespace {

using test::TempFolder;

// Entries are written in the order given, so the caller decides whether mimetype comes first. That
// entry is stored (method 0) whatever method says; the others use method, by default 8, deflate.
void WritePackage(const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& entries,
                  uint16_t method = 8) {
  zip::ArchiveWriter writer(OpenDiskFile(path, kModeWrite | kModeTruncate));
  for (const auto& [name, data] : entries) {
    writer.Begin(name, name == "mimetype" ? 0 : method, {0x5021, 0});
    writer.Write(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    writer.End();
  }
  writer.Commit("");
}

std::shared_ptr<zip::ZipPackage> OpenThroughDisk(const std::string& path,
                                                 KSFileMode mode = kKSFileRead) {
  const KSFileSys disk = KSGetDefaultFileSys();
  KSPathName where =
      KSFileSysCreatePathName(disk, KSAtomFromString("Cstring"), path.c_str(), nullptr);
  // The guard releases the path name on a normal return and also when an exception leaves the
  // function.
  const ScopeExit release([&] { KSFileSysReleasePathName(disk, where); });
  return UCFOpenPackage(disk, where, mode);
}

// A UCF path name of an entry, released at the end of the scope.
class EntryPath {
 public:
  // For a UCF path the data argument is the address of a shared_ptr to the package, so this takes
  // a reference to the caller's variable; a temporary cannot be passed.
  EntryPath(std::shared_ptr<zip::ZipPackage>& package, const char* entry)
      : path_(
            KSFileSysCreatePathName(KSGetUCFFileSys(), KSAtomFromString("UCF"), &package, entry)) {}
  ~EntryPath() { KSFileSysReleasePathName(KSGetUCFFileSys(), path_); }
  // Lends the path name to a call. It still belongs to this object and must not be used after the
  // scope ends.
  operator KSPathName() const { return path_; }

 private:
  KSPathName path_;
};

class UCF : public testing::Test {
 protected:
  void SetUp() override {
    // The tests count on these sizes: doc/a.txt is 50000 times a plus end, 50003 bytes in all. The
    // entry doc/ is a folder, for the opens that have to fail.
    WritePackage(folder_ / "p.zip", {{"mimetype", "application/x-test"},
                                     {"doc/a.txt", std::string(50000, 'a') + "end"},
                                     {"doc/", ""}});
    package_ = OpenThroughDisk(folder_ / "p.zip");
  }

  // Declared before package_, so the package is destroyed first and the folder after it.
  TempFolder folder_;
  std::shared_ptr<zip::ZipPackage> package_;
};

TEST_F(UCF, EntriesReadAndSeekAsFiles) {
  // The leading slash and the . segment drop out, so this reaches the entry doc/a.txt.
  const EntryPath path(package_, "/doc/./a.txt");
  KSFile file = nullptr;
  ASSERT_EQ(KSFileSysOpenFile(KSGetUCFFileSys(), path, kKSFileRead, &file), kNoError);
  const ScopeExit close([&] { KSFileClose(file); });
  EXPECT_EQ(KSFileGetEOF64(file), 50003u);
  std::string read(60000, '\0');
  // Asking for more than is left gives a short count, not an error.
  EXPECT_EQ(KSFileRead(file, read.data(), 60000), 50003);
  // The last two a's are at 49998 and 49999, and end follows from 50000.
  EXPECT_EQ(read.substr(49998, 5), "aaend");
  // Back into deflated data: inflated again from the start.
  KSFileSetPos64(file, 49999);
  char tail[4] = {};
  // Position 49999 holds the last a, so these four bytes run exactly to the end at 50003.
  EXPECT_EQ(KSFileRead(file, tail, 4), 4);
  EXPECT_EQ(std::string(tail, 4), "aend");
}

TEST_F(UCF, OnlyFilesOpenAndOnlyForReading) {
  const KSFileSys ucf = KSGetUCFFileSys();
  KSFile file = nullptr;
  const EntryPath entry(package_, "doc/a.txt");
  // Adding write access is refused as a bad parameter, although the entry exists.
  EXPECT_EQ(KSFileSysOpenFile(ucf, entry, kKSFileRead | kKSFileWrite, &file), kErrBadParameter);
  const EntryPath folder(package_, "doc/");
  // The package lists this folder entry, yet opening it gives the same error as a missing one.
  EXPECT_EQ(KSFileSysOpenFile(ucf, folder, kKSFileRead, &file), kErrFileNotFound);
  const EntryPath missing(package_, "nothing");
  EXPECT_EQ(KSFileSysOpenFile(ucf, missing, kKSFileRead, &file), kErrFileNotFound);
  // The atom says what the data pointer refers to. The disk's file system takes Cstring, but a UCF
  // path needs a package and refuses it.
  EXPECT_RAISES(kErrBadParameter,
                KSFileSysCreatePathName(ucf, KSAtomFromString("Cstring"), &package_, "x"));
  // Opening the package itself for writing is refused too, by raising instead of returning a code.
  EXPECT_RAISES(kErrBadParameter, OpenThroughDisk(folder_ / "p.zip", kKSFileWrite));
}

// A file entry that the package cannot open is not found, and the failure is noted; what is no
// file at all is simply not found.
TEST_F(UCF, AFileThatFailsToOpenIsNoted) {
  // The entry's local header is damaged: its central one still lists it as a file.
  WritePackage(folder_ / "q.zip", {{"mimetype", "application/x-test"}, {"b.bin", "data"}});
  std::string bytes = test::ReadFile(folder_ / "q.zip");
  // The search starts at 1 to pass over the signature of mimetype at offset 0, so it finds the
  // local header of b.bin.
  const size_t local = bytes.find("PK\x03\x04", 1);
  ASSERT_NE(local, std::string::npos);
  // One byte is replaced and none added, so the offsets in the central directory still hold.
  bytes[local] = 'X';
  test::WriteFile(folder_ / "q.zip", bytes);
  auto other = OpenThroughDisk(folder_ / "q.zip");
  const KSFileSys ucf = KSGetUCFFileSys();
  const struct {
    std::shared_ptr<zip::ZipPackage>* package;
    const char* entry;
    const char* logged;
  } cases[] = {{&other, "b.bin", "HANDLER ucf_file_sys.cpp line "}, {&package_, "doc/", ""}};
  for (const auto& c : cases) {
    const EntryPath path(*c.package, c.entry);
    // Starts as a non-null junk value, so the null check below proves that the failed open cleared
    // it.
    KSFile file = reinterpret_cast<KSFile>(&file);
    testing::internal::CaptureStderr();
    EXPECT_EQ(KSFileSysOpenFile(ucf, path, kKSFileRead, &file), kErrFileNotFound) << c.entry;
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(file, nullptr);
    // Only the start is compared, up to the line number, which moves with edits. With an empty
    // prefix this holds for any output, so the folder case is settled by the comparison with ""
    // below.
    EXPECT_EQ(logged.substr(0, std::string_view(c.logged).size()), c.logged) << c.entry;
    if (*c.logged) {
      EXPECT_NE(logged.find("(err 0x400a0011)\n"), std::string::npos) << logged;
    } else {
      EXPECT_EQ(logged, "");
    }
  }
}

TEST_F(UCF, PathsNameTheirLastSegment) {
  const KSFileSys ucf = KSGetUCFFileSys();
  // A trailing slash adds no empty segment: /a/b/ gives b. The limit includes the terminating
  // null, so abc with a limit of 2 gives a.
  const struct {
    const char* path;
    int32_t limit;
    const char* name;
  } cases[] = {{"/a/b/", 64, "b"}, {"/a/b", 64, "b"}, {"abc", 64, "abc"}, {"abc", 2, "a"}};
  for (const auto& c : cases) {
    const EntryPath path(package_, c.path);
    char name[64];
    ASSERT_EQ(KSFileSysGetNameFromPath(ucf, path, name, c.limit), kNoError);
    EXPECT_STREQ(name, c.name) << c.path;
  }
  const EntryPath one(package_, "doc/a.txt");
  const EntryPath two(package_, "doc/a.txt");
  // Sameness goes by the path object, not its text: two paths made alike from one package still
  // differ.
  EXPECT_FALSE(KSFileSysIsSamePath(ucf, one, two));
  EXPECT_TRUE(KSFileSysIsSamePath(ucf, one, one));
  KSFileSysItemPropsRec props{.size = sizeof props};
  const EntryPath anything(package_, "not/there");
  ASSERT_EQ(KSFileSysGetItemProps(ucf, anything, &props), kNoError);
  // The properties do not depend on the entry being there: a path that names nothing is still
  // reported as a present, read-only file of size 0.
  EXPECT_TRUE(props.isThere && props.isReadOnly);
  EXPECT_EQ(props.type, kKSFileSysFile);
  EXPECT_EQ(props.fileSize, 0u);
}

// The registry of file systems goes with the thread's library state, so a thread that stops the
// library and starts it again finds the package file system by its name again.
TEST(UCFRegistry, IsRegisteredAgainAfterARestart) {
  const KSFileSys fs = KSGetUCFFileSys();
  const KSAtom name = KSFileSysGetFileSysName(fs);
  EXPECT_EQ(KSFileGetFileSysByName(name), fs);
  test::RestartLibrary(test::InitData());
  // Looking the name up does not register the file system. It stays unknown until KSGetUCFFileSys
  // is called, which registers it again and returns the same handle, so this check has to come
  // before that call.
  EXPECT_EQ(KSFileGetFileSysByName(name), nullptr);
  EXPECT_EQ(KSGetUCFFileSys(), fs);
  EXPECT_EQ(KSFileGetFileSysByName(name), fs);
}

TEST(UCFPackage, MimetypeMustBeStoredFirst) {
  TempFolder folder;
  WritePackage(folder / "none.zip", {{"a.txt", "a"}});
  WritePackage(folder / "late.zip", {{"a.txt", "a"}, {"mimetype", "x/y"}});
  // UCFOpenPackage turns both failures into kErrFileGeneral. The loop after this one therefore
  // asks the package factory directly, where the codes differ: 47 without a mimetype, 46 when it
  // is not first.
  for (const char* name : {"none.zip", "late.zip"}) {
    EXPECT_RAISES(kErrFileGeneral, OpenThroughDisk(folder / name));
  }
  const struct {
    const char* file;
    int32_t code;
  } cases[] = {{"none.zip", 47}, {"late.zip", 46}};
  for (const auto& c : cases) {
    try {
      zip::GetZipPackageFactory().OpenPackage(folder / c.file, kModeRead, &UCFPolicies());
      // Reached only when nothing was thrown; without it a package that opens would pass
      // unnoticed.
      ADD_FAILURE() << c.file;
    } catch (const PackageException& error) {
      EXPECT_EQ(error.Code(), c.code) << c.file;
    }
  }
}

// The hook is a plain function with no state of its own, so the text goes to a global. It keeps
// only the latest assertion, and the tests clear it before they rely on it.
std::string asserted;
void NoteAssertion(const char*, int32_t, const char* expression) { asserted = expression; }

// Paths are never made relative: a base in the same package other than the root asserts, and the
// whole entry path comes back all the same. What the file system cannot do asserts and answers 0.
TEST_F(UCF, DeviceIndependentPathsAreTheWholeEntryPath) {
  const KSFileSys ucf = KSGetUCFFileSys();
  const KSAssertHook kept = std::exchange(current_thread->globals->assert_hook, NoteAssertion);
  // The hook sits in the thread's globals and would outlive this test, so it is put back on every
  // way out of the scope.
  const ScopeExit restore([&] { current_thread->globals->assert_hook = kept; });
  asserted.clear();
  const EntryPath path(package_, "/x/y.xml");
  const EntryPath root(package_, "/");
  const EntryPath folder(package_, "/x");
  // Opening the same file again makes a different package, so its /x is not a base in the same
  // package and must not assert.
  auto other_package = OpenThroughDisk(folder_ / "p.zip");
  const EntryPath elsewhere(other_package, "/x");
  // The returned string is the caller's to free, so it is copied before KSfree; (none) stands for
  // a null result.
  const auto di_path = [&](KSPathName base) {
    char* made = KSFileSysDIPathFromPath(ucf, path, base);
    const std::string copy = made ? made : "(none)";
    KSfree(made);
    return copy;
  };
  EXPECT_EQ(di_path(nullptr), "/x/y.xml");
  EXPECT_EQ(di_path(root), "/x/y.xml");
  EXPECT_EQ(di_path(elsewhere), "/x/y.xml");
  // Checked before the next call, so that the assertion seen after it can only come from the base
  // /x.
  EXPECT_EQ(asserted, "");
  EXPECT_EQ(di_path(folder), "/x/y.xml");
  EXPECT_EQ(asserted, "false");
  const TextPtr text = TextFromUtf8("");
  EXPECT_EQ(KSFileSysDIPathFromPathEx(ucf, path, root, text.get()), kNoError);
  EXPECT_EQ(Utf8Of(text.get()), "/x/y.xml");

  // The answer 0 is a null pointer for the first two calls but kNoError for KSFileSysRemove, so
  // the assertion is what marks a call as unsupported.
  for (const auto& unsupported : std::initializer_list<std::function<bool()>>{
           [&] { return KSFileSysPathFromDIPath(ucf, "/x/y.xml", nullptr) == nullptr; },
           [&] { return KSFileSysGetTempPathName(ucf, path) == nullptr; },
           [&] { return KSFileSysRemove(ucf, path) == kNoError; }}) {
    // Cleared for each call, or the text left by one would hide that the next did not assert.
    asserted.clear();
    EXPECT_TRUE(unsupported());
    EXPECT_EQ(asserted, "false");
  }
}

// Writes gather in a buffer of 4096 bytes, and large ones go straight to the file: the bytes must
// land at their offsets whatever moves the position in between.
TEST(KSPkgFile, BufferedWritesLandInPlace) {
  TempFolder folder;
  const std::string path = folder / "f.bin";
  const KSFileSys disk = KSGetDefaultFileSys();
  KSPathName where =
      KSFileSysCreatePathName(disk, KSAtomFromString("Cstring"), path.c_str(), nullptr);
  const ScopeExit release([&] { KSFileSysReleasePathName(disk, where); });
  KSPkgFileSystem& adapter = GetKSPkgFileSystem(disk);
  const auto file =
      adapter.OpenFile(MakeKSPkgFSFileName(disk, where), kModeRead | kModeWrite | kModeTruncate);
  EXPECT_EQ(file->OpenMode(), kModeRead | kModeWrite);  // creating is no mode the file keeps
  EXPECT_EQ(&file->GetFileSystem(), &adapter);
  EXPECT_EQ(file->GetName()->GetText(), path);
  EXPECT_TRUE(file->CanSeek());
  // The sizes straddle the buffer: a fits in 4096 bytes, a and b together make 6000 and do not,
  // and c adds a small write after that.
  const std::string a(3000, 'a'), b(3000, 'b'), c(100, 'c');
  file->Write(a.data(), a.size());
  file->Write(b.data(), b.size());
  file->Write(c.data(), c.size());
  // 3000 + 3000 + 100: the position counts bytes written, whether or not they have left the
  // buffer.
  EXPECT_EQ(file->Tell(), 6100);
  file->Seek(6100, SeekFrom::kStart);  // the same place: nothing moves
  file->Seek(0, SeekFrom::kEnd);
  EXPECT_EQ(file->Tell(), 6100);
  file->Seek(10, SeekFrom::kStart);
  file->Write("XY", 2);
  // The write moved the position from 10 to 12, and this goes back to 10. The read must return the
  // new XY, not the a's that were there before.
  file->Seek(-2, SeekFrom::kCurrent);
  char two[2];
  ASSERT_EQ(file->Read(two, 2), 2u);
  EXPECT_EQ(std::string(two, 2), "XY");
  // Closing comes before the file is read back, since written bytes may still be in the buffer.
  file->Close();
  const std::string written = test::ReadFile(path);
  // XY replaces the a's at offsets 10 and 11 and shifts nothing, so the length stays 6100.
  EXPECT_EQ(written, a.substr(0, 10) + "XY" + a.substr(12) + b + c);

  // It opens existing files only, and a second close reports and does nothing.
  EXPECT_RAISES(kErrMethodUnavailable, adapter.CreateTempFile());
  EXPECT_RAISES(kErrMethodUnavailable, adapter.MakeFileName(path));
  EXPECT_RAISES(kErrMethodUnavailable, adapter.RemoveFile(*MakeKSPkgFSFileName(disk, where)));
  // A name made by the base file system is of the wrong kind here; the adapter opens names from
  // MakeKSPkgFSFileName.
  EXPECT_RAISES(kErrBadParameter, adapter.OpenFile(GetBaseFileSystem().MakeFileName(path), 1));
  asserted.clear();
  const KSAssertHook hook = std::exchange(current_thread->globals->assert_hook, NoteAssertion);
  file->Close();
  current_thread->globals->assert_hook = hook;
  EXPECT_EQ(asserted, "shouldClose && isOpen");
}

TEST(KSPkgFile, EachFileSystemHasOneAdapterForAllThreads) {
  const KSFileSys disk = KSGetDefaultFileSys();
  // Sized before the threads start, so each writes its own slot without a lock and the vector
  // never reallocates under them.
  std::vector<KSPkgFileSystem*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    // i is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&, i] { seen[i] = &GetKSPkgFileSystem(disk); });
  }
  // The slots may be read only once every thread has been joined.
  for (std::thread& thread : threads) thread.join();
  for (KSPkgFileSystem* adapter : seen) EXPECT_EQ(adapter, seen[0]);
  EXPECT_EQ(seen[0]->FileSystem(), disk);
  const KSFileSys other = KSGetRamFileSys();
  EXPECT_NE(&GetKSPkgFileSystem(other), seen[0]);
  EXPECT_EQ(&GetKSPkgFileSystem(other), &GetKSPkgFileSystem(other));
}

TEST(PackagePaths, NormalizeAsSpecified) {
  // keep decides whether a leading slash stays. In /a//b/./c/../d the empty and . segments go and
  // c/.. cancels out, leaving a/b/d. A .. above the root is dropped, a path with nothing left
  // becomes /, and a trailing slash survives. In a#x/../y the .. after the # is not resolved.
  const struct {
    const char* path;
    bool keep;
    const char* normal;
  } cases[] = {{"/a//b/./c/../d", true, "/a/b/d"},
               {"/a//b/./c/../d", false, "a/b/d"},
               {"a/..", true, "/"},
               {"a#x/../y", false, "a#x/../y"},
               {"../../x", false, "x"},
               {"/", true, "/"},
               {"d/e/", false, "d/e/"}};
  for (const auto& c : cases) EXPECT_EQ(NormalizePath(c.path, c.keep), c.normal) << c.path;
  // An empty path throws, unlike a/.., which also has no segments left but gives /.
  EXPECT_THROW(NormalizePath("", false), PackageException);
}

}  // namespace
}  // namespace zolf::pkg
