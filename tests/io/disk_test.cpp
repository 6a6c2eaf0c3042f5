/*
 * Exercises the file system layer against a real POSIX disk, from path names and folders to
 * opening, replacing, temporary files and large offsets. The tests share one fixture that supplies
 * a scratch folder, and they compare what the library reports with what std::filesystem sees
 * there. Most calls pass a null file system and so take the default. The last tests instead fetch
 * the narrow record and call its slots directly, setting its answers beside those of the default
 * disk record.
 */
#include "io/file_systems/disk.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "file_tools.h"
#include "values/text/text_ptr.h"

namespace zolf::test {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so a test may use plain names such as "a"
// or "file" without meeting what another test left in its own folder_.
class Disk : public testing::Test {
 protected:
  // Picks a temporary name for the target, creates the file and returns it still open with its
  // contents written. Callers then Rename it over the target, which is the write-then-replace
  // sequence under test.
  File NewSibling(const PathName& target, std::string_view contents) {
    File file(PathName::Temporary(nullptr, target), kCreateReadWrite);
    WriteAt(file, 0, contents);
    return file;
  }

  TempFolder folder_;
};

// fs::status follows symbolic links, so a link reports the mode of the file it points to. The cast
// lets the result be compared with octal literals such as 0640u.
unsigned PermissionsOf(const std::string& path) {
  return static_cast<unsigned>(fs::status(path).permissions());
}

TEST_F(Disk, LongNonAsciiPathIsCreatedListedAndRenamed) {
  // Each component stays under the usual limit of 255 bytes for a name, while the whole path
  // passes 300. The backslash is an ordinary character in a POSIX name and must not be taken as a
  // separator.
  const std::string deep =
      folder_ / (std::string(150, 'd') + "/Ünï\\cödé/" + std::string(150, 'e'));
  const PathName parent = PathOf(deep);
  ASSERT_EQ(KSFileSysCreateFolder(nullptr, parent.GetKSPathName(), true), kNoError);
  EXPECT_FALSE(FolderIterator(parent).Next());
  WriteFile(deep + "/.hidden", "");
  File file(parent.ChildPathFromText(TextFromUtf16(u"日本語.tar.pdf").get()), kCreateReadWrite);
  WriteAt(file, 0, "12345");

  // Just the last extension is cut off: "日本語.tar.pdf" gives "日本語.tar".
  const TextPtr base(KSTextNew());
  EXPECT_EQ(file.GetPathName().GetBaseNameAndExtension(base.get(), nullptr), kNoError);
  EXPECT_EQ(Utf8Of(base.get()), "日本語.tar");
  EXPECT_TRUE(file.GetPathName().IsPDFFile(true, false));
  // The file is renamed while open, so the listing below must show it under its new name with its
  // 5 bytes.
  EXPECT_EQ(file.Rename(PathOf(deep + "/é")), kNoError);

  // A folder yields its items in no fixed order, so they are gathered in a set. An entry is the
  // path, then "hidden" if flagged, then the size: ".hidden" becomes ".../.hidden hidden 0".
  std::set<std::string> listed;
  FolderIterator items(parent);
  KSFileSysItemPropsRec props = {.size = sizeof props};
  while (const PathName item = items.Next(&props)) {
    listed.insert(TextOf(item) + (props.isHidden ? " hidden " : " ") +
                  std::to_string(props.fileSize));
  }
  EXPECT_EQ(listed, (std::set{deep + "/.hidden hidden 0", deep + "/é 5"}));
  EXPECT_RAISES(kErrNotAFolder, FolderIterator(file.GetPathName()).Next());
  EXPECT_RAISES(kErrFileNotFound, FolderIterator(PathOf(deep + "/none")).Next());
}

// A parent is named as a folder, with a final separator, even where a file stands.
TEST_F(Disk, AFolderIsNotMadeUnderAFile) {
  WriteFile(folder_ / "file", "x");
  // The first path has the file as its direct parent, the second has a parent that does not exist.
  // Both must give the same error.
  for (const char* path : {"file/sub", "file/sub/deeper"}) {
    EXPECT_EQ(KSFileSysCreateFolder(nullptr, PathOf(folder_ / path).GetKSPathName(), true),
              kErrFileNotFound)
        << path;
  }
  // The trailing separator does not turn the file into a folder or make it vanish: it is found,
  // and its type is still file.
  KSFileSysItemPropsRec props = {.size = sizeof props};
  EXPECT_EQ(KSFileSysGetItemProps(nullptr, PathOf(folder_ / "file/").GetKSPathName(), &props),
            kNoError);
  EXPECT_TRUE(props.isThere);
  EXPECT_EQ(props.type, kKSFileSysFile);
  // Neither "a" nor "b" exists yet, so this call has to make both. The next call finds them there
  // and succeeds even with false as its last argument.
  EXPECT_EQ(KSFileSysCreateFolder(nullptr, PathOf(folder_ / "a/b").GetKSPathName(), true),
            kNoError);
  EXPECT_EQ(KSFileSysCreateFolder(nullptr, PathOf(folder_ / "a/b").GetKSPathName(), false),
            kNoError);
  EXPECT_TRUE(fs::is_directory(folder_ / "a/b"));
}

// A plain string keeps its "." and ".." components, which name no new folder.
TEST_F(Disk, AFolderIsNotNamedDot) {
  const auto create = [](const std::string& path) {
    return DiskFileSys()->createFolder(
        reinterpret_cast<KSPathName>(const_cast<char*>(path.c_str())));
  };
  for (const char* path : {"/.", "/./", "/..", "/new/.", "/new/..", "/new.", "/new./", ""}) {
    // The / binds before the +, so the entry is appended as text after the folder's name and its
    // dots arrive unaltered. The empty entry is passed as a truly empty string, not as the folder
    // itself.
    const std::string whole = *path ? folder_ / "" + path : std::string();
    EXPECT_EQ(create(whole), kErrBadParameter) << whole;
  }
  // A refusal must come before the first folder is made: "/new/." may not leave "new" behind.
  EXPECT_FALSE(fs::exists(folder_ / "new"));
  EXPECT_FALSE(fs::exists(folder_ / "new."));
  // A dot inside a name is fine; it is a final "." that is refused.
  EXPECT_EQ(create(folder_ / "new.d"), kNoError);
  EXPECT_TRUE(fs::is_directory(folder_ / "new.d"));
}

TEST_F(Disk, AWriterIsRefusedBeforeItCanHarmAnOpenFile) {
  WriteFile(folder_ / "a", "precious");
  // Both names lead to one file, so the in-use check has to go by the file's identity. A
  // comparison of path names would let a writer in through "b".
  fs::create_hard_link(folder_ / "a", folder_ / "b");
  const File reader(PathOf(folder_ / "a"), kKSFileRead);
  EXPECT_EQ(OpenError(PathOf(folder_ / "b"), kCreateReadWrite), kErrFileInUse);
  EXPECT_EQ(OpenError(PathOf(folder_ / "b"), kKSFileRead), kNoError);
  EXPECT_TRUE(KSFileIsSame(reader.get(), PathOf(folder_ / "b").GetKSPathName(), nullptr));
  // Copying to "b" would overwrite the very file being read, so the copy must fail and leave the
  // contents whole.
  EXPECT_FALSE(KSFileCopyToPath(reader.get(), nullptr, PathOf(folder_ / "b").GetKSPathName()));
  EXPECT_EQ(ReadFile(folder_ / "b"), "precious");

  // This second reader has to stay open for the next check: it is what keeps the first from being
  // reopened for writing. After the refusal the first handle must still read as before.
  const File other(PathOf(folder_ / "a"), kKSFileRead);
  EXPECT_EQ(KSFileReopen(reader.get(), kReadWrite), kErrFileInUse);
  EXPECT_EQ(Contents(reader), "precious");
}

TEST_F(Disk, OpenErrors) {
  WriteFile(folder_ / "locked", "x");
  fs::permissions(folder_ / "locked", fs::perms::owner_read);
  EXPECT_EQ(OpenError(PathOf(folder_ / "locked"), kCreateReadWrite), kErrFileWriteDenied);
  EXPECT_EQ(OpenError(PathOf(folder_ / "none"), kKSFileRead), kErrFileNotFound);
  // The same missing file gives a different error by mode: not found when reading, write denied
  // when writing without creating.
  EXPECT_EQ(OpenError(PathOf(folder_ / "none"), kReadWrite), kErrFileWriteDenied);
  EXPECT_EQ(OpenError(PathOf(folder_.path()), kKSFileRead), kErrFileAccessDenied);
  EXPECT_EQ(OpenError(PathOf(folder_ / "locked"), 0), kErrBadParameter);
  // A name that ends in a dot is refused before anything is made.
  EXPECT_EQ(OpenError(PathOf(folder_ / "file."), kCreateReadWrite), kErrFileGeneral);
  EXPECT_FALSE(fs::exists(folder_ / "file."));
}

TEST_F(Disk, ReplacingFollowsALinkAndKeepsThePermissions) {
  fs::create_directory(folder_ / "real");
  WriteFile(folder_ / "real/doc", "old");
  fs::permissions(folder_ / "real/doc", fs::perms{0640});
  // A relative link target is resolved from the folder that holds the link, so this leads to
  // real/doc.
  fs::create_symlink("real/doc", folder_ / "link");
  const PathName target = PathOf(folder_ / "link");
  // Held open across the replacement. The rename puts a new file under the name, so this handle
  // must go on reading the old contents at the end of the test.
  const File source(target, kKSFileRead);

  File fresh = NewSibling(target, "new");
  const std::string temporary = TextOf(fresh.GetPathName());
  // The temporary file lies beside the file the link leads to, not beside the link, and starts out
  // private to its owner. The 0640 of the replaced file is expected once the rename is done.
  EXPECT_TRUE(temporary.starts_with(folder_ / "real/T7M"));
  EXPECT_EQ(PermissionsOf(temporary), 0600u);
  // The contents are flushed before the name changes hands and the volume afterwards, so the name
  // does not come to stand for data that is not yet on disk.
  EXPECT_EQ(KSFileHardFlush(fresh.get()), kNoError);
  EXPECT_EQ(fresh.Rename(target), kNoError);
  EXPECT_EQ(KSFileSysFlushVolume(nullptr, target.GetKSPathName()), kNoError);

  EXPECT_TRUE(fs::is_symlink(folder_ / "link"));
  EXPECT_EQ(PermissionsOf(folder_ / "real/doc"), 0640u);
  EXPECT_EQ(Contents(File(target, kKSFileRead)), "new");
  EXPECT_EQ(Contents(source), "old");
}

TEST_F(Disk, RenameGivesANewFileTheUsualPermissionsAndSparesAReadOnlyOne) {
  WriteFile(folder_ / "usual", "old");
  // Nothing stands at "made", so there is no mode to take over. The file must end up with the mode
  // of an ordinarily created one, not the 0600 of a temporary file.
  EXPECT_EQ(NewSibling(PathOf(folder_ / "usual"), "new").Rename(PathOf(folder_ / "made")),
            kNoError);
  EXPECT_EQ(PermissionsOf(folder_ / "made"), PermissionsOf(folder_ / "usual"));

  fs::permissions(folder_ / "usual", fs::perms::owner_read);
  const PathName target = PathOf(folder_ / "usual");
  EXPECT_EQ(NewSibling(target, "new").Rename(target), kErrFileWriteDenied);
  EXPECT_EQ(ReadFile(folder_ / "usual"), "old");
  // Just "made" and "usual" remain. The unnamed File of the refused rename is destroyed at the end
  // of its statement, and its temporary file must be gone with it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), {}), 2);
}

TEST_F(Disk, RenameReachesAnotherVolume) {
  // On Linux this is normally a memory file system with its own mount, where a plain rename to the
  // scratch folder cannot work and the contents have to be carried over.
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP();
  File file = NewSibling(PathOf("/dev/shm"), "moved");
  const std::string old_path = TextOf(file.GetPathName());
  EXPECT_EQ(file.Rename(PathOf(folder_ / "a")), kNoError);
  // One "moved" is read from the new path and one through the handle, which must remain usable
  // after the move.
  EXPECT_EQ(ReadFile(folder_ / "a") + Contents(file), "movedmoved");
  EXPECT_FALSE(fs::exists(old_path));
}

TEST_F(Disk, ATemporaryNameIsNotOpenedThroughAPlantedLink) {
  WriteFile(folder_ / "victim", "safe");
  const PathName temporary = PathName::Temporary(nullptr, PathOf(folder_ / "victim"));
  // Temporary has only chosen the name so far; create_symlink would throw if something stood
  // there. Creating through the link would write to "victim", so the open must fail on the
  // existing name.
  fs::create_symlink(folder_ / "victim", TextOf(temporary));
  EXPECT_EQ(OpenError(temporary, kCreateReadWrite), kErrFileExists);
  EXPECT_EQ(ReadFile(folder_ / "victim"), "safe");
}

TEST_F(Disk, TemporaryFilesLieInAChosenFolderOrAPrivateOneThatGoes) {
  // The unnamed File is gone after this statement, but its folder must remain, as the mode check
  // shows. The parent's text ends in a separator, which lets a file name be appended below.
  const std::string own = TextOf(File::Temporary(nullptr).GetPathName().GetParent());
  EXPECT_EQ(PermissionsOf(own), 0700u);
  EXPECT_TRUE(KSFileSysSetDefaultTempPath(nullptr, PathOf(folder_.path()).GetKSPathName()));
  WriteFile(folder_ / "plain", "");
  for (const char* refused : {"no/such", "none", "plain"}) {
    EXPECT_FALSE(KSFileSysSetDefaultTempPath(nullptr, PathOf(folder_ / refused).GetKSPathName()))
        << refused;
  }
  // The three refused settings must leave the accepted one in force.
  EXPECT_EQ(TextOf(PathName::Copy(nullptr, KSFileSysGetDefaultTempPath())), folder_.path());
  EXPECT_EQ(TextOf(PathName::Temporary(nullptr).GetParent()), folder_ / "");
  // The stray file makes the private folder non-empty, so a plain removal of an empty folder would
  // not be enough when the library restarts.
  WriteFile(own + "left", "");
  RestartLibrary(InitData());
  EXPECT_FALSE(fs::exists(own));
}

TEST_F(Disk, TheProcessTakesItsPrivateFolderWithItWhenItExits) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t child = fork();
  if (child == 0) {
    File file = File::Temporary(nullptr);
    WriteAt(file, 0, "the user's words");
    const std::string own = TextOf(file.GetPathName().GetParent());
    // std::exit runs exit handlers and static destructors but does not destroy locals, so the file
    // is still open while the cleanup runs. The folder's name goes into the pipe first, as the
    // parent has no other way to learn it.
    std::exit(write(ends[1], own.data(), own.size()) < 0);
  }
  std::string own(256, '\0');
  const ssize_t length = read(ends[0], own.data(), own.size());
  // The folder goes as the child exits, after the name was sent, so the parent has to wait for
  // that exit before it looks.
  waitpid(child, nullptr, 0);
  close(ends[0]);
  close(ends[1]);
  ASSERT_GT(length, 0);
  own.resize(static_cast<size_t>(length));
  EXPECT_FALSE(fs::exists(own)) << own;
}

