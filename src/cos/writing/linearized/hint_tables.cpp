/*
 * Encodes the plan's numbers, positions and lengths as bit-packed hint tables, one behind the
 * other in a single buffer. The groups of the first page and of the shared objects are numbered
 * first, because later tables refer to them by index. A table with items gathers them in columns,
 * writes a header with bit widths and, for some columns, the least value, and then writes the
 * items column by column. A table with a key also notes its offset in the buffer, for the hint
 * stream's dictionary.
 */
#include "cos/writing/linearized/hint_tables.h"

#include <algorithm>
#include <bit>
#include <span>

#include "cos/objects/views.h"

namespace zolf {
namespace {

// One item of a table, for each of its entries.
class Column {
 public:
  void Add(size_t value) { values_.push_back(static_cast<uint32_t>(value)); }
  // Stores the values as differences from the least, and returns that.
  uint32_t SubtractLeast() {
    // The values 7, 5 and 12 become 2, 0 and 7, and 5 is returned. Width() then gives 3 bits
    // instead of 4, so it has to be asked for afterwards.
    const uint32_t least = values_.empty() ? 0 : *std::ranges::min_element(values_);
    for (uint32_t& value : values_) value -= least;
    return least;
  }
  uint32_t Width() const {
    // This is 0 when there are no values or all are 0, and WriteItems then adds no bytes.
    return values_.empty() ? 0 : std::bit_width(*std::ranges::max_element(values_));
  }
  uint32_t size() const { return static_cast<uint32_t>(values_.size()); }
  std::span<const uint32_t> values() const { return values_; }

 private:
  Vector<uint32_t> values_;
};

class HintTableBuilder {
 public:
  HintTableBuilder(const LinC& plan, uint32_t origin) : plan_(plan), origin_(origin) {}

  HintTables Build() {
    // Comes first because AddReferences looks objects up in the groups. The page offsets follow at
    // offset 0, as the table that has no entry.
    ListSharedGroups();
    WritePageOffsets();
    WriteSharedObjects();
    WriteThumbnails();
    WriteGeneric("O", plan_.outlines);
    WriteGeneric("A", plan_.threads);
    WriteExtendedGeneric("V", plan_.form);
    WriteGeneric("E", plan_.destinations);
    WriteGeneric("L", plan_.page_labels);
    WriteExtendedGeneric("C", plan_.structure);
    WriteExtendedGeneric("R", plan_.renditions);
    WriteExtendedGeneric("", plan_.media_clips);  // the standard has no key for it
    WriteEmbeddedFiles();
    WriteGeneric("I", plan_.info);
    // The tables are moved out, so a builder serves for one call.
    return std::move(tables_);
  }

 private:
  void Write16(uint32_t value) {
    tables_.data.push_back(static_cast<uint8_t>(value >> 8));
    tables_.data.push_back(static_cast<uint8_t>(value));
  }

  void Write32(uint32_t value) {
    Write16(value >> 16);
    Write16(value);
  }

  // Most significant bit first, padded to a whole byte.
  void WriteItems(const Column& column, uint32_t width) {
    uint64_t pending = 0;
    uint32_t bits = 0;
    for (const uint32_t value : column.values()) {
      // A value must fit the width, or it would run into the bits before it. At most 7 bits are
      // left over from earlier values, so 64 bits are ample. The values 5 and 3 in 3 bits each
      // give 101011, which is padded to 10101100.
      pending = pending << width | value;
      for (bits += width; bits >= 8; bits -= 8) {
        tables_.data.push_back(static_cast<uint8_t>(pending >> (bits - 8)));
      }
    }
    if (bits > 0) tables_.data.push_back(static_cast<uint8_t>(pending << (8 - bits)));
  }
  void WriteItems(const Column& column) { WriteItems(column, column.Width()); }

  void BeginTable(std::string_view key) {
    if (!key.empty()) tables_.entries.push_back({key, tables_.data.size()});
  }

