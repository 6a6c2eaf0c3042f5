// The file behind a document: its structure, and the reading of each object on first use.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "cos/objects/backing.h"
#include "cos/objects/version.h"
#include "cos/objects/views.h"
#include "cos/reading/file_cursor.h"
#include "cos/reading/object_builder.h"
#include "cos/reading/object_table.h"
#include "cos/reading/xref_chain.h"
#include "cos/reading/xref_stream_reader.h"
#include "cos/reading/xref_table_reader.h"

namespace zolf {

class ObjectStreamsAhead;

struct FileLayout {
  uint32_t base_offset = 0;  // where the header is
  PdfVersion header_version;
  // That of an update file laid over the file, which stands for the header's from then on.
  std::optional<PdfVersion> update_version;
  // Absent when there is no cross-reference data that an update could build on.
  std::optional<EOFSectionRec> last_marker;
  uint32_t highest_number = 0;  // that its cross-reference data covers
  bool newest_is_stream = false;
  bool hybrid = false;
  bool rebuilt = false;   // the objects were found by scanning
  bool repaired = false;  // and so was the catalog
};

// The main cross-reference section of a linearized file, as the first-page section names it
// (ISO 32000-1, F.3), while the context was opened at the first-page section.
struct MainXrefSection {
  uint64_t offset = 0;  // the first-page trailer's /Prev
  bool is_stream = false;
  uint32_t highest = 0;  // the numbers that come before the first-page section's
  // Where its entries lie is known: a table's once the lines that open it have been read, a
  // stream's once the context has read the section.
  bool loaded = false;
  uint64_t data_position = 0;  // of the first entry, or of the stream's data
  uint32_t entry_width = 0;
  uint64_t extent = 0;  // the bytes that hold the entries
};

// What a PDF file is taken for when its header does not say.
inline constexpr PdfVersion kUnknownPdfVersion = {1, 7, 11};

inline bool HaveSameNumbers(PdfVersion a, PdfVersion b) {
  return a.major == b.major && a.minor == b.minor;
}

// Whether the file is encrypted and its key unknown, so that data is read just as it is stored.
inline bool IsStillLocked(const CosCryptParams& file) {
  return file.encrypt_dict != kCosNullObj && !file.cipher;
}

class CosFileContext final : public CosBacking {
 public:
  using Record = InfoForObjInFile;

  // Raises kErrBadParameter for null.
  static CosFileContext& Of(CosDoc doc);

  explicit CosFileContext(CosDoc doc);
  ~CosFileContext() override;

  void Load(CosObj obj) override;
  bool Provides(CosObj obj) override { return !doomed_.contains(obj); }
  void WillFree(CosObj obj) override;
  FileObjNumAndGen AssignNumber(CosObj obj) override;
  bool IsUnanswered(uint32_t number) override;
  FileObjNumAndGen NumberOf(CosObj obj) override;
  CosObj ObjectNumbered(uint32_t number) override;
  void DeclareAll() override;
  uint64_t NumberingSize(uint64_t unnumbered) override {
    return uint64_t{objects_.highest()} + 1 + unnumbered;
  }
  uint64_t NumberedCount() override { return Objects().CountInUse(); }
  std::optional<CosFilePlace> PlaceOf(CosObj obj, bool with_length) override;
  bool NeedsSaving(CosObj obj, uint64_t change_stamp) override;
  KSFile File() const override { return file_; }
  uint32_t HeaderVersion() const override {
    return layout.update_version.value_or(layout.header_version).Pack();
  }
  uint32_t MinimumVersion() const override;

  CosDoc doc() const { return doc_; }

  // Closes the previous file if it was owned.
  void SetFile(KSFile file);
  // The file is now closed when the context is done with it.
  void OwnFile() { owns_file_ = true; }
  FileCursor& Input();
  // Must follow a write to the file, or a change of the layout.
  void DropBuffers();

