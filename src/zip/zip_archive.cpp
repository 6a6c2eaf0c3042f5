/*
 * Reads and writes ZIP archives through IPkgFSFile. For reading, ReadDirectory finds the end
 * record and turns the central directory into headers; an EntryReader made from one of them
 * locates the data behind the local header and hands it out, inflated where needed. For writing,
 * ArchiveWriter takes one entry at a time: Begin or BeginRaw, the data, then End, while Copy and
 * Carry take over whole entries between such runs. The writer gathers its headers in headers_, and
 * Commit writes them out as the central directory, so no entry is listed before that. Calls out of
 * this order raise 24.
 */
#include "zip/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "runtime/limits.h"
#include "zip/package_error.h"

namespace zolf::pkg::zip {
namespace {

constexpr size_t kEndRecordBytes = 22;
constexpr size_t kZip64EndBytes = 56;
constexpr size_t kLocatorBytes = 20;
constexpr size_t kCentralBytes = 46;
constexpr size_t kLocalBytes = 30;
constexpr size_t kSearchChunk = 4096;
constexpr size_t kBlock = size_t{1} << 16;
constexpr uint64_t kMostEntries = 0x0FFFFFFFFFFFFFFF;

// Fields are little-endian and read byte by byte, so neither the alignment of p nor the byte order
// of the machine matters. The bytes 34 12 give 0x1234.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | static_cast<uint32_t>(Get16(p + 2)) << 16; }
uint64_t Get64(const uint8_t* p) { return Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32; }

// Builds a record field by field.
class Record {
 public:
  Record& U16(uint64_t v) { return Put(v, 2); }
  Record& U32(uint64_t v) { return Put(v, 4); }
  Record& U64(uint64_t v) { return Put(v, 8); }
  Record& Text(const std::string& text) {
    bytes_.append(text);
    return *this;
  }
  const std::string& Bytes() const { return bytes_; }
  void WriteTo(IPkgFSFile& file) const { file.Write(bytes_.data(), bytes_.size()); }

 private:
  // Stores the low `width` bytes, lowest first, and drops higher bits without notice. Callers
  // therefore clamp or check a value before they pass it to a narrower field.
  Record& Put(uint64_t v, int width) {
    for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<char>(v >> 8 * i & 0xFF));
    return *this;
  }
  std::string bytes_;
};

// The characters of code page 437 above 0x7F, the names' encoding when flag bit 11 is clear.
constexpr std::array<uint16_t, 128> kCodePage437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Bytes below 0x80 pass through unchanged. The table holds 16-bit codes, so a UTF-8 sequence of
// three bytes is the longest that can be needed.
std::string Utf8FromCodePage437(const std::string& name) {
  std::string text;
  text.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<uint8_t>(c);
    const uint32_t code = byte < 0x80 ? byte : kCodePage437[byte - 0x80];
    if (code < 0x80) {
      text.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      text.push_back(static_cast<char>(0xC0 | code >> 6));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      text.push_back(static_cast<char>(0xE0 | code >> 12));
      text.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return text;
}

// A value too large for its field becomes the escape, which tells a reader to look for the real
// one in the ZIP64 record. A value equal to the escape gives the same result, which is why the
// ZIP64 tests elsewhere use >= and not >.
uint32_t Clamp32(uint64_t v) { return v >= kEscape32 ? kEscape32 : static_cast<uint32_t>(v); }

std::string ReadText(IPkgFSFile& file, size_t size, int32_t code) {
  std::string text(size, '\0');
  file.ReadAll(text.data(), size, code);
  return text;
}

// The ZIP64 values of a central header's extra records, as far as its escaped fields call for them.
void ApplyZip64(CentralHeader& header, bool offset_escaped) {
  const auto* p = reinterpret_cast<const uint8_t*>(header.extra.data());
  size_t rest = header.extra.size();
  while (rest >= 4) {
    const uint16_t id = Get16(p);
    // A record whose length runs past the extra field is cut to what is left, so that the step at
    // the end of the loop cannot take `rest` below zero.
    const size_t size = std::min<size_t>(Get16(p + 2), rest - 4);
    if (id == kZip64Id) {
      const uint8_t* q = p + 4;
      size_t left = size;
      // The record holds values just for the escaped fields, packed in a fixed order, so each one
      // taken moves q on for the next. With uncompressed escaped, compressed 100 and the offset
      // escaped, the first 8 bytes go to uncompressed and the next 8 to the offset. Calling these
      // in another order would mix the values up.
      auto take = [&](uint64_t& field) {
        if (field == kEscape32 && left >= 8) {
          field = Get64(q);
          q += 8;
          left -= 8;
        }
      };
      take(header.uncompressed);
      take(header.compressed);
      if (offset_escaped) take(header.offset);
    }
    p += 4 + size;
    rest -= 4 + size;
  }
}

// An archive whose entries' data overlap, or run into the central directory, has sizes that lie:
// reading it would hand the same bytes out twice or read headers as data.
void RequireSeparateEntries(const Directory& directory) {
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  spans.reserve(directory.entries.size());
  for (const CentralHeader& e : directory.entries) spans.emplace_back(e.offset, e.compressed);
  // Sorting by offset makes the next span's start the limit for each entry, and the directory's
  // start the limit for the last one. An entry at 0 with 100 compressed bytes followed by one at
  // 80 raises 18, because 100 is more than 80 - 0.
  std::sort(spans.begin(), spans.end());
  for (size_t i = 0; i < spans.size(); ++i) {
    const uint64_t end = i + 1 < spans.size() ? spans[i + 1].first : directory.offset;
    // The first test must come first: it keeps the unsigned subtraction in the second from
    // wrapping.
    if (spans[i].first > end || spans[i].second > end - spans[i].first) Raise(18);
  }
}

}  // namespace

// Rounded up to an even second through the clock itself: second 59 carries into the next minute
// (and day), since an MS-DOS time has no second 60 and some readers refuse one as no time.
DosStamp StampAt(std::time_t now) {
  // Adding one second and then clearing the lowest bit rounds up. 10:20:59 becomes 10:21:00 and
  // stores 0; 10:20:57 becomes 58 and stores 29, since the field counts in steps of two seconds.
  std::time_t later = now + 1;
  std::tm local{};
  // The year field counts from 1980 and cannot hold an earlier one, so such a year, like a failed
  // conversion, takes a fixed stamp.
  if (!localtime_r(&later, &local) || local.tm_year < 80) return {0x0015, 0};
  return {
      static_cast<uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday),
      static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | (local.tm_sec & ~1) / 2)};
}

