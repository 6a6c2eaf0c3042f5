/*
 * Decodes the bit-packed hint stream of a linearized file into runs of objects for the pages, the
 * shared groups and the optional tables. The readers share one bit counter, so fields must be read
 * in exactly the order in which they are stored, and unused ones still have to be passed over. The
 * page table goes first, because the shared groups are placed from the first page's start, and
 * embedded files in turn need the number of shared groups. A failed check raises kErrBadHints,
 * which is fatal in the two required tables but only ends the reading of the optional ones.
 */
#include "linearization/reading/hints.h"

#include <bit>

#include "cos/reading/damage.h"

namespace zolf {
namespace {

using Items = Vector<uint32_t>;

class HintReader {
 public:
  HintReader(CosStream stream, const LinParameters& parameters)
      : stream_(stream), parameters_(parameters), data_(stream.ReadAll()) {}

  Hints Read() {
    ReadPageOffsets();
    Require(SeekTable('S'), kErrBadHints);
    ReadSharedObjects();
    constexpr std::string_view kOptionalTables = "TOAVELCRBI";
    // Called for its check alone: an offset that is not a positive integer fails the whole read
    // here, while damage met inside an optional table does not.
    for (const char key : kOptionalTables) TableOffset(key);
    // They come in this order, and a damaged one leaves those after it in doubt.
    for (const char key : kOptionalTables) {
      // The optional readers store their results only after their last checked read, so a table
      // that breaks off adds nothing.
      if (SeekTable(key) && TryDamaged([&] { ReadOptional(key); }) != kNoError) break;
    }
    return std::move(hints_);
  }

 private:
  std::optional<int32_t> TableOffset(char key) const {
    const CosValue offset = stream_.Get(std::string_view(&key, 1));
    if (!offset) return std::nullopt;
    Require(offset.IsInteger() && offset.AsInt() > 0, kErrBadHints);
    return offset.AsInt();
  }

  bool SeekTable(char key) {
    const std::optional<int32_t> offset = TableOffset(key);
    // Offsets count bytes and bit_ counts bits; the 64-bit factor keeps a large offset from
    // overflowing. Whether the place lies within the data is left to the next read.
    if (offset) bit_ = uint64_t{8} * *offset;
    return offset.has_value();
  }

  // Takes the highest bit first: with bit_ at 3 and a width of 4, the byte 10110100 gives 1010,
  // which is 10. A width of 0 gives 0 and moves nothing.
  uint32_t ReadBits(uint32_t width) {
    Require(width <= 32 && bit_ + width <= data_.size() * 8, kErrBadHints);
    uint32_t value = 0;
    for (; width > 0; --width, ++bit_) value = value << 1 | (data_[bit_ / 8] >> (7 - bit_ % 8) & 1);
    return value;
  }
  uint32_t Read16() { return ReadBits(16); }
  uint32_t Read32() { return ReadBits(32); }

  // Items without a width take no bytes, so their count needs a bound of its own.
  Items ReadItems(uint64_t count, uint32_t width, uint32_t least = 0) {
    Require(count <= parameters_.length && bit_ + count * width <= data_.size() * 8, kErrBadHints);
    Items items(count);
    for (uint32_t& item : items) item = least + ReadBits(width);
    // Each list is padded to a whole byte: a bit_ of 13 moves on to 16, and 16 stays.
    bit_ = (bit_ + 7) / 8 * 8;
    return items;
  }

  // The tables give positions as if the file had no hint stream.
  uint64_t ReadPosition() {
    const uint64_t position = Read32();
    // With a hint stream at 500 that is 200 long, 499 stays as it is and 500 becomes 700.
    return position < parameters_.hint_start ? position : position + parameters_.hint_length;
  }

  // Gives each run as many references as its count says.
  template <typename Runs>
  void ReadReferences(Runs& runs, const Items& counts, uint32_t width, uint32_t numerator_width) {
    // Summed in 64 bits, so that large counts cannot wrap to a small total that passes the check
    // in ReadItems.
    uint64_t total = 0;
    for (const uint32_t count : counts) total += count;
    // The groups of all runs come before the first numerator. With counts 2, 0, 1 and groups 5, 6,
    // 7, the first run gets 5 and 6, the second nothing and the third 7.
    const Items groups = ReadItems(total, width);
    const Items numerators = ReadItems(total, numerator_width);
    size_t next = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
      for (const size_t end = next + counts[i]; next < end; ++next) {
        runs[i].references.push_back({groups[next], numerators[next]});
      }
    }
  }

  // Runs that follow one another, in their numbers and in the file.
  static Vector<HintedRun> Chain(HintedRun next, const Items& counts, const Items& lengths) {
    // From object 10 at 1000, counts 3, 2 and lengths 100, 50 give runs at object 10, position
    // 1000, and object 13, position 1100.
    Vector<HintedRun> runs;
    for (size_t i = 0; i < counts.size(); ++i) {
      runs.push_back({next.first_object, counts[i], next.start, lengths[i]});
      next.first_object += counts[i];
      next.start += lengths[i];
    }
    return runs;
  }

