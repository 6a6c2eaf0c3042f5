// The "FileAttachment" file system: its path names. A path is a chain that starts at a root file
// of another file system; each level picks one embedded file of the document reached so far. A
// file path ends with the level of the file; a folder path ends with the levels that lead to the
// portfolio and names the folder by its text ("/", "/A/", "/A/B/").
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "io/files/path_name.h"
#include "runtime/containers.h"
#include "runtime/slots.h"
#include "zolf/attachments.h"
#include "zolf/file_sys_record.h"

namespace zolf::attachments::fs {

// One level of a chain: the embedded file's name-tree key, or (with no name) the page and
// annotation index of the file attachment annotation that holds it.
struct Level {
  std::optional<String> name;
  int32_t page = -1;
  int32_t annot = -1;

  static Level From(const PDFileAttachmentOpenParamsRec& record);
  PDFileAttachmentOpenParamsRec Record() const;
  bool operator==(const Level&) const = default;
};

// The temporary file that holds an embedded file's data while it is used; removed, with its
// folder, when the last holder lets it go.
struct TemporaryFile {
  ~TemporaryFile();
  PathName folder;
  PathName file;
  bool updating = false;
};
using TemporaryFileRef = std::shared_ptr<TemporaryFile>;

enum class Kind : uint8_t { kFile, kFolder };

// A path of this file system; the handle that it hands out as a KSPathName is the object itself,
// which records the file system first, so that a procedure can tell a handle of another one.
class EmbeddedPath : public KSAlloc {
 public:
  // Before every other member: the word that a handle's owner is read from.
  const KSFileSysRec* const file_sys;

  EmbeddedPath(Kind kind, PathName root, Vector<Level> levels, std::u16string text = {});
  EmbeddedPath(const EmbeddedPath& other);
  EmbeddedPath& operator=(const EmbeddedPath&) = delete;
  ~EmbeddedPath();

  // The path of a handle; a handle of another file system is reported to the assert hook and
  // raises kErrBadParameter.
  static EmbeddedPath* Of(KSPathName path);
  // Takes on what `other` names, as a handle whose path changed kind.
  void Become(EmbeddedPath&& other);
  KSPathName Handle() { return reinterpret_cast<KSPathName>(this); }

  Kind kind;
  bool temporary = false;
  PathName root;
  Vector<Level> levels;
  // A folder's text; a file's text once it has been worked out.
  std::u16string text;
  TemporaryFileRef data;
};
using PathPtr = std::unique_ptr<EmbeddedPath>;

KSFileSys FileSys();
// Whether `fs` is this file system.
bool IsOurs(KSFileSys fs);

// The root and levels of the chain that leads to `doc`'s file: a file of another file system is
// the root with no levels; a file of this one gives its own chain.
std::pair<PathName, Vector<Level>> ChainOf(PDDoc doc);
std::pair<PathName, Vector<Level>> ChainOf(const PathName& file);
// The file of `record` in `doc`.
PathPtr FilePath(PDDoc doc, const PDFileAttachmentOpenParamsRec& record);
PathPtr RootFolder(PDDoc doc);
// The folder, with an empty text, at the top of the chain that `file` leads to.
PathPtr RootFolderOf(const PathName& file);
// The document that holds the item, when it is open in this thread.
PDDoc ContainerDoc(const EmbeddedPath& path);

// The text of the file that `level` picks in `doc`: the folder's text and the name for a key with
// a folder prefix in a portfolio, else "/" and the safe name; nothing when there is no such file.
std::optional<std::u16string> FileText(PDDoc doc, const Level& level);
// A file's text, worked out from its open container on first need; may be empty.
const std::u16string& TextOf(EmbeddedPath& path);
std::u16string NameOf(EmbeddedPath& path);
std::u16string ParentText(std::u16string_view text);
PathPtr ParentOf(EmbeddedPath& path);
std::u16string Join(std::u16string_view base, std::u16string_view relative);
// `relative` against a folder: a file for a text that does not end in "/", else a folder.
PathPtr Resolve(std::u16string_view relative, const EmbeddedPath& folder);
bool Equal(const EmbeddedPath& a, const EmbeddedPath& b);
std::u16string DisplayText(const EmbeddedPath& path);
// 0 for a good name; 1 empty, 2 a forbidden unit, 3 blank, 4 a final ".", 5 too long.
int32_t CheckName(std::u16string_view name);

// The counts of living paths and open files of this thread.
// Every path and file must be released before the thread shuts down, which asserts it.
struct Counts {
  static constexpr Layer kLayer = Layer::kWords;
  ~Counts();
  int64_t paths = 0;
  int64_t files = 0;
};

}  // namespace zolf::attachments::fs
