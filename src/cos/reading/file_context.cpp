/*
 * Ties the object numbers of a PDF file to object handles and reads the objects' bodies when they
 * are needed. ObjectFor answers a reference with a handle without reading the object; Load later
 * parses it at its offset or has its object stream loaded. Some answers stay open for a while: the
 * main cross-reference section may still be awaited, object streams may be locked until the key is
 * set, and a reference may name nothing, which shows only on first use. Most look-ups go through
 * FindRecord, which settles what it can first.
 */
#include "cos/reading/file_context.h"

#include <utility>

#include "cos/objects/body_access.h"
#include "cos/objects/document_access.h"
#include "cos/objects/loading.h"
#include "cos/reading/collections.h"
#include "cos/reading/damage.h"
#include "cos/reading/object_stream.h"
#include "cos/reading/object_streams_ahead.h"
#include "io/files/file.h"
#include "runtime/error.h"

namespace zolf {

using State = InfoForObjInFile::State;

std::unique_ptr<CosBacking> NewCosBacking(CosDoc doc) {
  return std::make_unique<CosFileContext>(doc);
}

CosFileContext& CosFileContext::Of(CosDoc doc) {
  return static_cast<CosFileContext&>(Checked(doc).Backing());
}

CosFileContext::CosFileContext(CosDoc doc) : doc_(doc) {}

CosFileContext::~CosFileContext() { SetFile(nullptr); }

void CosFileContext::SetFile(KSFile file) {
  ahead.reset();
  input_.reset();
  // Setting the same file again only drops the readers and keeps the ownership as it was.
  // Otherwise an owned file is closed, after the readers that used it are gone.
  if (file == file_) return;
  // The file was only read, so nothing is lost if closing it fails.
  if (std::exchange(owns_file_, false)) Try([this] { KSFileClose(file_); });
  file_ = file;
}

FileCursor& CosFileContext::Input() {
  if (!input_) {
    Require(file_ != nullptr);
    // The cursor keeps the base offset of this moment, so a later change of the offset takes
    // effect only once input_ has been reset.
    input_.emplace(file_, layout.base_offset);
  }
  return *input_;
}

void CosFileContext::DropBuffers() {
  input_.reset();
  sections_.reset();
}

uint32_t CosFileContext::MinimumVersion() const {
  return PdfVersion::Make(1, layout.newest_is_stream ? 5 : 0).Pack();
}

void CosFileContext::Reset() {
  ahead.reset();
  awaited_.reset();
  main_section_.reset();
  // The awaited set is already gone, so no look-up made while objects are destroyed can set off
  // reading the main section. The tables are emptied afterwards, since freeing an object looks up
  // its number there.
  ForEachIndirect(doc_, [](Stored object) { CosObjDestroy(object.obj); });
  doc_->root = doc_->info = crypt.encrypt_dict = kCosNullObj;
  layout = {.base_offset = layout.base_offset, .header_version = layout.header_version};
  objects_ = {};
  sections_.reset();
  deferred_.reset();
  deferred_read_ = {};
  deferred_stream_.reset();
  unindexed_streams_.clear();
  unanswered_.clear();
  doomed_.clear();
  known_absent_.clear();
}

CosObj CosFileContext::Declare(uint32_t number, Record& record) {
  if (record.handle == kCosNullObj) objects_.Bind(number, CosDeclareIndirect(doc_));
  return record.handle;
}

CosObj CosFileContext::ObjectFor(FileObjNumAndGen id) {
  if (awaited_ && id.generation == 0 && id.number <= layout.highest_number) {
    if (id.number == 0) return kCosNullObj;
    // A mere reference is no reason to wait for the main section.
    if (!objects_.Find(id.number)) {
      awaited_->insert(id.number);
      // The placeholder record lets a handle be given out now. Because the number is in awaited_,
      // Enter may later replace the record with the main section's entry, and it keeps the handle.
      objects_.At(id.number) = {.state = State::kOmitted};
    }
    if (awaited_->contains(id.number)) return Declare(id.number, objects_.At(id.number));
  }
  Record* record = FindRecord(id.number);
  // Only generation 0 qualifies, as objects in object streams have no other.
  if (HasUnindexedStreams() && id.number != 0 && id.generation == 0 &&
      !(record && record->IsInUse())) {
    // It may yet turn up in an object stream.
    record = &(objects_.At(id.number) = {.state = State::kOmitted});
  }
  if (layout.rebuilt && !record && id.number != 0) {
    // The scan found all there is, so the object is missing; the reference still takes its
    // number, above the highest too, and reads as null.
    record = &(objects_.At(id.number) = {
                   .generation = id.generation, .state = State::kOmitted, .unanswered = true});
  }
  // The generation must match too: a reference to 12 1 does not get the object 12 0, but goes on
  // to the placeholders below.
  if (record && record->IsInUse() && record->generation == id.generation) {
    return Declare(id.number, *record);
  }
  // Like any reference, it names an object until that is first used: only then does the file
  // turn out to have none.
  if (id.number == 0 || id.number > objects_.highest() || known_absent_.contains(id.number)) {
    return kCosNullObj;
  }
  // The key joins number and generation, so 12 1 becomes 12 * 65536 + 1 = 786433. Repeated
  // references share one handle, and doomed_ leads from that handle back to the key.
  CosObj& unanswered = unanswered_[uint64_t{id.number} << 16 | id.generation];
  if (unanswered == kCosNullObj) {
    unanswered = CosDeclareIndirect(doc_);
    doomed_.emplace(unanswered, uint64_t{id.number} << 16 | id.generation);
  }
  return unanswered;
}

bool CosFileContext::IsUnanswered(uint32_t number) {
  const Record* record = FindRecord(number);
  // This flag is set for missing objects of a rebuilt file. The handles in unanswered_ have no
  // record and are not covered here.
  return record && record->unanswered;
}

CosObj CosFileContext::ObjectNumbered(uint32_t number) {
  Record* record = FindRecord(number);
  return record && record->IsInUse() ? Declare(number, *record) : kCosNullObj;
}

void CosFileContext::DeclareAll() {
  Objects().ForEach([this](uint32_t number, Record& record) {
    if (record.IsInFile()) Declare(number, record);
  });
  // A reference that nothing answers is no object of the file, so a walk over them all finds out.
  Vector<CosObj> unanswered;
  // Loading such a handle can lead to its removal from doomed_, so the handles are copied before
  // the loop that loads them.
  for (const auto& [obj, key] : doomed_) unanswered.push_back(obj);
  for (const CosObj obj : unanswered) FindLoaded(obj);
}

FileObjNumAndGen CosFileContext::NumberOf(CosObj obj) {
  const uint32_t number = objects_.NumberOf(obj);
  if (number == 0) return {};
  return {number, objects_.Find(number)->generation};
}

FileObjNumAndGen CosFileContext::GiveNumber(CosObj obj, uint32_t number) {
  objects_.Bind(number, obj);
  // The record keeps its generation, so an object that takes over a free number also takes the
  // generation of the free entry.
  Record& record = objects_.At(number);
  record.state = State::kOmitted;
  return {number, record.generation};
}

FileObjNumAndGen CosFileContext::AssignNumber(CosObj obj) {
  if (const FileObjNumAndGen id = NumberOf(obj); id.number != 0) return id;
  // An object stream that cannot be read yet may hold any number that is not known to be taken.
  IndexObjectStreamsIfPossible();
  return GiveNumber(obj, objects_.TakeNewNumber());
}

FileObjNumAndGen CosFileContext::AssignFreeNumber(CosObj obj) {
  if (const FileObjNumAndGen id = NumberOf(obj); id.number != 0) return id;
  Record* head = FindRecord(0);
  // Record 0 heads the list of free numbers. If it links to 7 and 7 links to 9, the object gets 7
  // and record 0 then links to 9. An empty list, or an entry that is not free or has used up its
  // generations, leads to a new number instead.
  const uint32_t number = head ? head->link : 0;
  const Record* first = number != 0 ? FindRecord(number) : nullptr;
  if (!first || first->state != State::kFree || first->generation == kMaxGeneration) {
    return AssignNumber(obj);
  }
  head->link = first->link;
  return GiveNumber(obj, number);
}

void CosFileContext::WillFree(CosObj obj) {
  LeaveCollection(obj);
  const uint32_t number = objects_.NumberOf(obj);
  if (number == 0) {
    // This needs the entry in doomed_ to find the key, so it must run before the erase.
    ForgetUnanswered(obj);
    doomed_.erase(obj);
    return;
  }
  Record& record = *objects_.Find(number);
  // A number still awaited may be in the main section, so it counts as in the file. Erasing it
  // from awaited_ also keeps Enter from bringing the object back when that section is read.
  const bool is_in_file = record.IsInFile() || (awaited_ && awaited_->erase(number));
  record = {.generation = record.generation,
            .state = is_in_file ? State::kDestroyed : State::kFree};
  // The file still holds the object: only a save can take it out, so the document has changed.
  if (is_in_file) CosDocMarkDirty(doc_, true);
}

bool CosFileContext::IsReadable(const Record& record) {
  if (record.state != State::kCompressed) return record.IsInFile();
  // A compressed object can be read only while its stream is still at an offset; once the stream
  // is destroyed or replaced, the member has to be saved anew.
  const Record* stream = FindRecord(record.link);
  return stream && stream->state == State::kAtOffset;
}

bool CosFileContext::NeedsSaving(CosObj obj, uint64_t change_stamp) {
  const uint32_t number = objects_.NumberOf(obj);
  if (number == 0) return true;
  const Record& record = *FindRecord(number);
  return change_stamp > record.stamp || !IsReadable(record);
}

std::optional<CosFilePlace> CosFileContext::PlaceOf(CosObj obj, bool with_length) {
  const uint32_t number = objects_.NumberOf(obj);
  Record* record = number != 0 ? FindRecord(number) : nullptr;
  if (!record || !IsReadable(*record)) return std::nullopt;
  if (record->state == State::kCompressed) {
    return CosFilePlace{.object_stream = ObjectFor({record->link, 0})};
  }
  if (!with_length) return CosFilePlace{.offset = record->offset};

  // An end of 0 means not known yet; once found it is kept in the record. If the end of a stream
  // object cannot be found, the start of its data is taken instead.
  if (record->end == 0) {
    ParsedTree tree;
    const IndirectObject object = ParseAt(number, *record, tree);
    record->end = object.data_start ? SkipStreamObject(Input(), object).value_or(*object.data_start)
                                    : object.end;
  }
  return CosFilePlace{.offset = record->offset, .length = record->end - record->offset};
}

IndirectObject CosFileContext::ParseAt(uint32_t number, const Record& record, ParsedTree& tree) {
  Input().Seek(record.offset);
  CosTokenSource source(Input());
  const IndirectObject object = CosParseIndirectObject(source, tree);
  // A wrong offset may land on another object, so the label found there must match both number and
  // generation.
  Require(object.id == FileObjNumAndGen{number, record.generation}, kErrBadObjectLabel);
  return object;
}

LoadBuffers CosFileContext::TakeBuffers() {
  if (spare_buffers_.empty()) return {};
  LoadBuffers buffers = std::move(spare_buffers_.back());
  spare_buffers_.pop_back();
  return buffers;
}

void CosFileContext::LoadAt(uint32_t number, Record& record) {
  LoadBuffers buffers = TakeBuffers();
  const IndirectObject object = ParseAt(number, record, buffers.tree);
  record.offset = object.start;
  // A stream gives no end here, so PlaceOf works it out when a length is asked for.
  if (object.end != 0) record.end = object.end;

  // The encryption dictionary and cross-reference streams are never encrypted, so decrypting them
  // would spoil them.
  const bool in_clear = record.handle == crypt.encrypt_dict ||
                        (object.data_start && object.value.Find("Type").IsName("XRef"));
  ObjectBuilder builder(*this, buffers, in_clear ? nullptr : crypt.cipher.get(), object.id);
  if (object.data_start) {
    builder.FillStream(record.handle, object);
  } else {
    builder.Fill(record.handle, object.value);
  }
  GiveBack(std::move(buffers));
}

void CosFileContext::Load(CosObj obj) {
  IndexObjectStreamsIfPossible();
  const uint32_t number = objects_.NumberOf(obj);
  if (number == 0) return ForgetUnanswered(obj);
  Record& record = *FindRecord(number);
  if (record.state == State::kAtOffset) {
    LoadAt(number, record);
  } else if (record.state == State::kCompressed) {
    CosObjStmLoadAll(*this, record);
  } else {
    // Calling it null now would stand after the key is known.
    Require(!HasUnindexedStreams(), kErrInvalidObject);
  }
}

void CosFileContext::ForgetUnanswered(CosObj obj) {
  const auto doomed = doomed_.find(obj);
  if (doomed == doomed_.end()) return;
  // Shifting the key back gives the number: 786433 >> 16 is 12. From now on ObjectFor returns null
  // for it instead of making another placeholder. The entry in doomed_ stays until WillFree erases
  // it.
  known_absent_.insert(static_cast<uint32_t>(doomed->second >> 16));
  unanswered_.erase(doomed->second);
}

void CosFileContext::IndexObjectStreamsLater(Vector<uint32_t> numbers) {
  unindexed_streams_ = std::move(numbers);
  IndexObjectStreamsIfPossible();
}

void CosFileContext::IndexObjectStreamsIfPossible() {
  if (!HasUnindexedStreams() || IsStillLocked(crypt)) return;
  // The list is emptied before the loop because FindRecord calls this method again; a look-up
  // during indexing would otherwise start it all over.
  for (uint32_t number : std::exchange(unindexed_streams_, {})) {
    // A damaged stream is passed over, and the ones after it are still indexed.
    TryDamaged([&] { IndexObjectStream(*this, number); });
  }
}

}  // namespace zolf