// Reads from where the file stands, without a seek, and leaves it four bytes further on. A file
// shorter than that is no package, while one that starts with the descriptor signature raises 16
// instead of giving false.
bool IsPackage(IPkgFSFile& file) {
  uint8_t head[4];
  if (file.Read(head, 4) < 4) return false;
  const uint32_t signature = Get32(head);
  if (signature == kDescriptorSignature) Raise(16);
  return signature == kLocalSignature;
}

Directory ReadDirectory(IPkgFSFile& file) {
  if (!file.CanSeek()) RaiseIO(10);
  file.Seek(0, SeekFrom::kEnd);
  const int64_t length = file.Tell();
  if (length < static_cast<int64_t>(kEndRecordBytes)) Raise(11);

  // The end record: at the very end, else searched backwards in overlapping chunks.
  std::array<uint8_t, kEndRecordBytes> end{};
  int64_t p = length - static_cast<int64_t>(kEndRecordBytes);
  file.Seek(p, SeekFrom::kStart);
  file.ReadAll(end.data(), end.size(), 10);
  int64_t record_at = p;
  if (Get32(end.data()) != kEndSignature) {
    std::vector<uint8_t> chunk;
    for (bool found = false; !found;) {
      const size_t size = static_cast<size_t>(std::min<int64_t>(p, kSearchChunk));
      if (size < 4) Raise(11);
      // Each chunk reaches three bytes past the old p, so a signature that straddles two chunks is
      // found whole. From p = 5000 the chunk covers 907 to 5002, and the highest start tested is
      // 4999, as 5000 was tested before.
      p -= static_cast<int64_t>(size - 3);
      chunk.resize(size);
      file.Seek(p, SeekFrom::kStart);
      file.ReadAll(chunk.data(), size, 10);
      // Going from the back finds the last signature in the file first, the one nearest the end.
      for (size_t i = size - 4 + 1; i-- > 0;) {
        if (Get32(&chunk[i]) != kEndSignature) continue;
        record_at = p + static_cast<int64_t>(i);
        const size_t held = std::min(kEndRecordBytes, size - i);
        std::memcpy(end.data(), &chunk[i], held);
        // The signature may lie so near the chunk's end that the record runs out of it. With the
        // signature in the chunk's last four bytes, held is 4 and the other 18 bytes are read from
        // the file.
        if (held < kEndRecordBytes) {
          file.Seek(record_at + static_cast<int64_t>(held), SeekFrom::kStart);
          file.ReadAll(end.data() + held, kEndRecordBytes - held, 10);
        }
        found = true;
        break;
      }
    }
  }

  Directory directory;
  const uint16_t comment_length = Get16(&end[20]);
  if (comment_length) {
    file.Seek(record_at + static_cast<int64_t>(kEndRecordBytes), SeekFrom::kStart);
    directory.comment = ReadText(file, comment_length, 6);
  }
  uint64_t count = Get16(&end[10]);
  directory.size = Get32(&end[12]);
  directory.offset = Get32(&end[16]);

  // One escaped field is enough to send the reader to the ZIP64 end record, which then replaces
  // all three values.
  if (count == kEscape16 || directory.size == kEscape32 || directory.offset == kEscape32) {
    if (!file.CanSeek()) RaiseIO(12);
    uint8_t locator[kLocatorBytes];
    // The locator stands directly before the end record, so its place is counted back from the end
    // of the file: the comment, 22 bytes of end record and 20 of locator. With a comment of 10
    // bytes that is length - 52.
    const int64_t locator_at =
        length - (comment_length + static_cast<int64_t>(kLocatorBytes + kEndRecordBytes));
    if (locator_at < 0) RaiseIO(12);
    file.Seek(locator_at, SeekFrom::kStart);
    file.ReadAll(locator, sizeof locator, 12);
    if (Get32(locator) != kZip64LocatorSignature) RaiseIO(13);
    const uint64_t record = Get64(locator + 8);
    // Besides refusing a record beyond the file, this keeps the cast to a signed offset below from
    // turning negative.
    if (record > static_cast<uint64_t>(length)) RaiseIO(14);
    uint8_t zip64[kZip64EndBytes];
    file.Seek(static_cast<int64_t>(record), SeekFrom::kStart);
    file.ReadAll(zip64, sizeof zip64, 14);
    if (Get32(zip64) != kZip64EndSignature) RaiseIO(15);
    count = Get64(zip64 + 32);
    directory.size = Get64(zip64 + 40);
    directory.offset = Get64(zip64 + 48);
  }

  if (count > kMostEntries) RaiseIO(9);
  if (directory.offset > static_cast<uint64_t>(length)) RaiseIO(2);
  file.Seek(static_cast<int64_t>(directory.offset), SeekFrom::kStart);
  // Nothing is reserved by the count, which the file may not bear out.
  for (uint64_t i = 0; i < count; ++i) {
    uint8_t raw[kCentralBytes];
    file.ReadAll(raw, sizeof raw, 2);
    if (Get32(raw) != kCentralSignature) RaiseIO(3);
    CentralHeader h;
    h.made_by = Get16(raw + 4);
    h.needed = Get16(raw + 6);
    h.flags = Get16(raw + 8);
    h.method = Get16(raw + 10);
    // The stamp takes the date first, while the file stores the time at 12 and the date at 14.
    h.stamp = {Get16(raw + 14), Get16(raw + 12)};
    h.crc = Get32(raw + 16);
    h.compressed = Get32(raw + 20);
    h.uncompressed = Get32(raw + 24);
    h.disk = Get16(raw + 34);
    h.internal = Get16(raw + 36);
    h.external = Get32(raw + 38);
    h.offset = Get32(raw + 42);
    // Name, extra field and comment follow the fixed part in this order and are read straight on
    // without seeks. Changing the order would misread this header and every one after it.
    h.name = ReadText(file, Get16(raw + 28), 4);
    h.extra = ReadText(file, Get16(raw + 30), 5);
    h.comment = ReadText(file, Get16(raw + 32), 6);
    ApplyZip64(h, h.offset == kEscape32);
    // h.name keeps the bytes as stored and h.path holds the UTF-8 form. Lookups such as Drop use
    // the path; Carry writes the stored name back unchanged.
    h.path = h.flags & kFlagUtf8 ? h.name : Utf8FromCodePage437(h.name);
    if (h.path == "/") Raise(22);
    directory.entries.push_back(std::move(h));
  }
  RequireSeparateEntries(directory);
  return directory;
}

