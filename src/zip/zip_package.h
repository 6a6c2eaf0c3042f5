// A package open for changes: entries fetched by path into an entry map, changes kept pending until
// an update writes them, and commits that end an update with a new central directory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zip/package.h"
#include "zip/package_file.h"
#include "zip/properties.h"
#include "zip/zip_archive.h"

namespace zolf::pkg {

inline constexpr int32_t kPolicyDescriptors = 0;
inline constexpr int32_t kPolicyLocalCrc = 1;
inline constexpr int32_t kPolicyMimetype = 100;
inline constexpr uint32_t kMimetypeEnforced = 1;  // repair at open, check the UCF rule
inline constexpr uint32_t kMimetypeStrict = 2;    // refuse a package without a conformant one

// What a package's caller decides for it; without a policies object every answer is 0.
class IPkgPolicies {
 public:
  virtual ~IPkgPolicies() = default;
  virtual uint32_t GetPolicy(int32_t number) const = 0;
};

}  // namespace zolf::pkg

namespace zolf::pkg::zip {

// The entry that names a package's media type; it comes first in the archive.
inline constexpr char kMimetype[] = "mimetype";

class ZipPackage;
class ZipPkgEntry;

// A stream over a file entry's uncompressed bytes, for reading or for writing. Seeking in deflated
// data inflates the entry once into a temporary spill store and goes on over that store. A write
// stream during an update writes the entry straight into the target; otherwise its bytes wait in
// the entry until an update writes them.
class ZipPkgStream {
 public:
  ZipPkgStream(const ZipPkgStream&) = delete;
  ZipPkgStream& operator=(const ZipPkgStream&) = delete;
  ~ZipPkgStream();

  size_t Read(uint8_t* out, size_t size);
  void Write(const uint8_t* data, size_t size);
  // The new logical position; an origin outside the three raises 22, and a write stream into an
  // update can only stay where it is (23).
  uint64_t Seek(int64_t offset, SeekFrom origin);
  uint64_t Tell() const { return position_; }
  uint64_t Size() const;
  void Close();
  const std::shared_ptr<ZipPkgEntry>& GetEntryFile() const { return entry_; }

 private:
  friend class ZipPkgEntry;
  friend class ZipPackage;
  struct Spill;
  ZipPkgStream(std::shared_ptr<ZipPkgEntry> entry, int mode);

  std::shared_ptr<ZipPkgEntry> entry_;
  int mode_;
  bool open_ = true;
  bool direct_ = false;                  // writing into the update's target
  bool raw_ = false;                     // compressed bytes, read or written as stored data
  std::unique_ptr<EntryReader> reader_;  // over the archive
  std::unique_ptr<Spill> spill_;         // over a spill store
  std::optional<std::string> memory_;    // over bytes not yet written, or being written
  uint64_t position_ = 0;
};

// A file or a directory of a package. One object stands for a path while it is in the entry map.
class ZipPkgEntry : public std::enable_shared_from_this<ZipPkgEntry> {
 public:
  const std::string& GetPath() const { return path_; }
  EntryKind GetKind() const { return kind_; }
  bool IsDeleted() const { return state_.deleted; }
  bool IsModified() const { return state_.modified; }
  // Only 0 (stored) and 8 (deflated); anything else raises 22.
  void SetCompression(int32_t method);
  // The central directory header as read from the archive; null for a new entry.
  const CentralHeader* GetHeader() const { return old_ ? &*old_ : nullptr; }
  int32_t GetCompression() const { return state_.method; }
  void Delete();

  // Files: the uncompressed size, the compressed size and the CRC-32 of the bytes the entry has.
  uint64_t GetSize() const;
  uint64_t GetCompressedSize() const;
  uint32_t GetCRC() const;
  // The entry's uncompressed bytes: 23 for a directory, 26 when the package cannot be read.
  std::string Read() const;
  // Replaces a file's bytes, as a write stream closed after `bytes` does; with `raw` they are its
  // compressed bytes, under the old header.
  void Write(std::string bytes, bool raw = false);
  // A stream for reading (mode 1) or writing (mode 2); both together raise 19, neither 22. Raw
  // streams carry the entry's bytes as the archive holds them, compressed or not, and only an
  // entry of the archive has them (else 19). Raw writing keeps the entry's old header with its
  // method, CRC-32 and size; like other writes it goes straight into an update, or else waits in
  // the entry, where reading gives the bytes it inflates to and reading raw gives it back.
  std::shared_ptr<ZipPkgStream> OpenStream(int mode, bool raw = false);
  // A reference from this file, as a package path with its leading "/" (or unchanged when it names
  // a scheme or a network path).
  std::string ResolveReference(std::string_view reference) const;

