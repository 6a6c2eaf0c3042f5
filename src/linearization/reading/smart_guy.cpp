#include "linearization/reading/smart_guy.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "cos/reading/damage.h"
#include "cos/reading/document_file.h"
#include "cos/reading/file_context.h"
#include "document/document.h"
#include "io/files/file.h"
#include "linearization/reading/hints.h"
#include "runtime/purge.h"
#include "syntax/char_class.h"
#include "syntax/lexer.h"
#include "syntax/parser.h"

namespace zolf {
namespace {

constexpr uint32_t kStartBytes = 4096;
// A shorter file is simply fetched whole.
constexpr uint64_t kShortestPlannedFile = 250000;
// Reading goes a little beyond the objects that it wants.
constexpr uint32_t kMargin = 1024;
constexpr uint32_t kPurgePriority = 145;
// The file context reads cross-reference entries in blocks of this size.
constexpr uint32_t kReadBuffer = 4096;

// What a file system can say of a file.
constexpr uint32_t kSlowFile = kKSFileSlowTransfer | kKSFileSlowConnect;
constexpr uint32_t kPlanEvenIfShort = 0x10;
constexpr uint32_t kIgnoreLinearization = 0x100;

// Ranges that are handed to the file together.
class RangeList {
 public:
  explicit RangeList(uint32_t base = 0) : base_(base) {}

  void AddLength(uint64_t start, int64_t length) {
    if (length > 0) Add(start, start + length);
  }
  void Add(uint64_t start, uint64_t end) {
    end = std::min<uint64_t>(base_ + end, INT32_MAX);
    start += base_;
    if (start >= end) return;
    pairs_.push_back({static_cast<int32_t>(start), static_cast<int32_t>(end - start)});
  }
  void SendTo(KSFile file) const {
    KSFileMReadRequest(file, pairs_.data(), static_cast<int32_t>(pairs_.size()));
  }

 private:
  const uint32_t base_;
  Vector<BlockPair32> pairs_;
};

class SmartGuy final : public LinearizedReader {
 public:
  // One that is not active only knows that the file is linearized. One of a file updated since
  // it was linearized still plans from the hints, but answers nothing of the pages: those may have
  // changed.
  SmartGuy(CosDoc doc, const LinParameters& parameters, bool active, uint64_t updated_length)
      : doc_(doc),
        parameters_(parameters),
        updated_length_(updated_length),
        linearized_(updated_length == 0),
        active_(active),
        can_purge_(active) {
    if (can_purge_) KSMemoryRegisterPurgeProc(Purge, this, kPurgePriority);
  }
  ~SmartGuy() override {
    if (can_purge_) KSMemoryUnregisterPurgeProc(Purge, this);
  }

  bool IsReady() const override { return linearized_ && !CosDocWasRebuilt(doc_); }
  bool CanServe() const override { return active_ && IsReady(); }
  bool CanPlan() const override { return active_ && !CosDocWasRebuilt(doc_); }
  void Reset() override { active_ = linearized_ = false; }

  // The count is only as good as the hints that go with it: damaged ones leave it to the page tree.
  int32_t PageCount() override {
    int32_t count = -1;
    WithHints([&](const Hints&) { count = static_cast<int32_t>(parameters_.page_count); });
    return count;
  }

  int32_t PageNumber(CosDict page) override {
    const uint32_t number = NumberOf(page);
    if (number == parameters_.first_page_object) return parameters_.first_page_number;
    int32_t found = -1;
    WithPageHints([&](const Hints& hints) {
      const int32_t holder = PageHolding(hints, number);
      if (holder >= 0 && hints.pages[holder].first_object == number) found = holder;
    });
    return found;
  }

  CosDict PageDict(int32_t page) override {
    uint32_t number = 0;
    if (static_cast<uint32_t>(page) == parameters_.first_page_number) {
      number = parameters_.first_page_object;
    } else {
      WithPageHints([&](const Hints& hints) { number = hints.pages.at(page).first_object; });
    }
    const CosDict dict = context().ObjectFor({number, 0});
    return dict.HasName(atoms::Type, atoms::Page) ? dict : CosDict();
  }