// Gives the method recorded in the local header, which is stored apart from the one in the central
// directory. A file that cannot seek must already stand at the header.
uint16_t LocalHeaderMethod(IPkgFSFile& file, const CentralHeader& header) {
  if (file.CanSeek()) file.Seek(static_cast<int64_t>(header.offset), SeekFrom::kStart);
  uint8_t raw[kLocalBytes];
  file.ReadAll(raw, sizeof raw, 2);
  if (Get32(raw) != kLocalSignature) RaiseIO(8);
  return Get16(raw + 8);
}

// The lengths are taken from the local header because its extra field may differ from the central
// one. A header at 100 with a name of 8 and extra fields of 20 bytes puts the data at 158. The
// file is left standing there, which a reader on a file that cannot seek depends on.
uint64_t DataOffset(IPkgFSFile& file, const CentralHeader& header) {
  if (file.CanSeek()) file.Seek(static_cast<int64_t>(header.offset), SeekFrom::kStart);
  uint8_t raw[kLocalBytes];
  file.ReadAll(raw, sizeof raw, 2);
  if (Get32(raw) != kLocalSignature) RaiseIO(8);
  const uint16_t name_length = Get16(raw + 26);
  const uint16_t extra_length = Get16(raw + 28);
  // The name and extra fields must be there even though only their lengths are needed.
  ReadText(file, name_length, 4);
  ReadText(file, extra_length, 5);
  return header.offset + kLocalBytes + name_length + extra_length;
}

namespace {

// A zlib stream that inflates raw deflate data.
struct RawInflater {
  z_stream z{};
  RawInflater() {
    // Negative window bits select raw deflate, without a zlib header or checksum, as ZIP stores
    // it.
    if (inflateInit2_(&z, -MAX_WBITS, ZLIB_VERSION, sizeof z) != Z_OK) Raise(31);
  }
  // Zlib keeps the stream's state behind a pointer in z, so a copy would lead to that state being
  // freed twice.
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;
  ~RawInflater() { inflateEnd(&z); }
};

}  // namespace

struct EntryReader::Inflater : RawInflater {
  std::vector<uint8_t> in;
  bool ended = false;
};

