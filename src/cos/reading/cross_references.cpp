// How a file context settles its records from the cross-reference sections.
#include <algorithm>

#include "cos/reading/file_context.h"
#include "cos/reading/warnings.h"
#include "cos/reading/xref_stream_reader.h"
#include "cos/reading/xref_table_reader.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

using State = InfoForObjInFile::State;
using Type = XrefEntry::Type;

// A deferred table is read a file buffer's worth of entries at a time, centred on the number asked
// for.
constexpr uint32_t kTableWindowEntries = 4096 / kXrefTableEntrySize;
// Where the caller allows repair, a smaller table is read at once: that takes no time, and any
// damage shows while it can still be repaired.
constexpr uint32_t kSmallTableEntries = 10000;

// Without repair, damage that opening does not meet costs nothing until its object is asked for,
// so the oldest table is read in windows, whatever its size and however many updates follow it.
bool CanDefer(const XrefChain& chain, const FileCursor& input, bool may_repair) {
  const XrefSection& oldest = chain.back();
  if (oldest.is_stream || oldest.hybrid_stream || oldest.subsections.size() != 1) return false;
  return input.is_progressive() || CountEntries(oldest) > kSmallTableEntries || !may_repair;
}

// Settling a large stream's records takes most of the time of opening, and most are never asked
// for.
bool CanDeferStream(const XrefSection& oldest, const FileCursor& input, bool awaiting) {
  return oldest.is_stream && oldest.subsections.size() == 1 && !awaiting &&
         !input.is_progressive() && CountEntries(oldest) > kSmallTableEntries;
}

// New objects must be numbered beyond /Size, but a huge one is not believed.
uint32_t HighestNumber(const XrefSection& section, uint32_t highest_listed) {
  const Obj size = section.Trailer().Find("Size");
  if (!size.Is(ParsedType::kInteger) || size.GetInt64() <= highest_listed) return highest_listed;
  return static_cast<uint32_t>(
      std::min<int64_t>({size.GetInt64() - 1, kMaxObjectNumber,
                         int64_t{highest_listed} + limits::kUnlistedObjectNumbers}));
}

}  // namespace

void CosFileContext::ReadCrossReferences(const EOFSectionRec& last_marker) {
  layout.last_marker = last_marker;
  const XrefChain& chain = sections_.emplace(ReadXrefChain(Input(), last_marker));
  layout.newest_is_stream = chain.front().is_stream;

  // Newest first, because a record is settled only once.
  for (const XrefSection& section : chain) {
    if (section.hybrid_stream) layout.hybrid = true;
    if (section.was_rebased) Warn(doc_, StructureWarning::kTableNotFromZero);
    if (section.subsections.empty()) Warn(doc_, StructureWarning::kEmptyTable);
    if (&section == &chain.back() && CanDefer(chain, Input(), may_repair)) {
      deferred_ = section.subsections.front();
      deferred_read_ = XrefReadSet(deferred_->count);
    } else if (&section == &chain.back() &&
               CanDeferStream(section, Input(), awaited_.has_value())) {
      DeferStream(section);
    } else {
      WalkEntries(Input(), section, [this](const XrefEntry& entry) { Settle(entry); });
    }
  }
  objects_.GrowHighest(HighestNumber(chain.front(), HighestListed(chain)));
  layout.highest_number = objects_.highest();
  // Damage among the first entries shows at once, as a whole read would show it.
  if (deferred_ && !Input().is_progressive()) SettleDeferredAround(0);
}

XrefSection CosFileContext::ReadFirstPageSection(uint64_t offset) {
  XrefSection section = ReadLoneXrefSection(Input(), offset);
  WalkEntries(Input(), section, [this](const XrefEntry& entry) { Settle(entry); });
  objects_.GrowHighest(HighestNumber(section, HighestListed({&section, 1})));
  layout.highest_number = objects_.highest();
  layout.newest_is_stream = section.is_stream;
  layout.hybrid = section.hybrid_stream != nullptr;
  layout.last_marker = {Input().size(), offset, Input().size(), /*in_file=*/false};
  awaited_.emplace();
  // The main section lists the numbers below the first-page section's.
  const Obj previous = section.Trailer().Find("Prev");
  const uint32_t first = section.subsections.empty() ? 0 : section.subsections.front().first;
  if (previous.Is(ParsedType::kInteger) && previous.GetInt64() > 0) {
    main_section_ = MainXrefSection{.offset = previous.GetUns64(),
                                    .is_stream = section.is_stream,
                                    .highest = first > 0 ? first - 1 : 0};
  }
  return section;
}

uint64_t CosFileContext::MainSectionDataPosition() {
  if (!main_section_) return 0;
  MainXrefSection& main = *main_section_;
  if (!main.loaded && !main.is_stream) {
    CosTokenSource source(Input());
    source.Seek(main.offset);
    const XrefSubsection opening = ReadXrefTableHeader(source);
    main.data_position = opening.position;
    main.entry_width = opening.entry_size;
    main.extent = uint64_t{opening.count} * opening.entry_size;
    main.loaded = true;
  }
  return main.data_position;
}

// What the context has read of the main section tells where its entries lie.
void CosFileContext::NoteMainSection() {
  if (!main_section_ || main_section_->loaded || !sections_) return;
  const auto found = std::ranges::find(*sections_, main_section_->offset, &XrefSection::offset);
  if (found == sections_->end() || found->subsections.empty()) return;
  MainXrefSection& main = *main_section_;
  main.loaded = true;
  main.data_position = found->is_stream ? found->data_start : found->subsections.front().position;
  main.entry_width = found->is_stream ? XrefStreamEntrySize(found->Trailer())
                                      : found->subsections.front().entry_size;
  main.extent = found->is_stream ? found->data_end - found->data_start
                                 : uint64_t{found->subsections.front().count} * main.entry_width;
}

