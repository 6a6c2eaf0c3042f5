// The description layer's document handle, which closes the document only when it made it, and
// the holders of a path name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zolf/document.h"
#include "zolf/file_sys.h"
#include "zolf/geometry.h"
#include "zolf/page.h"

namespace zolf::description {

// Owns a path name and releases it through its file system.
class CKSPathName {
 public:
  CKSPathName() = default;
  // A path in the default file system's "Cstring" form; one it refuses leaves the path null.
  explicit CKSPathName(const std::string& path);
  // A path of its own to the open file, in the file's file system.
  explicit CKSPathName(KSFile file);
  virtual ~CKSPathName() { Clear(); }
  CKSPathName(const CKSPathName&) = delete;
  CKSPathName& operator=(const CKSPathName&) = delete;
  CKSPathName(CKSPathName&& other) noexcept : file_sys_(other.file_sys_), path_(other.path_) {
    other.file_sys_ = nullptr;
    other.path_ = nullptr;
  }

  // Takes `path`, or a copy of it.
  void Set(KSPathName path, KSFileSys file_sys, bool copy);
  void Clear();
  KSPathName Path() const { return path_; }
  KSFileSys FileSys() const { return file_sys_; }
  // The last component of the path; a longer one than 1,023 bytes is cut.
  std::string GetFileName() const;

 protected:
  KSFileSys file_sys_ = nullptr;
  KSPathName path_ = nullptr;
};

// A fresh temporary path next to the folder's. The file made there stays when this goes.
class CKSTempPathName : public CKSPathName {
 public:
  CKSTempPathName(KSFileSys file_sys, CKSPathName folder);
};

class CPDFDoc {
 public:
  // A new empty document, closed with the wrapper; a failure to make it raises.
  CPDFDoc();
  // Wraps a document that someone else closes.
  explicit CPDFDoc(PDDoc doc);
  CPDFDoc(const CPDFDoc& other);
  CPDFDoc& operator=(const CPDFDoc&) = delete;
  virtual ~CPDFDoc();

  PDDoc Doc() const { return doc_; }
  bool Created() const { return created_; }
  bool Borrowed() const { return borrowed_; }
  // Never raises: a failure becomes an error record of the document.
  void Close();
  // A new page that becomes page `index`; the acquired page, or null. A failed creation that
  // still added a page answers the last page.
  PDPage CreatePage(const KSFixedRect& media_box, int32_t index);
  PDPage AppendPage(const KSFixedRect& media_box);
  // The Info entry as UTF-8, empty when absent.
  std::string GetInfo(const char* key) const;
  std::string GetLanguage() const;
  // Raises kErrExpectedArray for an interactive form without a Fields array.
  bool HasFormFields() const;
  bool HasStructureTree() const;

 private:
  PDDoc doc_ = nullptr;
  bool created_ = false;
  bool borrowed_ = false;
  std::string path_;
  CKSPathName path_name_;
  std::vector<int32_t> values_;
};

}  // namespace zolf::description