  // Keys 0 to 2 mirror the archive's date word, time word and entry-property value; keys 2000 to
  // 2002 live in the properties part and are set only during an update (else 28).
  std::string GetProperty(int32_t key) const;
  void SetProperty(int32_t key, const std::string& text);

  // Directories: writes the entry. 25 when the archive has it already.
  void Create();

  // The entry's own count of holders, 1 when it is made; both answer the new count. At 0 the
  // package lets an untouched entry go, and a later fetch of its path makes a new one; the entry
  // let go no longer reaches the package (24). An entry with changes stays with its package until
  // they are written or cancelled.
  uint32_t AddRef() { return ++references_; }
  uint32_t Release();

 private:
  friend class ZipPackage;
  friend class ZipPkgStream;
  struct State {
    int32_t method = 8;
    bool modified = false;
    bool pending = false;
    bool deleted = false;
    bool created = false;                // a directory that Create made
    std::optional<std::string> changed;  // a file's bytes not yet written into an archive
    bool raw = false;                    // `changed` holds them compressed, under the old header
    std::optional<uint16_t> date, time;  // set through keys 0 and 1
    std::optional<std::string> value;    // key 2 as set: 16 hexadecimal digits
    bool write_opened = false;           // keys 0 to 2 can no longer be set
  };

  ZipPkgEntry(ZipPackage* package, std::string path, EntryKind kind)
      : package_(package), path_(std::move(path)), kind_(kind) {}
  ZipPackage& Owner() const;
  bool Changed() const { return state_.changed.has_value() || state_.created; }
  // The 8 bytes of the entry-property record to write: those set, else those read; none without.
  std::optional<std::string> ValueBytes() const;

  ZipPackage* package_;
  std::string path_;
  EntryKind kind_;
  State state_;
  std::optional<CentralHeader> old_;  // as read from the archive
  bool written_ = false;              // into the update in progress
  uint32_t references_ = 1;
};

class ZipPackage {
 public:
  // Opens the file at `path` with `mode` (the open-mode bits) and then the package: a mode with
  // read and without truncate reads the archive, any other makes an empty one.
  static std::shared_ptr<ZipPackage> Open(const std::string& path, int mode,
                                          const IPkgPolicies* policies = nullptr,
                                          IXMLParser* parser = nullptr);
  // Opens a package over a file already open with `mode`.
  static std::shared_ptr<ZipPackage> Create(std::shared_ptr<IPkgFSFile> file, std::string name,
                                            int mode, const IPkgPolicies* policies = nullptr,
                                            IXMLParser* parser = nullptr);
  // A new package at `path` (write and truncate) with "mimetype" holding `mimetype`.
  static std::shared_ptr<ZipPackage> NewPackage(const std::string& path,
                                                const std::string& mimetype, bool begin_update,
                                                const IPkgPolicies* policies = nullptr,
                                                IXMLParser* parser = nullptr);

  ZipPackage(const ZipPackage&) = delete;
  ZipPackage& operator=(const ZipPackage&) = delete;
  ~ZipPackage();

  int GetOpenMode(bool current) const;
  void SetDefaultCompression(int32_t method);
  int32_t GetDefaultCompression() const;
  bool IsModified() const;

  // An update to a separate target opened with `mode`, which must have the write bit (else 36).
  void BeginUpdate(const std::string& target, int mode);
  // An update that appends changed entries to the package's own file.
  void BeginUpdateInPlace();
  // Rewrites the package in its own file from the old central directory on, and commits.
  void SaveInPlace();
  void CommitUpdate();
  void CancelUpdate();
  void SaveAs(const std::string& target, int mode);
  void Close();

  // 0 none, 1 file, 2 directory.
  EntryKind GetEntryType(std::string_view path) const;
  EntryKind GetEntryType(const ZipPkgEntry& directory, std::string_view relative) const;
  std::shared_ptr<ZipPkgEntry> GetFile(std::string_view path, bool must_exist);
  std::shared_ptr<ZipPkgEntry> GetFile(const ZipPkgEntry& directory, std::string_view relative,
                                       bool must_exist);
  std::shared_ptr<ZipPkgEntry> GetDirectory(std::string_view path, bool must_exist);
  std::shared_ptr<ZipPkgEntry> GetDirectory(const ZipPkgEntry& directory, std::string_view relative,
                                            bool must_exist);
  std::shared_ptr<ZipPkgEntry> GetRootDirectory() const;
  const std::string& GetName() const;
  std::shared_ptr<IPkgFSFile> GetPackageFile() const;