// A file or folder that is yet to be made is asked about the volume that would hold it.
TEST_F(Disk, FreeSpaceOfAPathYetToBeMadeIsThatOfItsVolume) {
  // Neither "new.pdf" nor "a" is ever made, so the answer has to come from a folder further up
  // that does exist.
  for (const std::string& path : {folder_ / "new.pdf", folder_ / "a/b/new.pdf", folder_ / "a/b/"}) {
    EXPECT_GT(KSFileSysGetStorageFreeSpace64(nullptr, PathOf(path).GetKSPathName()), 0u) << path;
    EXPECT_GT(KSFileSysGetStorageFreeSpace(nullptr, PathOf(path).GetKSPathName()), 0u) << path;
  }
  // With no path there is no volume to ask, and the result is 0.
  EXPECT_EQ(KSFileSysGetStorageFreeSpace64(nullptr, nullptr), 0u);
}

// A volume is flushed where a path lies; where nothing lies, there is nothing to flush, as for a
// file system without the slot.
TEST_F(Disk, FlushingTheVolumeOfAPathThatIsNotThereSucceeds) {
  for (const std::string& path : {folder_ / "new.pdf", folder_ / "a/b/new.pdf", std::string()}) {
    const auto name = reinterpret_cast<KSPathName>(const_cast<char*>(path.c_str()));
    EXPECT_EQ(KSFileSysFlushVolume(nullptr, name), kNoError) << path;
  }
  EXPECT_EQ(KSFileSysFlushVolume(nullptr, nullptr), kNoError);
}

