// The revisions of a file that was updated, and what has happened to its objects since one of them.
#include <algorithm>
#include <limits>

#include "cos/objects/body_access.h"
#include "cos/reading/document_file.h"
#include "cos/reading/file_context.h"
#include "cos/reading/object_walk.h"
#include "cos/reading/xref_chain.h"
#include "io/files/file.h"
#include "runtime/error.h"

namespace zolf {
namespace {

// Newest first. The procedure that hears of them may save the document, so they are copied.
Vector<uint64_t> RevisionEnds(CosDoc doc) {
  CosFileContext& context = CosFileContext::Of(doc);
  Require(context.File() != nullptr);
  const XrefChain& sections = context.Sections();
  // A file that had to be rebuilt has no revisions to tell: the end of the file names none.
  Require(!sections.empty(), kErrNoStartXref);
  const XrefSection& newest = sections.front();
  std::optional<EOFSectionRec> newest_end = newest.end_marker;
  if (!newest_end) {
    // The end of the file may have arrived, or been written, since the chain was read.
    newest_end = FindLastEndMarker(context.Input());
    // The marker must name the section at the head of the chain. Both places are tried because
    // offset may point at white space, while keyword_position is where the section's first token
    // stands.
    Require(newest_end && (newest_end->startxref == newest.offset ||
                           newest_end->startxref == newest.keyword_position),
            kErrNoStartXref);
  }
  Vector<uint64_t> ends;
  for (const XrefSection& section : sections) {
    const std::optional<EOFSectionRec>& marker =
        &section == &newest ? newest_end : section.end_marker;
    // A marker closes its section only if it stands at or after the section's start. A section
    // with no such marker adds no end.
    if (marker && marker->position >= section.keyword_position) ends.push_back(marker->end);
  }
  return ends;
}

// Sorts objects by what became of them since a revision. Sections come newest first: the later
// ones fill written_later_, the revision's own take their matches out of it, and what remains was
// added.
class ModificationCollector {
 public:
  using List = Vector<CosModifiedObject>;

  explicit ModificationCollector(CosFileContext& context) : context_(context) {}

  void Collect(uint64_t revision_offset) {
    CollectNewObjects();
    // Once a section of the revision is reached, every older one counts as the revision's too,
    // wherever in the file it stands.
    bool is_later = true;
    for (const XrefSection& section : context_.Sections()) {
      if (section.offset < revision_offset) {
        is_later = false;
        seen_.clear();
      }
      WalkEntries(context_.Input(), section, [&](const XrefEntry& entry) {
        Require(entry.type != XrefEntry::Type::kOther, kErrMissingXref);
        if (!seen_.insert(entry.number).second || entry.type == XrefEntry::Type::kFree) return;
        is_later ? NoteLaterEntry(entry) : NoteEarlierEntry(entry);
      });
    }
    for (const auto& [number, generation] : written_later_) added.push_back({number, generation});
  }

  List added;
  List changed;
  List deleted;

 private:
  bool IsEdited(CosObj obj) const {
    // An object whose body is still unread cannot have been edited, so it is ruled out before its
    // change stamp is used.
    const Stored body = FindRecord(obj);
    return body && body->type != CosBody::kUnread && context_.NeedsSaving(obj, body->change_stamp);
  }

  void CollectNewObjects() {
    // Numbers are given out before the table is searched, because the search below finds new
    // objects by number. The set of reached objects ends cycles, and an object that is not loaded
    // ends its branch.
    CosObjSet reached;
    WalkObjectGraph(context_.doc()->root, [&](CosObj obj, bool /*weak*/) {
      if (!reached.insert(obj).second || !FindLoaded(obj)) return false;
      context_.AssignNumber(obj);
      return true;
    });
    context_.Objects().ForEach([&](uint32_t number, const InfoForObjInFile& record) {
      // Only numbers above the file's highest are judged here; Collect settles the lower ones from
      // the cross-reference entries.
      if (number > context_.layout.highest_number && IsEdited(record.handle)) {
        added.push_back({number, record.generation});
      }
    });
  }

  void NoteLaterEntry(const XrefEntry& entry) {
    const InfoForObjInFile* record = context_.FindRecord(entry.number);
    // The entry shows that the number was written later, the record whether it is still in use. An
    // object deleted since then is not noted.
    if (record && record->IsInUse()) written_later_.emplace(entry.number, entry.Generation());
  }

  // A number reused under a new generation counts twice. If 7 had generation 0 in the revision and
  // has 1 now, 7/0 goes to deleted, while 7/1 stays in written_later_ and ends up in added.
  void NoteEarlierEntry(const XrefEntry& entry) {
    const CosModifiedObject object{entry.number, entry.Generation()};
    const InfoForObjInFile* record = context_.FindRecord(entry.number);
    if (!record || !record->IsInUse() || record->generation != object.generation) {
      deleted.push_back(object);
    } else if (written_later_.erase(entry.number) > 0 || IsEdited(record->handle)) {
      changed.push_back(object);
    }
  }

  CosFileContext& context_;
  HashSet<uint32_t> seen_;
  Map<uint32_t, uint16_t> written_later_;  // and not known to be in the revision too
};

using HostList = Block<CosModifiedObject>;

// Gives null for an empty list instead of asking for a block of no bytes.
HostList CopyForHost(const ModificationCollector::List& list) {
  if (list.empty()) return nullptr;
  HostList copy(static_cast<CosModifiedObject*>(KSmallocOrRaise(list.size() * sizeof list[0])));
  std::copy(list.begin(), list.end(), copy.get());
  return copy;
}

}  // namespace

void CosDocCollectModifications(CosDoc doc, CosDocModificationsRec* modifications) {
  CosFileContext& context = CosFileContext::Of(doc);
  Require(modifications != nullptr);
  if (context.Sections().empty()) return;
  ModificationCollector collector(context);
  collector.Collect(modifications->revision_offset);

  // All three copies exist before any is released into the record, so an allocation that raises
  // leaves the caller's record as it was.
  HostList added = CopyForHost(collector.added);
  HostList changed = CopyForHost(collector.changed);
  HostList deleted = CopyForHost(collector.deleted);
  *modifications = {modifications->revision_offset,
                    added.release(),
                    static_cast<uint32_t>(collector.added.size()),
                    changed.release(),
                    static_cast<uint32_t>(collector.changed.size()),
                    deleted.release(),
                    static_cast<uint32_t>(collector.deleted.size())};
}

}  // namespace zolf

using namespace zolf;

KSBool CosDocEnumEOFs(CosDoc doc, CosDocEnumEOFsProc proc, void* client_data) {
  return Guard([&] {
    Require(proc && CosDocHasFile(doc));
    // The procedure takes 32-bit positions. With the file no longer than the largest int32_t, the
    // cast of each end below loses nothing.
    Require(KSFileGetEOF64(CosDocGetFile(doc)) <= std::numeric_limits<int32_t>::max(),
            kErrFileGeneral);
    const Vector<uint64_t> ends = RevisionEnds(doc);
    // The first false from the procedure stops the enumeration and becomes the result; with no
    // ends at all the result is true.
    return std::all_of(ends.begin(), ends.end(), [&](uint64_t end) {
      return proc(doc, static_cast<int32_t>(end), client_data);
    });
  });
}

KSBool CosDocEnumEOFs64(CosDoc doc, CosDocEnumEOFsProc64 proc, void* client_data) {
  return Guard([&] {
    Require(proc != nullptr);
    const Vector<uint64_t> ends = RevisionEnds(doc);
    return std::all_of(ends.begin(), ends.end(),
                       [&](uint64_t end) { return proc(doc, end, client_data); });
  });
}