  // Tables F.3 and F.4.
  void ReadPageOffsets() {
    const uint32_t least_count = Read32();
    const uint64_t first_page_start = ReadPosition();
    const uint32_t count_width = Read16();
    const uint32_t least_length = Read32();
    const uint32_t length_width = Read16();
    bit_ += 2 * (32 + 16);  // where the pages' contents lie
    const uint32_t reference_count_width = Read16();
    const uint32_t group_width = Read16();
    const uint32_t numerator_width = Read16();
    Read16();  // the denominator
    Require(least_count > 0 && least_length > 0, kErrBadHints);
    hints_.numerator_width = numerator_width;

    // Taking counts[0] and the front page below needs at least one page. ReadLinParameters ensures
    // that, as it refuses a first page number that is not below the page count.
    const Items counts = ReadItems(parameters_.page_count, count_width, least_count);
    const Items lengths = ReadItems(parameters_.page_count, length_width, least_length);
    // The second page begins with object 1.
    hints_.pages =
        Chain({.first_object = 1 - counts[0], .start = first_page_start}, counts, lengths);
    // With counts[0] at 5 the chain starts from 1 - 5, which wraps as an unsigned number, and
    // adding 5 brings the second page to 1. The first page's own wrapped number is replaced here.
    hints_.pages.front().first_object = parameters_.first_page_object;
    ReadReferences(hints_.pages, ReadItems(parameters_.page_count, reference_count_width),
                   group_width, numerator_width);
  }

  // Tables F.5 and F.6. Only the places of the groups and their first numbers are kept.
  void ReadSharedObjects() {
    const uint32_t section_first = Read32();
    const uint64_t section_start = ReadPosition();
    const uint32_t first_page_groups = Read32();
    const uint32_t groups = Read32();
    Read16();  // the width of a group's count of objects
    const uint32_t least_length = Read32();
    const uint32_t length_width = Read16();
    Require(first_page_groups <= groups, kErrBadHints);

    // Each group starts where the one before it ends, except that the first group outside the
    // first page jumps to the section's start.
    uint64_t start = hints_.pages.front().start;
    for (const uint32_t length : ReadItems(groups, length_width, least_length)) {
      const auto index = static_cast<uint32_t>(hints_.shared_groups.size());
      if (index == first_page_groups) start = section_start;
      // The groups of the first page begin with its object; the others with the section's first.
      const uint32_t first_object = index < first_page_groups
                                        ? parameters_.first_page_object + index
                                        : section_first - first_page_groups + index;
      // With 3 first-page groups and a section that begins with object 40, index 3 gives object 40
      // and index 4 gives 41.
      hints_.shared_groups.push_back(
          {.first_object = first_object, .start = start, .length = length});
      start += length;
    }
  }

  void ReadOptional(char key) {
    // Braces evaluate their initializers from left to right, so the object number is read before
    // the position, as stored.
    const HintedRun first = {.first_object = Read32(), .start = ReadPosition()};
    if (key == 'T') return ReadThumbnails(first);
    if (key == 'B') return ReadEmbeddedFiles(first);

    // Tables F.9 and F.10.
    HintedRun runs[] = {first};
    runs[0].object_count = Read32();
    runs[0].length = Read32();
    if (key == 'V' || key == 'C' || key == 'R') {
      // A list of one count lets ReadReferences serve a single run. The numerator width of 0 reads
      // no bits and leaves each numerator 0.
      const Items count = {Read32()};
      ReadReferences(runs, count, Read16(), 0);
    }
    hints_.features[key] = std::move(runs[0]);
  }

  // Tables F.7 and F.8.
  void ReadThumbnails(const HintedRun& first) {
    const uint32_t entries = Read32();
    const uint32_t skipped_width = Read16();
    const uint32_t least_length = Read32();
    const uint32_t length_width = Read16();
    const uint32_t least_count = Read32();
    const uint32_t count_width = Read16();
    bit_ += 4 * 32;  // the objects that thumbnails share
    Require(entries <= parameters_.page_count, kErrBadHints);

    const Items skipped = ReadItems(entries, skipped_width);
    const Items counts = ReadItems(entries, count_width, least_count);
    const Vector<HintedRun> runs =
        Chain(first, counts, ReadItems(entries, length_width, least_length));
    // A skip counts the pages without thumbnails before an entry: skips of 1, 0, 2 give pages 1, 2
    // and 5.
    for (uint32_t i = 0, page = 0; i < entries; ++i, ++page) {
      page += skipped[i];
      hints_.thumbnails[page] = runs[i];
    }
  }

  // Tables F.11 and F.12.
  void ReadEmbeddedFiles(const HintedRun& first) {
    const uint32_t entries = Read32();
    const uint32_t number_width = Read16();
    const uint32_t count_width = Read16();
    const uint32_t length_width = Read16();
    const uint32_t reference_count_width = Read16();

    const Items numbers = ReadItems(entries, number_width);
    const Items counts = ReadItems(entries, count_width);
    Vector<HintedRun> runs = Chain(first, counts, ReadItems(entries, length_width));
    // This width is derived from the number of shared groups, not read from the table: 5 groups
    // give 3 bits, 8 give 4.
    const auto group_width = static_cast<uint32_t>(std::bit_width(hints_.shared_groups.size()));
    ReadReferences(runs, ReadItems(entries, reference_count_width), group_width, 0);
    for (uint32_t i = 0; i < entries; ++i) hints_.embedded_files[numbers[i]] = std::move(runs[i]);
  }

  const CosStream stream_;
  const LinParameters& parameters_;
  const Bytes data_;
  uint64_t bit_ = 0;
  Hints hints_;
};

}  // namespace

Hints ReadHints(CosStream stream, const LinParameters& parameters) {
  Require(stream.IsStream(), kErrBadHints);
  return HintReader(stream, parameters).Read();
}

}  // namespace zolf