  CosStream PageThumb(int32_t page, bool keep_mode) override {
    KSFile file = CosDocGetFile(doc_);
    const bool raised = keep_mode || KSFileSetRaiseOnBytesNotReady(file, false);
    const ScopeExit restore([&] {
      if (!keep_mode) KSFileSetRaiseOnBytesNotReady(file, raised);
    });
    std::optional<uint64_t> start;
    WithPageHints([&](const Hints& hints) {
      const auto found = hints.thumbnails.find(page);
      if (found != hints.thumbnails.end()) start = found->second.start;
    });
    return start ? StreamAt(*start) : CosStream();
  }

  bool ReadAhead(Part part) override {
    bool requested = false;
    if (part == Part::kEndOfFile) {
      // A longer tail where the file is long enough, and its last bytes in any case.
      constexpr uint32_t kTail = 8192;
      constexpr uint32_t kLongFile = 10240;
      constexpr uint32_t kLastBytes = 1024;
      // Like every read-ahead, this one waits for hints that can be read.
      WithHints([&](const Hints&) {
        const uint32_t length = parameters_.length;
        RangeList ranges = NewRanges();
        if (length > kLongFile) ranges.Add(length - kTail, length);
        ranges.Add(length - std::min(length, kLastBytes), length);
        ranges.SendTo(CosDocGetFile(doc_));
        requested = true;
      });
      return requested;
    }
    WithHints([&](const Hints& hints) {
      const auto found = hints.features.find(static_cast<char>(part));
      requested = found != hints.features.end() &&
                  (requested_parts_.insert(part).second || part == Part::kOutlines);
      if (!requested) return;
      RangeList ranges = NewRanges();
      RequestGroup(hints, found->second, ranges);
      ranges.SendTo(CosDocGetFile(doc_));
    });
    return requested;
  }

  // The open asked for the first page already.
  void NoteFirstPageRequested() {
    last_first_ = static_cast<int32_t>(parameters_.first_page_number);
    last_end_ = int64_t{last_first_} + 1;
  }

  void ReadAheadPages(int32_t first, int32_t count) override {
    const int64_t end = std::min<int64_t>(int64_t{first} + count, parameters_.page_count);
    if (first < 0 || first >= end || (first >= last_first_ && end <= last_end_)) return;
    // A range is remembered once it has been asked for: hints that have not arrived yet leave it
    // to be asked for again.
    const auto remember = [&] {
      last_first_ = first;
      last_end_ = end;
    };
    // The first page needs no hints: it lies within the first part of the file.
    const uint32_t first_page = parameters_.first_page_number;
    if (end == first + 1 && static_cast<uint32_t>(first) == first_page) {
      RangeList ranges = NewRanges();
      RequestFirstPage(ranges);
      ranges.SendTo(CosDocGetFile(doc_));
      return remember();
    }
    WithPageHints([&](const Hints& hints) {
      RangeList ranges = NewRanges();
      for (int64_t page = first; page < end; ++page) {
        if (page == first_page) {
          RequestFirstPage(ranges);
        } else {
          RequestPage(hints, hints.pages[page], ranges);
        }
      }
      ranges.SendTo(CosDocGetFile(doc_));
      remember();
    });
  }

  void ReadAheadObject(CosValue obj) override {
    int32_t page = -1;
    WithPageHints([&](const Hints& hints) { page = PageHolding(hints, NumberOf(obj)); });
    ReadAheadPages(page, 1);
  }

  void ReadAheadEmbeddedFile(CosValue stream) override {
    Require(stream.IsIndirect());
    // The table knows objects by their numbers, which stand for generation 0.
    if (context().NumberOf(stream).generation != 0) return;
    WithHints([&](const Hints& hints) {
      const auto found = hints.embedded_files.find(NumberOf(stream));
      if (found == hints.embedded_files.end()) return;
      RangeList ranges = NewRanges();
      RequestGroup(hints, found->second, ranges);
      ranges.SendTo(CosDocGetFile(doc_));
    });
  }

 private:
  static KSBool Purge(uint64_t /*wanted*/, void* client_data) {
    auto* self = static_cast<SmartGuy*>(client_data);
    return !self->busy_ && std::exchange(self->hints_, std::nullopt).has_value();
  }

