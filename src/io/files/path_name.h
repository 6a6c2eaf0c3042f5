// A path name with its file system, as a value whose copies share it.
#pragma once

#include "runtime/bytes.h"
#include "runtime/hook.h"
#include "runtime/memory.h"
#include "zolf/file.h"

namespace zolf {

// Whether the first bytes of a file hold a PDF header.
inline Hook<bool(ByteSpan)> is_pdf_header_hook;

// Operations that give a code catch what the file system raises.
class PathName {
 public:
  PathName() = default;
  // A null path gives an empty object, and a null file system means the default one.
  static PathName Copy(KSFileSys fs, KSPathName path);
  static PathName Adopt(KSFileSys fs, KSPathName path);
  static PathName Of(KSFile file);
  static PathName Create(KSFileSys fs, KSAtom type, const void* spec,
                         const void* second_spec = nullptr);
  // An ordinary path of the default file system.
  static PathName FromString(const char* path);
  // An unused name, or an empty object. Whatever lies under it goes with the last copy.
  static PathName Temporary(KSFileSys fs, const PathName& sibling = {});

  explicit operator bool() const { return GetKSPathName() != nullptr; }
  KSPathName GetKSPathName() const { return record_ ? record_->path : nullptr; }
  KSFileSys GetFileSys() const { return record_ ? record_->fs : nullptr; }

  KSErrorCode GetNameAsText(KSText name) const;
  // Splits the name at its last dot. Either output may be null.
  KSErrorCode GetBaseNameAndExtension(KSText base, KSText extension) const;
  KSErrorCode GetDIPathAsText(const PathName& relative_to, KSText di_path) const;
  KSErrorCode GetItemProps(KSFileSysItemProps props) const;
  // One of the two values, or 0 when the item is neither.
  uint16_t GetItemType(uint16_t file_value, uint16_t folder_value) const;

  PathName ChildPathFromText(KSText name, KSErrorCode* error = nullptr) const;
  PathName GetParent(KSErrorCode* error = nullptr) const;
  bool IsSameFile(const PathName& other, KSErrorCode* error = nullptr) const;
  // True if either of the tests asked for says so.
  bool IsPDFFile(bool check_extension, bool check_content) const;

  KSErrorCode Remove() const;

  // Lets go of the path name without giving it back to its file system, for a file system that
  // may be gone. Every copy is left empty.
  void Abandon();

 private:
  struct Record : RefCounted {
    ~Record() override;

    KSFileSys fs = nullptr;
    KSPathName path = nullptr;
    bool temporary = false;
  };

  Ref<Record> record_;
};

// Lists a folder. Raises what its file system raises.
class FolderIterator {
 public:
  explicit FolderIterator(PathName folder) : folder_(std::move(folder)) {}
  FolderIterator(const FolderIterator&) = delete;
  FolderIterator& operator=(const FolderIterator&) = delete;
  ~FolderIterator();

  // The next item; empty after the last.
  PathName Next(KSFileSysItemProps props = nullptr);

 private:
  PathName folder_;
  KSFolderIterator iterator_ = nullptr;
};

}  // namespace zolf