std::string InflateBytes(std::string_view deflated, uint64_t size) {
  // Tests the claimed size before the buffer is allocated, so that a small input cannot demand a
  // huge one. Dividing the size, not multiplying the input, avoids overflow.
  if (size / limits::kDeflateExpansion > deflated.size() + 1 || size > SIZE_MAX) Raise(31);
  RawInflater inf;
  z_stream& z = inf.z;
  std::string out(static_cast<size_t>(size), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  size_t produced = 0;
  int status = Z_OK;
  for (size_t fed = 0; status == Z_OK;) {
    if (z.avail_in == 0) {
      // Zlib's counters are of type uInt, so input larger than 1 GiB is passed in pieces. next_in
      // needs no reset between them, since inflate moves it along the same contiguous data.
      z.avail_in = static_cast<uInt>(std::min<size_t>(deflated.size() - fed, 1u << 30));
      fed += z.avail_in;
    }
    // One byte of room past the end shows data that inflates to more than it should.
    uint8_t spare = 0;
    // Once the output is full the stream's end mark may still be unread, so inflate must run
    // again. It then gets the spare byte: if that stays unused the stream ends properly, and if it
    // is filled the data is too long and raises 31. A size of 0 starts in this state.
    const bool full = produced == out.size();
    z.next_out = full ? &spare : reinterpret_cast<Bytef*>(out.data() + produced);
    const size_t room = full ? 1 : std::min<size_t>(out.size() - produced, 1u << 30);
    z.avail_out = static_cast<uInt>(room);
    status = inflate(&z, Z_NO_FLUSH);
    if (full && z.avail_out == 0) Raise(31);
    if (!full) produced += room - z.avail_out;
    if (status == Z_BUF_ERROR && z.avail_in == 0 && fed == deflated.size()) Raise(31);
    // Zlib uses this status for a call that made no progress, which is not fatal while input
    // remains, so the loop goes on.
    if (status == Z_BUF_ERROR) status = Z_OK;
  }
  if (status != Z_STREAM_END || produced != out.size()) Raise(31);
  return out;
}

EntryReader::EntryReader(std::shared_ptr<IPkgFSFile> file, const CentralHeader& header, bool shared)
    : file_(std::move(file)), header_(header), shared_(shared) {
  // Must come before anything is read: start_ is the base for every seek in Fill.
  start_ = DataOffset(*file_, header_);
  // Deflate cannot expand more than about a thousandfold: a header claiming more lies.
  if (header_.method != 0 &&
      header_.uncompressed / limits::kDeflateExpansion > header_.compressed + 1) {
    Raise(31);
  }
  Restart();
}

EntryReader::~EntryReader() = default;

// consumed_ counts the compressed bytes taken from the file and position_ the bytes handed out.
// They are equal for stored data and drift apart for deflated data, where going back to 0 also
// needs a new inflater. Any method other than 0 is read as deflate.
void EntryReader::Restart() {
  consumed_ = position_ = 0;
  placed_ = false;
  inflater_.reset();
  if (header_.method != 0) inflater_ = std::make_unique<Inflater>();
}

size_t EntryReader::Fill(uint8_t* out, size_t size) {
  // consumed_ does not pass header_.compressed, so this difference cannot wrap, and a read stops
  // at the entry's end instead of running into what follows.
  size = static_cast<size_t>(std::min<uint64_t>(size, header_.compressed - consumed_));
  if (!size) return 0;
  // A shared file may have been moved by someone else since the last read, so it is placed anew
  // each time. Otherwise one seek after a restart or jump is enough, as the reads follow one
  // another.
  if (file_->CanSeek() && (shared_ || !placed_)) {
    file_->Seek(static_cast<int64_t>(start_ + consumed_), SeekFrom::kStart);
  }
  placed_ = true;
  if (file_->Read(out, size) != size) RaiseIO(40);
  consumed_ += size;
  return size;
}

size_t EntryReader::ReadStored(uint8_t* out, size_t size) {
  const size_t got = Fill(out, size);
  position_ += got;
  return got;
}

size_t EntryReader::ReadDeflated(uint8_t* out, size_t size) {
  Inflater& inf = *inflater_;
  z_stream& z = inf.z;
  size_t produced = 0;
  while (produced < size && !inf.ended) {
    if (z.avail_in == 0) {
      inf.in.resize(static_cast<size_t>(std::min<uint64_t>(kBlock, header_.compressed)));
      const size_t got = Fill(inf.in.data(), inf.in.size());
      if (!got) Raise(31);  // the data ends before the deflate stream does
      z.next_in = inf.in.data();
      z.avail_in = static_cast<uInt>(got);
    }
    const size_t room = std::min<size_t>(size - produced, 1u << 30);
    z.next_out = out + produced;
    z.avail_out = static_cast<uInt>(room);
    const int status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) Raise(31);
    produced += room - z.avail_out;
    // Inflation stops at the recorded size: more is a lie, and a bomb fills nothing.
    if (position_ + produced > header_.uncompressed) Raise(31);
    if (status == Z_STREAM_END) {
      inf.ended = true;
      // The stream must also not end early: an entry recorded as 100 bytes that ends after 90
      // raises 31.
      if (position_ + produced != header_.uncompressed) Raise(31);
    }
  }
  position_ += produced;
  return produced;
}

size_t EntryReader::Read(uint8_t* out, size_t size) {
  if (!size) return 0;
  return inflater_ ? ReadDeflated(out, size) : ReadStored(out, size);
}

void EntryReader::Seek(uint64_t position) {
  if (position == position_) return;
  if (!inflater_) {
    // Stored data maps one to one onto the file, so a jump just changes the counters, and clearing
    // placed_ makes the next Fill seek. A position past the end is cut to the end.
    position_ = consumed_ = std::min(position, header_.compressed);
    placed_ = false;
    return;
  }
  // Deflated data cannot be entered in the middle. Going from 5000 back to 100 starts over and
  // inflates 100 bytes to throw away; going forward inflates and discards the difference. Past the
  // end, Read gives 0 and the position stays at the end.
  if (position < position_) Restart();
  uint8_t skip[4096];
  while (position_ < position) {
    if (!Read(skip, static_cast<size_t>(std::min<uint64_t>(sizeof skip, position - position_))))
      break;
  }
}