  // Reads the chain that `last_marker` begins, and settles the records from it.
  void ReadCrossReferences(const EOFSectionRec& last_marker);
  // Reads only the first-page section of a linearized file, and returns it. The rest is read when
  // an object that it lists is first needed.
  XrefSection ReadFirstPageSection(uint64_t offset);
  // Empty for a file without cross-reference data.
  const XrefChain& Sections();
  // Null unless the context began at a linearized file's first-page section.
  const std::optional<MainXrefSection>& MainSection() const { return main_section_; }
  // The main section's data position, once a table's opening lines have been read for it; they
  // may raise kErrBytesNotReady. 0 without a main section, or for a stream the context has not
  // read yet.
  uint64_t MainSectionDataPosition();
  // Forgets the file's structure and destroys every object, so that it can be read afresh.
  void Reset();

  // Null for a number that the file does not list.
  Record* FindRecord(uint32_t number);
  // With every record settled.
  ObjectTable& Objects();
  // What a reference stands for: an object, which may be unread, or null.
  CosObj ObjectFor(FileObjNumAndGen id);
  // As AssignNumber, but prefers a number from the file's free list.
  FileObjNumAndGen AssignFreeNumber(CosObj obj);
  // Whether the file holds the object in a way that can still be read.
  bool IsReadable(const Record& record);

  // A repair found these object streams. Their members are entered as soon as they can be read,
  // which in an encrypted file is once the key is known.
  void IndexObjectStreamsLater(Vector<uint32_t> numbers);
  bool HasUnindexedStreams() const { return !unindexed_streams_.empty(); }

  // Buffers for a load, with the room and names that an earlier one left in them; a load gives
  // them back when it has done.
  LoadBuffers TakeBuffers();
  void GiveBack(LoadBuffers buffers) { spare_buffers_.push_back(std::move(buffers)); }

  FileLayout layout;
  // Set before opening, to begin at that section of a linearized file.
  std::optional<uint64_t> first_page_section;
  // Whether the caller lets opening repair the file; damage met later never starts a repair.
  bool may_repair = true;
  // While a reader that loads most objects wants them: another file or layout ends it.
  std::unique_ptr<ObjectStreamsAhead> ahead;

 private:
  void Settle(const XrefEntry& entry);
  void WarnOf(const XrefEntry& entry);
  void Enter(const XrefEntry& entry);
  void DeferStream(const XrefSection& section);
  void ReadMainSection();
  void NoteMainSection();
  void SettleDeferred(uint32_t skip, uint32_t count);
  void SettleDeferredAround(uint32_t index);
  void IndexObjectStreamsIfPossible();
  CosObj Declare(uint32_t number, Record& record);
  // A handle given to a reference that the file does not answer is not for reuse once used.
  void ForgetUnanswered(CosObj obj);
  FileObjNumAndGen GiveNumber(CosObj obj, uint32_t number);

  // Leaves the input after the object, or at its stream data.
  IndirectObject ParseAt(uint32_t number, const Record& record, ParsedTree& tree);
  void LoadAt(uint32_t number, Record& record);

  const CosDoc doc_;
  KSFile file_ = nullptr;
  bool owns_file_ = false;
  std::optional<FileCursor> input_;
  std::optional<XrefChain> sections_;
  ObjectTable objects_;
  // A large oldest table is read a window at a time, as its numbers are asked for, each entry
  // once.
  std::optional<XrefSubsection> deferred_;
  XrefReadSet deferred_read_;
  // A large oldest stream, once its entries have been checked, gives a record to each number only
  // when that number is asked for.
  std::optional<XrefStreamEntries> deferred_stream_;
  // While only the first-page section has been read: the other numbers that objects refer to.
  // Their records hold a handle and nothing else.
  std::optional<HashSet<uint32_t>> awaited_;
  std::optional<MainXrefSection> main_section_;
  Vector<uint32_t> unindexed_streams_;
  // Handles given to references that no object of the file answers, by number and generation.
  // Each is freed on its first use, after which its number reads as null.
  HashMap<uint64_t, CosObj> unanswered_;
  HashMap<CosObj, uint64_t, CosObjHasher> doomed_;
  HashSet<uint32_t> known_absent_;
  // Spare buffers of finished loads. One load can start another, so there may be several.
  Vector<LoadBuffers> spare_buffers_;
};

}  // namespace zolf
