// A package entry: its state, data, streams and properties, kept in step with its package.
#include "zip/zip_package.h"

#include <zlib.h>

#include <ctime>

#include "zip/package_error.h"

namespace zolf::pkg::zip {

// ---- Entries

ZipPackage& ZipPkgEntry::Owner() const {
  if (!package_) Raise(24);  // the package was closed or the entry left it
  return *package_;
}

// Only records the method and marks nothing as changed. OpenStream hands it to the writer when a
// stream starts in an update, while raw writing goes by the old header.
void ZipPkgEntry::SetCompression(int32_t method) {
  if (method != 0 && method != 8) Raise(22);
  state_.method = method;
}

// A count already at 0 stays there, since the unsigned value would wrap otherwise. Forget
// therefore runs only on the step from 1 to 0, and only while the entry still belongs to a
// package.
uint32_t ZipPkgEntry::Release() {
  if (references_ == 0) return 0;
  if (--references_ == 0 && package_) package_->Forget(*this);
  return references_;
}

void ZipPkgEntry::Delete() {
  Owner().CheckOpen();
  if (path_ == kMimetype && Owner().Enforced()) Raise(45);
  // Removed runs first and so still sees the entry's previous flags and waiting bytes; only then
  // is the entry marked deleted and its bytes dropped.
  Owner().Removed(*this);
  state_.deleted = true;
  state_.changed.reset();
}

uint64_t ZipPkgEntry::GetSize() const {
  if (state_.deleted) return 0;
  // Raw bytes have their compressed length, so the uncompressed size comes from the old header.
  // With 40 raw bytes under a header that says 100, GetSize gives 100 and GetCompressedSize 40.
  if (state_.changed && !state_.raw) return state_.changed->size();
  return old_ ? old_->uncompressed : 0;
}

uint64_t ZipPkgEntry::GetCompressedSize() const {
  if (state_.deleted) return 0;
  // Plain bytes that wait have not been deflated yet, so their compressed size is unknown and
  // given as 0.
  if (state_.changed) return state_.raw ? state_.changed->size() : 0;
  return old_ ? old_->compressed : 0;
}

uint32_t ZipPkgEntry::GetCRC() const {
  if (state_.deleted) return 0;
  // Computed anew on each call over the waiting bytes. Raw bytes skip this, because the CRC-32
  // covers uncompressed data and the old header already holds it.
  if (state_.changed && !state_.raw) {
    return static_cast<uint32_t>(crc32_z(
        0, reinterpret_cast<const uint8_t*>(state_.changed->data()), state_.changed->size()));
  }
  return old_ ? old_->crc : 0;
}

std::string ZipPkgEntry::Read() const {
  Owner().CheckOpen();
  if (kind_ != EntryKind::kFile) Raise(23);
  if (state_.deleted) Raise(21);
  if (state_.changed) {
    // The old header's method decides, not state_.method, which SetCompression may have changed
    // since. Raw bytes are accepted only for an entry with an old header, so old_ is set here.
    if (!state_.raw || old_->method == 0) return *state_.changed;
    return InflateBytes(*state_.changed, old_->uncompressed);
  }
  // A new entry without bytes reads as empty here, whereas OpenStream raises 21 for it.
  if (!old_) return {};
  if (!(Owner().mode_ & kModeRead)) Raise(26);
  std::string out;
  ReadEntry(Owner().file_, *old_, [&](const uint8_t* data, size_t size) {
    out.append(reinterpret_cast<const char*>(data), size);
  });
  return out;
}

void ZipPkgEntry::Write(std::string bytes, bool raw) {
  Owner().CheckOpen();
  if (kind_ != EntryKind::kFile) Raise(23);
  if (raw && !old_) Raise(19);
  // Writing brings a deleted entry back. The state is complete before MarkChanged sees the entry.
  state_.deleted = false;
  state_.changed = std::move(bytes);
  state_.raw = raw;
  Owner().MarkChanged(*this);
}

std::shared_ptr<ZipPkgStream> ZipPkgEntry::OpenStream(int mode, bool raw) {
  ZipPackage& package = Owner();
  if (kind_ != EntryKind::kFile) Raise(23);
  const bool read = mode & kModeRead, write = mode & kModeWrite;
  if (!read && !write) Raise(22);
  if (read && write) Raise(19);
  if (write) {
    // Under the UCF rule "mimetype" is written once, stored.
    if (path_ == kMimetype && package.Enforced() &&
        (state_.method != 0 || package.mimetype_conformant_)) {
      Raise(45);
    }
    // Compressed bytes keep the old header: only an entry of the archive has one.
    if (raw && !old_) Raise(19);
  }
  // The constructor is private, so make_shared cannot reach it. The stream shares ownership of the
  // entry and keeps it alive.
  std::shared_ptr<ZipPkgStream> stream(new ZipPkgStream(shared_from_this(), mode));
  if (write) {
    // From here on SetProperty refuses keys 0 to 2 with 23, even when the stream's bytes only wait
    // in memory.
    state_.write_opened = true;
    if (path_ == kMimetype) package.mimetype_conformant_ = true;
    // The update's target takes one stream at a time, tracked by writing_. A second write stream
    // opened meanwhile falls through to the memory branch below.
    if (raw && package.updating_ && !package.writing_) {
      package.writer_->Drop(path_);
      package.writer_->BeginRaw(*old_);
      package.writing_ = stream.get();
      stream->direct_ = true;
      state_.deleted = false;
      state_.changed.reset();
      state_.modified = true;
      return stream;
    }
    if (package.updating_ && !package.writing_) {
      package.writer_->Drop(path_);
      // Date and time are overridden separately: with only the date set, the entry gets that date
      // and the current time.
      DosStamp stamp = StampAt(std::time(nullptr));
      if (state_.date) stamp.date = *state_.date;
      if (state_.time) stamp.time = *state_.time;
      package.writer_->Begin(path_, static_cast<uint16_t>(state_.method), stamp);
      // Carries over the record read from the archive when no new value was set, so rewriting the
      // data does not lose it.
      if (const auto value = ValueBytes()) package.writer_->SetEntryValue(*value);
      package.writing_ = stream.get();
      stream->direct_ = true;
      state_.deleted = false;
      state_.changed.reset();
      state_.modified = true;
    } else {
      stream->memory_.emplace();
      stream->raw_ = raw;
    }
    return stream;
  }
  if (state_.deleted) Raise(21);
  if (raw) {
    if (state_.changed && state_.raw) {
      // A copy, so later writes to the entry do not alter what this stream reads.
      stream->memory_ = *state_.changed;
      return stream;
    }
    // Bytes not yet in the archive have no compressed form to give.
    if (state_.changed || !old_) Raise(19);
    if (!(package.mode_ & kModeRead)) Raise(26);
    // A copy of the header that poses as stored data, so the reader passes the bytes on without
    // inflating them. An entry deflated from 100 bytes to 40 is described as method 0 with both
    // sizes 40.
    CentralHeader stored = *old_;
    stored.method = 0;
    stored.uncompressed = stored.compressed;
    stream->reader_ = std::make_unique<EntryReader>(package.file_, stored, true);
    stream->raw_ = true;
    return stream;
  }
  if (state_.changed) {
    // Read inflates waiting raw bytes, so the stream gives uncompressed data in either case.
    stream->memory_ = Read();
  } else if (old_) {
    if (!(package.mode_ & kModeRead)) Raise(26);
    stream->reader_ = std::make_unique<EntryReader>(package.file_, *old_, true);
  } else {
    Raise(21);
  }
  return stream;
}

void ZipPkgEntry::Create() {
  Owner().CheckOpen();
  if (kind_ != EntryKind::kDirectory) Raise(23);
  // A directory of the archive can be created again only after it was deleted.
  if (old_ && !state_.deleted) Raise(25);
  state_.deleted = false;
  state_.created = true;
  Owner().MarkChanged(*this);
}

std::string ZipPkgEntry::ResolveReference(std::string_view reference) const {
  const size_t colon = reference.find(':');
  // A colon counts as a scheme's only before the first slash. Without a slash find gives npos, the
  // largest value, so "mailto:x" is returned unchanged, while "a/b:c" is treated as a relative
  // path.
  if ((colon != reference.npos && colon < reference.find('/')) || reference.starts_with("//")) {
    return std::string(reference);
  }
  if (reference.starts_with("/")) return NormalizePath(reference, true);
  if (reference.starts_with("#")) return NormalizePath("/" + path_ + std::string(reference), true);
  const size_t slash = path_.rfind('/');
  // Keeps the trailing slash: from "a/b.xml", "c.xml" becomes "/a/c.xml". A file at the root has
  // an empty folder.
  const std::string folder = slash == path_.npos ? "" : path_.substr(0, slash + 1);
  return NormalizePath("/" + folder + std::string(reference), true);
}

std::optional<std::string> ZipPkgEntry::ValueBytes() const {
  if (state_.value) return state_.value;
  if (!old_) return std::nullopt;
  const std::string& extra = old_->extra;
  // Walks the extra field's records, each a two-byte id and a two-byte size, both little-endian,
  // followed by the data. The condition ensures that those four bytes can be read.
  for (size_t at = 0; at + 4 <= extra.size();) {
    const auto* p = reinterpret_cast<const uint8_t*>(extra.data() + at);
    const size_t id = p[0] | p[1] << 8, size = p[2] | p[3] << 8;
    // The value follows the four-byte "ZPIT" mark, hence the offset of 8 from the record's start.
    // Both the declared size and the real end of the field must leave room for it.
    if (id == kEntryValueId && size >= 4 + kEntryValueBytes &&
        at + 8 + kEntryValueBytes <= extra.size() && extra.compare(at + 4, 4, "ZPIT") == 0) {
      return extra.substr(at + 8, kEntryValueBytes);
    }
    // Moves on by at least 4, so even a record of size 0 cannot stall the loop.
    at += 4 + size;
  }
  return std::nullopt;
}

std::string ZipPkgEntry::GetProperty(int32_t key) const {
  ZipPackage& package = Owner();
  if (kind_ != EntryKind::kFile) Raise(23);
  if (key == kPropDate || key == kPropTime) {
    // A value set since opening wins over the archive's header; a new entry with neither gives
    // empty text.
    const std::optional<uint16_t>& set = key == kPropDate ? state_.date : state_.time;
    if (set) return WordText(*set);
    if (!old_) return {};
    return WordText(key == kPropDate ? old_->stamp.date : old_->stamp.time);
  }
  if (key == kPropValue) {
    const std::optional<std::string> bytes = ValueBytes();
    return bytes ? ValueText(*bytes) : std::string();
  }
  PkgPropertyMgr::CheckEntryKey(path_, key);
  package.LoadProperties();
  const PkgPropertyMgr::Value* value = package.properties_.Get(path_, key);
  // An unset property gives empty text, the same as one set to an empty string.
  return value ? value->text : std::string();
}

void ZipPkgEntry::SetProperty(int32_t key, const std::string& text) {
  ZipPackage& package = Owner();
  if (kind_ != EntryKind::kFile) Raise(23);
  if (key == kPropDate || key == kPropTime || key == kPropValue) {
    // The headers are being written already.
    if (state_.write_opened) Raise(23);
    // These three keys live in the entry's headers, so they may be set outside an update, unlike
    // the keys below. The value is kept in the form that ValueBytes returns.
    if (key == kPropValue) {
      state_.value = ValueFromText(text);
    } else {
      (key == kPropDate ? state_.date : state_.time) = TextWord(text);
    }
    // An update has written the entry's headers already: they are written again.
    if (package.updating_) {
      package.MarkChanged(*this);
    } else {
      package.modified_ = true;
    }
    return;
  }
  if (!package.updating_) Raise(28);
  PkgPropertyMgr::CheckEntryKey(path_, key);
  package.LoadProperties();
  package.properties_.Set(path_, key, text);
}

}  // namespace zolf::pkg::zip