void ReadEntry(std::shared_ptr<IPkgFSFile> file, const CentralHeader& header, const Sink& sink) {
  EntryReader reader(std::move(file), header);
  // The extra byte lets a small entry be read and checked in one call: for 10 bytes the buffer has
  // 11, so ReadDeflated cannot stop for lack of room and goes on to the stream's end. It also
  // keeps the buffer from being empty for an entry of size 0, where Read would return without
  // looking at the data.
  std::vector<uint8_t> out(
      static_cast<size_t>(std::min<uint64_t>(kBlock, header.uncompressed + 1)));
  while (const size_t got = reader.Read(out.data(), out.size())) sink(out.data(), got);
}

// ---- Writing

struct ArchiveWriter::Deflater {
  z_stream z{};
  Deflater() {
    if (deflateInit2_(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY,
                      ZLIB_VERSION, sizeof z) != Z_OK) {
      Raise(32);
    }
  }
  ~Deflater() { deflateEnd(&z); }
};

ArchiveWriter::ArchiveWriter(std::shared_ptr<IPkgFSFile> target) : target_(std::move(target)) {}
ArchiveWriter::~ArchiveWriter() = default;

int64_t ArchiveWriter::StartEntry() {
  // End may have gone back to correct a header, so the file is moved to its end before anything
  // new is added.
  if (target_->CanSeek()) target_->Seek(0, SeekFrom::kEnd);
  return target_->Tell();
}

// Writes nothing yet. The local header waits for the first data, so that SetKnownCrc and
// SetEntryValue can still change it and End can turn an entry without data into a stored one.
void ArchiveWriter::Begin(std::string name, uint16_t method, DosStamp stamp, uint64_t known_size) {
  if (open_) Raise(24);
  if (method != 0 && method != 8) Raise(22);
  if (name.size() > 0xFFFF || name.empty()) Raise(22);
  CentralHeader h;
  h.fresh = true;
  h.method = method;
  h.flags = static_cast<uint16_t>(kFlagUtf8 | (method == 8 ? kFlagDeflated : 0) |
                                  (Descriptors() ? kFlagDescriptor : 0));
  h.stamp = stamp;
  // The expected size stands in for both sizes until data arrives; WriteLocalHeader uses it to
  // decide whether to make room for ZIP64 sizes.
  h.compressed = h.uncompressed = known_size;
  known_size_ = known_size;
  known_crc_.reset();
  if (name.back() == '/') h.external = kDirectoryAttribute;
  h.name = std::move(name);
  headers_.push_back(std::move(h));
  headers_.back().path = headers_.back().name;
  deflates_ = method == 8;
  open_ = true;
  local_written_ = false;
  raw_ = false;
  running_crc_ = 0;
}

// The data that follows is already in the form the old header describes, so Write passes it on
// untouched. The CRC-32 and uncompressed size are taken over from the old header, and End sets the
// compressed size from the bytes written.
void ArchiveWriter::BeginRaw(const CentralHeader& old) {
  if (open_) Raise(24);
  CentralHeader h = old;
  h.fresh = false;
  h.name = h.path;  // the copy is marked as UTF-8
  h.flags = static_cast<uint16_t>((h.flags | kFlagUtf8) & ~kFlagDescriptor);
  if (Descriptors()) h.flags |= kFlagDescriptor;
  headers_.push_back(std::move(h));
  deflater_.reset();
  deflates_ = false;
  open_ = true;
  local_written_ = false;
  raw_ = true;
  raw_written_ = 0;
  running_crc_ = old.crc;
}

// Copies the extra records except earlier ones with this identifier and appends the new one at the
// end, so the result holds it once. The length field counts the four letters as well as the value.
std::string WithEntryValue(std::string_view extra, std::string_view value) {
  if (value.size() != kEntryValueBytes) Raise(22);
  std::string out;
  for (size_t at = 0; at + 4 <= extra.size();) {
    const auto* p = reinterpret_cast<const uint8_t*>(extra.data() + at);
    const size_t length = std::min<size_t>(4 + Get16(p + 2), extra.size() - at);
    if (Get16(p) != kEntryValueId) out.append(extra.substr(at, length));
    at += length;
  }
  Record r;
  r.U16(kEntryValueId).U16(4 + kEntryValueBytes).Text("ZPIT").Text(std::string(value));
  return out + r.Bytes();
}

void ArchiveWriter::SetKnownCrc(uint32_t crc) {
  if (!open_ || local_written_) Raise(24);
  known_crc_ = crc;
}

// The value goes into the central directory, and for an entry from Begin into its local header
// too. That is why it must be set before the first data, which brings the local header with it.
void ArchiveWriter::SetEntryValue(std::string_view value) {
  if (!open_ || local_written_) Raise(24);
  CentralHeader& h = headers_.back();
  h.extra = WithEntryValue(h.extra, value);
}

