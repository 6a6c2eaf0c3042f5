// What one file says of each object number, and which object of the document bears that number.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "runtime/containers.h"
#include "runtime/memory.h"
#include "syntax/parsed_object.h"
#include "zolf/cos.h"

namespace zolf {

struct InfoForObjInFile {
  enum class State : uint8_t {
    kEmpty,       // no section lists the number
    kFree,        // `link` is the next free number
    kAtOffset,    // defined at `offset`
    kCompressed,  // member `index` of the object stream numbered `link`
    kOmitted,     // the number is taken, but the file does not hold the object
    kDestroyed,   // the file holds the object, but the document no longer does
  };

  bool IsInFile() const { return state == State::kAtOffset || state == State::kCompressed; }
  bool IsInUse() const { return IsInFile() || state == State::kOmitted; }

  CosObj handle = 0;  // null until something refers to the object
  uint64_t offset = 0;
  uint64_t end = 0;    // past "endobj"; 0 while it is not known
  uint64_t stamp = 0;  // the document's change counter when the object was last written
  uint32_t link = 0;
  uint32_t index = 0;
  uint16_t generation = 0;
  State state = State::kEmpty;
  // What decoding an object stream showed, in its own record and in those of its members. It saves
  // decoding the stream again for each member that is damaged or missing.
  bool visited : 1 = false;
  // Taken by a reference that a repaired file was found to hold no object for.
  bool unanswered : 1 = false;
  KSErrorCode failure = kNoError;
};
// A large file has a record for each of its numbers, and every one of them lives as long as the
// document: the flags share a byte so that a record takes six words.
static_assert(sizeof(InfoForObjInFile) == 48);

// Takes memory in proportion to the numbers in use. Records never move.
class ObjectTable {
 public:
  using Record = InfoForObjInFile;

  // Null for an empty record.
  Record* Find(uint32_t number) const {
    Page* page = FindPage(number / kPageSize);
    Record* record = page ? &page->records[number % kPageSize] : nullptr;
    return record && record->state != Record::State::kEmpty ? record : nullptr;
  }
  // Makes room for the record, and raises the highest number to it.
  Record& At(uint32_t number) {
    Page* page = FindPage(number / kPageSize);
    if (!page) page = &AddPage(number / kPageSize);
    GrowHighest(number);
    return page->records[number % kPageSize];
  }
  // The first number above `number` whose record is not empty; 0 when there is none.
  uint32_t NextAfter(uint32_t number) const;

  // Calls `visit(number, record)` in ascending order, leaving out number 0. It may add records.
  template <typename Visitor>
  void ForEach(Visitor visit) const {
    for (uint32_t number = NextAfter(0); number != 0; number = NextAfter(number)) {
      visit(number, *Find(number));
    }
  }

  uint32_t highest() const { return highest_; }
  void GrowHighest(uint32_t number) { highest_ = std::max(highest_, number); }
  uint32_t CountInUse() const;
  // Takes the number after the highest.
  uint32_t TakeNewNumber();
  // Whether listing every number up to the highest would be mostly padding.
  bool IsSparse() const;

  // 0 for an object that has no number here.
  uint32_t NumberOf(CosObj object) const;
  void Bind(uint32_t number, CosObj object);

 private:
  static constexpr uint32_t kPageSize = 64;
  // These pages hold all the objects that the standard asks readers to cope with (Annex C).
  static constexpr uint32_t kNearPages = (1 << 23) / kPageSize;

  struct Page : KSAlloc {
    std::array<Record, kPageSize> records;
  };

  Page* FindPage(uint32_t index) const {
    return index < near_pages_.size() ? near_pages_[index].get() : FindFarPage(index);
  }
  Page* FindFarPage(uint32_t index) const;
  Page& AddPage(uint32_t index);

  Vector<std::unique_ptr<Page>> near_pages_;
  Map<uint32_t, std::unique_ptr<Page>> far_pages_;
  size_t page_count_ = 0;
  // By the object's index in the document's store. An entry counts only while the record agrees.
  Vector<uint32_t> numbers_;
  uint32_t highest_ = 0;
};

}  // namespace zolf