  uint32_t Location(const LinCollection& collection) const {
    // The hint stream's own length is not included in the origin, so these are not the real
    // positions behind it.
    return collection.units.empty() ? 0 : origin_ + collection.units.front().start;
  }

  void WriteStart(const LinCollection& collection) {
    Write32(collection.FirstNumber());
    Write32(Location(collection));
  }

  void WriteExtent(const LinCollection& collection) {
    WriteStart(collection);
    Write32(collection.Count());
    Write32(collection.Length());
  }

  // Every unit is a group of its own, and an object stream stands for its members.
  void AddSharedGroups(const LinCollection& collection) {
    for (const LinUnit& unit : collection.units) {
      // The index is read before the length is added below. Two single objects and a stream with
      // three members give groups 0, 1 and 2, and all three members map to 2.
      if (unit.members.empty()) group_of_[unit.obj] = group_lengths_.size();
      for (const CosObj member : unit.members) group_of_[member] = group_lengths_.size();
      group_lengths_.Add(unit.length);
    }
  }

  void ListSharedGroups() {
    AddSharedGroups(plan_.pages.front());
    if (plan_.outlines_in_first_page) AddSharedGroups(plan_.outlines);
    // Groups below this index lie with the first page, and the shared ones follow.
    first_page_groups_ = group_lengths_.size();
    AddSharedGroups(plan_.shared);
    // One slot for each group, at first null, so the list of groups must be complete by now.
    last_user_.resize(group_lengths_.size());
  }

  // Adds each group that the collection uses, once, and returns how many there are.
  uint32_t AddReferences(const LinCollection& user, Column& groups, Column& numerators) {
    const uint32_t before = groups.size();
    for (const LinSORefRec& reference : user.references) {
      const auto group = group_of_.find(reference.obj);
      // Objects outside the groups are skipped. A group whose last user is this same collection
      // has been added already, which works because one user is finished before the next begins.
      // References to groups 4, 4 and 7 add 4 and 7 and return 2, and the numerator of the first
      // reference to group 4 is kept.
      if (group == group_of_.end() || std::exchange(last_user_[group->second], &user) == &user) {
        continue;
      }
      groups.Add(group->second);
      numerators.Add(reference.numerator);
    }
    return groups.size() - before;
  }

  // Tables F.3 and F.4. A page's content is taken to be as long as the page.
  void WritePageOffsets() {
    Column counts, lengths, reference_counts, groups, numerators;
    counts.Add(first_page_groups_);
    lengths.Add(plan_.pages.front().Length() +
                (plan_.outlines_in_first_page ? plan_.outlines.Length() : 0));
    // The first page lists no references, though its groups are in the shared object table.
    reference_counts.Add(0);
    for (const LinPage& page : std::span(plan_.pages).subspan(1)) {
      counts.Add(page.Count());
      lengths.Add(page.Length());
      reference_counts.Add(AddReferences(page, groups, numerators));
    }

    // This also reduces the column in place, so the width below is that of the differences. Counts
    // of 12, 5 and 9 give a least of 5 and the items 7, 0 and 4 in 3 bits.
    Write32(counts.SubtractLeast());
    Write32(Location(plan_.pages.front()));
    Write16(counts.Width());
    Write32(lengths.SubtractLeast());
    Write16(lengths.Width());
    Write32(0);  // the least offset of a page's content
    Write16(0);
    Write32(0);  // the least length of a page's content
    Write16(lengths.Width());
    Write16(reference_counts.Width());
    Write16(groups.Width());
    Write16(kHintNumeratorBits);
    Write16(kHintDenominator);
    // All pages' values of one item come before the next item, and each column ends on a whole
    // byte.
    for (const Column* column : {&counts, &lengths, &reference_counts, &groups}) {
      WriteItems(*column);
    }
    WriteItems(numerators, kHintNumeratorBits);
    WriteItems(lengths);
  }