void ArchiveWriter::WriteLocalHeader() {
  CentralHeader& h = headers_.back();
  h.offset = static_cast<uint64_t>(StartEntry());
  // This is settled before the data because a ZIP64 record cannot be added later without moving
  // everything behind it.
  local_zip64_ = h.compressed >= kEscape32 || h.uncompressed >= kEscape32;
  const bool descriptor = h.flags & kFlagDescriptor;
  Record r;
  r.U32(kLocalSignature).U16(local_zip64_ ? 45 : h.needed).U16(h.flags).U16(h.method);
  r.U16(h.stamp.time).U16(h.stamp.date);
  if (descriptor || h.fresh) {
    // Where the header cannot be corrected later, what is known goes in now: the CRC-32 as
    // policy 1 allows, and without a descriptor the expected sizes.
    const bool now = !target_->CanSeek();
    const bool crc_now = now && known_crc_ && (local_crc_ == 0 || local_crc_ == 4);
    const uint32_t size = now && !descriptor ? Clamp32(known_size_) : local_zip64_ ? kEscape32 : 0;
    // The values written here are remembered so that End can tell whether the header needs
    // correcting.
    local_fields_[0] = crc_now ? *known_crc_ : 0;
    local_fields_[1] = local_fields_[2] = size;
  } else {
    local_fields_[0] = h.crc;
    local_fields_[1] = Clamp32(h.compressed);
    local_fields_[2] = Clamp32(h.uncompressed);
  }
  r.U32(local_fields_[0]).U32(local_fields_[1]).U32(local_fields_[2]);
  // A fresh entry's extra records are its own: the ZIP64 sizes, then the entry-property record.
  const std::string& own = h.fresh ? h.extra : std::string();
  // The ZIP64 record takes 20 bytes: four for identifier and length, then two sizes of eight, the
  // uncompressed one first.
  r.U16(h.name.size()).U16((local_zip64_ ? 20 : 0) + own.size()).Text(h.name);
  if (local_zip64_) r.U16(kZip64Id).U16(16).U64(h.uncompressed).U64(h.compressed);
  r.Text(own);
  r.WriteTo(*target_);
  local_written_ = true;
}

void ArchiveWriter::Emit(const uint8_t* data, size_t size) {
  if (!local_written_) WriteLocalHeader();
  target_->Write(data, size);
}

void ArchiveWriter::Write(const uint8_t* data, size_t size) {
  if (!open_) Raise(24);
  if (!size) return;
  CentralHeader& h = headers_.back();
  if (raw_) {
    raw_written_ += size;
    Emit(data, size);
    return;
  }
  // Data deflated apart needs no deflater of the writer's own.
  if (deflates_ && !deflater_) deflater_ = std::make_unique<Deflater>();
  if (!local_written_) {
    // The order matters. h.uncompressed still holds the expected size while WriteLocalHeader
    // decides on ZIP64, and is cleared just afterwards to count the real bytes.
    h.compressed = 0;
    WriteLocalHeader();
    h.uncompressed = 0;
  }
  running_crc_ = static_cast<uint32_t>(crc32_z(running_crc_, data, size));
  h.uncompressed += size;
  if (!deflater_) {
    h.compressed += size;
    Emit(data, size);
    return;
  }
  uint8_t out[kBlock];
  z_stream& z = deflater_->z;
  z.next_in = const_cast<uint8_t*>(data);
  z.avail_in = 0;
  // The loop ends when the input is used up, not when all output is out. What deflate still holds
  // back comes with a later Write or in End.
  while (size || z.avail_in) {
    if (!z.avail_in) {
      const size_t piece = std::min<size_t>(size, 1u << 30);
      z.avail_in = static_cast<uInt>(piece);
      size -= piece;
    }
    z.next_out = out;
    z.avail_out = sizeof out;
    if (deflate(&z, Z_NO_FLUSH) == Z_STREAM_ERROR) Raise(27);
    const size_t got = sizeof out - z.avail_out;
    h.compressed += got;
    if (got) Emit(out, got);
  }
}

void ArchiveWriter::WriteDeflated(const DeflatedData& data) {
  // Takes the place of Write for the whole entry: after a Write that brought data, or a second
  // time, it raises 24.
  if (!open_ || raw_ || !deflates_ || deflater_) Raise(24);
  // Leaves the local header unwritten, so End makes this a stored entry of size 0.
  if (!data.size) return;
  CentralHeader& h = headers_.back();
  if (!local_written_) {
    h.compressed = 0;
    WriteLocalHeader();
    h.uncompressed = 0;
  }
  running_crc_ = data.crc;
  h.uncompressed = data.size;
  h.compressed = data.compressed;
  for (uint64_t left = data.compressed; const auto& piece : data.pieces) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(left, DeflatedData::kPieceSize));
    if (count == 0) break;
    target_->Write(piece.get(), count);
    left -= count;
  }
  deflates_ = false;
}

