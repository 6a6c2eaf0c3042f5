#include "cos/writing/revision_cut.h"

#include <algorithm>
#include <limits>

#include "cos/objects/body_access.h"
#include "cos/reading/damage.h"
#include "cos/streams/stream_access.h"
#include "io/files/file.h"
#include "runtime/error.h"

namespace zolf {
namespace {

using State = InfoForObjInFile::State;

// The index of the section that ends the revision to keep.
std::optional<size_t> FindKeptSection(const XrefChain& chain, uint32_t count) {
  for (size_t i = 1; i < chain.size(); ++i) {
    if (chain[i].end_marker && --count == 0) return i;
    // The two sections of a linearized file make one revision.
    if (i + 1 < chain.size() && chain[i + 1].offset > chain[i].offset) ++i;
  }
  return std::nullopt;
}

bool CanCut(KSFile file, uint64_t size) {
  return size > std::numeric_limits<int32_t>::max() ||
         KSFileCanSetEOF(file, static_cast<int32_t>(size));
}

void Rescue(CosFileContext& source, uint32_t number) {
  const CosValue object = source.ObjectNumbered(number);
  const KSErrorCode code = TryDamaged([&] {
    if (object.IsStream()) CosStreamPrivatise(object, source.File());
  });
  if (code == 0) return;
  // Unreadable, it goes with its revision, and a note says so.
  LogHandledError(code, __FILE_NAME__, __LINE__);
  CosObjDestroy(object);
}

void Disown(InfoForObjInFile& record) {
  if (record.IsInFile()) {
    record = {.handle = record.handle, .generation = record.generation, .state = State::kOmitted};
  } else if (record.state == State::kFree && record.generation > 0) {
    // The revision that freed the number is going, so the update must free it again.
    record = {.generation = static_cast<uint16_t>(record.generation - 1),
              .state = State::kDestroyed};
  }
}

}  // namespace

std::optional<uint64_t> PrepareRevisionCut(SaveContext& context, uint32_t count) {
  if (count == 0) return std::nullopt;
  CosFileContext& source = context.source;
  const XrefChain& chain = source.Sections();
  const std::optional<size_t> kept = FindKeptSection(chain, count);
  if (!kept) return std::nullopt;
  const EOFSectionRec marker = *chain[*kept].end_marker;
  if (!CanCut(context.file, source.layout.base_offset + marker.end)) return std::nullopt;

  // An object lies beyond the cut if a discarded section lists it, or if its object stream does.
  ObjectTable& objects = source.Objects();
  Set<uint32_t> numbers;
  for (size_t i = 0; i < *kept; ++i) {
    WalkEntries(source.Input(), chain[i], [&](const XrefEntry& entry) {
      if (entry.number != 0) numbers.insert(entry.number);
    });
  }
  objects.ForEach([&](uint32_t number, const InfoForObjInFile& record) {
    if (record.state == State::kCompressed && numbers.contains(record.link)) numbers.insert(number);
  });
  for (uint32_t number : numbers) Rescue(source, number);
  for (uint32_t number : numbers) Disown(objects.At(number));

  FileLayout& layout = context.layout;
  layout.last_marker = marker;
  layout.newest_is_stream = chain[*kept].is_stream;
  layout.hybrid = std::any_of(chain.begin() + *kept, chain.end(),
                              [](const XrefSection& section) { return !!section.hybrid_stream; });
  layout.highest_number = HighestListed(std::span(chain).subspan(*kept));
  return marker.end;
}

}  // namespace zolf
