#include "zip/zip_package.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

#include "zip/base_file_system.h"
#include "zip/package_error.h"

namespace zolf::pkg::zip {
namespace {

constexpr char kMimetype[] = "mimetype";

bool HasWrite(int mode) { return mode & kModeWrite; }

std::string FirstWord(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  size_t end = at;
  while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
  return text.substr(at, end - at);
}

}  // namespace

// ---- Entries

ZipPackage& ZipPkgEntry::Owner() const {
  if (!package_) Raise(24);  // the package was closed or the entry left it
  return *package_;
}

void ZipPkgEntry::SetCompression(int32_t method) {
  if (method != 0 && method != 8) Raise(22);
  state_.method = method;
}

void ZipPkgEntry::Delete() {
  Owner().CheckOpen();
  if (path_ == kMimetype && Owner().Enforced()) Raise(45);
  Owner().Removed(*this);
  state_.deleted = true;
  state_.changed.reset();
}

uint64_t ZipPkgEntry::GetSize() const {
  if (state_.deleted) return 0;
  if (state_.changed) return state_.changed->size();
  return old_ ? old_->uncompressed : 0;
}

uint64_t ZipPkgEntry::GetCompressedSize() const {
  if (state_.deleted || state_.changed) return 0;
  return old_ ? old_->compressed : 0;
}

uint32_t ZipPkgEntry::GetCRC() const {
  if (state_.deleted) return 0;
  if (state_.changed) {
    return static_cast<uint32_t>(crc32_z(
        0, reinterpret_cast<const uint8_t*>(state_.changed->data()), state_.changed->size()));
  }
  return old_ ? old_->crc : 0;
}

std::string ZipPkgEntry::Read() const {
  Owner().CheckOpen();
  if (kind_ != EntryKind::kFile) Raise(23);
  if (state_.deleted) Raise(21);
  if (state_.changed) return *state_.changed;
  if (!old_) return {};
  if (!(Owner().mode_ & kModeRead)) Raise(26);
  std::string out;
  ReadEntry(Owner().file_, *old_, [&](const uint8_t* data, size_t size) {
    out.append(reinterpret_cast<const char*>(data), size);
  });
  return out;
}

void ZipPkgEntry::Write(std::string bytes) {
  Owner().CheckOpen();
  if (kind_ != EntryKind::kFile) Raise(23);
  state_.deleted = false;
  state_.changed = std::move(bytes);
  Owner().MarkChanged(*this);
}

std::shared_ptr<ZipPkgStream> ZipPkgEntry::OpenStream(int mode) {
  ZipPackage& package = Owner();
  if (kind_ != EntryKind::kFile) Raise(23);
  const bool read = mode & kModeRead, write = mode & kModeWrite;
  if (!read && !write) Raise(22);
  if (read && write) Raise(19);
  std::shared_ptr<ZipPkgStream> stream(new ZipPkgStream(shared_from_this(), mode));
  if (write) {
    if (path_ == kMimetype && package.Enforced() && state_.method != 0) Raise(45);
    if (package.updating_ && !package.writing_) {
      package.writer_->Drop(path_);
      DosStamp stamp = StampAt(std::time(nullptr));
      if (state_.date) stamp.date = *state_.date;
      if (state_.time) stamp.time = *state_.time;
      package.writer_->Begin(path_, static_cast<uint16_t>(state_.method), stamp);
      package.writing_ = stream.get();
      stream->direct_ = true;
      state_.deleted = false;
      state_.changed.reset();
      state_.modified = true;
    } else {
      stream->memory_.emplace();
    }
    return stream;
  }
  if (state_.deleted) Raise(21);
  if (state_.changed) {
    stream->memory_ = *state_.changed;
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
  if (old_ && !state_.deleted) Raise(25);
  state_.deleted = false;
  state_.created = true;
  Owner().MarkChanged(*this);
}

std::string ZipPkgEntry::ResolveReference(std::string_view reference) const {
  const size_t colon = reference.find(':');
  if ((colon != reference.npos && colon < reference.find('/')) || reference.starts_with("//")) {
    return std::string(reference);
  }
  if (reference.starts_with("/")) return NormalizePath(reference, true);
  if (reference.starts_with("#")) return NormalizePath("/" + path_ + std::string(reference), true);
  const size_t slash = path_.rfind('/');
  const std::string folder = slash == path_.npos ? "" : path_.substr(0, slash + 1);
  return NormalizePath("/" + folder + std::string(reference), true);
}

std::string ZipPkgEntry::GetProperty(int32_t key) const {
  ZipPackage& package = Owner();
  if (kind_ != EntryKind::kFile) Raise(23);
  if (key == kPropDate || key == kPropTime) {
    const std::optional<uint16_t>& set = key == kPropDate ? state_.date : state_.time;
    if (set) return WordText(*set);
    if (!old_) return {};
    return WordText(key == kPropDate ? old_->stamp.date : old_->stamp.time);
  }
  if (key == kPropValue) {
    if (!old_) return {};
    const std::string& extra = old_->extra;
    for (size_t at = 0; at + 4 <= extra.size();) {
      const auto* p = reinterpret_cast<const uint8_t*>(extra.data() + at);
      const size_t id = p[0] | p[1] << 8, size = p[2] | p[3] << 8;
      if (id == 0x2705 && size >= 12 && at + 4 + 12 <= extra.size() &&
          extra.compare(at + 4, 4, "ZPIT") == 0) {
        std::string text;
        for (size_t i = 0; i < 8; ++i) {
          const uint8_t b = p[8 + i];
          text += "0123456789ABCDEF"[b >> 4];
          text += "0123456789ABCDEF"[b & 15];
        }
        return text;
      }
      at += 4 + size;
    }
    return {};
  }
  PkgPropertyMgr::CheckEntryKey(path_, key);
  package.LoadProperties();
  const PkgPropertyMgr::Value* value = package.properties_.Get(path_, key);
  return value ? value->text : std::string();
}

void ZipPkgEntry::SetProperty(int32_t key, const std::string& text) {
  ZipPackage& package = Owner();
  if (kind_ != EntryKind::kFile) Raise(23);
  if (key == kPropDate || key == kPropTime) {
    (key == kPropDate ? state_.date : state_.time) = TextWord(text);
    return;
  }
  if (key == kPropValue) Raise(19);  // the entry-property record is carried, never rewritten
  if (!package.updating_) Raise(28);
  PkgPropertyMgr::CheckEntryKey(path_, key);
  package.LoadProperties();
  package.properties_.Set(path_, key, text);
}

// ---- Streams

struct ZipPkgStream::Spill {
  TempFile store = GetBaseFileSystem().CreateTempFile();
  uint64_t size = 0;
  ~Spill() {
    try {
      store.file->Close();
    } catch (const PackageException&) {
      // The store is deleted below in any case.
    }
    BaseFileSystem::RemoveFile(store.name);
  }
};

ZipPkgStream::ZipPkgStream(std::shared_ptr<ZipPkgEntry> entry, int mode)
    : entry_(std::move(entry)), mode_(mode) {}

ZipPkgStream::~ZipPkgStream() {
  try {
    Close();
  } catch (const PackageException&) {
    // A stream dropped without Close has no caller to tell; Close reports the same failure.
  }
}

uint64_t ZipPkgStream::Size() const {
  if (memory_) return memory_->size();
  if (spill_) return spill_->size;
  if (reader_) return reader_->Size();
  return position_;
}

size_t ZipPkgStream::Read(uint8_t* out, size_t size) {
  if (!open_ || !(mode_ & kModeRead)) Raise(24);
  size_t got = 0;
  if (memory_) {
    const uint64_t left = memory_->size() - std::min<uint64_t>(position_, memory_->size());
    got = static_cast<size_t>(std::min<uint64_t>(left, size));
    if (got) std::memcpy(out, memory_->data() + position_, got);
  } else if (spill_) {
    spill_->store.file->Seek(static_cast<int64_t>(std::min(position_, spill_->size)),
                             SeekFrom::kStart);
    got = spill_->store.file->Read(out, size);
  } else {
    got = reader_->Read(out, size);
  }
  position_ += got;
  return got;
}

void ZipPkgStream::Write(const uint8_t* data, size_t size) {
  if (!open_ || !(mode_ & kModeWrite)) Raise(24);
  if (direct_) {
    entry_->Owner().writer_->Write(data, size);
  } else {
    if (memory_->size() < position_) memory_->resize(position_);
    memory_->replace(position_, std::min<uint64_t>(size, memory_->size() - position_),
                     reinterpret_cast<const char*>(data), size);
  }
  position_ += size;
}

uint64_t ZipPkgStream::Seek(int64_t offset, SeekFrom origin) {
  if (!open_) Raise(24);
  int64_t base = 0;
  switch (origin) {
    case SeekFrom::kStart:
      break;
    case SeekFrom::kCurrent:
      base = static_cast<int64_t>(position_);
      break;
    case SeekFrom::kEnd:
      base = static_cast<int64_t>(Size());
      break;
    default:
      Raise(22);
  }
  if (offset < -base) Raise(22);
  const uint64_t target = static_cast<uint64_t>(base + offset);
  if (target == position_) return position_;
  if (direct_) Raise(23);
  if (reader_ && entry_->old_->method != 0) {
    // Deflated data cannot be entered in the middle: inflate it once into a spill store.
    auto spill = std::make_unique<Spill>();
    ReadEntry(entry_->Owner().file_, *entry_->old_, [&](const uint8_t* data, size_t size) {
      spill->store.file->Write(data, size);
      spill->size += size;
    });
    spill_ = std::move(spill);
    reader_.reset();
  } else if (reader_) {
    reader_->Seek(std::min<uint64_t>(target, reader_->Size()));
  }
  position_ = target;
  return position_;
}

void ZipPkgStream::Close() {
  if (!open_) return;
  open_ = false;
  reader_.reset();
  spill_.reset();
  if (!(mode_ & kModeWrite) || !entry_->package_) return;
  ZipPackage& package = *entry_->package_;
  if (direct_) {
    package.writing_ = nullptr;
    package.writer_->End();
    entry_->written_ = true;
    return;
  }
  entry_->Write(std::move(*memory_));
}

// ---- The package

struct ZipPackage::Snapshot {
  std::map<std::string, std::shared_ptr<ZipPkgEntry>> entries;
  std::map<const ZipPkgEntry*, ZipPkgEntry::State> states;
  std::vector<std::shared_ptr<ZipPkgEntry>> pending;
  bool modified = false;
  bool repair_pending = false;
  int32_t conformance = 0;
};

ZipPackage::ZipPackage(std::shared_ptr<PkgFile> file, std::string name, int mode,
                       const IPkgPolicies* policies, IXMLParser* parser)
    : mode_(mode),
      update_mode_(mode),
      file_(std::move(file)),
      name_(std::move(name)),
      policies_(policies),
      parser_(parser) {}

ZipPackage::~ZipPackage() {
  // Entries handed out may outlive the package; they must not reach back into it.
  for (auto& [path, entry] : entries_) entry->package_ = nullptr;
}

std::shared_ptr<ZipPackage> ZipPackage::Create(std::shared_ptr<PkgFile> file, std::string name,
                                               int mode, const IPkgPolicies* policies,
                                               IXMLParser* parser) {
  std::shared_ptr<ZipPackage> package(
      new ZipPackage(std::move(file), std::move(name), mode, policies, parser));
  package->OpenArchive();
  return package;
}

std::shared_ptr<ZipPackage> ZipPackage::Open(const std::string& path, int mode,
                                             const IPkgPolicies* policies, IXMLParser* parser) {
  return Create(PkgFile::Open(path, mode), path, mode, policies, parser);
}

std::shared_ptr<ZipPackage> ZipPackage::NewPackage(const std::string& path,
                                                   const std::string& mimetype, bool begin_update,
                                                   const IPkgPolicies* policies,
                                                   IXMLParser* parser) {
  auto package = Open(path, kModeWrite | kModeTruncate, policies, parser);
  if (begin_update) package->BeginUpdateInPlace();
  package->SetMimeType(mimetype);
  return package;
}

void ZipPackage::OpenArchive() {
  root_.reset(new ZipPkgEntry(this, "/", EntryKind::kDirectory));
  if ((mode_ & (kModeRead | kModeTruncate)) != kModeRead) {
    open_ = true;
    return;
  }
  if (!IsPackage(*file_)) Raise(20);
  directory_ = ReadDirectory(*file_);
  open_ = true;
  const uint32_t rule = GetPolicy(kPolicyMimetype);
  const CentralHeader* mimetype = FindHeader(kMimetype);
  if (!mimetype) {
    if (rule & kMimetypeStrict) Raise(47);
    conformance_ = 47;
    repair_pending_ = rule & kMimetypeEnforced;
    return;
  }
  if (mimetype->method == 0 && mimetype->offset == 0 && LocalHeaderMethod(*file_, *mimetype) == 0) {
    return;
  }
  if (rule & kMimetypeStrict) Raise(46);
  if (!(rule & kMimetypeEnforced)) {
    conformance_ = 46;
    return;
  }
  // Repair: the entry leaves the archive and comes back as a stored first entry at the next update.
  std::string text;
  ReadEntry(file_, *mimetype, [&](const uint8_t* data, size_t size) {
    text.append(reinterpret_cast<const char*>(data), size);
  });
  directory_.entries.erase(directory_.entries.begin() + (mimetype - directory_.entries.data()));
  SetMimeType(FirstWord(text));
  repair_pending_ = true;
}

void ZipPackage::CheckOpen() const {
  if (!open_) Raise(24);
}

int ZipPackage::GetOpenMode(bool current) const {
  CheckOpen();
  return current ? mode_ : update_mode_;
}

void ZipPackage::SetDefaultCompression(int32_t method) {
  CheckOpen();
  default_method_ = method;
}

int32_t ZipPackage::GetDefaultCompression() const {
  CheckOpen();
  return default_method_;
}

bool ZipPackage::IsModified() const {
  CheckOpen();
  return modified_;
}

const std::string& ZipPackage::GetName() const {
  CheckOpen();
  return name_;
}

std::shared_ptr<PkgFile> ZipPackage::GetPackageFile() const {
  CheckOpen();
  return file_;
}

std::shared_ptr<ZipPkgEntry> ZipPackage::GetRootDirectory() const {
  CheckOpen();
  return root_;
}

const CentralHeader* ZipPackage::FindHeader(const std::string& name) const {
  for (const CentralHeader& header : directory_.entries) {
    if (header.path == name) return &header;
  }
  return nullptr;
}

std::string ZipPackage::Resolve(const ZipPkgEntry& directory, std::string_view relative) const {
  if (relative.starts_with("/")) return std::string(relative);
  std::string path = directory.path_;
  if (!path.ends_with("/")) path += '/';
  return path + std::string(relative);
}

EntryKind ZipPackage::GetEntryType(std::string_view path) const {
  CheckOpen();
  const std::string name = NormalizePath(path, false);
  if (auto it = entries_.find(name); it != entries_.end()) {
    if (!it->second->state_.deleted) return it->second->kind_;
    return EntryKind::kNone;
  }
  if (const CentralHeader* header = FindHeader(name)) {
    return header->path.ends_with("/") ? EntryKind::kDirectory : EntryKind::kFile;
  }
  return FindHeader(name + "/") ? EntryKind::kDirectory : EntryKind::kNone;
}

EntryKind ZipPackage::GetEntryType(const ZipPkgEntry& directory, std::string_view relative) const {
  return GetEntryType(Resolve(directory, relative));
}

std::shared_ptr<ZipPkgEntry> ZipPackage::Fetch(std::string_view path, bool must_exist,
                                               EntryKind kind) {
  CheckOpen();
  std::string name = NormalizePath(path, false);
  if (name == "/") Raise(22);
  if (kind == EntryKind::kFile && Enforced() && name != kMimetype) {
    // The UCF rule: "mimetype" comes before anything else a package holds.
    const bool empty_target = updating_ && writer_->Headers().empty() && entries_.empty();
    bool live = !directory_.entries.empty();
    for (const auto& entry : pending_) live = live || !entry->state_.deleted;
    if (empty_target || conformance_ == 47 || (!updating_ && !live)) Raise(45);
  }
  if (kind == EntryKind::kFile && name == kMimetype && conformance_ == 47 && !must_exist) {
    conformance_ = 0;
  }
  if (auto it = entries_.find(name); it != entries_.end()) {
    if (it->second->kind_ != kind) Raise(23);
    if (must_exist && it->second->state_.deleted) Raise(21);
    return it->second;
  }
  if (kind == EntryKind::kDirectory && !name.ends_with("/")) {
    if (FindHeader(name) || entries_.count(name)) Raise(23);
    name += '/';
    if (auto it = entries_.find(name); it != entries_.end()) {
      if (must_exist && it->second->state_.deleted) Raise(21);
      return it->second;
    }
    if (!must_exist && !FindHeader(name)) Raise(22);  // a new directory names itself with "/"
  }
  const CentralHeader* header = FindHeader(name);
  if (header && header->path.ends_with("/") != (kind == EntryKind::kDirectory)) Raise(23);
  if (!header && kind == EntryKind::kFile && FindHeader(name + "/")) Raise(23);
  if (!header && must_exist) Raise(21);
  std::shared_ptr<ZipPkgEntry> entry(new ZipPkgEntry(this, name, kind));
  if (header) {
    entry->old_ = *header;
    entry->state_.method = header->method;
  } else {
    entry->state_.method = kind == EntryKind::kDirectory ? 0 : default_method_ == 0 ? 0 : 8;
  }
  entries_.emplace(name, entry);
  return entry;
}

std::shared_ptr<ZipPkgEntry> ZipPackage::GetFile(std::string_view path, bool must_exist) {
  return Fetch(path, must_exist, EntryKind::kFile);
}

std::shared_ptr<ZipPkgEntry> ZipPackage::GetFile(const ZipPkgEntry& directory,
                                                 std::string_view relative, bool must_exist) {
  return GetFile(Resolve(directory, relative), must_exist);
}

std::shared_ptr<ZipPkgEntry> ZipPackage::GetDirectory(std::string_view path, bool must_exist) {
  return Fetch(path, must_exist, EntryKind::kDirectory);
}

std::shared_ptr<ZipPkgEntry> ZipPackage::GetDirectory(const ZipPkgEntry& directory,
                                                      std::string_view relative, bool must_exist) {
  return GetDirectory(Resolve(directory, relative), must_exist);
}

void ZipPackage::SetMimeType(const std::string& text) {
  CheckOpen();
  auto file = GetFile(kMimetype, false);
  file->SetCompression(0);
  file->Write(text);
}

std::string ZipPackage::GetMimeType() {
  CheckOpen();
  if (GetEntryType(kMimetype) != EntryKind::kFile) return {};
  return FirstWord(GetFile(kMimetype, true)->Read());
}

void ZipPackage::MarkChanged(ZipPkgEntry& entry) {
  if (updating_ && writing_) {
    // Another entry is being written into the target: this one follows at the commit.
    entry.state_.modified = entry.state_.pending = true;
    if (std::find(update_list_.begin(), update_list_.end(), entries_.at(entry.path_)) ==
        update_list_.end()) {
      update_list_.push_back(entries_.at(entry.path_));
    }
    return;
  }
  if (updating_) {
    writer_->Drop(entry.path_);  // copied or written earlier in this update
    WriteEntry(entry);
    return;
  }
  modified_ = true;
  entry.state_.modified = true;
  if (!entry.state_.pending) {
    entry.state_.pending = true;
    pending_.push_back(entries_.at(entry.path_));
  }
}

void ZipPackage::Removed(ZipPkgEntry& entry) {
  if (updating_) {
    writer_->Drop(entry.path_);
    entry.written_ = false;
    return;
  }
  modified_ = true;
  entry.state_.modified = true;
  std::erase_if(directory_.entries,
                [&](const CentralHeader& header) { return header.path == entry.path_; });
}

void ZipPackage::WriteEntry(ZipPkgEntry& entry) {
  if (entry.state_.deleted) return;
  if (entry.kind_ == EntryKind::kDirectory) {
    writer_->Begin(entry.path_, 0, StampAt(std::time(nullptr)));
    writer_->End();
  } else if (entry.state_.changed) {
    const std::string& bytes = *entry.state_.changed;
    DosStamp stamp = StampAt(std::time(nullptr));
    if (entry.state_.date) stamp.date = *entry.state_.date;
    if (entry.state_.time) stamp.time = *entry.state_.time;
    writer_->Begin(entry.path_, static_cast<uint16_t>(entry.state_.method), stamp, bytes.size());
    writer_->Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    writer_->End();
  } else if (entry.old_) {
    CopyHeader(*entry.old_);
  } else {
    writer_->Begin(entry.path_, 0, StampAt(std::time(nullptr)));
    writer_->End();
  }
  entry.written_ = true;
}

void ZipPackage::CopyHeader(const CentralHeader& header) {
  if (separate_) {
    writer_->Copy(*file_, header);
  } else {
    writer_->Carry(header);
  }
}

void ZipPackage::Start(std::shared_ptr<PkgFile> target, bool separate) {
  auto snapshot = std::make_unique<Snapshot>();
  snapshot->entries = entries_;
  for (const auto& [path, entry] : entries_) snapshot->states[entry.get()] = entry->state_;
  snapshot->pending = pending_;
  snapshot->modified = modified_;
  snapshot->repair_pending = repair_pending_;
  snapshot->conformance = conformance_;
  snapshot_ = std::move(snapshot);
  target_ = std::move(target);
  writer_ = std::make_unique<ArchiveWriter>(target_);
  writer_->SetPolicies(GetPolicy(kPolicyDescriptors), GetPolicy(kPolicyLocalCrc) == 5);
  separate_ = separate;
  updating_ = true;
  properties_.Begin();
}

void ZipPackage::BeginUpdate(const std::string& target, int mode) {
  CheckOpen();
  if (updating_) Raise(35);
  if (!HasWrite(mode)) Raise(36);
  Start(PkgFile::Open(target, mode), true);
  update_mode_ = mode;
  std::set<const ZipPkgEntry*> done;
  if (repair_pending_) {
    if (pending_.empty() || pending_.front()->path_ != kMimetype) Raise(47);
    WriteEntry(*pending_.front());
    done.insert(pending_.front().get());
    repair_pending_ = false;
  }
  for (const CentralHeader& header : directory_.entries) {
    if (auto it = entries_.find(header.path); it != entries_.end()) {
      WriteEntry(*it->second);
      done.insert(it->second.get());
    } else {
      CopyHeader(header);
    }
  }
  for (const auto& entry : pending_) {
    if (!done.count(entry.get())) WriteEntry(*entry);
  }
}

void ZipPackage::BeginUpdateInPlace() {
  CheckOpen();
  if (updating_) Raise(35);
  if (!HasWrite(mode_)) Raise(36);
  Start(file_, false);
  update_mode_ = mode_;
  std::set<const ZipPkgEntry*> done;
  for (const CentralHeader& header : directory_.entries) {
    if (auto it = entries_.find(header.path); it != entries_.end()) {
      WriteEntry(*it->second);
      done.insert(it->second.get());
    } else {
      writer_->Carry(header);
    }
  }
  for (const auto& entry : pending_) {
    if (!done.count(entry.get())) WriteEntry(*entry);
  }
}

void ZipPackage::SaveInPlace() {
  CheckOpen();
  if (updating_) Raise(35);
  if (!HasWrite(mode_)) Raise(36);
  Start(file_, false);
  update_mode_ = mode_;
  for (const CentralHeader& header : directory_.entries) {
    auto it = entries_.find(header.path);
    if (it == entries_.end() || !it->second->Changed()) {
      writer_->Carry(header);
      if (it != entries_.end()) it->second->written_ = true;
    }
  }
  if (file_->CanSeek() && !directory_.entries.empty()) {
    file_->SetSize(static_cast<int64_t>(directory_.offset));
  }
  for (const auto& entry : pending_) {
    if (!entry->written_) WriteEntry(*entry);
  }
  CommitUpdate();
}

void ZipPackage::CommitUpdate() {
  CheckOpen();
  if (!updating_) Raise(37);
  if (writing_) writing_->Close();
  for (const auto& entry : update_list_) {
    writer_->Drop(entry->path_);
    WriteEntry(*entry);
  }
  update_list_.clear();
  if (properties_.InUpdate()) {
    WriteProperties();
    properties_.EndCommit();
  }
  updating_ = false;
  separate_ = false;
  writer_->Commit(directory_.comment);
  Directory next;
  next.comment = directory_.comment;
  next.entries = writer_->Headers();
  for (CentralHeader& header : next.entries) {
    if (header.fresh && header.NeedsZip64()) header.made_by = header.needed = 45;
    header.fresh = false;
  }
  next.offset = writer_->DirectoryOffset();
  next.size = writer_->DirectorySize();
  directory_ = std::move(next);
  if (target_ != file_) {
    file_->Close();
    file_ = target_;
    mode_ = update_mode_;
  }
  target_.reset();
  writer_.reset();
  snapshot_.reset();
  modified_ = false;
  pending_.clear();
  for (auto it = entries_.begin(); it != entries_.end();) {
    ZipPkgEntry& entry = *it->second;
    if (entry.state_.deleted) {
      entry.package_ = nullptr;
      it = entries_.erase(it);
      continue;
    }
    entry.old_.reset();
    if (const CentralHeader* header = FindHeader(entry.path_)) entry.old_ = *header;
    entry.state_.changed.reset();
    entry.state_.created = false;
    entry.state_.modified = entry.state_.pending = false;
    entry.written_ = false;
    ++it;
  }
}

void ZipPackage::CancelUpdate() {
  CheckOpen();
  if (!updating_) Raise(37);
  updating_ = false;
  separate_ = false;
  for (const auto& [path, entry] : entries_) {
    entry->written_ = false;
    if (!snapshot_->entries.count(path)) entry->package_ = nullptr;
  }
  entries_ = std::move(snapshot_->entries);
  for (const auto& [entry, state] : snapshot_->states)
    const_cast<ZipPkgEntry*>(entry)->state_ = state;
  pending_ = std::move(snapshot_->pending);
  update_list_.clear();
  if (writing_) {
    writing_->direct_ = false;  // the stream goes on, its bytes nowhere
    writing_->memory_.emplace();
    writing_->mode_ = 0;
    writing_ = nullptr;
  }
  properties_.Cancel();
  modified_ = snapshot_->modified;
  repair_pending_ = snapshot_->repair_pending;
  conformance_ = snapshot_->conformance;
  update_mode_ = mode_;
  if (target_ != file_) target_->Close();
  target_.reset();
  writer_.reset();
  snapshot_.reset();
}

void ZipPackage::SaveAs(const std::string& target, int mode) {
  BeginUpdate(target, mode);
  CommitUpdate();
}

void ZipPackage::Close() {
  CheckOpen();
  if (target_ && target_ != file_) target_->Close();
  target_.reset();
  writer_.reset();
  snapshot_.reset();
  updating_ = false;
  for (auto& [path, entry] : entries_) entry->package_ = nullptr;
  entries_.clear();
  pending_.clear();
  directory_ = {};
  file_->Close();
  file_.reset();
  open_ = false;
}

std::string ZipPackage::GetProperty(int32_t key) const {
  CheckOpen();
  if (key != kPropComment) Raise(22);
  return directory_.comment;
}

void ZipPackage::SetProperty(int32_t key, const std::string& text) {
  CheckOpen();
  if (key != kPropComment || text.size() >= 0xFFFF) Raise(22);
  directory_.comment = text;
  if (!updating_) modified_ = true;
}

void ZipPackage::LoadProperties() {
  if (properties_.Loaded() || !parser_ || GetEntryType(kPropertiesPart) != EntryKind::kFile) {
    return;
  }
  const std::string bytes = Fetch(kPropertiesPart, true, EntryKind::kFile)->Read();
  if (properties_.Load(*parser_, bytes)) properties_.SetLoaded();
}

void ZipPackage::WriteProperties() {
  if (!properties_.HasEntryKeys()) {
    // No empty properties part is kept.
    if (GetEntryType(kPropertiesPart) == EntryKind::kFile) {
      Fetch(kPropertiesPart, true, EntryKind::kFile)->Delete();
    }
    return;
  }
  Fetch(kPropertiesPart, false, EntryKind::kFile)->Write(properties_.Document());
}

std::vector<std::shared_ptr<ZipPkgEntry>> ZipPackage::GetEntries(const ZipPkgEntry* directory,
                                                                 std::string_view pattern) {
  CheckOpen();
  if (!pattern.empty()) Raise(19);
  std::vector<std::string> paths;
  for (const CentralHeader& header : directory_.entries) paths.push_back(header.path);
  for (const auto& entry : pending_) {
    if (!FindHeader(entry->path_)) paths.push_back(entry->path_);
  }
  std::string prefix;
  if (directory && directory != root_.get()) {
    prefix = directory->path_;
    if (!prefix.ends_with("/")) prefix += '/';
  }
  std::vector<std::shared_ptr<ZipPkgEntry>> out;
  std::set<std::string> children;
  for (const std::string& path : paths) {
    if (auto it = entries_.find(path); it != entries_.end() && it->second->state_.deleted) {
      continue;
    }
    const bool folder = path.ends_with("/");
    if (!directory) {
      out.push_back(folder ? GetDirectory(path, false) : GetFile(path, false));
      continue;
    }
    if (!path.starts_with(prefix) || path.size() == prefix.size()) continue;
    const size_t slash = path.find('/', prefix.size());
    if (slash == path.npos) {
      out.push_back(GetFile(path, false));
    } else if (children.insert(path.substr(0, slash + 1)).second) {
      out.push_back(GetDirectory(path.substr(0, slash + 1), false));
    }
  }
  return out;
}

// ---- The factory

std::shared_ptr<ZipPackage> ZipPackageFactory::CreatePackage(std::shared_ptr<PkgFile> file,
                                                             std::string name, int mode,
                                                             const IPkgPolicies* policies,
                                                             IXMLParser* parser) const {
  return ZipPackage::Create(std::move(file), std::move(name), mode, policies,
                            parser ? parser : parser_);
}

std::shared_ptr<ZipPackage> ZipPackageFactory::OpenPackage(const std::string& path, int mode,
                                                           const IPkgPolicies* policies,
                                                           IXMLParser* parser) const {
  return ZipPackage::Open(path, mode, policies, parser ? parser : parser_);
}

std::shared_ptr<ZipPackage> ZipPackageFactory::NewPackage(const std::string& path,
                                                          const std::string& mimetype,
                                                          bool begin_update,
                                                          const IPkgPolicies* policies,
                                                          IXMLParser* parser) const {
  return ZipPackage::NewPackage(path, mimetype, begin_update, policies, parser ? parser : parser_);
}

bool ZipPackageFactory::IsPackage(PkgFile& file) const { return zip::IsPackage(file); }

bool ZipPackageFactory::IsPackage(const std::string& path) const {
  auto file = PkgFile::Open(path, kModeRead);
  const bool answer = IsPackage(*file);
  file->Close();
  return answer;
}

ZipPackageFactory& GetZipPackageFactory() {
  static ZipPackageFactory factory;  // made once, thread-safely
  return factory;
}

}  // namespace zolf::pkg::zip