// If bytes are missing it raises, and can be called again.
void CosFileContext::ReadMainSection() {
  if (!awaited_) return;
  const std::optional<EOFSectionRec> marker = FindLastEndMarker(Input());
  ReadCrossReferences(marker.value_or(*layout.last_marker));
  NoteMainSection();
  if (deferred_) SettleDeferred(0, deferred_->count);
  deferred_.reset();
  awaited_.reset();
}

const XrefChain& CosFileContext::Sections() {
  ReadMainSection();
  if (!sections_) {
    sections_ = layout.last_marker ? ReadXrefChain(Input(), *layout.last_marker) : XrefChain();
  }
  return *sections_;
}

void CosFileContext::Settle(const XrefEntry& entry) {
  WarnOf(entry);
  Enter(entry);
}

void CosFileContext::WarnOf(const XrefEntry& entry) {
  if (entry.negative_offset) Warn(doc_, StructureWarning::kNegativeOffset);
  const bool in_use = entry.type == Type::kInUse || entry.type == Type::kCompressed;
  if (entry.number == 0 && in_use) Warn(doc_, StructureWarning::kObjectZeroInUse);
}

void CosFileContext::Enter(const XrefEntry& entry) {
  const bool in_use = entry.type == Type::kInUse || entry.type == Type::kCompressed;
  Record& record = objects_.At(entry.number);
  const CosObj handle = record.handle;
  if (record.state != State::kEmpty && !(awaited_ && in_use && awaited_->erase(entry.number)))
    return;
  const uint32_t link = entry.second <= kMaxObjectNumber ? static_cast<uint32_t>(entry.second) : 0;
  if (entry.type == Type::kFree) {
    record = {.link = link, .generation = entry.Generation(), .state = State::kFree};
  } else if (entry.type == Type::kInUse && entry.number != 0 && entry.second != 0) {
    record = {.offset = entry.second, .generation = entry.Generation(), .state = State::kAtOffset};
  } else if (entry.type == Type::kCompressed && entry.number != 0) {
    Require(entry.second != 0, kErrBadXrefStream);
    const auto index = static_cast<uint32_t>(entry.third);
    record = {.link = link, .index = index, .state = State::kCompressed};
  } else {
    record = {.generation = kMaxGeneration, .state = State::kFree};
  }
  record.handle = handle;
}

// Warns and raises now just as settling the entries would, so that damage still leads to repair.
void CosFileContext::DeferStream(const XrefSection& section) {
  XrefStreamEntries entries(Input(), section);
  entries.ForEach(0, entries.count(), [this](const XrefEntry& entry) {
    WarnOf(entry);
    // Only an entry that names no stream needs the look-up.
    if (entry.type == Type::kCompressed && entry.number != 0 && entry.second == 0)
      Require(objects_.Find(entry.number) != nullptr, kErrBadXrefStream);
  });
  deferred_stream_.emplace(std::move(entries));
}

void CosFileContext::SettleDeferred(uint32_t skip, uint32_t count) {
  WalkXrefSubsection(Input(), *deferred_, skip, std::min(count, deferred_->count - skip),
                     [this](const XrefEntry& entry) { Settle(entry); });
}

// The window reaches half its size past the entry asked for, and moves on past the entries at its
// start that have been read.
void CosFileContext::SettleDeferredAround(uint32_t index) {
  const uint32_t last = deferred_->count - 1;
  uint32_t end = std::min(index + kTableWindowEntries / 2, last);
  uint32_t start = end >= kTableWindowEntries ? end - kTableWindowEntries : 0;
  for (; start <= index && deferred_read_.Contains(start); ++start) {
    if (end < last) ++end;
  }
  ReadXrefWindow(Input(), *deferred_, start, end, deferred_read_,
                 [this](const XrefEntry& entry) { Settle(entry); });
  if (deferred_read_.IsFull()) {
    deferred_.reset();
    deferred_read_ = {};
  }
}

CosFileContext::Record* CosFileContext::FindRecord(uint32_t number) {
  IndexObjectStreamsIfPossible();
  if (awaited_ && (!objects_.Find(number) || awaited_->contains(number))) ReadMainSection();
  if (Record* record = objects_.Find(number)) return record;
  if (deferred_stream_) {
    const XrefSubsection& listed = deferred_stream_->subsections().front();
    if (number - listed.first >= listed.count) return nullptr;
    // A stream's entry is found by its index alone, so only the one asked for is entered.
    deferred_stream_->ForEach(number - listed.first, 1,
                              [this](const XrefEntry& entry) { Enter(entry); });
    return objects_.Find(number);
  }
  if (!deferred_ || number - deferred_->first >= deferred_->count) return nullptr;
  SettleDeferredAround(number - deferred_->first);
  return objects_.Find(number);
}

ObjectTable& CosFileContext::Objects() {
  ReadMainSection();
  IndexObjectStreamsIfPossible();
  if (deferred_) {
    SettleDeferred(0, deferred_->count);
    deferred_.reset();
  }
  if (deferred_stream_) {
    deferred_stream_->ForEach(0, deferred_stream_->count(),
                              [this](const XrefEntry& entry) { Enter(entry); });
    deferred_stream_.reset();
  }
  return objects_;
}

}  // namespace zolf
