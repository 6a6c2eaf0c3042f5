/*
 * Drives the file system whose files are the attachments of PDF documents, through the general
 * file calls, its own record and the classes behind it. A path is made from a document and a key,
 * an annotation's place or a relative text, and names a root file, a chain of embedded files below
 * it and perhaps a folder. Opening such a path and closing it after a write puts the bytes back
 * into the document that carries it. Paths, files, texts and iterators belong to the caller, so
 * tests release what they acquire, and a path may be released after the document it leads into has
 * been closed.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "attachments/collection.h"
#include "attachments/embedded_file.h"
#include "attachments/file_system/containing.h"
#include "attachments/file_system/di_paths.h"
#include "attachments/file_system/files.h"
#include "attachments/file_system/items.h"
#include "attachments/file_system/paths.h"
#include "attachments/file_system/permissions.h"
#include "attachments/file_system/record.h"
#include "document/fixtures.h"
#include "document/trust/features.h"
#include "runtime/atoms.h"
#include "runtime/slots.h"
#include "runtime/thread.h"
#include "values/c_strings.h"
#include "values/text/text_ptr.h"
#include "zolf/attachments.h"
#include "zolf/file.h"
#include "zolf/file_spec.h"
#include "zolf/file_sys.h"
#include "zolf/memory.h"
#include "zolf/page_edit.h"
#include "zolf/save.h"
#include "zolf/stream.h"
#include "zolf/trees.h"

namespace zolf::test {
namespace {

namespace afs = attachments::fs;

// Copies the display string and frees the original. A path without one gives an empty string.
std::string PathText(const PathName& path) {
  char* text = KSFileSysDisplayStringFromPath(path.GetFileSys(), path.GetKSPathName());
  std::string copy = text ? text : "";
  KSfree(text);
  return copy;
}

// The data are always object 5, so this fits one file per document. A second one needs its
// specification written out with another number.
std::string Embedded(const std::string& name) {
  return "<</Type/Filespec/F(" + name + ")/UF(" + name + ")/EF<</F 5 0 R>>>>";
}

// A document of one page that carries `data` as "inner.pdf".
std::string Carrier(const std::string& data, const std::string& catalog = "") {
  // The two added objects are 4 and 5 in this order: the name tree refers to 4, and the text from
  // Embedded refers to 5.
  return FlatPdf(1, "outer", "/Names<</EmbeddedFiles<</Names[(inner.pdf) 4 0 R]>>>>" + catalog,
                 {Embedded("inner.pdf"), StreamObject("/Type/EmbeddedFile", data)});
}

class FileAttachmentTest : public DocumentTest {
 protected:
  // Makes a path by key, with the page and the index at -1 to say that no place is given. The
  // expectation holds for keys that the document does not have as well, since a path can name a
  // file that is not there. The caller releases the path.
  static KSPathName PathOf(PDDoc doc, const std::string& key, KSFileSys* fs) {
    PDFileAttachmentOpenParamsRec params = {sizeof params, key.data(),
                                            static_cast<uint32_t>(key.size()), -1, -1};
    KSPathName path = nullptr;
    EXPECT_TRUE(PDDocAcquireEmbeddedFilePath(doc, &params, fs, &path));
    return path;
  }
  // Looks the file up in the name tree on each call, so the answer shows what the document holds
  // now, not what an earlier path or copy saw.
  static std::string DataOf(PDDoc doc) {
    CosObj found = CosNewNull();
    PDNameTree tree = PDDocGetNameTree(doc, Intern("EmbeddedFiles"));
    EXPECT_TRUE(PDNameTreeGet(tree, "inner.pdf", 9, &found));
    KSStm stm = PDFileAttachmentOpenStream(found);
    std::string bytes;
    char buffer[256];
    for (int32_t got; (got = KSStmRead(buffer, 1, sizeof buffer, stm)) > 0;)
      bytes.append(buffer, got);
    KSStmClose(stm);
    return bytes;
  }
  // The path of the file that the first annotation of the second page holds, found by its place.
  static bool AcquireByPlace(PDDoc doc, KSFileSys* fs, KSPathName* path) {
    // The place is counted from 0, so page 1 and annotation 0 are the second page and its first
    // annotation.
    PDFileAttachmentOpenParamsRec params = {sizeof params, nullptr, 0, 1, 0};
    return PDDocAcquireEmbeddedFilePath(doc, &params, fs, path);
  }
  // The path of `relative` against the document's root folder.
  static KSPathName PathAt(PDDoc doc, const char* relative) {
    // A text that ends in a slash makes a folder path and any other a file path. Neither has to
    // exist, which lets tests name what they are about to create.
    KSFileSys fs = nullptr;
    KSPathName made = nullptr;
    EXPECT_TRUE(PDDocAcquireFileAttachmentPath(doc, TextFromUtf8(relative).get(), &fs, &made));
    EXPECT_EQ(fs, KSGetFileAttachmentFileSys());
    return made;
  }
  static bool Exists(KSPathName path) {
    // Both conditions are needed: asking about a file that is not there is no error, and it is
    // `isThere` that then says no.
    KSFileSysItemPropsRec props = {sizeof props};
    return KSFileSysGetItemProps(KSGetFileAttachmentFileSys(), path, &props) == kNoError &&
           props.isThere;
  }
  // The whole file, read through the file layer.
  static std::string Contents(KSFileSys fs, KSPathName path) {
    // A null `fs` stands for the default file system. When the open fails, the function returns at
    // once, because there is no file to read or close.
    KSFile file = nullptr;
    EXPECT_EQ(KSFileSysOpenFile(fs, path, kKSFileRead, &file), kNoError);
    if (!file) return {};
    std::string bytes;
    char buffer[256];
    for (int32_t got; (got = KSFileRead(file, buffer, sizeof buffer)) > 0;)
      bytes.append(buffer, got);
    EXPECT_EQ(KSFileClose(file), kNoError);
    return bytes;
  }
  // Gives either the full display text of a path or just its name, through a text that the call
  // fills in.
  static std::string Text(KSFileSys fs, KSPathName path, bool display) {
    const TextPtr text = TextFromUtf16(u"");
    const KSErrorCode code = display ? KSFileSysDisplayKSTextFromPath(fs, path, text.get())
                                     : KSFileSysGetNameFromPathAsKSText(fs, path, text.get());
    EXPECT_EQ(code, kNoError);
    return std::string(Utf8Of(text.get()));
  }
};

TEST_F(FileAttachmentTest, OpensADocumentCarriedInsideAnother) {
  const PDDoc outer = Open(Carrier(FlatPdf(2, "inner")));
  KSFileSys fs = nullptr;
  const KSPathName path = PathOf(outer, "inner.pdf", &fs);
  ASSERT_TRUE(path);
  EXPECT_EQ(fs, KSFileGetFileSysByName(Intern("FileAttachment")));
  EXPECT_EQ(PDFileAttachmentPathGetNumLevels(fs, path), 1);
  EXPECT_EQ(KSFileSysGetFilePosLimit(fs), 0xFFFFFFFFu);
  // Free space is the root file's volume's, also past 32 bits.
  const KSFileSys disk = KSGetDefaultFileSys();
  const std::string root_file = folder_ / "1.pdf";
  KSPathName root = KSFileSysCreatePathName(disk, Intern("Cstring"), root_file.c_str(), nullptr);
  // Compares which side of 4 GB the two answers fall on, not the numbers, because the free space
  // may change between the calls.
  EXPECT_EQ(KSFileSysGetStorageFreeSpace64(fs, path) > 0xFFFFFFFFu,
            KSFileSysGetStorageFreeSpace64(disk, root) > 0xFFFFFFFFu);
  KSFileSysReleasePathName(disk, root);
  EXPECT_EQ(Text(fs, path, false), "inner.pdf");
  // What follows "inner.pdf in " is the container's own path, which depends on the folder of the
  // test run.
  EXPECT_TRUE(Text(fs, path, true).starts_with("inner.pdf in "));

  const PDDoc inner = PDDocOpen(path, fs, nullptr, 0);
  EXPECT_EQ(PDDocGetNumPages(inner), 2);
  EXPECT_EQ(Tags(inner), (Strings{"inner0", "inner1"}));
  EXPECT_EQ(afs::ContainerDoc(*afs::EmbeddedPath::Of(path)), outer);
  // The container lets its files be changed, so the handler restricts nothing.
  EXPECT_EQ(PDDocPermRequest(inner, kPDPermObjDoc, kPDPermOpAll, nullptr), kPDPermGranted);
  EXPECT_EQ(PDDocPermRequest(inner, kPDPermObjAnnot, kPDPermOpModify, nullptr), kPDPermGranted);
  // Its file specifications name files of the file system that holds the container.
  const PDFileSpec spec =
      PDFileSpecFromCosObj(CosNewString(PDDocGetCosDoc(inner), false, "x.pdf", 5));
  EXPECT_EQ(PDFileSpecGetFileSys(spec), KSGetDefaultFileSys());
  // Opening it again finds the open one.
  EXPECT_EQ(PDDocOpen(path, fs, nullptr, 0), inner);
  PDDocRelease(inner);
  // A save of it to a path of another file system that does not name that file system is
  // refused; one that names it is written there.
  const std::string saved = folder_ / "saved.pdf";
  KSPathName target = KSFileSysCreatePathName(disk, Intern("Cstring"), saved.c_str(), nullptr);
  // The target file system is left null at first. The path belongs to the disk while the document
  // lives in the attachment file system, so the call cannot tell whose path it was handed, and it
  // refuses before it creates a file.
  PDDocSaveParams params = {
      .size = sizeof params, .flags = kPDSaveFull | kPDSaveCopy, .targetPath = target};
  EXPECT_RAISES(kErrBadParameter, PDDocSaveWithParams(inner, &params));
  EXPECT_FALSE(std::filesystem::exists(saved));
  params.targetFileSys = disk;
  // Raising kNoError means that nothing is raised: the same parameters pass once the file system
  // is named.
  EXPECT_RAISES(kNoError, PDDocSaveWithParams(inner, &params));
  EXPECT_TRUE(std::filesystem::exists(saved));
  KSFileSysReleasePathName(disk, target);

  // A path made from the nested document has two levels and the same root.
  KSFileSys nested_fs = nullptr;
  // Inner has no "x.pdf". The path is still made, with one level for inner.pdf and one for x.pdf,
  // and only opening it reports that the file is missing.
  const KSPathName nested = PathOf(inner, "x.pdf", &nested_fs);
  EXPECT_EQ(PDFileAttachmentPathGetNumLevels(nested_fs, nested), 2);
  KSFileSys container_fs = nullptr;
  KSPathName container = nullptr;
  EXPECT_TRUE(PDFileAttachmentPathGetContainer(nested_fs, nested, &container_fs, &container));
  // Taking the last level off the nested path must give the path that inner was opened by.
  EXPECT_TRUE(KSFileSysIsSamePath(fs, container, path));
  KSFileSysReleasePathName(fs, container);
  KSFile missing = nullptr;
  EXPECT_EQ(KSFileSysOpenFile(fs, nested, kKSFileRead, &missing), kErrFileNotFound);
  KSFileSysReleasePathName(fs, nested);

  // The document is closed before the path that it was opened from is released.
  PDDocClose(inner);
  KSFileSysReleasePathName(fs, path);
}

// The root folder of a file has an empty text and the chain that the file leads to: none for a
// disk file, the embedded file's own levels for a path of this file system.
TEST_F(FileAttachmentTest, MakesTheRootFolderOfAFile) {
  const PDDoc outer = Open(Carrier(FlatPdf(1, "inner")));
  KSFileSys fs = nullptr;
  const KSPathName embedded = PathOf(outer, "inner.pdf", &fs);
  const KSFileSys disk = KSGetDefaultFileSys();
  const std::string root_file = folder_ / "1.pdf";
  const KSPathName on_disk =
      KSFileSysCreatePathName(disk, Intern("Cstring"), root_file.c_str(), nullptr);
  // The chain in the folder is that of the file it belongs to: empty for the file on disk, one
  // level for inner.pdf.
  const struct {
    KSFileSys file_fs;
    KSPathName file;
    size_t levels;
  } cases[] = {{disk, on_disk, 0}, {fs, embedded, 1}};
  for (const auto& given : cases) {
    KSFileSys folder_fs = nullptr;
    KSPathName folder = nullptr;
    ASSERT_TRUE(
        KSFileAttachmentAcquireRootFolderOfFile(given.file_fs, given.file, &folder_fs, &folder));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder_fs, KSGetFileAttachmentFileSys());
    const afs::EmbeddedPath& made = *afs::EmbeddedPath::Of(folder);
    EXPECT_EQ(made.kind, afs::Kind::kFolder);
    EXPECT_EQ(made.text, u"");
    EXPECT_EQ(made.levels.size(), given.levels);
    // For the root folder the public count is 0 in both cases, though `levels` holds one entry for
    // the embedded file. The chain has to be checked through the class.
    EXPECT_EQ(PDFileAttachmentPathGetNumLevels(folder_fs, folder), 0);
    // Its container is the file itself.
    KSFileSys container_fs = nullptr;
    KSPathName container = nullptr;
    EXPECT_TRUE(PDFileAttachmentPathGetContainer(folder_fs, folder, &container_fs, &container));
    EXPECT_EQ(container_fs, given.file_fs);
    EXPECT_TRUE(KSFileSysIsSamePath(given.file_fs, container, given.file));
    KSFileSysReleasePathName(container_fs, container);
    KSFileSysReleasePathName(folder_fs, folder);
  }
  KSFileSys out_fs = nullptr;
  KSPathName out = nullptr;
  // The four calls each leave out one argument. Without a file system, a file or either of the two
  // places for the answer, the call raises and does not guess.
  EXPECT_RAISES(kErrBadParameter,
                KSFileAttachmentAcquireRootFolderOfFile(nullptr, on_disk, &out_fs, &out));
  EXPECT_RAISES(kErrBadParameter,
                KSFileAttachmentAcquireRootFolderOfFile(disk, nullptr, &out_fs, &out));
  EXPECT_RAISES(kErrBadParameter,
                KSFileAttachmentAcquireRootFolderOfFile(disk, on_disk, nullptr, &out));
  EXPECT_RAISES(kErrBadParameter,
                KSFileAttachmentAcquireRootFolderOfFile(disk, on_disk, &out_fs, nullptr));
  KSFileSysReleasePathName(disk, on_disk);
  KSFileSysReleasePathName(fs, embedded);
}

TEST_F(FileAttachmentTest, WritesBackOnCloseAndReportsAWriteBackThatFails) {
  const PDDoc outer = Open(Carrier("old bytes"));
  KSFileSys fs = nullptr;
  const KSPathName path = PathOf(outer, "inner.pdf", &fs);

  EXPECT_EQ(Contents(fs, path), "old bytes");

  // A copy on another file system is the caller's: the file's own name, in a new folder.
  const KSPathName copy = KSFileSysAcquireFileSysPath(fs, path, KSGetDefaultFileSys());
  ASSERT_TRUE(copy);
  EXPECT_EQ(Contents(nullptr, copy), "old bytes");
  const std::filesystem::path copied = PathText(PathName::Copy(nullptr, copy));
  EXPECT_EQ(copied.filename(), "inner.pdf");
  // The copy's folder holds one entry, the copy itself, so the folder was made for it and is the
  // caller's to remove as well.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(copied.parent_path()),
                          std::filesystem::directory_iterator()),
            1);
  // The file goes before its folder, so that the folder is empty when it is removed. The parent
  // has to be acquired while `copy` is still there to derive it from.
  EXPECT_EQ(KSFileSysRemove(nullptr, copy), kNoError);
  KSPathName copy_folder = KSFileSysAcquireParent(nullptr, copy);
  EXPECT_EQ(KSFileSysRemoveFolder(nullptr, copy_folder), kNoError);
  KSFileSysReleasePathName(nullptr, copy_folder);
  KSFileSysReleasePathName(nullptr, copy);

  // The platform path is that of the temporary copy, released through its own file system.
  KSPlatformPath platform = nullptr;
  ASSERT_EQ(KSFileSysAcquirePlatformPath(fs, path, Intern("Cstring"), &platform), kNoError);
  ASSERT_TRUE(platform);
  KSFileSysReleasePlatformPath(fs, platform);
  char* url = KSFileSysURLFromPath(fs, path);
  ASSERT_TRUE(url);
  // The file behind the URL carries the attachment's own name, so a program that opens it shows
  // that name.
  EXPECT_TRUE(std::string(url).ends_with("/inner.pdf")) << url;
  KSfree(url);

  KSFile file = nullptr;
  ASSERT_EQ(KSFileSysOpenFile(fs, path, kKSFileRead | kKSFileWrite, &file), kNoError);
  // The old data are longer than the new. Without the cut, writing "new" over "old bytes" would
  // leave "new bytes".
  KSFileSetEOF(file, 0);
  EXPECT_EQ(KSFileWrite(file, "new", 3), 3);
  EXPECT_EQ(KSFileClose(file), kNoError);
  // The document is read after the close, because the close is what carries the written bytes
  // back.
  EXPECT_EQ(DataOf(outer), "new");

  // A temporary path beside the file, written and moved onto it, replaces its data.
  const KSPathName temporary = KSFileSysGetTempPathName(fs, path);
  ASSERT_TRUE(temporary);
  ASSERT_EQ(KSFileSysOpenFile(fs, temporary, kKSFileWrite | kKSFileCreate, &file), kNoError);
  EXPECT_EQ(KSFileWrite(file, "safe", 4), 4);
  EXPECT_EQ(KSFileClose(file), kNoError);
  // Writing the temporary file leaves the document as it was. The rename is the step that replaces
  // the data, so a failure before it would cost nothing.
  EXPECT_EQ(DataOf(outer), "new");
  EXPECT_EQ(fs->rename(nullptr, temporary, path), kNoError);
  EXPECT_EQ(DataOf(outer), "safe");
  KSFileSysReleasePathName(fs, temporary);

  // Creating a name that exists is refused.
  EXPECT_EQ(KSFileSysOpenFile(fs, path, kKSFileWrite | kKSFileCreate, &file), kErrFileExists);

  // The file goes from the document while it is open: the data cannot go back, and the close
  // says so.
  ASSERT_EQ(KSFileSysOpenFile(fs, path, kKSFileRead | kKSFileWrite, &file), kNoError);
  EXPECT_EQ(KSFileWrite(file, "lost", 4), 4);
  // Takes the name away behind the open file's back. The write has succeeded by then, so the close
  // is the last call that can still report that the bytes went nowhere.
  PDNameTreeRemove(PDDocGetNameTree(outer, Intern("EmbeddedFiles")), "inner.pdf", 9);
  EXPECT_EQ(KSFileClose(file), kErrFileNotFound);
  KSFileSysReleasePathName(fs, path);
}

// Without a sibling the temporary path belongs to no document; each call gives a new clone.
TEST_F(FileAttachmentTest, GivesATemporaryPathOfItsOwnWithoutASibling) {
  const KSFileSys fs = KSFileGetFileSysByName(Intern("FileAttachment"));
  KSPathName first = KSFileSysGetTempPathName(fs, nullptr);
  KSPathName second = KSFileSysGetTempPathName(fs, nullptr);
  ASSERT_TRUE(first && second);
  // Two handles with equal content: a comparison of paths goes by what they name, and each handle
  // is released on its own.
  EXPECT_NE(first, second);
  EXPECT_TRUE(afs::EmbeddedPath::Of(first)->temporary);
  EXPECT_EQ(afs::TextOf(*afs::EmbeddedPath::Of(first)), u"/TempPath");
  EXPECT_TRUE(afs::Equal(*afs::EmbeddedPath::Of(first), *afs::EmbeddedPath::Of(second)));
  // Its scratch root stays until the thread shuts down.
  const PathName& root = afs::EmbeddedPath::Of(first)->root;
  KSFileSysItemPropsRec props{.size = sizeof props};
  EXPECT_EQ(KSFileSysGetItemProps(root.GetFileSys(), root.GetKSPathName(), &props), kNoError);
  EXPECT_TRUE(props.isThere);
  KSFileSysReleasePathName(fs, first);
  KSFileSysReleasePathName(fs, second);
}

// A renamed embedded file's temporary copy takes the new name, with its data.
TEST_F(FileAttachmentTest, ACopyFollowsItsFilesNewName) {
  const PDDoc outer = Open(Carrier("data"));
  const CosObj spec = CosDocGetObjByID(PDDocGetCosDoc(outer), 4);
  // Holding the reference keeps the copy while its file is renamed below.
  const afs::TemporaryFileRef copy = afs::CopyOf(outer, spec);
  const std::string before = PathText(copy->file);
  EXPECT_TRUE(before.ends_with("/inner.pdf"));
  // Adds the specification under another name, which renames the file in the document. The copy on
  // disk is expected to move along without a further call.
  attachments::AddToEmbeddedFiles(outer, CosDict(spec), TextFromUtf8("renamed.txt").get());
  const std::string after = PathText(copy->file);
  EXPECT_TRUE(after.ends_with("/renamed.txt")) << after;
  EXPECT_EQ(ReadFile(after), "data");
  EXPECT_FALSE(std::filesystem::exists(before));
  // The same copy comes back for the same file, so the rename did not make a second one beside it.
  EXPECT_EQ(afs::CopyOf(outer, spec), copy);
}

// A container saved to another file takes its open embedded files along: they are named below
// the new file, and what they write back goes into the document as before.
TEST_F(FileAttachmentTest, AnOpenFileFollowsItsContainerSavedElsewhere) {
  const PDDoc outer = Open(Carrier("data"));
  KSFileSys fs = nullptr;
  const KSPathName path = PathOf(outer, "inner.pdf", &fs);
  KSFile file = nullptr;
  // The file is opened before the save, so its path still starts from the old container when the
  // save moves the document.
  ASSERT_EQ(KSFileSysOpenFile(fs, path, kKSFileRead | kKSFileWrite, &file), kNoError);
  const std::string moved = folder_ / "moved.pdf";
  const PathName target = PathName::FromString(moved.c_str());
  // Without the copy flag the document itself moves to the target, which is what the open file has
  // to follow.
  PDDocSave(outer, kPDSaveFull, target.GetKSPathName(), target.GetFileSys(), nullptr, nullptr);

  KSPathName now = KSFileAcquirePathName(file);
  ASSERT_TRUE(now);
  EXPECT_TRUE(afs::EmbeddedPath::Of(now)->root.IsSameFile(target));
  // The root changes and the levels do not: the file keeps its place in the document, and the
  // document has another file.
  EXPECT_EQ(afs::EmbeddedPath::Of(now)->levels, afs::EmbeddedPath::Of(path)->levels);
  KSFileSysReleasePathName(fs, now);
  // As long as the old data, so the file needs no cut before the write: "data" becomes "DATA".
  EXPECT_EQ(KSFileWrite(file, "DATA", 4), 4);
  EXPECT_EQ(KSFileClose(file), kNoError);
  EXPECT_EQ(DataOf(outer), "DATA");
  KSFileSysReleasePathName(fs, path);
}

// While its container is being saved elsewhere, renaming an open file leaves the document alone.
TEST_F(FileAttachmentTest, RenamingDuringASaveElsewhereTakesTheNameOnly) {
  const PDDoc outer = Open(Carrier("data"));
  KSFileSys fs = nullptr;
  const KSPathName path = PathOf(outer, "inner.pdf", &fs);
  const KSPathName other = PathAt(outer, "other.pdf");
  KSFile file = nullptr;
  ASSERT_EQ(KSFileSysOpenFile(fs, path, kKSFileRead, &file), kNoError);
  // Set by hand to put the open file into the state that it has while its container is being saved
  // to a new path, without running such a save.
  afs::OpenFileOf(file)->saved_to_new_path = true;
  EXPECT_EQ(KSFileRename(file, other), kNoError);
  // The open file takes the new name at once, while the name tree, checked next, still has the old
  // key.
  EXPECT_EQ(afs::TextOf(*afs::OpenFileOf(file)->path), u"/other.pdf");
  EXPECT_TRUE(
      PDNameTreeGet(PDDocGetNameTree(outer, Intern("EmbeddedFiles")), "inner.pdf", 9, nullptr));
  // Cleared before the close, so that the file is closed in the ordinary state.
  afs::OpenFileOf(file)->saved_to_new_path = false;
  EXPECT_EQ(KSFileClose(file), kNoError);
  KSFileSysReleasePathName(fs, other);
  KSFileSysReleasePathName(fs, path);
}

// Gathers the expressions of the assertions made while it lives.
class Assertions {
 public:
  // Puts Note in place of the thread's assertion hook and keeps the one that was there, which the
  // destructor puts back. `seen` is shared by all instances, so one made while another lives would
  // wipe what the first has gathered.
  Assertions() : hook_(std::exchange(current_thread->globals->assert_hook, Note)) { seen.clear(); }
  // A copy would restore the hook a second time, at a moment when another may be in place.
  Assertions(const Assertions&) = delete;
  Assertions& operator=(const Assertions&) = delete;
  ~Assertions() { current_thread->globals->assert_hook = hook_; }
  static inline std::string seen;

 private:
  // Appends the expressions without a separator, so two assertions read as one string: "paths ==
  // 0" and "files == 0" give "paths == 0files == 0".
  static void Note(const char*, int32_t, const char* expression) { seen += expression; }
  KSAssertHook hook_;
};

TEST_F(FileAttachmentTest, ShutDownAssertsThatNoPathOrFileIsLeft) {
  const Assertions assertions;
  { const afs::Counts none; }
  // Counts asserts in its destructor, so the record has to go out of scope before `seen` is looked
  // at. With both counts at 0 it says nothing.
  EXPECT_EQ(Assertions::seen, "");
  {
    afs::Counts left;
    left.paths = 1;
    left.files = 2;
  }
  EXPECT_EQ(Assertions::seen, "paths == 0files == 0");
}

// Every handle carries the record, so that a procedure can tell a path of another file system.
TEST_F(FileAttachmentTest, AssertsThatAPathHandedToItIsOneOfItsOwn) {
  const PDDoc outer = Open(Carrier("copied bytes"));
  KSFileSys fs = nullptr;
  const KSPathName path = PathOf(outer, "inner.pdf", &fs);
  KSPathName root = nullptr;
  ASSERT_TRUE(PDDocAcquireFileAttachmentRootFolder(outer, &fs, &root));
  const Assertions assertions;
  // The calls from here on hand a path to the file system or ask for a new one. With paths of its
  // own, not one of them may assert.
  const KSPathName copy = KSFileSysCopyPathName(fs, path);
  const KSPathName parent = KSFileSysAcquireParent(fs, copy);
  const KSPathName temporary = KSFileSysGetTempPathName(fs, path);
  KSFileSysItemPropsRec props = {sizeof props};
  KSPathName item = nullptr;
  KSFolderIterator iterator = KSFileSysFirstFolderItem(fs, root, &props, &item);
  ASSERT_TRUE(iterator && item);
  EXPECT_EQ(Text(fs, item, false), "inner.pdf");
  EXPECT_EQ(Assertions::seen, "");
  for (const KSPathName made : {copy, parent, temporary, item}) {
    ASSERT_TRUE(made);
    // The first word of a handle points to the record of the file system that made it. The cast
    // reads just that word, which is how a path can be told from another's before more of it is
    // read.
    EXPECT_EQ(*reinterpret_cast<const KSFileSysRec* const*>(made), KSGetFileAttachmentFileSys());
    KSFileSysReleasePathName(fs, made);
  }
  KSFileSysDestroyFolderIterator(fs, iterator);

  // Imitates a handle of another file system: its first word is a valid pointer, but to something
  // other than the record. The check can read it and must then refuse.
  const struct { const void* word; } foreign = {&props};
  const auto handle =
      reinterpret_cast<KSPathName>(const_cast<void*>(static_cast<const void*>(&foreign)));
  // Another's handle is reported and refused, never read as one of its own.
  EXPECT_RAISES(kErrBadParameter, afs::EmbeddedPath::Of(handle));
  // Null is passed through as null and is not reported, so the expression in `seen` comes from the
  // foreign handle alone.
  EXPECT_EQ(afs::EmbeddedPath::Of(nullptr), nullptr);
  EXPECT_EQ(Assertions::seen, "!pn || pn->mFileSys == KSGetFileAttachmentFileSys()");
  // Called through the record, the same refusal comes back as a null path and not as a raised
  // error.
  EXPECT_EQ(KSFileSysCopyPathName(fs, handle), nullptr);
  KSFileSysReleasePathName(fs, root);
  KSFileSysReleasePathName(fs, path);
}

// The record's release procedure is a plain function without room for context, so the count is
// kept here.
int released_platform_paths = 0;
void CountRelease(KSPlatformPath) { ++released_platform_paths; }

TEST_F(FileAttachmentTest, HandsOutPlatformPathsOfTheTemporaryCopyAndReleasesThoseLeft) {
  const PDDoc outer = Open(Carrier("copied bytes"));
  KSFileSys fs = nullptr;
  const KSPathName path = PathOf(outer, "inner.pdf", &fs);
  KSPlatformPath platform = nullptr;
  ASSERT_EQ(KSFileSysAcquirePlatformPath(fs, path, Intern("Cstring"), &platform), kNoError);
  const char* copy = KSPlatformPathGetCstringPtr(platform);
  ASSERT_TRUE(copy);
  // The platform path leads to a real file on disk that any program could open, and its bytes are
  // those of the attachment.
  EXPECT_EQ(ReadFile(copy), "copied bytes");
  KSFileSysReleasePlatformPath(fs, platform);
  // Releasing takes the entry out of the thread's list. An entry left there would be released a
  // second time when the thread ends.
  EXPECT_TRUE(ThreadSlot<afs::PlatformPaths>().made.empty());

  KSPathName root = nullptr;
  ASSERT_TRUE(PDDocAcquireFileAttachmentRootFolder(outer, &fs, &root));
  // A folder has no copy on disk, so it is refused as a bad parameter, unlike a file that could
  // have one but is not in the document.
  EXPECT_EQ(KSFileSysAcquirePlatformPath(fs, root, Intern("Cstring"), &platform), kErrBadParameter);
  KSFileSysReleasePathName(fs, root);
  const KSPathName absent = PathOf(outer, "absent.pdf", &fs);
  EXPECT_EQ(KSFileSysAcquirePlatformPath(fs, absent, Intern("Cstring"), &platform),
            kErrFileNotFound);
  // The variable held the pointer from the first call, which has been released. Null after the
  // failures keeps the caller from using it again.
  EXPECT_EQ(platform, nullptr);
  KSFileSysReleasePathName(fs, absent);
  KSFileSysReleasePathName(fs, path);

  // Those that the host did not give back go with the thread, through the file system that made
  // each.
  KSFileSysRec owner = {};
  // A record with nothing but its size and the release procedure, so that the releases can be
  // counted.
  owner.size = sizeof owner;
  owner.releasePlatformPath = CountRelease;
  released_platform_paths = 0;
  {
    afs::PlatformPaths left;
    // The two handles are just distinct addresses, as CountRelease does not look at them. The
    // record beside each says through whom it is to be released.
    left.made.emplace_back(reinterpret_cast<KSPlatformPath>(&owner), &owner);
    left.made.emplace_back(reinterpret_cast<KSPlatformPath>(&owner.size), &owner);
  }
  EXPECT_EQ(released_platform_paths, 2);
}

TEST_F(FileAttachmentTest, CreatesPathNamesByType) {
  const PDDoc outer = Open(Carrier("x"));
  const KSFileSys fs = KSGetFileAttachmentFileSys();
  // A plain C string type means nothing to this file system, so the answer is null, as it is for
  // the right type without open parameters.
  EXPECT_EQ(KSFileSysCreatePathName(fs, Intern("Cstring"), outer, nullptr), nullptr);
  PDFileAttachmentOpenParamsRec params = {sizeof params, "inner.pdf", 9, -1, -1};
  KSPathName path = KSFileSysCreatePathName(fs, Intern("FileAttachment"), outer, &params);
  ASSERT_TRUE(path);
  EXPECT_EQ(Text(fs, path, false), "inner.pdf");
  KSFileSysReleasePathName(fs, path);
  EXPECT_EQ(KSFileSysCreatePathName(fs, Intern("FileAttachment"), outer, nullptr), nullptr);

  // The full form is the other size it takes; a record of any other size asserts and still gives
  // the path.
  {
    const Assertions assertions;
    attachments::OpenParams full(params);
    // Set by hand so that the record states the full form, whatever size building it from the
    // public form gave it.
    full.size = sizeof full;
    path = KSFileSysCreatePathName(fs, Intern("FileAttachment"), outer, &full);
    ASSERT_TRUE(path);
    EXPECT_EQ(Text(fs, path, false), "inner.pdf");
    KSFileSysReleasePathName(fs, path);
    EXPECT_EQ(Assertions::seen, "");
    // A size that fits neither form. The path is still made from the public fields, and it is used
    // and released after the block, once the old hook is back.
    params.size = 8;
    path = KSFileSysCreatePathName(fs, Intern("FileAttachment"), outer, &params);
    EXPECT_EQ(Assertions::seen, "size of the open parameters");
  }
  ASSERT_TRUE(path);
  EXPECT_EQ(PDFileAttachmentPathGetNumLevels(fs, path), 1);

  KSFileSysReleasePathName(fs, path);

  // A folder and a relative text in the host encoding or as text; a device-independent string.
  KSFileSys root_fs = nullptr;
  KSPathName root = nullptr;
  ASSERT_TRUE(PDDocAcquireFileAttachmentRootFolder(outer, &root_fs, &root));
  // Takes the folder as the object and the relative name as the extra argument. The next type but
  // one does the same with a text in place of the C string.
  path = KSFileSysCreatePathName(fs, Intern("FolderPathName"), root, "inner.pdf");
  ASSERT_TRUE(path);
  EXPECT_EQ(Text(fs, path, false), "inner.pdf");
  char* di = KSFileSysDIPathFromPath(fs, path, nullptr);
  ASSERT_TRUE(di);
  // A path that is turned into its device-independent string and read back must name the same
  // file. The string is freed before the comparison, since the new path does not lean on it.
  KSPathName read = KSFileSysCreatePathName(fs, Intern("DIPath"), di, nullptr);
  KSfree(di);
  ASSERT_TRUE(read);
  EXPECT_TRUE(KSFileSysIsSamePath(fs, read, path));
  KSFileSysReleasePathName(fs, read);
  KSFileSysReleasePathName(fs, path);
  const TextPtr sub = TextFromUtf8("A/");
  path = KSFileSysCreatePathName(fs, Intern("FolderPathNameWithKSText"), root, sub.get());
  ASSERT_TRUE(path);
  // The slash at the end of "A/" makes it a folder, though the document has none of that name.
  EXPECT_EQ(afs::EmbeddedPath::Of(path)->kind, afs::Kind::kFolder);
  KSFileSysReleasePathName(fs, path);
  KSFileSysReleasePathName(fs, root);
}

TEST_F(FileAttachmentTest, CreatesAFileNamedByItsPath) {
  const PDDoc outer = Open(Carrier("x"));
  const KSFileSys fs = KSGetFileAttachmentFileSys();
  const KSPathName path = PathAt(outer, "made.txt");
  KSFile file = nullptr;
  // Opening for reading does not create the file. The create flag in the next call does, under the
  // name that the path gives.
  EXPECT_EQ(KSFileSysOpenFile(fs, path, kKSFileRead, &file), kErrFileNotFound);
  ASSERT_EQ(KSFileSysOpenFile(fs, path, kKSFileWrite | kKSFileCreate, &file), kNoError);
  EXPECT_EQ(KSFileWrite(file, "made", 4), 4);
  EXPECT_EQ(KSFileClose(file), kNoError);
  KSFileSysReleasePathName(fs, path);

  // The key is the UTF-16BE form of "made.txt": the mark and 8 characters of 2 bytes, 18 in all.
  // The second part needs its length of 16, as it starts with a zero byte.
  const std::string key = "\xFE\xFF" + std::string("\0m\0a\0d\0e\0.\0t\0x\0t", 16);
  CosObj spec = CosNewNull();
  ASSERT_TRUE(PDNameTreeGet(PDDocGetNameTree(outer, Intern("EmbeddedFiles")), key.data(),
                            static_cast<int32_t>(key.size()), &spec));
  EXPECT_TRUE(PDFileAttachmentIsFileSpecDict(spec));
  // The size comes from the write-back: four bytes were written through the file before it was
  // closed.
  EXPECT_EQ(PDFileAttachmentGetSize(spec), 4u);
}

TEST_F(FileAttachmentTest, FindsThePortfoliosThatHoldADocumentAndTheirMark) {
  const PDDoc plain = Open(Carrier(FlatPdf(1, "a")));
  KSFileSys fs = nullptr;
  KSPathName path = PathOf(plain, "inner.pdf", &fs);
  PDDoc inner = PDDocOpen(path, fs, nullptr, 0);
  // The container has attachments but no Collection, so it is no portfolio. A document in no
  // portfolio counts as its own outermost one, hence `inner` and not null.
  EXPECT_EQ(PDDocGetContainingPortfolio(inner), nullptr);
  EXPECT_EQ(PDDocGetOutermostPortfolio(inner), inner);
  PDDocClose(inner);
  KSFileSysReleasePathName(fs, path);

  const PDDoc portfolio = Open(Carrier(FlatPdf(1, "b"), "/Collection<</View/H>>"));
  EXPECT_TRUE(PDCollectionIsHiddenSingleFile(portfolio));
  EXPECT_FALSE(PDCollectionIsHiddenSingleFile(plain));
  // Only a hidden view, and only with one file.
  EXPECT_FALSE(PDCollectionIsHiddenSingleFile(Open(Carrier("x", "/Collection<</View/T>>"))));
  // Two files, so the hidden view does not count. The second specification is spelled out because
  // Embedded always refers to object 5, and this one has its data in object 7.
  EXPECT_FALSE(PDCollectionIsHiddenSingleFile(
      Open(FlatPdf(1, "outer",
                   "/Collection<</View/H>>/Names<</EmbeddedFiles<</Names[(a.txt) 4 0 R (b.txt) 6 "
                   "0 R]>>>>",
                   {Embedded("a.txt"), StreamObject("/Type/EmbeddedFile", "a"),
                    "<</Type/Filespec/F(b.txt)/UF(b.txt)/EF<</F 7 0 R>>>>",
                    StreamObject("/Type/EmbeddedFile", "b")}))));
  EXPECT_FALSE(PDCollectionIsHiddenSingleFile(nullptr));
  path = PathOf(portfolio, "inner.pdf", &fs);
  inner = PDDocOpen(path, fs, nullptr, 0);
  EXPECT_EQ(PDDocGetContainingPortfolio(inner), portfolio);
  EXPECT_EQ(PDDocGetOutermostPortfolio(inner), portfolio);

  // A document inside a portfolio is trusted as that portfolio.
  ThreadSlot<TrustState>().doc_id_proc = [](PDDoc doc) {
    // Uses the document's address as its identity, which is enough to tell the two documents apart
    // here. release() passes the string's ownership to whoever asked for it.
    return KSstrdup(std::to_string(reinterpret_cast<uintptr_t>(doc))).release();
  };
  const auto allowed = [](PDDoc doc) {
    TMFeatureQuery feature{"CPID_MMed_000000"};
    return TMQueryFeature(&feature, PDDocGetCosDoc(doc), 5, nullptr) == kTMAllowed;
  };
  // The answer for the inner document changes with the trust of the portfolio, though the inner
  // one is never trusted by name: denied, then allowed, then denied again.
  EXPECT_FALSE(allowed(inner));
  TMTrustDocument(portfolio);
  EXPECT_TRUE(allowed(inner));
  EXPECT_TRUE(allowed(portfolio));
  TMUntrustDocument(portfolio);
  EXPECT_FALSE(allowed(inner));
  // The slot belongs to the thread and outlives this test, so the procedure is taken out again.
  ThreadSlot<TrustState>().doc_id_proc = nullptr;

  // The hidden portfolio shows its own path in place of the document's.
  const TextPtr shown = TextFromUtf16(u""), outer = TextFromUtf16(u"");
  PDDocGetDisplayFilePath(inner, shown.get());
  PDDocGetFilePathText(portfolio, outer.get());
  // The user sees the portfolio's path for the inner document, because a hidden portfolio with one
  // file is not shown as a container.
  EXPECT_EQ(Utf16Of(shown.get()), Utf16Of(outer.get()));
  // Without a document or a text there is nothing to show, and nothing is raised.
  EXPECT_RAISES(kNoError, PDDocGetDisplayFilePath(nullptr, shown.get()));
  EXPECT_RAISES(kNoError, PDDocGetDisplayFilePath(inner, nullptr));
  // The call without a document must leave the text as it was, so the earlier path is still in it.
  EXPECT_EQ(Utf16Of(shown.get()), Utf16Of(outer.get()));

  // A mark on the outermost portfolio refuses paths inside the documents that it holds.
  EXPECT_EQ(PDDocSwapPortfolioMark(portfolio, 1), 0);
  EXPECT_EQ(PDDocGetPortfolioMark(inner), 1);
  KSFileSys other_fs = nullptr;
  KSPathName other = nullptr;
  EXPECT_RAISES(kErrFileGeneral, PDDocAcquireFileAttachmentPath(inner, nullptr, &other_fs, &other));
  afs::AttachmentIterator* files = PDFileAttachmentIteratorNew(portfolio, 0);
  // While the mark is set, an iterator over the portfolio is still created, but it is empty and
  // gives no path. It has to be destroyed all the same.
  EXPECT_FALSE(PDFileAttachmentIteratorHasMore(files));
  EXPECT_FALSE(PDFileAttachmentIteratorGetPath(files, &other_fs, &other));
  PDFileAttachmentIteratorDestroy(files);
  EXPECT_EQ(PDDocSwapPortfolioMark(portfolio, 0), 1);
  // A null text asks for the root folder itself, so the path has no levels for the public count to
  // report.
  ASSERT_TRUE(PDDocAcquireFileAttachmentPath(inner, nullptr, &other_fs, &other));
  EXPECT_EQ(PDFileAttachmentPathGetNumLevels(other_fs, other), 0);
  KSFileSysReleasePathName(other_fs, other);
  PDDocClose(inner);
  KSFileSysReleasePathName(fs, path);
}

TEST_F(FileAttachmentTest, WritesAndReadsDeviceIndependentPaths) {
  const PDDoc outer = Open(Carrier("x"));
  KSFileSys fs = nullptr;
  const KSPathName inner = PathOf(outer, "inner.pdf", &fs);
  // Refers into the path `inner`, which is therefore released at the very end. The cases below
  // also use it as the base for relative strings.
  const afs::EmbeddedPath& base = *afs::EmbeddedPath::Of(inner);
  char* root_text = KSFileSysDIPathFromPath(nullptr, base.root.GetKSPathName(), nullptr);
  const std::string root = root_text;
  KSfree(root_text);
  // Builds a path on the same root as `inner`, so that the cases differ from the base in their
  // levels and texts but not in the file on disk.
  const auto make = [&](afs::Kind kind, std::vector<afs::Level> levels, std::u16string text = {}) {
    return afs::EmbeddedPath(kind, base.root, Vector<afs::Level>(levels.begin(), levels.end()),
                             std::move(text));
  };
  const auto named = [](std::string name) { return afs::Level{.name = String(name)}; };
  // Six bytes: the byte order mark, 'a' and a vertical bar in UTF-16BE. The bar has to be escaped
  // in the written form, because it separates the levels there.
  const afs::Level utf16 = named(std::string("\xFE\xFF\0a\0|", 6));
  const afs::Level annotation{.page = 2, .annot = 1};

  // A full string is a bar, the root file's own string and then one part per level, set apart by
  // bars. The letter before the colon gives the kind of part: u for a name in bytes, U for one in
  // UTF-16, X for bytes in hexadecimal, A for page and annotation, F for the folder text.
  const struct {
    afs::EmbeddedPath path;
    const afs::EmbeddedPath* base;
    std::string written;
  } cases[] = {
      {make(afs::Kind::kFolder, {}, u"/"), nullptr, "|" + root + "|F:/"},
      {make(afs::Kind::kFile, {named("a|b\\c")}), nullptr, "|" + root + "|u:a\\|b\\\\c"},
      {make(afs::Kind::kFile, {named("\xFF"), annotation, utf16}), nullptr,
       "|" + root + "|X:FF|A:2,1|U:a\\|"},
      // A zero byte would end the string: such names go in hex.
      {make(afs::Kind::kFile,
            {named(std::string("a\0b", 3)), named(std::string("\xFE\xFF\0\0", 4))}),
       nullptr, "|" + root + "|X:610062|X:FEFF0000"},
      // A sibling of the base: only the last level.
      {make(afs::Kind::kFile, {named("other.pdf")}), &base, "u:other.pdf"},
      // Inside the base, and the base itself: the levels below the base's container.
      {make(afs::Kind::kFile, {named("inner.pdf"), annotation}), &base, "u:inner.pdf|A:2,1"},
      {make(afs::Kind::kFile, {named("inner.pdf")}), &base, "u:inner.pdf"},
      {make(afs::Kind::kFolder, {named("inner.pdf")}, u"/A/"), &base, "u:inner.pdf|F:/A/"},
  };
  for (const auto& [path, against, written] : cases) {
    const auto got = afs::WriteDIPath(path, against);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(*got), written);
    // Each string is read back against the same base that it was written against. A relative one
    // carries no root and could not be resolved otherwise.
    const afs::PathPtr read = afs::ReadDIPath(*got, against);
    ASSERT_TRUE(read) << written;
    // The roots are left out of the comparison, as all the paths here were made on one root.
    EXPECT_TRUE(read->kind == path.kind && read->levels == path.levels && read->text == path.text)
        << written;
  }

  // Below a folder base, only the levels under the folder's are written.
  const afs::EmbeddedPath folder = make(afs::Kind::kFolder, {named("inner.pdf")}, u"/");
  // The chain inner.pdf, x shares its first level with the folder, so that level is dropped and
  // "u:x" remains.
  EXPECT_EQ(std::string(*afs::WriteDIPath(make(afs::Kind::kFile, {named("inner.pdf"), named("x")}),
                                          &folder)),
            "u:x");
  // A path of another branch than the base's is written in full.
  const afs::EmbeddedPath deep = make(afs::Kind::kFile, {named("b.pdf"), named("c.pdf")});
  EXPECT_EQ(std::string(
                *afs::WriteDIPath(make(afs::Kind::kFile, {named("a.pdf"), named("x")}), &deep))[0],
            '|');

  // In order: a kind that does not exist, a kind without its colon, an annotation without its
  // index, a letter after the index, an odd count of hexadecimal digits, letters that are no such
  // digits, a folder with an empty component, and a backslash with nothing after it.
  for (const std::string& bad :
       {"|" + root + "|Q:x", "|" + root + "|u", "|" + root + "|A:1", "|" + root + "|A:1,2x",
        "|" + root + "|X:F", "|" + root + "|X:GG", "|" + root + "|F:/a//", "|" + root + "\\"}) {
    EXPECT_RAISES(kErrBadParameter, afs::ReadDIPath(bad, nullptr)) << bad;
  }
  // A relative string without a base is well formed but cannot be resolved, so it gives null,
  // where the malformed ones raise.
  EXPECT_EQ(afs::ReadDIPath("u:x", nullptr), nullptr);

  // Through the record.
  char* through = KSFileSysDIPathFromPath(fs, inner, nullptr);
  ASSERT_TRUE(through);
  EXPECT_EQ(std::string(through), "|" + root + "|u:inner.pdf");
  const KSPathName again = KSFileSysPathFromDIPath(fs, through, nullptr);
  KSfree(through);
  EXPECT_TRUE(KSFileSysIsSamePath(fs, again, inner));
  KSFileSysReleasePathName(fs, again);
  // The record passes a malformed string's error on, in both forms.
  const std::string malformed = "|" + root + "|Q:1";
  EXPECT_RAISES(kErrBadParameter, KSFileSysPathFromDIPath(fs, malformed.c_str(), nullptr));
  const TextPtr malformed_text = TextFromUtf8(malformed);
  EXPECT_RAISES(kErrBadParameter, KSFileSysCreatePathName(fs, Intern("DIPathWithKSText"),
                                                          malformed_text.get(), nullptr));
  EXPECT_EQ(KSFileSysPathFromDIPath(fs, "u:x", nullptr), nullptr);
  KSFileSysReleasePathName(fs, inner);
}

// Two named files and a file attachment annotation on page 2.
std::string ThreeFiles() {
  // The strings are objects 1 to 11. Objects 5, 7 and 9 are the specifications of a.txt, b.txt and
  // c.txt, each followed by its data. Only a.txt states a size, and c.txt is missing from the name
  // tree: annotation 11 on the second page is what holds it.
  return MakePdf(
      {"<</Type/Catalog/Pages 2 0 R"
       "/Names<</EmbeddedFiles<</Names[(a.txt) 5 0 R(b.txt) 7 0 R]>>>>>>",
       "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]/Annots[11 0 R]>>",
       "<</Type/Filespec/F(a.txt)/UF(a.txt)/EF<</F 6 0 R>>>>",
       StreamObject("/Type/EmbeddedFile/Params<</Size 3>>", "aaa"),
       "<</Type/Filespec/F(b.txt)/UF(b.txt)/EF<</F 8 0 R>>>>",
       StreamObject("/Type/EmbeddedFile", "b"),
       "<</Type/Filespec/F(c.txt)/UF(c.txt)/EF<</F 10 0 R>>>>",
       StreamObject("/Type/EmbeddedFile", "c"),
       "<</Type/Annot/Subtype/FileAttachment/Rect[0 0 9 9]/FS 9 0 R>>"});
}

// A file that a path was made for by its place reaches that path again by its name, while the
// document keeps it under that name: an annotation's file has no key to be found by.
TEST_F(FileAttachmentTest, AFileIsFoundAgainByTheNameOfAPathMadeForIt) {
  const PDDoc doc = Open(ThreeFiles());
  KSFileSys fs = nullptr;
  KSPathName by_place = nullptr;
  ASSERT_TRUE(AcquireByPlace(doc, &fs, &by_place));
  // Has to come after the path made by place, since that one is what lets the document connect the
  // name c.txt with the annotation's file.
  KSPathName by_name = PathAt(doc, "c.txt");
  EXPECT_TRUE(KSFileSysIsSamePath(fs, by_name, by_place));
  EXPECT_EQ(Contents(fs, by_name), "c");
  KSFileSysReleasePathName(fs, by_name);

  const CosObj spec = CosDocGetObjByID(PDDocGetCosDoc(doc), 9);
  // Both name entries are changed, so neither can still answer to the old name. The path by
  // "c.txt" is made as before, but it now names a file that does not exist.
  CosDictPutKeyString(spec, "UF", CosNewString(PDDocGetCosDoc(doc), false, "d.txt", 5));
  CosDictPutKeyString(spec, "F", CosNewString(PDDocGetCosDoc(doc), false, "d.txt", 5));
  by_name = PathAt(doc, "c.txt");
  EXPECT_FALSE(KSFileSysIsSamePath(fs, by_name, by_place));
  EXPECT_FALSE(Exists(by_name));
  KSFileSysReleasePathName(fs, by_name);
  KSFileSysReleasePathName(fs, by_place);

  // Nor does a file whose page has gone.
  ASSERT_TRUE(AcquireByPlace(doc, &fs, &by_place));
  KSFileSysReleasePathName(fs, by_place);
  // The annotation goes with its page, and its file with it. The path acquired just before had
  // made "d.txt" known, yet that alone does not keep the name alive.
  PDDocDeletePages(doc, 1, 1, nullptr, nullptr);
  by_name = PathAt(doc, "d.txt");
  EXPECT_FALSE(Exists(by_name));
  KSFileSysReleasePathName(fs, by_name);
}

TEST_F(FileAttachmentTest, ListsTheFilesOfADocumentAndOfItsFolders) {
  const PDDoc doc = Open(ThreeFiles());
  // Walks an iterator to its end and releases each path on the way. The iterator is the caller's
  // to destroy.
  const auto names = [&](int32_t flags) {
    Strings found;
    afs::AttachmentIterator* iterator = PDFileAttachmentIteratorNew(doc, flags);
    for (; PDFileAttachmentIteratorHasMore(iterator); PDFileAttachmentIteratorNext(iterator)) {
      KSFileSys fs = nullptr;
      KSPathName path = nullptr;
      EXPECT_TRUE(PDFileAttachmentIteratorGetPath(iterator, &fs, &path));
      found.push_back(Text(fs, path, false));
      KSFileSysReleasePathName(fs, path);
    }
    PDFileAttachmentIteratorDestroy(iterator);
    return found;
  };
  // Flags of 0 give the files of the name tree and then those of annotations, 1 the name tree
  // alone, and 2 the annotations alone.
  EXPECT_EQ(names(0), (Strings{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(names(1), (Strings{"a.txt", "b.txt"}));
  EXPECT_EQ(names(2), (Strings{"c.txt"}));

  // Folders: sub-folders first, then the files that the folder holds.
  const PDCollection collection = PDDocCreateCollection(doc);
  const PDFolder reports = PDCollectionCreateFolder(collection, TextFromUtf8("/Reports/").get());
  PDCollectionCreateFolder(collection, TextFromUtf8("/Reports/Q1/").get());
  // The folder's number in angle brackets before the name places the file in that folder. The key
  // leads to object 7, so r.txt and b.txt share one specification and its data.
  const std::string key = "<" + std::to_string(PDFolderGetID(reports)) + ">r.txt";
  const PDNameTree tree = PDDocGetNameTree(doc, Intern("EmbeddedFiles"));
  PDNameTreePut(tree, CosNewString(PDDocGetCosDoc(doc), false, key.data(), key.size()),
                CosDocGetObjByID(PDDocGetCosDoc(doc), 7));
  const auto items = [&](const char* relative) {
    const KSFileSys fs = KSGetFileAttachmentFileSys();
    const KSPathName folder = PathAt(doc, relative);
    Strings found;
    KSFileSysItemPropsRec props = {sizeof props};
    KSPathName item = nullptr;
    KSFolderIterator iterator = KSFileSysFirstFolderItem(fs, folder, &props, &item);
    // The first item comes with the iterator, and a folder without items gives no iterator at all.
    // So the loop works on an item before it asks for the next, and the iterator is destroyed only
    // if there was one.
    for (bool more = iterator != nullptr; more;
         more = KSFileSysNextFolderItem(fs, iterator, &props, &item)) {
      found.push_back((props.type == kKSFileSysFolder ? "folder " : "file ") +
                      Text(fs, item, false) + " " + std::to_string(props.fileSize));
      KSFileSysReleasePathName(fs, item);
    }
    if (iterator) KSFileSysDestroyFolderIterator(fs, iterator);
    KSFileSysReleasePathName(fs, folder);
    return found;
  };
  // The sizes are the ones that the files state. b.txt holds one byte but has no Size, so it shows
  // 0, and folders show 0 too. The annotation's c.txt is in no folder and does not appear.
  EXPECT_EQ(items("/"), (Strings{"folder Reports 0", "file a.txt 3", "file b.txt 0"}));
  EXPECT_EQ(items("/Reports/"), (Strings{"folder Q1 0", "file r.txt 0"}));
  EXPECT_EQ(items("/Reports/Q1/"), Strings{});

  // A file path whose name is a folder's reports the folder.
  KSFileSys fs = KSGetFileAttachmentFileSys();
  // No slash at the end, so this is a file path by its form. Since there is no file of that name
  // but a folder, the answers are the folder's.
  const KSPathName named = PathAt(doc, "Reports");
  KSFileSysItemPropsRec props = {sizeof props};
  EXPECT_EQ(KSFileSysGetItemProps(fs, named, &props), kNoError);
  EXPECT_TRUE(props.isThere);
  EXPECT_EQ(props.type, kKSFileSysFolder);
  CosObj folder = CosNewNull();
  EXPECT_TRUE(PDFileAttachmentPathGetFolder(fs, named, &folder));
  EXPECT_TRUE(CosObjEqual(folder, reports));
  KSFileSysReleasePathName(fs, named);

  // Removing a file takes it out of the tree; an open one is busy.
  KSPathName a = PathOf(doc, "a.txt", &fs);
  CosObj spec = CosNewNull();
  // Fetches the specification while the file is still in the tree.
  EXPECT_TRUE(PDFileAttachmentPathGetFileSpec(fs, a, &spec));
  KSFile open = nullptr;
  ASSERT_EQ(KSFileSysOpenFile(fs, a, kKSFileRead, &open), kNoError);
  EXPECT_EQ(KSFileSysRemove(fs, a), kErrFileBusy);
  EXPECT_EQ(KSFileClose(open), kNoError);
  EXPECT_EQ(KSFileSysRemove(fs, a), kNoError);
  CosObj gone = CosNewNull();
  EXPECT_FALSE(PDNameTreeGet(tree, "a.txt", 5, &gone));
  // Clears the answers about the folder Reports before the record is used for another path.
  props = {sizeof props};
  // Asking about the removed file succeeds and says that it is not there. The path itself stays
  // valid until it is released.
  EXPECT_EQ(KSFileSysGetItemProps(fs, a, &props), kNoError);
  EXPECT_FALSE(props.isThere);
  KSFileSysReleasePathName(fs, a);
}

// A temporary copy that another program holds keeps its file from being removed, whichever path
// of the file asks: the document keeps one copy for all of them.
TEST_F(FileAttachmentTest, AFileWhoseCopyIsHeldIsBusyForEveryPath) {
  const PDDoc outer = Open(Carrier("data"));
  KSFileSys fs = nullptr;
  const KSPathName first = PathOf(outer, "inner.pdf", &fs);
  // Asking for a URL is what puts the temporary copy on disk, so that there is a file to hold.
  char* url = KSFileSysURLFromPath(fs, first);
  ASSERT_TRUE(url);
  // Drops the scheme and the "://" after it, which leaves the absolute path that open() takes.
  const std::string copy = std::string(url).substr(std::string_view(url).find("://") + 3);
  KSfree(url);
  const int held = open(copy.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0) << copy;
  // An flock lock belongs to the open file description, so it conflicts with a lock taken through
  // another open of the same file, even in this process. That lets the test play the other program
  // itself.
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const KSPathName second = PathOf(outer, "inner.pdf", &fs);
  // Answers true while the lock is held and false once it is gone, in step with whether the file
  // can be removed.
  EXPECT_TRUE(KSFileSysQuerySlot210(fs, second));
  EXPECT_EQ(KSFileSysRemove(fs, second), kErrFileBusy);
  // Closing the one descriptor of that description also gives up its lock.
  close(held);
  EXPECT_FALSE(KSFileSysQuerySlot210(fs, second));
  EXPECT_EQ(KSFileSysRemove(fs, second), kNoError);
  KSFileSysReleasePathName(fs, first);
  KSFileSysReleasePathName(fs, second);
}

// Writing a file back or removing it is news of the folder that holds it.
TEST_F(FileAttachmentTest, ChangesToAFileDateTheFolderThatHoldsIt) {
  const PDDoc doc = Open(ThreeFiles());
  const PDCollection collection = PDDocCreateCollection(doc);
  const PDFolder reports = PDCollectionCreateFolder(collection, TextFromUtf8("/Reports/").get());
  const std::string key = "<" + std::to_string(PDFolderGetID(reports)) + ">r.txt";
  PDNameTreePut(PDDocGetNameTree(doc, Intern("EmbeddedFiles")),
                CosNewString(PDDocGetCosDoc(doc), false, key.data(), key.size()),
                CosDocGetObjByID(PDDocGetCosDoc(doc), 7));
  // Takes the folder's date away, so that finding one later shows that the step in between wrote
  // it. The same is done again before the removal.
  CosDictRemoveKeyString(reports, "ModDate");
  const KSFileSys fs = KSGetFileAttachmentFileSys();
  const KSPathName path = PathAt(doc, "/Reports/r.txt");
  EXPECT_EQ(Contents(fs, path), "b");
  EXPECT_FALSE(CosDictKnownKeyString(reports, "ModDate"));  // reading changes nothing
  KSFile file = nullptr;
  ASSERT_EQ(KSFileSysOpenFile(fs, path, kKSFileRead | kKSFileWrite, &file), kNoError);
  // One byte over the one byte "b". The change lies in the content and the size stays the same,
  // and it still has to date the folder.
  EXPECT_EQ(KSFileWrite(file, "r", 1), 1);
  EXPECT_EQ(KSFileClose(file), kNoError);
  EXPECT_TRUE(CosDictKnownKeyString(reports, "ModDate"));
  CosDictRemoveKeyString(reports, "ModDate");
  EXPECT_EQ(KSFileSysRemove(fs, path), kNoError);
  EXPECT_FALSE(Exists(path));
  EXPECT_TRUE(CosDictKnownKeyString(reports, "ModDate"));
  KSFileSysReleasePathName(fs, path);
}

TEST_F(FileAttachmentTest, MakesRenamesAndRemovesFilesAndFolders) {
  const PDDoc doc = Open(ThreeFiles());
  PDDocCreateCollection(doc);
  const auto path = [&](const char* relative) { return PathAt(doc, relative); };
  const KSFileSys fs = KSGetFileAttachmentFileSys();
  // Makes a new path for each question, so the answer cannot depend on what an older path of the
  // same name remembers.
  const auto exists = [&](const char* relative) {
    const KSPathName item = path(relative);
    const bool there = Exists(item);
    KSFileSysReleasePathName(fs, item);
    return there;
  };
  // Goes straight to the record's rename procedure, with no open file as its first argument, and
  // returns its code.
  const auto rename = [&](const char* from, const char* to) {
    const KSPathName a = path(from), b = path(to);
    const KSErrorCode code = fs->rename(nullptr, a, b);
    KSFileSysReleasePathName(fs, a);
    KSFileSysReleasePathName(fs, b);
    return code;
  };
  // The parent comes before its child: /A/ has to exist when /A/B/ is created in it.
  for (const char* folder : {"/A/", "/A/B/", "/C/"}) {
    const KSPathName made = path(folder);
    EXPECT_EQ(KSFileSysCreateFolder(fs, made, 0), kNoError) << folder;
    KSFileSysReleasePathName(fs, made);
  }
  EXPECT_TRUE(exists("/A/B/"));

  // A file moves with its data into a folder; onto an existing name it replaces that file.
  EXPECT_EQ(rename("/a.txt", "/A/moved.txt"), kNoError);
  EXPECT_FALSE(exists("/a.txt"));
  EXPECT_TRUE(exists("/A/moved.txt"));
  // moved.txt has held a.txt's "aaa" since the rename above, so reading "b" shows that its data
  // were replaced and not kept.
  EXPECT_EQ(rename("/b.txt", "/A/moved.txt"), kNoError);
  KSPathName moved = path("/A/moved.txt");
  EXPECT_EQ(Contents(fs, moved), "b");
  KSFileSysReleasePathName(fs, moved);
  EXPECT_EQ(rename("/missing.txt", "/x.txt"), kErrFileNotFound);

  // A folder cannot go below itself, nor onto an ancestor.
  EXPECT_EQ(rename("/A/", "/A/B/A/"), kErrBadParameter);
  // The target is the folder's own parent. Replacing it would remove the folder that is being
  // moved.
  EXPECT_EQ(rename("/A/B/", "/A/"), kErrBadParameter);
  EXPECT_TRUE(exists("/A/B/") && exists("/A/moved.txt"));
  // Nor into the portfolio of another document.
  const PDDoc other = Open(ThreeFiles());
  PDDocCreateCollection(other);
  const KSPathName elsewhere = PathAt(other, "/E/");
  const KSPathName b = path("/A/B/");
  // Both paths are good in their own documents. The error is therefore the general one and not
  // that for a bad parameter.
  EXPECT_EQ(fs->rename(nullptr, b, elsewhere), kErrFileGeneral);
  KSFileSysReleasePathName(fs, b);
  KSFileSysReleasePathName(fs, elsewhere);
  EXPECT_TRUE(exists("/A/B/"));
  EXPECT_EQ(rename("/A/B/", "/C/D/"), kNoError);
  EXPECT_TRUE(exists("/C/D/"));
  EXPECT_FALSE(exists("/A/B/"));

  // A folder that holds something goes only with everything in it.
  KSPathName a = path("/A/");
  // The file system's own call refuses because moved.txt is still in the folder.
  // PDFileAttachmentPathRemoveFolder takes the content along.
  EXPECT_EQ(KSFileSysRemoveFolder(fs, a), kErrFileGeneral);
  EXPECT_EQ(PDFileAttachmentPathRemoveFolder(fs, a), kNoError);
  KSFileSysReleasePathName(fs, a);
  EXPECT_FALSE(exists("/A/"));
  EXPECT_FALSE(exists("/A/moved.txt"));
  const PDNameTree tree = PDDocGetNameTree(doc, Intern("EmbeddedFiles"));
  int count = 0;
  PDNameTreeEnum(
      tree, [](CosObj, CosObj, void* data) -> KSBool { return ++*static_cast<int*>(data), 1; },
      &count);
  // a.txt was replaced and b.txt went with the folder, so the tree is empty. The annotation's
  // c.txt was never in it.
  EXPECT_EQ(count, 0);
}

TEST_F(FileAttachmentTest, SetsTheViewAndTheInitialDocument) {
  const PDDoc doc = Open(ThreeFiles());
  const PDCollection collection = PDDocCreateCollection(doc);
  // A new collection starts with the details view, D. This is also what a null atom leads back to
  // further down.
  EXPECT_EQ(PDCollectionGetView(collection), Intern("D"));
  PDCollectionSetView(collection, Intern("T"));
  EXPECT_EQ(PDCollectionGetView(collection), Intern("T"));
  EXPECT_RAISES(kErrBadParameter, PDCollectionSetView(collection, Intern("Q")));
  EXPECT_RAISES(kErrBadParameter, PDCollectionSetView(CosNewNull(), Intern("T")));

  // Without a navigator's view the navigator is kept aside in Navigators, once.
  const CosObj navigator = CosNewDict(PDDocGetCosDoc(doc), true, 1);
  CosDictPutKeyString(collection, "Navigator", navigator);
  // C is the navigator's view, so the Navigator entry stays where it is.
  PDCollectionSetView(collection, Intern("C"));
  EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(collection, "Navigator"), navigator));
  PDCollectionSetView(collection, Intern("D"));
  // The second change away from a navigator finds none to keep, so Navigators still has one entry
  // and no duplicate.
  PDCollectionSetView(collection, KSAtomNull);
  EXPECT_EQ(PDCollectionGetView(collection), Intern("D"));
  EXPECT_EQ(CosObjGetType(CosDictGetKeyString(collection, "Navigator")), kCosNull);
  const CosObj kept = CosDictGetKeyString(collection, "Navigators");
  ASSERT_EQ(CosArrayLength(kept), 1);
  EXPECT_TRUE(CosObjEqual(CosArrayGet(kept, 0), navigator));

  // A whole view: tiles with a vertical split keep only the position; a navigator brings its
  // fields into the schema.
  PDCollectionViewData view = {sizeof view, kPDCollectionViewTiles, CosNewNull(),
                               kPDCollectionSplitVertical, 30};
  PDCollectionSetViewData(collection, &view);
  EXPECT_EQ(PDCollectionGetView(collection), Intern("T"));
  const CosObj split = CosDictGetKeyString(collection, "Split");
  EXPECT_EQ(CosObjGetType(CosDictGetKeyString(split, "Direction")), kCosNull);
  EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(split, "Position")), 30);
  // Builds a navigator whose InitialFields hold one field, "from". Setting the view below has to
  // carry that field into the collection's Schema.
  const CosObj with_fields = CosNewDict(PDDocGetCosDoc(doc), true, 1);
  const CosObj fields = CosNewDict(PDDocGetCosDoc(doc), false, 1);
  const CosObj field = CosNewDict(PDDocGetCosDoc(doc), false, 2);
  CosDictPutKeyString(field, "Subtype", CosNewNameFromString(PDDocGetCosDoc(doc), false, "S"));
  CosDictPutKeyString(fields, "from", field);
  CosDictPutKeyString(with_fields, "InitialFields", fields);
  // The split is not set and the position is -1, so the Split entry left by the tiles view has to
  // go completely.
  view = {sizeof view, kPDCollectionViewNavigator, with_fields, kPDCollectionSplitNotSet, -1};
  PDCollectionSetViewData(collection, &view);
  EXPECT_EQ(PDCollectionGetView(collection), Intern("C"));
  EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(collection, "Navigator"), with_fields));
  EXPECT_EQ(CosObjGetType(CosDictGetKeyString(collection, "Split")), kCosNull);
  EXPECT_EQ(CosObjGetType(CosDictGetKeyString(CosDictGetKeyString(collection, "Schema"), "from")),
            kCosDict);
  view.viewKind = 9;
  EXPECT_RAISES(kErrBadParameter, PDCollectionSetViewData(collection, &view));
  // Back to a view without a navigator, so that the next question finds neither a D entry nor a
  // navigator and is answered with no.
  PDCollectionSetView(collection, Intern("D"));

  char* key = nullptr;
  int32_t length = 0;
  EXPECT_FALSE(PDCollectionGetInitialDocument(collection, &key, &length));
  // With a navigator and no D, the first file of the tree.
  CosDictPutKeyString(collection, "Navigator", navigator);
  ASSERT_TRUE(PDCollectionGetInitialDocument(collection, &key, &length));
  EXPECT_EQ(std::string(key, length), "a.txt");
  KSfree(key);
  // A D entry comes before the choice of the first file: the answer turns from a.txt to b.txt with
  // the navigator still in place.
  PDCollectionSetInitialDocument(collection, "b.txt", 5);
  ASSERT_TRUE(PDCollectionGetInitialDocument(collection, &key, &length));
  EXPECT_EQ(std::string(key, length), "b.txt");
  KSfree(key);
  // The places for the answer may be left out when all that is wanted is whether there is an
  // initial document.
  EXPECT_TRUE(PDCollectionGetInitialDocument(collection, nullptr, nullptr));
  // A null key takes the D entry out again. With the navigator removed as well, nothing is left to
  // name a document.
  PDCollectionSetInitialDocument(collection, nullptr, 0);
  CosDictRemoveKeyString(collection, "Navigator");
  EXPECT_FALSE(PDCollectionGetInitialDocument(collection, &key, &length));
}

// A key "<number>name" puts its file in that portfolio folder only when the prefix is well formed
// and the folder exists; any other key leaves the file in the root folder under its safe name.
TEST_F(FileAttachmentTest, AFolderPrefixPlacesAFileInItsFolder) {
  const PDDoc doc = Open(ThreeFiles());
  const PDCollection collection = PDDocCreateCollection(doc);
  const PDFolder reports = PDCollectionCreateFolder(collection, TextFromUtf8("/Reports/").get());
  const std::string id = std::to_string(PDFolderGetID(reports));
  const PDNameTree tree = PDDocGetNameTree(doc, Intern("EmbeddedFiles"));
  const KSFileSys fs = KSGetFileAttachmentFileSys();
  // The keys all lead to the specification of b.txt. So the name "b.txt" with an empty parent
  // means that the key was not taken as a folder prefix, and "report.pdf" under Reports that it
  // was. The refused ones have a leading zero, a name ending in a dot, a name with a slash, and a
  // number that no folder has.
  const struct {
    std::string key;
    const char* name;
    const char* parent;
  } cases[] = {{"<" + id + ">report.pdf", "report.pdf", "Reports"},
               {"<0" + id + ">report.pdf", "b.txt", ""},
               {"<" + id + ">a.", "b.txt", ""},
               {"<" + id + ">x/y", "b.txt", ""},
               {"<99>report.pdf", "b.txt", ""}};
  for (const auto& [key, name, parent] : cases) {
    SCOPED_TRACE(key);
    PDNameTreePut(tree, CosNewString(PDDocGetCosDoc(doc), false, key.data(), key.size()),
                  CosDocGetObjByID(PDDocGetCosDoc(doc), 7));
    KSFileSys made_fs = nullptr;
    const KSPathName path = PathOf(doc, key, &made_fs);
    EXPECT_EQ(Text(fs, path, false), name);
    // The parent of a file in the root folder is the root folder, whose name is empty. It is a
    // path of its own and is released separately.
    const KSPathName up = KSFileSysAcquireParent(fs, path);
    ASSERT_TRUE(up);
    EXPECT_EQ(Text(fs, up, false), parent);
    KSFileSysReleasePathName(fs, up);
    KSFileSysReleasePathName(fs, path);
  }
  // Names that differ only in case name the same file.
  KSFileSys made_fs = nullptr;
  // The tree has no key "B.TXT". The path is made from the name all the same and compares equal to
  // that of b.txt.
  const KSPathName lower = PathOf(doc, "b.txt", &made_fs);
  const KSPathName upper = PathOf(doc, "B.TXT", &made_fs);
  EXPECT_TRUE(KSFileSysIsSamePath(fs, lower, upper));
  KSFileSysReleasePathName(fs, lower);
  KSFileSysReleasePathName(fs, upper);
}

// A folder text with an empty last component names nothing: the name is empty and an error.
TEST_F(FileAttachmentTest, AMalformedFolderHasNoName) {
  const PDDoc doc = Open(ThreeFiles());
  const KSFileSys fs = KSGetFileAttachmentFileSys();
  // Keeps each assertion as an entry of its own, so that the count can be checked as well as the
  // text.
  static std::vector<std::string> heard;
  heard.clear();
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  KSFileSys root_fs = nullptr;
  KSPathName root = nullptr;
  ASSERT_TRUE(PDDocAcquireFileAttachmentRootFolder(doc, &root_fs, &root));
  const KSPathName folder = PathAt(doc, "a//");
  // Starts with content, so that an empty text afterwards shows that the call cleared it.
  const TextPtr name = TextFromUtf8("left over");
  // The root folder has an empty name by right: no error and no assertion, unlike the malformed
  // folder below, whose result looks the same.
  EXPECT_EQ(KSFileSysGetNameFromPathAsKSText(fs, root, name.get()), kNoError);
  EXPECT_EQ(Utf8Of(name.get()), "");
  EXPECT_TRUE(heard.empty());
  // Fills the text again with one character, given as 2 bytes, so that the failing call too has
  // something to clear.
  KSTextSetSizedUnicode(name.get(), u"x", kKSUTF16HostEndian, 2);
  EXPECT_EQ(KSFileSysGetNameFromPathAsKSText(fs, folder, name.get()), kErrFileGeneral);
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(Utf8Of(name.get()), "");
  // One entry, so the malformed folder was reported once.
  EXPECT_EQ(heard, std::vector<std::string>{"false"});
  KSFileSysReleasePathName(fs, folder);
  KSFileSysReleasePathName(fs, root);
}

// An annotation's file is shown by its own name, and where it sits.
TEST_F(FileAttachmentTest, AnAnnotationsFileIsShownByItsNameAndPage) {
  const PDDoc doc = Open(ThreeFiles());
  KSFileSys fs = nullptr;
  KSPathName path = nullptr;
  ASSERT_TRUE(AcquireByPlace(doc, &fs, &path));
  EXPECT_EQ(Text(fs, path, false), "c.txt");
  const std::string shown = Text(fs, path, true);
  // The prefix is 19 characters long, and the container's path after it varies. The page is shown
  // counted from 1: the file was acquired from page index 1 and reads as page 2.
  EXPECT_EQ(shown.substr(0, 19), "c.txt on page 2 of ") << shown;
  KSFileSysReleasePathName(fs, path);
}

TEST(FileAttachmentPermissions, RestrictByOperationAndObject) {
  // The table tells an operation that is refused from one that makes no sense for the object: all
  // operations on the document are denied, while creating it is not applicable.
  EXPECT_EQ(afs::TableAnswer(kPDPermObjDoc, kPDPermOpAll), kPDPermDenied);
  EXPECT_EQ(afs::TableAnswer(kPDPermObjDoc, kPDPermOpCreate), kPDPermNotApplicable);
  EXPECT_EQ(afs::TableAnswer(kPDPermObjThumbnail, kPDPermOpModify), kPDPermNotApplicable);
  // Filling in is refused for a signature and granted for a form field, so the answer depends on
  // the pair and not on the operation alone.
  EXPECT_EQ(afs::TableAnswer(kPDPermObjSignature, kPDPermOpFillIn), kPDPermDenied);
  EXPECT_EQ(afs::TableAnswer(kPDPermObjForm, kPDPermOpFillIn), kPDPermGranted);
  // Pairs that the table does not restrict come out as granted, among them these two object
  // numbers and the operation 32.
  EXPECT_EQ(afs::TableAnswer(10, kPDPermOpAll), kPDPermGranted);
  EXPECT_EQ(afs::TableAnswer(11, kPDPermOpAll), kPDPermGranted);
  EXPECT_EQ(afs::TableAnswer(kPDPermObjDoc, 32), kPDPermGranted);
}

TEST(FileAttachmentPaths, NamesJoinsAndParents) {
  // The code gives the first rule that a name breaks: 1 for empty, 2 for a character that is not
  // allowed, 3 for nothing but white space, 4 for a dot at the end. The name a"b. breaks both the
  // second and the fourth and gives 2.
  const struct {
    std::u16string_view name;
    int32_t code;
  } names[] = {{u"", 1},       {u"a:b", 2},   {u"   ", 3}, {u"a.", 4},
               {u"ok.pdf", 0}, {u"a\"b.", 2}, {u"\t\n", 3}};
  for (const auto& [name, code] : names) EXPECT_EQ(afs::CheckName(name), code);
  // 255 UTF-16 units are the longest name allowed. One more gives code 5.
  EXPECT_EQ(afs::CheckName(std::u16string(255, u'a')), 0);
  EXPECT_EQ(afs::CheckName(std::u16string(256, u'a')), 5);

  // Each ".." takes one component off the base: from /a/b/ it goes up to /a/ and then to c. A text
  // that starts with a slash replaces the base altogether.
  EXPECT_EQ(afs::Join(u"/a/b/", u"../c"), u"/a/c");
  EXPECT_EQ(afs::Join(u"/a/b/", u"/x/"), u"/x/");
  EXPECT_EQ(afs::Join(u"/a/b/", u"c.pdf"), u"/a/b/c.pdf");
  // Going up past the root does not stop at it: the result has no leading slash and so is no path
  // from the root.
  EXPECT_EQ(afs::Join(u"/", u"../../c"), u"c");
  // The parent of a folder is found in front of its last component, so the closing slash is not
  // taken for a separator: /a/b/ gives /a/. The root folder and a bare name have no parent and
  // give an empty text.
  EXPECT_EQ(afs::ParentText(u"/"), u"");
  EXPECT_EQ(afs::ParentText(u"/a/"), u"/");
  EXPECT_EQ(afs::ParentText(u"/a/b/"), u"/a/");
  EXPECT_EQ(afs::ParentText(u"/a/x.pdf"), u"/a/");
  EXPECT_EQ(afs::ParentText(u"x.pdf"), u"");
}

}  // namespace
}  // namespace zolf::test