  CosFileContext& context() const { return CosFileContext::Of(doc_); }
  RangeList NewRanges() const { return RangeList(parameters_.header_offset); }
  uint32_t NumberOf(CosValue obj) const {
    return obj.IsIndirect() ? context().NumberOf(obj).number : 0;
  }

  // The stream whose label stands at `start`, as the file's cross-reference sections give it.
  CosStream StreamAt(uint64_t start) const {
    FileCursor& input = context().Input();
    input.Seek(start);
    CosTokenSource source(input);
    Require(source.Peek().IsIntegerIn(1, INT32_MAX) && source.Peek(1).IsIntegerIn(0, UINT16_MAX) &&
                source.Peek(2).Is("obj"),
            kErrBadObjectLabel);
    const CosValue found = context().ObjectFor({static_cast<uint32_t>(source.Peek().integer),
                                                static_cast<uint16_t>(source.Peek(1).integer)});
    Require(!found || found.IsStream(), kErrExpectedStream);
    return found.AsStream();
  }
  CosStream HintStream() const { return StreamAt(parameters_.hint_start); }

  // Damaged hints end the planning: the document is then read as any other.
  void WithHints(FunctionRef<void(const Hints&)> use) {
    if (!active_) return;
    const ScopedValue busy(busy_, true);
    if (!hints_ && TryDamaged([&] { hints_ = ReadHints(HintStream(), parameters_); })) {
      active_ = false;
      return;
    }
    use(*hints_);
  }

  // The table's entries are in page order only if the file opens at its first page.
  void WithPageHints(FunctionRef<void(const Hints&)> use) {
    if (parameters_.first_page_number == 0) WithHints(use);
  }

  static int32_t PageHolding(const Hints& hints, uint32_t number) {
    const auto holds = [number](const HintedRun& page) {
      return number - page.first_object < page.object_count;
    };
    if (holds(hints.pages.front())) return 0;
    const auto page = std::prev(std::ranges::upper_bound(hints.pages.begin() + 1, hints.pages.end(),
                                                         number, {}, &HintedRun::first_object));
    return holds(*page) ? static_cast<int32_t>(page - hints.pages.begin()) : -1;
  }

  // In an updated file the first page's objects are found through the update and the main
  // section.
  void RequestFirstPage(RangeList& ranges) const {
    constexpr uint32_t kMainXrefLeeway = 50;
    if (updated_length_ != 0) {
      const uint32_t main_xref = parameters_.main_xref;
      ranges.Add(main_xref - std::min(main_xref, kMainXrefLeeway),
                 updated_length_ - parameters_.header_offset);
    }
    ranges.Add(kStartBytes, parameters_.first_page_end + kMargin);
  }

  // A page's objects are found through the main cross-reference section, asked for whole once.
  void PlanMainSection(RangeList& ranges) {
    if (main_xref_requested_) return;
    const std::optional<MainXrefSection>& main = context().MainSection();
    uint64_t position = 0;
    if (main && main->is_stream) {
      ranges.Add(main->offset, parameters_.length);
    } else if (TryDamaged([&] { position = context().MainSectionDataPosition(); }) == kNoError &&
               position != 0) {
      ranges.Add(position,
                 std::min<uint64_t>(position + main->extent + kReadBuffer, parameters_.length));
    }
    main_xref_requested_ = true;
  }

  // The entries around an object's in the main section, in the blocks in which the file context
  // reads them.
  void PlanXrefEntries(RangeList& ranges, uint32_t number) {
    constexpr uint32_t kWindow = 205;
    constexpr uint32_t kBefore = 102;
    const std::optional<MainXrefSection>& main = context().MainSection();
    if (!main || number > main->highest) return;
    uint32_t first = 0;
    uint32_t count = main->highest + 1;
    if (count > kWindow) {
      first = std::min(number - std::min(number, kBefore), count - kWindow);
      count = kWindow;
    }
    if (main->is_stream && !main->loaded) PlanXrefStreamDict(ranges, main->offset);
    const uint64_t width = main->entry_width;
    if (!main->loaded || main->data_position <= parameters_.first_page_end || width == 0 ||
        width > kReadBuffer) {
      return;
    }
    const uint64_t blocks = kReadBuffer - kReadBuffer % width;
    const uint64_t skipped = width * first;
    const uint64_t start = skipped - skipped % blocks + main->data_position;
    const uint64_t size = width * count + 2 * kReadBuffer;
    ranges.Add(start - std::min<uint64_t>(start, 2),
               std::min<uint64_t>(start + size, parameters_.length));
  }