DeflatedData ArchiveWriter::Deflate(IPkgFSFile& source) {
  DeflatedData data;
  Deflater deflater;
  z_stream& z = deflater.z;
  std::vector<uint8_t> in(kBlock);
  constexpr size_t kPieceSize = DeflatedData::kPieceSize;
  // Deflates straight into the last piece, which the next call begins once it is full.
  const auto run = [&](int flush) {
    // True for the first call as well, when both sides are 0, so there is a last piece to write to
    // from then on. With two pieces and kPieceSize + 100 bytes produced, `used` is 100.
    if (data.compressed == data.pieces.size() * kPieceSize)
      data.pieces.push_back(std::make_unique_for_overwrite<uint8_t[]>(kPieceSize));
    const size_t used =
        static_cast<size_t>(data.compressed - (data.pieces.size() - 1) * kPieceSize);
    z.next_out = data.pieces.back().get() + used;
    z.avail_out = static_cast<uInt>(kPieceSize - used);
    const int status = deflate(&z, flush);
    if (status == Z_STREAM_ERROR) Raise(flush == Z_FINISH ? 32 : 27);
    data.compressed += kPieceSize - used - z.avail_out;
    return status;
  };
  while (const size_t got = source.Read(in.data(), in.size())) {
    data.crc = static_cast<uint32_t>(crc32_z(data.crc, in.data(), got));
    data.size += got;
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(got);
    while (z.avail_in) run(Z_NO_FLUSH);
  }
  // An empty source yields no pieces and not even an empty deflate stream, which is what
  // WriteDeflated expects of size 0.
  if (data.size) {
    // Z_OK means the piece filled up before the stream was finished; the next run starts another
    // piece.
    while (run(Z_FINISH) == Z_OK) {
    }
  }
  return data;
}

void ArchiveWriter::End() {
  if (!open_) Raise(24);
  CentralHeader& h = headers_.back();
  if (deflater_) {
    uint8_t out[kBlock];
    z_stream& z = deflater_->z;
    int status = Z_OK;
    // Deflate returns Z_OK here as long as it has more output than fits in the buffer, and another
    // status once the stream is complete.
    while (status == Z_OK) {
      z.next_out = out;
      z.avail_out = sizeof out;
      status = deflate(&z, Z_FINISH);
      if (status == Z_STREAM_ERROR) Raise(32);
      const size_t got = sizeof out - z.avail_out;
      h.compressed += got;
      if (got) Emit(out, got);
    }
  }
  deflater_.reset();
  deflates_ = false;
  open_ = false;
  if (raw_) h.compressed = raw_written_;
  if (!local_written_) {
    // No data: a stored entry of size 0, whatever the method it was made with.
    h.method = 0;
    h.compressed = h.uncompressed = 0;
    WriteLocalHeader();
  }
  h.crc = zero_crc_ ? 0 : running_crc_;
  if (h.flags & kFlagDescriptor) {
    Record d;
    d.U32(kDescriptorSignature).U32(h.crc);
    if (local_zip64_) {
      d.U64(h.compressed).U64(h.uncompressed);
    } else {
      d.U32(h.compressed).U32(h.uncompressed);
    }
    d.WriteTo(*target_);
    return;
  }
  // The local header has no room for 64-bit sizes, because the expected size did not call for
  // them. Raising 7 avoids recording sizes cut to 32 bits.
  if (!local_zip64_ && (h.compressed >= kEscape32 || h.uncompressed >= kEscape32)) Raise(7);
  const bool sizes_differ = local_fields_[1] != Clamp32(h.compressed) ||
                            local_fields_[2] != Clamp32(h.uncompressed) || local_zip64_;
  if (!sizes_differ && local_fields_[0] == h.crc) return;
  if (!target_->CanSeek()) {
    // A CRC-32 that could not be known stays as it is; wrong sizes would lose the entries after.
    if (sizes_differ) Raise(17);
    return;
  }
  Record fix;
  fix.U32(h.crc).U32(Clamp32(h.compressed)).U32(Clamp32(h.uncompressed));
  // The CRC-32 and the two sizes stand side by side from byte 14 of the local header.
  target_->Seek(static_cast<int64_t>(h.offset + 14), SeekFrom::kStart);
  fix.WriteTo(*target_);
  if (local_zip64_) {
    Record sizes;
    sizes.U64(h.uncompressed).U64(h.compressed);
    // Skips the fixed part, the name, and the record's identifier and length. For a header at 1000
    // with a name of 8 bytes the sizes begin at 1042.
    target_->Seek(static_cast<int64_t>(h.offset + kLocalBytes + h.name.size() + 4),
                  SeekFrom::kStart);
    sizes.WriteTo(*target_);
  }
}

// Moves an entry without inflating it. DataOffset comes first, so a bad source header raises
// before headers_ or the target has changed.
void ArchiveWriter::Copy(IPkgFSFile& source, const CentralHeader& old) {
  if (open_) Raise(24);
  const uint64_t start = DataOffset(source, old);
  CentralHeader h = old;
  h.fresh = false;
  h.name = h.path;  // the copy is marked as UTF-8
  h.flags = static_cast<uint16_t>((h.flags | kFlagUtf8) & ~kFlagDescriptor);
  if (Descriptors()) h.flags |= kFlagDescriptor;
  headers_.push_back(h);
  WriteLocalHeader();
  CentralHeader& written = headers_.back();
  if (source.CanSeek()) source.Seek(static_cast<int64_t>(start), SeekFrom::kStart);
  std::vector<uint8_t> block(static_cast<size_t>(std::min<uint64_t>(kBlock, old.compressed)));
  for (uint64_t left = old.compressed; left;) {
    const size_t size = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
    if (source.Read(block.data(), size) != size) RaiseIO(40);
    target_->Write(block.data(), size);
    left -= size;
  }
  // The sizes were known when WriteLocalHeader ran, so local_zip64_ already gives the right width
  // for the descriptor.
  if (written.flags & kFlagDescriptor) {
    Record d;
    d.U32(kDescriptorSignature).U32(written.crc);
    if (local_zip64_) {
      d.U64(written.compressed).U64(written.uncompressed);
    } else {
      d.U32(written.compressed).U32(written.uncompressed);
    }
    d.WriteTo(*target_);
  }
}