  void SetMimeType(const std::string& text);
  std::string GetMimeType();
  // 0, or 46 / 47 when the package opened with an invalid or missing "mimetype".
  int32_t GetConformanceStatus() const { return conformance_; }
  // Key 1000 is the archive comment (shorter than 65535 bytes); any other key raises 22.
  std::string GetProperty(int32_t key) const;
  void SetProperty(int32_t key, const std::string& text);

  uint32_t GetPolicy(int32_t number) const { return policies_ ? policies_->GetPolicy(number) : 0; }
  const IPkgPolicies* GetPolicies() const { return policies_; }

  // The live entries in directory order, then the pending ones; with a directory, only its direct
  // children, each child directory once. A non-empty pattern raises 19.
  std::vector<std::shared_ptr<ZipPkgEntry>> GetEntries(const ZipPkgEntry* directory,
                                                       std::string_view pattern = {});

 private:
  friend class ZipPkgEntry;
  friend class ZipPkgStream;
  struct Snapshot;

  ZipPackage(std::shared_ptr<IPkgFSFile> file, std::string name, int mode,
             const IPkgPolicies* policies, IXMLParser* parser);
  void LoadProperties();
  void WriteProperties();
  void OpenArchive();
  void CheckOpen() const;
  bool Enforced() const { return GetPolicy(kPolicyMimetype) & kMimetypeEnforced; }
  const CentralHeader* FindHeader(const std::string& name) const;
  std::shared_ptr<ZipPkgEntry> Fetch(std::string_view path, bool must_exist, EntryKind kind);
  std::string Resolve(const ZipPkgEntry& directory, std::string_view relative) const;
  void MarkChanged(ZipPkgEntry& entry);
  void Start(std::shared_ptr<IPkgFSFile> target, bool separate);
  void WriteEntry(ZipPkgEntry& entry);
  // The archive's header of an entry, with the date, time and entry-property record set since.
  static CentralHeader RestampedHeader(const ZipPkgEntry& entry);
  void CopyHeader(const CentralHeader& header);
  void Removed(ZipPkgEntry& entry);
  // Lets the entry go when it holds nothing that the package must still write.
  void Forget(ZipPkgEntry& entry);

  int mode_;
  int update_mode_;
  int32_t default_method_ = 8;
  std::shared_ptr<IPkgFSFile> file_;
  std::string name_;
  bool modified_ = false;
  bool open_ = false;
  const IPkgPolicies* policies_;
  Directory directory_;
  std::shared_ptr<ZipPkgEntry> root_;
  bool updating_ = false;
  bool separate_ = false;
  std::map<std::string, std::shared_ptr<ZipPkgEntry>> entries_;
  std::vector<std::shared_ptr<ZipPkgEntry>> pending_;
  std::vector<std::shared_ptr<ZipPkgEntry>> update_list_;  // waited for an open write stream
  ZipPkgStream* writing_ = nullptr;                        // the write stream into the update
  std::shared_ptr<IPkgFSFile> target_;
  std::unique_ptr<ArchiveWriter> writer_;
  std::unique_ptr<Snapshot> snapshot_;
  int32_t conformance_ = 0;
  bool repair_pending_ = false;
  bool mimetype_conformant_ = false;  // a conformant "mimetype" was read or written
  IXMLParser* parser_;
  PkgPropertyMgr properties_;
};

// Opens and makes packages, handing them its default XML parser when the caller gives none.
class ZipPackageFactory {
 public:
  std::shared_ptr<ZipPackage> CreatePackage(std::shared_ptr<IPkgFSFile> file, std::string name,
                                            int mode, const IPkgPolicies* policies = nullptr,
                                            IXMLParser* parser = nullptr) const;
  std::shared_ptr<ZipPackage> OpenPackage(const std::string& path, int mode,
                                          const IPkgPolicies* policies = nullptr,
                                          IXMLParser* parser = nullptr) const;
  // Opens the named file through the name's own file system with `mode`, then the package.
  std::shared_ptr<ZipPackage> OpenPackage(const std::shared_ptr<IPkgFSFileName>& name, int mode,
                                          const IPkgPolicies* policies = nullptr,
                                          IXMLParser* parser = nullptr) const;
  std::shared_ptr<ZipPackage> NewPackage(const std::string& path, const std::string& mimetype,
                                         bool begin_update, const IPkgPolicies* policies = nullptr,
                                         IXMLParser* parser = nullptr) const;
  // Whether the four bytes at the file's position open a local header; 16 for a spanned archive.
  bool IsPackage(IPkgFSFile& file) const;
  bool IsPackage(const std::string& path) const;
  void SetDefaultXMLParser(IXMLParser* parser) { parser_ = parser; }

 private:
  IXMLParser* parser_ = nullptr;
};

// The process-wide factory, made on first use with no default parser.
ZipPackageFactory& GetZipPackageFactory();

}  // namespace zolf::pkg::zip
