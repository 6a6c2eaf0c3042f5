// The zip archive under a package: its records as read from a file and as written to one.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zip/package_file.h"

namespace zolf::pkg::zip {

inline constexpr uint32_t kLocalSignature = 0x04034b50;
inline constexpr uint32_t kCentralSignature = 0x02014b50;
inline constexpr uint32_t kEndSignature = 0x06054b50;
inline constexpr uint32_t kZip64EndSignature = 0x06064b50;
inline constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
inline constexpr uint32_t kDescriptorSignature = 0x08074b50;  // also the mark of a spanned archive

inline constexpr uint16_t kFlagDeflated = 0x0002;
inline constexpr uint16_t kFlagDescriptor = 0x0008;
inline constexpr uint16_t kFlagUtf8 = 0x0800;
inline constexpr uint32_t kDirectoryAttribute = 0x10;
inline constexpr uint16_t kZip64Id = 0x0001;
// The entry-property record: "ZPIT" and an 8-byte value.
inline constexpr uint16_t kEntryValueId = 0x2705;
inline constexpr size_t kEntryValueBytes = 8;
inline constexpr uint32_t kEscape32 = 0xFFFFFFFF;
inline constexpr uint16_t kEscape16 = 0xFFFF;

struct DosStamp {
  uint16_t date = 0;
  uint16_t time = 0;
};

// The stamp of an entry whose writing begins at `now`: the local time rounded up to an even
// second; before 1980, time 0 and date 0x0015.
DosStamp StampAt(std::time_t now);

struct CentralHeader {
  uint16_t made_by = 20;
  uint16_t needed = 20;
  uint16_t flags = kFlagUtf8;
  uint16_t method = 0;
  DosStamp stamp;
  uint32_t crc = 0;
  uint64_t compressed = 0;
  uint64_t uncompressed = 0;
  uint16_t disk = 0;
  uint16_t internal = 0;
  uint32_t external = 0;
  uint64_t offset = 0;  // of the local header
  std::string name;     // as stored
  std::string path;     // the name as UTF-8 text: names without flag bit 11 are in code page 437
  std::string extra;    // the extra records as stored
  std::string comment;
  bool fresh = false;  // made by this writer rather than read or copied

  bool NeedsZip64() const {
    return compressed >= kEscape32 || uncompressed >= kEscape32 || offset >= kEscape32;
  }
};

struct Directory {
  std::vector<CentralHeader> entries;  // in file order
  std::string comment;
  uint64_t offset = 0;  // of the central directory
  uint64_t size = 0;
};

// Whether the four bytes at the file's position open a local header. A spanned archive raises 16.
bool IsPackage(IPkgFSFile& file);

// The end records and the central directory of a file open for reading.
Directory ReadDirectory(IPkgFSFile& file);

// The method that an entry's local header names.
uint16_t LocalHeaderMethod(IPkgFSFile& file, const CentralHeader& header);

// The offset of an entry's data, from its local header.
uint64_t DataOffset(IPkgFSFile& file, const CentralHeader& header);

// Reads one entry's uncompressed bytes, inflating as it goes, straight into the caller's buffer.
// Data that is no deflate stream, or that inflates to other than the recorded size, raises 31.
class EntryReader {
 public:
  // `shared` when other readers move the file's position between reads.
  EntryReader(std::shared_ptr<IPkgFSFile> file, const CentralHeader& header, bool shared = false);
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;
  ~EntryReader();

  // Fills as much of `out` as the entry has left; 0 only at its end.
  size_t Read(uint8_t* out, size_t size);
  // Moves to a position in the uncompressed bytes. Going back in deflated data inflates again
  // from the start.
  void Seek(uint64_t position);
  uint64_t Tell() const { return position_; }
  uint64_t Size() const { return header_.uncompressed; }

 private:
  struct Inflater;

  void Restart();
  size_t ReadStored(uint8_t* out, size_t size);
  size_t ReadDeflated(uint8_t* out, size_t size);
  size_t Fill(uint8_t* out, size_t size);

  std::shared_ptr<IPkgFSFile> file_;
  CentralHeader header_;
  bool shared_;
  uint64_t start_ = 0;     // of the entry's data in the file
  uint64_t consumed_ = 0;  // bytes of the entry's data read from the file
  uint64_t position_ = 0;  // in the uncompressed bytes
  bool placed_ = false;    // the file is at start_ + consumed_
  std::unique_ptr<Inflater> inflater_;
};

// Hands an entry's uncompressed bytes to `sink` in pieces. Data that is no deflate stream, or that
// inflates to other than the recorded size, raises 31.
using Sink = std::function<void(const uint8_t* data, size_t size)>;
void ReadEntry(std::shared_ptr<IPkgFSFile> file, const CentralHeader& header, const Sink& sink);

// The bytes that raw deflate data in memory inflates to, which must be exactly `size` of them
// (else 31).
std::string InflateBytes(std::string_view deflated, uint64_t size);

// Writes entries and then the central directory to a target; entries of the target that stay in
// place are carried into the new directory unchanged.
// The entry-property record ("ZPIT") of `extra` replaced by one with the 8 bytes of `value`, or
// added after the other records.
std::string WithEntryValue(std::string_view extra, std::string_view value);

// An entry's data deflated away from the writer, with the CRC-32 and size of what went in.
struct DeflatedData {
  static constexpr size_t kPieceSize = size_t{1} << 16;

