/*
 * Presents a zip archive as a map of entry objects made on demand over the directory read from its
 * file, and writes changes back through an ArchiveWriter. Fetch turns paths into entry objects;
 * their changes come back through MarkChanged and Removed, which record them outside an update and
 * act on the writer during one. An update goes through Start, which takes a snapshot, then writes
 * or carries the entries, and ends in CommitUpdate, which adopts the writer's headers as the new
 * directory, or in CancelUpdate, which restores the snapshot. The "mimetype" entry is checked at
 * opening, and Fetch can refuse other files until it exists.
 */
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

bool HasWrite(int mode) { return mode & kModeWrite; }

// Text of nothing but white space gives an empty string; " a/b \n" gives "a/b" (from 1 to 4). The
// casts are needed because isspace is undefined for a negative char, which UTF-8 bytes can be.
std::string FirstWord(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  size_t end = at;
  while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
  return text.substr(at, end - at);
}

}  // namespace

// ---- The package

struct ZipPackage::Snapshot {
  // Saved by Start and put back by CancelUpdate. These shared pointers also keep alive the objects
  // that the raw pointers in `states` refer to.
  std::map<std::string, std::shared_ptr<ZipPkgEntry>> entries;
  // Copies by value: the entry objects are shared with the live map and go on changing during the
  // update.
  std::map<const ZipPkgEntry*, ZipPkgEntry::State> states;
  std::vector<std::shared_ptr<ZipPkgEntry>> pending;
  bool modified = false;
  bool repair_pending = false;
  bool mimetype_conformant = false;
  int32_t conformance = 0;
};