TEST_F(Disk, OffsetsPassFourGibibytes) {
  // 5368709121, beyond the 4294967296 that 32 bits can count. An offset cut to 32 bits would land
  // at 1073741825 and fail the end-of-file check.
  constexpr uint64_t kFar = (uint64_t{5} << 30) + 1;
  const File file(PathOf(folder_ / "sparse"), kCreateReadWrite);
  KSFileSetPos64(file.get(), kFar);
  EXPECT_EQ(KSFileWrite(file.get(), "far", 3), 3);
  EXPECT_EQ(file.GetEOF64(), kFar + 3);
  // The position is now kFar + 3, and the narrower call must raise an error instead of returning a
  // wrapped number.
  EXPECT_RAISES(kErrFileGeneral, KSFileGetPos(file.get()));
  char bytes[8] = {};
  // Eight bytes are asked for, but two remain before the end, the "ar" of "far". The zeroed buffer
  // supplies the terminator for the string comparison.
  EXPECT_EQ(KSFileReadAtOffset(file.get(), kFar + 1, bytes, 8, 0), 2);
  EXPECT_STREQ(bytes, "ar");
}

TEST_F(Disk, DeviceIndependentPathsAndUrls) {
  const auto di_path = [](const char* path, const char* anchor) {
    const PathName from = anchor ? PathOf(anchor) : PathName();
    return Taken(
        KSFileSysDIPathFromPath(nullptr, PathOf(path).GetKSPathName(), from.GetKSPathName()));
  };
  // The "." component is dropped, and the single backslash in the name comes out doubled.
  EXPECT_EQ(di_path("/Docs/./a\\b.pdf", nullptr), "/Docs/a\\\\b.pdf");
  // Paths are relative to the folder holding the anchor, here /Docs/Sub, so one step up reaches
  // a.pdf.
  EXPECT_EQ(di_path("/Docs/a.pdf", "/Docs/Sub/b.pdf"), "../a.pdf");
  EXPECT_EQ(di_path("/Docs/a.pdf", "/Docs/a.pdf"), "a.pdf");
  // Names are case-sensitive: /docs is not /Docs, so the path climbs to the root and comes down
  // again.
  EXPECT_EQ(di_path("/Docs/a.pdf", "/docs/b.pdf"), "../Docs/a.pdf");

  const PathName anchor = PathOf("/Docs/Sub/b.pdf");
  EXPECT_EQ(TextOf(PathName::Create(nullptr, atoms::DIPath, "../x/a.pdf", anchor.GetKSPathName())),
            "/Docs/x/a.pdf");
  EXPECT_EQ(KSFileSysPathFromDIPath(nullptr, "../x/a.pdf", anchor.GetKSPathName()), nullptr);
  // Escapes are made from UTF-8 bytes: é becomes %C3%A9, the space %20, # %23 and % itself %25.
  // Separators stay as they are.
  EXPECT_EQ(Taken(KSFileSysURLFromPath(nullptr, PathOf("/A B/é#1%.pdf").GetKSPathName())),
            "file:///A%20B/%C3%A9%231%25.pdf");
  // Nothing else is escaped, not even what a web address would.
  EXPECT_EQ(
      Taken(KSFileSysURLFromPath(nullptr, PathOf("/a?b[1]{x}|~^:\\\"<>`.pdf").GetKSPathName())),
      "file:///a?b[1]{x}|~^:\\\"<>`.pdf");
  EXPECT_FALSE(PathOf("/").GetParent());
}