  // The data of a main cross-reference stream, as its dictionary tells.
  void PlanXrefStreamDict(RangeList& ranges, uint64_t offset) {
    const KSErrorCode code = Try([&] {
      CosTokenSource source(context().Input());
      source.Seek(offset);
      ParsedTree tree;
      const IndirectObject object = CosParseIndirectObject(source, tree);
      const Obj length = object.value.Find("Length");
      if (object.data_start && object.value.Find("Filter").IsValid() &&
          length.Is(ParsedType::kInteger)) {
        ranges.AddLength(*object.data_start, int64_t{kReadBuffer} + length.GetInt64());
      }
    });
    if (code != kNoError && code != kErrBadObjectLabel) Raise(code);
  }

  void RequestSharedGroup(const Hints& hints, uint32_t group, RangeList& ranges) {
    if (group >= hints.shared_groups.size()) return;
    const HintedRun& shared = hints.shared_groups[group];
    PlanXrefEntries(ranges, shared.first_object);
    ranges.AddLength(shared.start, int64_t{shared.length} + kMargin);
  }

  // Neighbouring groups, which lie close together and on the same side of the first page's
  // objects, have their entries asked for once.
  void RequestSharedGroups(const Hints& hints, std::span<const HintedRun::Reference> references,
                           RangeList& ranges) {
    constexpr uint32_t kNear = 10240;
    const std::optional<MainXrefSection>& main = context().MainSection();
    const uint32_t highest = main ? main->highest : 0;
    const HintedRun* run = nullptr;
    for (const HintedRun::Reference& reference : references) {
      if (reference.group >= hints.shared_groups.size()) continue;
      const HintedRun& group = hints.shared_groups[reference.group];
      const bool joins =
          run && (run->first_object <= highest) == (group.first_object <= highest) &&
          run->length <= kNear && group.length <= kNear &&
          std::max(run->start, group.start) - std::min(run->start, group.start) <= kNear;
      if (!joins) {
        run = &group;
        PlanXrefEntries(ranges, group.first_object);
      }
      ranges.AddLength(group.start, int64_t{group.length} + kMargin);
    }
  }

  // A part of the document whole, then the shared groups that it uses.
  void RequestGroup(const Hints& hints, const HintedRun& part, RangeList& ranges) {
    ranges.AddLength(part.start, int64_t{part.length} + kMargin);
    PlanXrefEntries(ranges, part.first_object);
    RequestSharedGroups(hints, part.references, ranges);
  }

  // A page goes in slices, between which come the shared groups as its content needs them: each
  // reference's numerator tells, in sixteenths of the page, where its group is first used.
  void RequestPage(const Hints& hints, const HintedRun& page, RangeList& ranges) {
    constexpr uint32_t kSlices = 16;
    constexpr int64_t kLeadingBytes = 300;
    constexpr uint32_t kShortestSlicedPage = 100;
    PlanMainSection(ranges);
    PlanXrefEntries(ranges, page.first_object);
    const uint64_t start = page.start;
    const int64_t whole = int64_t{page.length} + kMargin;
    if (hints.shared_groups.empty() || page.length < kShortestSlicedPage ||
        page.references.empty()) {
      return ranges.AddLength(start, whole);
    }
    const int64_t unit = page.length / kSlices;
    const uint64_t placed = uint64_t{1} << std::min(hints.numerator_width, 32u);
    std::optional<int64_t> previous;
    bool sliced = false;
    bool unplaced = false;  // from here on the groups come after the page
    for (const HintedRun::Reference& reference : page.references) {
      const int64_t numerator = reference.numerator;
      unplaced = unplaced || uint64_t(numerator) >= placed;
      if (!unplaced) {
        const int64_t before = (numerator + 1) * unit + kLeadingBytes;
        if (!previous) {
          ranges.AddLength(start, before);
        } else if (numerator != *previous) {
          ranges.AddLength(start + kLeadingBytes + (*previous + 1) * unit,
                           (numerator - *previous) * unit);
        }
        sliced = true;
        previous = numerator;
        RequestSharedGroup(hints, reference.group, ranges);
        ranges.AddLength(start + before, whole - before);
      } else {
        RequestSharedGroup(hints, reference.group, ranges);
      }
    }
    if (!sliced) ranges.AddLength(start, whole);
  }