ZipPackage::ZipPackage(std::shared_ptr<IPkgFSFile> file, std::string name, int mode,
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

std::shared_ptr<ZipPackage> ZipPackage::Create(std::shared_ptr<IPkgFSFile> file, std::string name,
                                               int mode, const IPkgPolicies* policies,
                                               IXMLParser* parser) {
  std::shared_ptr<ZipPackage> package(
      new ZipPackage(std::move(file), std::move(name), mode, policies, parser));
  package->OpenArchive();
  return package;
}

std::shared_ptr<ZipPackage> ZipPackage::Open(const std::string& path, int mode,
                                             const IPkgPolicies* policies, IXMLParser* parser) {
  return Create(OpenDiskFile(path, mode), path, mode, policies, parser);
}

std::shared_ptr<ZipPackage> ZipPackage::NewPackage(const std::string& path,
                                                   const std::string& mimetype, bool begin_update,
                                                   const IPkgPolicies* policies,
                                                   IXMLParser* parser) {
  // Truncation makes OpenArchive stop after the root, so the package starts with an empty
  // directory.
  auto package = Open(path, kModeWrite | kModeTruncate, policies, parser);
  // Begun before the mimetype is set, because MarkChanged sends a change to the writer during an
  // update and to pending_ otherwise.
  if (begin_update) package->BeginUpdateInPlace();
  package->SetMimeType(mimetype);
  return package;
}

void ZipPackage::OpenArchive() {
  root_.reset(new ZipPkgEntry(this, "/", EntryKind::kDirectory));
  // Reading without truncation is the one case with an archive to parse. Write with truncate, or
  // read with truncate, leaves directory_ empty.
  if ((mode_ & (kModeRead | kModeTruncate)) != kModeRead) {
    open_ = true;
    return;
  }
  if (!IsPackage(*file_)) Raise(20);
  directory_ = ReadDirectory(*file_);
  // Set before the mimetype check, since SetMimeType and Fetch below call CheckOpen and would
  // raise 24.
  open_ = true;
  const uint32_t rule = GetPolicy(kPolicyMimetype);
  // Points into directory_.entries, so it holds only until that vector changes.
  const CentralHeader* mimetype = FindHeader(kMimetype);
  if (!mimetype) {
    if (rule & kMimetypeStrict) Raise(47);
    // Where the UCF rule is enforced, this value makes Fetch raise 45 for other files until
    // "mimetype" itself is asked for with must_exist false.
    conformance_ = 47;
    repair_pending_ = rule & kMimetypeEnforced;
    return;
  }
  // Conforming means first in the file and stored, and the local header has to agree with the
  // central one about the method.
  if (mimetype->method == 0 && mimetype->offset == 0 && LocalHeaderMethod(*file_, *mimetype) == 0) {
    mimetype_conformant_ = true;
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
  // Comes after the read, which still needs the header, and before SetMimeType, so that Fetch
  // finds no header and makes a new entry without old_. The pointer's distance from the start of
  // the vector is the index to erase.
  directory_.entries.erase(directory_.entries.begin() + (mimetype - directory_.entries.data()));
  SetMimeType(FirstWord(text));
  repair_pending_ = true;
}

void ZipPackage::CheckOpen() const {
  if (!open_) Raise(24);
}

// The two modes can differ only between BeginUpdate and the end of that update: a commit moves the
// target's mode into mode_, a cancel sets update_mode_ back.
int ZipPackage::GetOpenMode(bool current) const {
  CheckOpen();
  return current ? mode_ : update_mode_;
}

// Reaches only files that Fetch later makes without a header in the directory; there 0 stays 0 and
// any other value becomes method 8.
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

std::shared_ptr<IPkgFSFile> ZipPackage::GetPackageFile() const {
  CheckOpen();
  return file_;
}

std::shared_ptr<ZipPkgEntry> ZipPackage::GetRootDirectory() const {
  CheckOpen();
  return root_;
}

// Compares the UTF-8 path, not the name as stored; of duplicates the first wins. The pointer is
// invalid once directory_.entries is changed, so callers must not keep it across an erase or a
// commit.
const CentralHeader* ZipPackage::FindHeader(const std::string& name) const {
  for (const CentralHeader& header : directory_.entries) {
    if (header.path == name) return &header;
  }
  return nullptr;
}

// A relative path that starts with "/" ignores the directory. Otherwise exactly one "/" joins the
// two: "OPS/" or "OPS" with "a.css" gives "OPS/a.css".
std::string ZipPackage::Resolve(const ZipPkgEntry& directory, std::string_view relative) const {
  if (relative.starts_with("/")) return std::string(relative);
  std::string path = directory.path_;
  if (!path.ends_with("/")) path += '/';
  return path + std::string(relative);
}

EntryKind ZipPackage::GetEntryType(std::string_view path) const {
  CheckOpen();
  const std::string name = NormalizePath(path, false);
  // The map is asked first because it knows of deletions made during an update, while directory_
  // still holds the old header until the commit.
  if (auto it = entries_.find(name); it != entries_.end()) {
    if (!it->second->state_.deleted) return it->second->kind_;
    return EntryKind::kNone;
  }
  if (const CentralHeader* header = FindHeader(name)) {
    return header->path.ends_with("/") ? EntryKind::kDirectory : EntryKind::kFile;
  }
  // Lets "OPS" find a directory stored as "OPS/".
  return FindHeader(name + "/") ? EntryKind::kDirectory : EntryKind::kNone;
}

EntryKind ZipPackage::GetEntryType(const ZipPkgEntry& directory, std::string_view relative) const {
  return GetEntryType(Resolve(directory, relative));
}

// Gives one object per path, so that all holders of an entry see the same state. It does not queue
// a new entry for writing; MarkChanged does that.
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
  // Asking for the entry with leave to create it is enough to lift the block above.
  if (kind == EntryKind::kFile && name == kMimetype && conformance_ == 47 && !must_exist) {
    conformance_ = 0;
  }
  // A deleted entry is still returned when it need not exist, so that its holder can give it new
  // data.
  if (auto it = entries_.find(name); it != entries_.end()) {
    if (it->second->kind_ != kind) Raise(23);
    if (must_exist && it->second->state_.deleted) Raise(21);
    return it->second;
  }
  // A directory asked for without its slash: a file of that name raises 23, otherwise the search
  // starts over under the name with "/", in the map first and then in the directory.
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
    // WriteEntry passes this method on when new data is written, so a rewritten entry keeps the
    // method it had unless it is set anew.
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
  // Set before the data, since during an update the write can reach the target at once, with the
  // method found in the state.
  file->SetCompression(0);
  file->Write(text);
  mimetype_conformant_ = true;
}

// Without a "mimetype" file the result is empty. Only the first word counts, so a trailing line
// break does no harm.
std::string ZipPackage::GetMimeType() {
  CheckOpen();
  if (GetEntryType(kMimetype) != EntryKind::kFile) return {};
  return FirstWord(GetFile(kMimetype, true)->Read());
}

// Records a change in one of three ways: queued for the commit while a stream is writing another
// entry, written at once in an update, or put in pending_ outside one. The entry must be in
// entries_, whose `at` supplies the shared pointer for the lists.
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
    // Takes away the earlier header first, or the new directory would list the path twice. The
    // earlier bytes stay in the target.
    writer_->Drop(entry.path_);  // copied or written earlier in this update
    WriteEntry(entry);
    return;
  }
  modified_ = true;
  entry.state_.modified = true;
  // The flag keeps an entry from standing in pending_ twice, however often it changes.
  if (!entry.state_.pending) {
    entry.state_.pending = true;
    pending_.push_back(entries_.at(entry.path_));
  }
}