// Lists an entry again without writing any data. Its offset is kept, so the data must already lie
// at that place in the target.
void ArchiveWriter::Carry(const CentralHeader& old) {
  if (open_) Raise(24);
  CentralHeader h = old;
  h.fresh = false;
  headers_.push_back(std::move(h));
}

void ArchiveWriter::Drop(const std::string& name) {
  // An open entry is left out of the search, so an older one can be dropped while its replacement
  // with the same name is being written. Just the first match goes, and its data stays in the
  // archive, no longer listed.
  const size_t last = headers_.size() - (open_ ? 1 : 0);
  for (size_t i = 0; i < last; ++i) {
    if (headers_[i].path == name) {
      headers_.erase(headers_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void ArchiveWriter::Commit(const std::string& comment) {
  if (open_) Raise(24);
  if (comment.size() >= 0xFFFF) Raise(22);
  const uint64_t offset = static_cast<uint64_t>(StartEntry());
  uint64_t size = 0;
  for (const CentralHeader& h : headers_) {
    const bool zip64 = h.NeedsZip64();
    Record zip64_record;
    if (zip64) {
      // Only escaped values are stored, in the order in which ApplyZip64 takes them. If the offset
      // alone is too large, the record has one field and a length of 8.
      size_t fields =
          (h.uncompressed >= kEscape32) + (h.compressed >= kEscape32) + (h.offset >= kEscape32);
      zip64_record.U16(kZip64Id).U16(8 * fields);
      if (h.uncompressed >= kEscape32) zip64_record.U64(h.uncompressed);
      if (h.compressed >= kEscape32) zip64_record.U64(h.compressed);
      if (h.offset >= kEscape32) zip64_record.U64(h.offset);
    }
    // The stored records stay in their places, but a ZIP64 record is rebuilt from the values.
    std::string extra;
    bool placed = false;
    for (size_t at = 0; at + 4 <= h.extra.size();) {
      const auto* p = reinterpret_cast<const uint8_t*>(h.extra.data() + at);
      const size_t length = std::min<size_t>(4 + Get16(p + 2), h.extra.size() - at);
      if (Get16(p) == kZip64Id) {
        // The first ZIP64 record is replaced where it stood and further ones are dropped. If the
        // values now fit their fields, the old record goes too, since it would hold outdated
        // numbers.
        if (zip64 && !placed) extra += zip64_record.Bytes();
        placed = true;
      } else {
        extra.append(h.extra, at, length);
      }
      at += length;
    }
    if (zip64 && !placed) extra.insert(0, zip64_record.Bytes());
    if (extra.size() > 0xFFFF) Raise(22);
    // A new entry that uses ZIP64 states version 4.5, written as 45; entries taken over keep the
    // versions they came with.
    const uint16_t version = h.fresh && zip64 ? 45 : h.made_by;
    const uint16_t needed = h.fresh && zip64 ? 45 : h.needed;
    Record r;
    r.U32(kCentralSignature).U16(version).U16(needed).U16(h.flags).U16(h.method);
    r.U16(h.stamp.time).U16(h.stamp.date).U32(h.crc);
    r.U32(Clamp32(h.compressed)).U32(Clamp32(h.uncompressed));
    r.U16(h.name.size()).U16(extra.size()).U16(h.comment.size());
    r.U16(h.disk).U16(h.internal).U32(h.external).U32(Clamp32(h.offset));
    r.Text(h.name).Text(extra).Text(h.comment);
    r.WriteTo(*target_);
    size += r.Bytes().size();
  }
  const uint64_t count = headers_.size();
  Record tail;
  if (count >= kEscape16 || size >= kEscape32 || offset >= kEscape32) {
    const uint64_t record_at = offset + size;
    // The 44 is the length of the rest of the record: 56 bytes less the signature and this field,
    // 4 + 8. The locator after it points back to the record's start.
    tail.U32(kZip64EndSignature).U64(44).U16(45).U16(0).U32(0).U32(0);
    tail.U64(count).U64(count).U64(size).U64(offset);
    tail.U32(kZip64LocatorSignature).U32(0).U64(record_at).U32(1);
  }
  // With 70000 entries both short counts hold the escape, and the reader takes the number from the
  // ZIP64 record.
  const uint64_t short_count = count >= kEscape16 ? kEscape16 : count;
  tail.U32(kEndSignature).U16(0).U16(0).U16(short_count).U16(short_count);
  tail.U32(Clamp32(size)).U32(Clamp32(offset)).U16(comment.size()).Text(comment);
  tail.WriteTo(*target_);
  target_->Flush();
  // Set after the flush, so these describe a directory that has been written completely.
  directory_offset_ = offset;
  directory_size_ = size;
}

}  // namespace zolf::pkg::zip