TEST_F(Disk, APlainStringServesAsAPathNameAndIsNeverFreed) {
  std::string text = folder_ / "plain";
  const auto path = reinterpret_cast<KSPathName>(text.data());
  KSFile file = nullptr;
  ASSERT_EQ(KSFileSysOpenFile(nullptr, path, kCreateReadWrite, &file), kNoError);
  // The characters belong to the std::string, so releasing the name must not touch them; text is
  // read again below, after the file is closed and removed.
  KSFileSysReleasePathName(nullptr, path);
  EXPECT_EQ(KSFileCloseRemove(file), kNoError);
  EXPECT_FALSE(fs::exists(text));
}

TEST_F(Disk, TheNarrowFileSystemDoesNotReplace) {
  WriteFile(folder_ / "b", "old");
  File file(PathOf(folder_ / "a", NarrowDiskFileSys()), kCreateReadWrite);
  // The default file system replaces an existing target in the tests above; this one must report
  // that it exists.
  EXPECT_EQ(file.Rename(PathOf(folder_ / "b", NarrowDiskFileSys())), kErrFileExists);
  EXPECT_RAISES(kErrBadParameter, PathName::Create(NarrowDiskFileSys(), atoms::Parent, "x"));
}

// The narrow record refuses only a missing path: an empty one, or one ending in ".", is left to the
// system, as its narrow calls do.
TEST_F(Disk, TheNarrowFileSystemRefusesOnlyAMissingPath) {
  const KSFileSys narrow = NarrowDiskFileSys();
  KSMDFile file = nullptr;
  EXPECT_EQ(narrow->open(nullptr, kKSFileRead, &file), kErrFileGeneral);
  EXPECT_EQ(narrow->remove(nullptr), kErrFileGeneral);
  EXPECT_EQ(narrow->createFolder(nullptr), kErrBadParameter);
  EXPECT_EQ(narrow->removeFolder(nullptr), kErrBadParameter);

  const auto path = [](const std::string& text) {
    return reinterpret_cast<KSPathName>(const_cast<char*>(text.c_str()));
  };
  // POSIX calls answer an empty path with "no such file", and making a folder named "." finds it
  // already there. The expected narrow errors are those answers, while the default record refuses
  // the same strings itself.
  const std::string empty, dot = folder_ / ".";
  EXPECT_EQ(narrow->open(path(empty), kKSFileRead, &file), kErrFileNotFound);
  EXPECT_EQ(narrow->remove(path(empty)), kErrFileNotFound);
  EXPECT_EQ(narrow->createFolder(path(empty)), kErrFileNotFound);
  EXPECT_EQ(narrow->removeFolder(path(empty)), kErrFileNotFound);
  EXPECT_EQ(narrow->createFolder(path(dot)), kErrFileExists);
  EXPECT_EQ(DiskFileSys()->createFolder(path(dot)), kErrBadParameter);
  EXPECT_EQ(DiskFileSys()->open(path(empty), kKSFileRead, &file), kErrFileGeneral);
}

// Its copies of a path name are exact: a relative string stays relative.
TEST_F(Disk, TheNarrowFileSystemCopiesPathsAsTheyAre) {
  std::string relative = "folder/name.pdf";
  const auto path = reinterpret_cast<KSPathName>(relative.data());
  const KSFileSys narrow = NarrowDiskFileSys();
  const Block<char> copy(reinterpret_cast<char*>(narrow->copyPathName(path)));
  const Block<char> shown(narrow->displayStringFromPath(path));
  const Block<char> thing(static_cast<char*>(narrow->getPlatformThing(path, atoms::Cstring)));
  for (const char* made : {copy.get(), shown.get(), thing.get()})
    EXPECT_STREQ(made, relative.c_str());
  // The default record completes the path from the current directory: run in /work, it would give
  // /work/folder/name.pdf.
  const Block<char> absolute(reinterpret_cast<char*>(DiskFileSys()->copyPathName(path)));
  EXPECT_EQ(std::string(absolute.get()), fs::current_path() / relative);
}

}  // namespace
}  // namespace zolf::test