  // Whole pieces but the last: one buffer grown by doubling would hold up to twice the data, and
  // copy it each time.
  std::vector<std::unique_ptr<uint8_t[]>> pieces;
  uint64_t compressed = 0;
  uint32_t crc = 0;
  uint64_t size = 0;
};

class ArchiveWriter {
 public:
  explicit ArchiveWriter(std::shared_ptr<IPkgFSFile> target);
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;
  ~ArchiveWriter();

  // A new entry, method 0 or 8; a name ending in "/" is a directory. `known_size` is the size the
  // data is expected to have.
  void Begin(std::string name, uint16_t method, DosStamp stamp, uint64_t known_size = 0);
  // An entry whose compressed bytes the caller writes as they are, under a copy of `old`'s header:
  // its CRC-32 and uncompressed size stay, its compressed size is what was written.
  void BeginRaw(const CentralHeader& old);
  // Gives the entry just begun the entry-property record with these 8 bytes, in both headers.
  void SetEntryValue(std::string_view value);
  void Write(const uint8_t* data, size_t size);
  // The whole data of a method-8 entry just begun, deflated apart by Deflate.
  void WriteDeflated(const DeflatedData& data);
  void End();
  // Deflates all of `source` as Write would: entries can be deflated on other threads while the
  // writer is busy with those before them.
  static DeflatedData Deflate(IPkgFSFile& source);

  // An unchanged entry of another archive, copied without inflating.
  void Copy(IPkgFSFile& source, const CentralHeader& old);
  // An unchanged entry that stays where it is in the target itself.
  void Carry(const CentralHeader& old);

  // The central directory and the end records, with the archive comment (at most 65534 bytes).
  void Commit(const std::string& comment);

  const std::vector<CentralHeader>& Headers() const { return headers_; }
  // Data descriptors: 2 after every entry, 3 never, otherwise only when the target cannot seek.
  // `local_crc` 0 or 4 puts a CRC-32 known in advance into the local header of an entry written
  // where the target cannot seek; 5 records CRC-32 0 for the entries written from now on.
  void SetPolicies(uint32_t descriptors, uint32_t local_crc) {
    descriptors_ = descriptors;
    local_crc_ = local_crc;
    zero_crc_ = local_crc == kZeroCrcPolicy;
  }
  // The CRC-32 that the data of the entry just begun will have.
  void SetKnownCrc(uint32_t crc);
  // Takes an entry's header out of the directory to come; its bytes stay in the target.
  void Drop(const std::string& name);
  // Where Commit placed the central directory, and its size.
  uint64_t DirectoryOffset() const { return directory_offset_; }
  uint64_t DirectorySize() const { return directory_size_; }

 private:
  struct Deflater;

  int64_t StartEntry();
  void WriteLocalHeader();
  void Emit(const uint8_t* data, size_t size);

  std::shared_ptr<IPkgFSFile> target_;
  std::vector<CentralHeader> headers_;
  std::unique_ptr<Deflater> deflater_;  // made when the entry's first bytes come to be deflated
  bool deflates_ = false;               // method 8, and no data deflated apart written
  bool open_ = false;                   // an entry begun and not ended
  bool local_written_ = false;          // its local header is in the target
  bool raw_ = false;                    // the entry's bytes pass as they are
  uint64_t known_size_ = 0;             // of the entry begun, as its caller expects it
  uint32_t local_fields_[3] = {};       // CRC-32 and sizes as its local header has them
  std::optional<uint32_t> known_crc_;
  uint32_t local_crc_ = 0;
  static constexpr uint32_t kZeroCrcPolicy = 5;
  uint64_t raw_written_ = 0;
  bool local_zip64_ = false;  // and carries a ZIP64 record
  uint32_t running_crc_ = 0;
  bool Descriptors() const {
    return descriptors_ == 2 || (descriptors_ != 3 && !target_->CanSeek());
  }

  uint32_t descriptors_ = 0;
  bool zero_crc_ = false;
  uint64_t directory_offset_ = 0;
  uint64_t directory_size_ = 0;
};

}  // namespace zolf::pkg::zip