  // Tables F.5 and F.6.
  void WriteSharedObjects() {
    BeginTable("S");
    WriteStart(plan_.shared);
    Write32(first_page_groups_);
    Write32(group_lengths_.size());
    Write16(0);  // the bits for a group's number of objects
    // The lengths are reduced here for good; later tables use only the mapping of objects to
    // groups.
    Write32(group_lengths_.SubtractLeast());
    Write16(group_lengths_.Width());
    WriteItems(group_lengths_);
    // One bit for each group, all left at 0 by the resize below. Nine groups take two bytes.
    const size_t signature_flag_bytes = (group_lengths_.size() + 7) / 8;
    tables_.data.resize(tables_.data.size() + signature_flag_bytes);
  }

  // Tables F.7 and F.8.
  void WriteThumbnails() {
    std::span<const LinUnit> units = plan_.thumbnails.units;
    if (units.empty()) return;
    Column preceding, counts, lengths;
    uint32_t pages_without = 0;
    for (const LinPage& page : plan_.pages) {
      // The units lie in page order, and each page takes its share from the front. Thumbnails are
      // never packed into object streams, so a unit is one object. The limit guards against a page
      // that claims more than are left.
      const size_t count = std::min<size_t>(page.thumbnail_objects, units.size());
      if (count == 0) {
        ++pages_without;
        continue;
      }
      // Pages without a thumbnail are counted towards the next page that has one. Pages with 0, 0,
      // 1, 2 and 0 objects give 2 and 0 here and counts of 1 and 2; the last page leaves no trace.
      preceding.Add(std::exchange(pages_without, 0));
      counts.Add(count);
      lengths.Add(units[count - 1].start + units[count - 1].length - units.front().start);
      units = units.subspan(count);
    }

    BeginTable("T");
    WriteStart(plan_.thumbnails);
    Write32(counts.size());
    Write16(preceding.Width());
    Write32(lengths.SubtractLeast());
    Write16(lengths.Width());
    Write32(counts.SubtractLeast());
    Write16(counts.Width());
    WriteExtent(plan_.thumbnail_shared);
    for (const Column* column : {&preceding, &counts, &lengths}) WriteItems(*column);
  }

  // Table F.9.
  void WriteGeneric(std::string_view key, const LinCollection& collection) {
    if (collection.units.empty()) return;
    BeginTable(key);
    WriteExtent(collection);
  }

  // Table F.10.
  void WriteExtendedGeneric(std::string_view key, const LinCollection& collection) {
    Column groups, numerators;
    // AddReferences stands first because it fills the columns and must run even when there are
    // units. A collection with references but no units still gets a table, with zeros for its
    // extent.
    if (AddReferences(collection, groups, numerators) == 0 && collection.units.empty()) return;
    BeginTable(key);
    WriteExtent(collection);
    Write32(groups.size());
    Write16(groups.Width());
    WriteItems(groups);
  }

  // Tables F.11 and F.12.
  void WriteEmbeddedFiles() {
    if (plan_.embedded_files.empty()) return;
    Column numbers, counts, lengths;
    for (const LinCollection& file : plan_.embedded_files) {
      numbers.Add(file.FirstNumber());
      counts.Add(file.Count());
      lengths.Add(file.Length());
    }
    BeginTable("B");
    WriteStart(plan_.embedded_files.front());
    Write32(numbers.size());
    // No least is subtracted here, so each width has to hold the greatest full value.
    for (const Column* column : {&numbers, &counts, &lengths}) Write16(column->Width());
    Write16(0);  // the bits for a file's number of shared references
    for (const Column* column : {&numbers, &counts, &lengths}) WriteItems(*column);
  }

  const LinC& plan_;
  const uint32_t origin_;
  HintTables tables_;

  CosObjMap<uint32_t> group_of_;
  Column group_lengths_;
  Vector<const LinCollection*> last_user_;  // of each group
  uint32_t first_page_groups_ = 0;
};

}  // namespace

HintTables CosBuildHintTables(const LinC& plan, uint32_t origin) {
  return HintTableBuilder(plan, origin).Build();
}

}  // namespace zolf