  const CosDoc doc_;
  const LinParameters parameters_;
  const uint64_t updated_length_;  // the file's, where it extends past the linearized part; else 0
  bool linearized_;
  bool active_;
  const bool can_purge_;
  bool busy_ = false;  // the hints are in use, and must not be purged
  std::optional<Hints> hints_;

  bool main_xref_requested_ = false;
  Set<Part> requested_parts_;
  int32_t last_first_ = 0;
  int64_t last_end_ = 0;
};

// A file updated since it was linearized is read from its end as any other, through the update
// and the main cross-reference section; its first page still comes early.
void RequestUpdatedFile(KSFile file, const LinParameters& parameters, uint64_t length,
                        bool is_planned) {
  // The main section's keyword may stand a little before the place that /T gives.
  constexpr uint32_t kMainXrefLeeway = 50;
  RangeList ranges(parameters.header_offset);
  const uint64_t end = length - parameters.header_offset;
  if (is_planned) {
    ranges.Add(parameters.main_xref - std::min(parameters.main_xref, kMainXrefLeeway), end);
    ranges.Add(kStartBytes, parameters.first_page_end + kMargin);
  } else {
    ranges.Add(parameters.length, end);
    ranges.Add(kStartBytes, parameters.length);
  }
  ranges.SendTo(file);
}

// Where the last cross-reference table starts, as the "startxref" before the last "%%EOF" of the
// file's end says; not for a cross-reference stream, which is an object.
std::optional<uint64_t> LastTablePosition(KSFile file, std::string_view end, uint64_t length) {
  const size_t eof = end.rfind("%%EOF");
  if (eof == std::string_view::npos) return std::nullopt;
  const auto skip_back = [&](size_t at, CharClass what) {
    while (at > 0 && HasClass(end[at - 1], what)) --at;
    return at;
  };
  const size_t digits_end = skip_back(eof, kWhiteSpace);
  size_t digits = digits_end;
  while (digits > 0 && IsDecimalDigit(end[digits - 1])) --digits;
  constexpr std::string_view kKeyword = "startxref";
  const size_t keyword_end = skip_back(digits, kWhiteSpace);
  if (digits == digits_end || keyword_end < kKeyword.size() ||
      end.substr(keyword_end - kKeyword.size(), kKeyword.size()) != kKeyword) {
    return std::nullopt;
  }
  uint64_t position = 0;
  const std::string_view number = end.substr(digits, digits_end - digits);
  if (std::from_chars(number.data(), number.data() + number.size(), position).ec != std::errc() ||
      position == 0 || position >= length) {
    return std::nullopt;
  }
  // The section itself may not have arrived, and whatever stands there is only a hint.
  constexpr size_t kKeywordBytes = 16;
  bool is_table = false;
  Try([&] {
    std::array<uint8_t, kKeywordBytes> bytes;
    ByteCursor input(ByteSpan(bytes).first(ReadFileAt(file, position, bytes)));
    CosToken token;
    CosReadToken(input, token);
    // A keyword, "xref" where the file is sound, and not a delimiter, a name or an object number.
    const char first = token.kind == TokenKind::kText ? token.text.front() : '\0';
    is_table = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
  });
  return is_table ? std::optional(position) : std::nullopt;
}

// Such a file is read from its end, so that comes first: the last cross-reference section when it
// lies near the end, else a tail of a length that suits the file.
void RequestUnplannedFile(KSFile file, uint64_t length) {
  constexpr uint64_t kShortestTailedFile = 500000;
  constexpr uint64_t kShortestLongTailedFile = 2000000;
  constexpr uint64_t kTail = 8192;
  constexpr uint64_t kLongTail = 204800;
  // A section that starts this near the end is all the tail that is needed.
  constexpr uint64_t kNearEnd = 32768;
  RangeList ranges;
  if (length < kShortestTailedFile) {
    ranges.Add(kStartBytes, length);
    return ranges.SendTo(file);
  }
  uint64_t tail = length > kShortestLongTailedFile ? kLongTail : kTail;
  std::array<uint8_t, kStartBytes> buffer;
  size_t read = 0;
  Try([&] { read = ReadFileAt(file, length - kStartBytes, buffer); });
  if (read < kStartBytes) {
    ranges.Add(length - kStartBytes, length);
  } else if (const auto section = LastTablePosition(file, AsChars(ByteSpan(buffer)), length)) {
    const uint64_t distance = length - *section;
    if (distance < tail || distance < kNearEnd) tail = distance;
  }
  // The last bytes have been read already, or were asked for first.
  if (tail > kStartBytes) {
    ranges.Add(length - tail, length - kStartBytes);
  } else {
    tail = kStartBytes;
  }
  ranges.Add(kStartBytes, length - tail);
  ranges.SendTo(file);
}

}  // namespace

Ref<LinearizedReader> MakeSmartGuy(PDDoc doc) {
  const KSFile file = doc->file;
  const uint64_t length = KSFileGetEOF64(file);
  if (length > INT32_MAX) return nullptr;
  // The plan rests on the blocks that it reads, so those are waited for. They come in the order
  // in which the host sends the file until the plan knows better.
  const KSFileModeBinder waiting(file, /*raise=*/false);
  KSFileSetWantedEnd(file, UINT32_MAX);
  std::array<uint8_t, kStartBytes> buffer;
  size_t read = 0;
  // Without its first block there is no plan. A stop that the user asked for ends the open, and
  // bytes that have not come yet are tried again with it.
  const KSErrorCode error = Try([&] { read = ReadFileAt(file, 0, buffer); });
  if (error == kErrUserStop || error == kErrBytesNotReady) Raise(error);
  if (error) return nullptr;
  const ByteSpan start = ByteSpan(buffer).first(read);
  const std::optional<LinParameters> parameters = ReadLinParameters(start, length);
  const uint32_t flags = KSFileGetFlags(file);
  // The hints describe the file as it was linearized, not an update that follows.
  const bool is_updated = parameters && parameters->length != length &&
                          parameters->header_offset + parameters->length != length;
  const bool is_planned = parameters && (flags & kSlowFile) && !(flags & kIgnoreLinearization) &&
                          (length >= kShortestPlannedFile || (flags & kPlanEvenIfShort));
  const bool is_linearized = parameters && !(flags & kIgnoreLinearization);
  // Up to the first page's end the host's own order serves best. An update lies at the end, and
  // a file read from its end is asked for that at once; the host sending it all unasked instead
  // would keep the plan's requests from going out.
  KSFileSetWantedEnd(file, is_linearized && !is_updated
                               ? parameters->header_offset + parameters->first_page_end
                               : 0);
  if (is_updated && is_linearized) {
    RequestUpdatedFile(file, *parameters, length, is_planned);
  } else if (is_updated && (flags & kKSFileStillArriving)) {
    RequestUnplannedFile(file, length);
  }
  if (is_updated) {
    if (!is_linearized) return nullptr;
    Ref<SmartGuy> guy = MakeRef<SmartGuy>(doc->cos, *parameters, is_planned, length);
    if (is_planned) guy->NoteFirstPageRequested();
    return guy;
  }
  if (is_planned) {
    RangeList ranges(parameters->header_offset);
    ranges.Add(0, parameters->first_page_end + kMargin);
    ranges.SendTo(file);
    CosDocOpenAtFirstPage(doc->cos, parameters->first_xref);
  } else if (flags & kKSFileStillArriving) {
    RequestUnplannedFile(file, length);
  }
  return parameters ? MakeRef<SmartGuy>(doc->cos, *parameters, is_planned, 0) : nullptr;
}

}  // namespace zolf