// During an update only the writer's header goes; directory_ stays as it was, because the snapshot
// holds no copy of it. Outside an update the header leaves directory_ at once. An entry still in
// pending_ is passed over by WriteEntry once it is marked deleted.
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

// Lets go of an object that carries nothing a later Fetch could not rebuild from the directory.
// Any recorded change, an earlier write in this update or being the root keeps it.
void ZipPackage::Forget(ZipPkgEntry& entry) {
  const ZipPkgEntry::State& state = entry.state_;
  const bool untouched = !state.modified && !state.pending && !state.deleted && !state.created &&
                         !state.changed && !state.date && !state.time && !state.value &&
                         !state.write_opened && !entry.written_;
  if (!untouched || &entry == root_.get()) return;
  const auto it = entries_.find(entry.path_);
  // The map may by now hold a different object under the same path, which must stay.
  if (it == entries_.end() || it->second.get() != &entry) return;
  if (snapshot_ && snapshot_->entries.count(entry.path_)) return;  // a cancel brings it back
  // Cleared before the erase, which may destroy the entry if the map held its last reference.
  entry.package_ = nullptr;
  entries_.erase(it);
}

// Picks the cheapest way to put the entry's present state into the target. The order of the cases
// matters: raw bytes must be caught before ordinary changed data, or they would be compressed
// again under method 8.
void ZipPackage::WriteEntry(ZipPkgEntry& entry) {
  if (entry.state_.deleted) return;
  if (entry.kind_ == EntryKind::kDirectory) {
    writer_->Begin(entry.path_, 0, StampAt(std::time(nullptr)));
    writer_->End();
  } else if (entry.state_.changed && entry.state_.raw) {
    const std::string& bytes = *entry.state_.changed;
    // Raw bytes go under the old header with its CRC-32 and uncompressed size, so the entry must
    // have old_.
    writer_->BeginRaw(RestampedHeader(entry));
    writer_->Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    writer_->End();
  } else if (entry.state_.changed) {
    const std::string& bytes = *entry.state_.changed;
    // Date and time are overridden separately; whichever is not set comes from the present moment.
    DosStamp stamp = StampAt(std::time(nullptr));
    if (entry.state_.date) stamp.date = *entry.state_.date;
    if (entry.state_.time) stamp.time = *entry.state_.time;
    writer_->Begin(entry.path_, static_cast<uint16_t>(entry.state_.method), stamp, bytes.size());
    // The data is all in memory, so its CRC-32 can be worked out in advance. This call and
    // SetEntryValue belong between Begin and the first Write, while the local header can still
    // take the values.
    writer_->SetKnownCrc(static_cast<uint32_t>(
        crc32_z(0, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
    if (const auto value = entry.ValueBytes()) writer_->SetEntryValue(*value);
    writer_->Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    writer_->End();
  } else if (entry.old_) {
    // Unchanged data keeps its bytes; the headers take the new date, time and entry-property
    // record.
    CopyHeader(RestampedHeader(entry));
  } else {
    // A new file that was never given data becomes an empty stored entry, whatever its method.
    writer_->Begin(entry.path_, 0, StampAt(std::time(nullptr)));
    writer_->End();
  }
  entry.written_ = true;
}

// Changes a copy, so old_ still describes the file. The entry must have old_.
CentralHeader ZipPackage::RestampedHeader(const ZipPkgEntry& entry) {
  CentralHeader header = *entry.old_;
  if (entry.state_.date) header.stamp.date = *entry.state_.date;
  if (entry.state_.time) header.stamp.time = *entry.state_.time;
  if (entry.state_.value) header.extra = WithEntryValue(header.extra, *entry.state_.value);
  return header;
}

// A separate target needs the entry's bytes copied from file_; in place they are already there,
// and only the header moves on.
void ZipPackage::CopyHeader(const CentralHeader& header) {
  if (separate_) {
    writer_->Copy(*file_, header);
  } else {
    writer_->Carry(header);
  }
}

void ZipPackage::Start(std::shared_ptr<IPkgFSFile> target, bool separate) {
  // Taken before anything below changes, so that a cancel returns to the state before the update.
  // The map is copied but its objects are shared, hence the separate states.
  auto snapshot = std::make_unique<Snapshot>();
  snapshot->entries = entries_;
  for (const auto& [path, entry] : entries_) snapshot->states[entry.get()] = entry->state_;
  snapshot->pending = pending_;
  snapshot->modified = modified_;
  snapshot->repair_pending = repair_pending_;
  snapshot->mimetype_conformant = mimetype_conformant_;
  snapshot->conformance = conformance_;
  snapshot_ = std::move(snapshot);
  target_ = std::move(target);
  writer_ = std::make_unique<ArchiveWriter>(target_);
  // Set before the first entry is begun, as they decide how its headers are written.
  writer_->SetPolicies(GetPolicy(kPolicyDescriptors), GetPolicy(kPolicyLocalCrc));
  separate_ = separate;
  updating_ = true;
  properties_.Begin();
}

void ZipPackage::BeginUpdate(const std::string& target, int mode) {
  CheckOpen();
  if (updating_) Raise(35);
  if (!HasWrite(mode)) Raise(36);
  // The target is opened before Start runs, so a failure to open it leaves the package outside an
  // update.
  Start(OpenDiskFile(target, mode), true);
  update_mode_ = mode;
  std::set<const ZipPkgEntry*> done;
  // The repaired entry has no header in directory_, so the loop below would not meet it and it
  // would land behind all the old entries. Written here, it comes first in the target.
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
  // An entry can be both in the directory and in pending_; `done` keeps it from being written
  // twice.
  for (const auto& entry : pending_) {
    if (!done.count(entry.get())) WriteEntry(*entry);
  }
}

// Here the package's own file is the target, so entries without an object are carried where they
// lie. Unlike SaveInPlace, this does not cut the file and leaves the update open for further
// changes.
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
  // Every unchanged entry is carried before new data is written. Changed ones get no header here
  // and follow from pending_.
  for (const CentralHeader& header : directory_.entries) {
    auto it = entries_.find(header.path);
    if (it == entries_.end() || !it->second->Changed()) {
      writer_->Carry(it == entries_.end() ? header : RestampedHeader(*it->second));
      if (it != entries_.end()) it->second->written_ = true;
    }
  }
  // Cuts off the old directory and end records. With the directory at 5000, 300 bytes long, and a
  // 22-byte end record, a file of 5322 bytes shrinks to 5000. From here until the commit the file
  // has no directory, so nothing may read it anew.
  if (file_->CanSeek() && !directory_.entries.empty()) {
    file_->SetSize(static_cast<int64_t>(directory_.offset));
  }
  for (const auto& entry : pending_) {
    // An entry can be pending and yet carried above, when Changed() is false for it; written_
    // keeps it from being added again.
    if (!entry->written_) WriteEntry(*entry);
  }
  CommitUpdate();
}

// Finishes the open stream, then the entries queued behind it, then the properties, and last the
// directory, which must list them all. Afterwards the package goes on with the new directory,
// without reading it back.
void ZipPackage::CommitUpdate() {
  CheckOpen();
  if (!updating_) Raise(37);
  if (writing_) writing_->Close();
  for (const auto& entry : update_list_) {
    writer_->Drop(entry->path_);
    WriteEntry(*entry);
  }
  update_list_.clear();
  // Must run while updating_ is still set: only then does MarkChanged pass the properties part to
  // the writer instead of pending_.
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
    // 45 stands for zip version 4.5, which ZIP64 needs; an entry at an offset of 5 GiB gets it,
    // one within the 32-bit limits keeps its value. With `fresh` cleared, the headers count as
    // read from a file in the next update.
    if (header.fresh && header.NeedsZip64()) header.made_by = header.needed = 45;
    header.fresh = false;
  }
  next.offset = writer_->DirectoryOffset();
  next.size = writer_->DirectorySize();
  directory_ = std::move(next);
  // After an update to a separate target the package lives on in that file, with its mode, and the
  // former one is closed.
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
    // Offsets and sizes may have moved, so the old header is fetched anew. The changed data now
    // lies in the file and its memory is released.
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
  // Entries made since Start are not in the snapshot; a holder of one is left with an object that
  // belongs to no package.
  for (const auto& [path, entry] : entries_) {
    entry->written_ = false;
    if (!snapshot_->entries.count(path)) entry->package_ = nullptr;
  }
  entries_ = std::move(snapshot_->entries);
  // The objects are alive, since the snapshot's map, now in entries_, owns them. The cast only
  // undoes the const of the key type.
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
  mimetype_conformant_ = snapshot_->mimetype_conformant;
  conformance_ = snapshot_->conformance;
  update_mode_ = mode_;
  // In place the target is the package's own file, which has to stay open.
  if (target_ != file_) target_->Close();
  target_.reset();
  writer_.reset();
  snapshot_.reset();
}

// The package continues in the new file afterwards, as CommitUpdate puts it in place of the old
// one.
void ZipPackage::SaveAs(const std::string& target, int mode) {
  BeginUpdate(target, mode);
  CommitUpdate();
}

// Writes nothing: pending changes and an uncommitted update are given up. Afterwards even a second
// Close raises 24.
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
  // Allows 65534 bytes, the most that Commit takes.
  if (key != kPropComment || text.size() >= 0xFFFF) Raise(22);
  directory_.comment = text;
  // No flag is needed during an update, because CommitUpdate passes on the comment as it then
  // stands.
  if (!updating_) modified_ = true;
}

void ZipPackage::LoadProperties() {
  if (properties_.Loaded() || !parser_ || GetEntryType(kPropertiesPart) != EntryKind::kFile) {
    return;
  }
  const std::string bytes = Fetch(kPropertiesPart, true, EntryKind::kFile)->Read();
  // If Load fails, the part does not count as loaded, and the next call tries again.
  if (properties_.Load(*parser_, bytes)) properties_.SetLoaded();
}

void ZipPackage::WriteProperties() {
  // An update that never asked for a property has not read the part yet; what it holds stays.
  LoadProperties();
  if (!properties_.HasEntryKeys()) {
    // No empty properties part is kept.
    if (GetEntryType(kPropertiesPart) == EntryKind::kFile) {
      Fetch(kPropertiesPart, true, EntryKind::kFile)->Delete();
    }
    return;
  }
  Fetch(kPropertiesPart, false, EntryKind::kFile)->Write(properties_.Document());
}

// Without a directory, lists the whole package; with one, its direct children. A pattern that is
// not empty raises 19.
std::vector<std::shared_ptr<ZipPkgEntry>> ZipPackage::GetEntries(const ZipPkgEntry* directory,
                                                                 std::string_view pattern) {
  CheckOpen();
  if (!pattern.empty()) Raise(19);
  std::vector<std::string> paths;
  for (const CentralHeader& header : directory_.entries) paths.push_back(header.path);
  // Pending entries that have a header are in the list already.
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
    // Under "OPS/", "OPS/a.css" has no further slash and is a file, while "OPS/img/1.png" has one
    // at 7 and stands for "OPS/img/". The set lets that folder through once, however many files it
    // holds.
    const size_t slash = path.find('/', prefix.size());
    if (slash == path.npos) {
      out.push_back(GetFile(path, false));
    } else if (children.insert(path.substr(0, slash + 1)).second) {
      // Need not exist, since a folder may show only in the paths of its files, with no header of
      // its own.
      out.push_back(GetDirectory(path.substr(0, slash + 1), false));
    }
  }
  return out;
}

}  // namespace zolf::pkg::zip
