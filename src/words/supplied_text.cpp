#include "words/supplied_text.h"

#include "document/pages/page.h"
#include "runtime/error.h"
#include "values/encoding/unicode.h"
#include "values/text/text_ptr.h"
#include "words/assembly/assembly.h"
#include "words/finder.h"
#include "words/runs/element_runs.h"

namespace zolf {
namespace {

using namespace words;
using Access = _t_PDWordAccessControl;

static_assert(sizeof(Access) == 72);

constexpr OutputEncoding kUnicodeOutput;

// Words that belong to no page's list.
struct LooseWords : KSAlloc {
  explicit LooseWords(const AssemblyParams& params) : assembly(params, store, list) {}

  // Reports the words that have not been reported yet, until `report` answers 0. Answers what it
  // answered last, or 1 when there was no word.
  KSBool Report(FunctionRef<KSBool(PDWord)> report) {
    KSBool answer = true;
    while (answer && reported < list.words.size()) answer = report(&list.words[reported++]);
    return answer;
  }

  WordStore store;
  WordList list;
  WordAssembly assembly;
  size_t reported = 0;
};

KSBool EnumWordsOf(PDWordFinder finder, const char16_t* text, uint32_t size, uint32_t first_offset,
                   FunctionRef<KSBool(PDWord)> report) {
  Require(finder && !finder->is_early_version());
  if (!text || size == 0) return true;
  Require(finder->holders == 0, kErrBadUnlock);
  finder->DropWords();

  const ScopedValue plain(finder->rules.follows_structure, false);
  LooseWords words(finder->AssemblyParams(kUnicodeOutput));
  // Long text goes to the assembly in runs of at most 500 units; a run that would end between
  // the two halves of a surrogate pair ends before it, so that the character stays whole.
  constexpr size_t kRunUnits = 500;
  std::u16string_view rest(text, size / sizeof(char16_t));
  for (uint32_t offset = first_offset; !rest.empty();) {
    size_t units = std::min(rest.size(), kRunUnits);
    if (units < rest.size() && IsHighSurrogate(rest[units - 1]) && IsLowSurrogate(rest[units])) {
      --units;
    }
    const std::u16string_view piece = rest.substr(0, units);
    RunDraft draft;
    finder->builder.FromText(piece, offset, draft);
    words.assembly.Add(draft);
    rest.remove_prefix(piece.size());
    offset += static_cast<uint32_t>(piece.size() * sizeof(char16_t));
  }
  words.assembly.Finish();
  return words.Report(report);
}

uint32_t RunFlagsOf(const Access& access) {
  constexpr std::pair<uint32_t, uint32_t> kFlags[] = {
      {Access::kReversedChars, kReversedChars}, {Access::kActualText, kActualText},
      {Access::kStartsWord, kStartsWord},       {Access::kStartsBlock, kStartsBlock},
      {Access::kArtifact, kArtifact},           {Access::kFed, kFed}};
  uint32_t flags = 0;
  for (const auto& [given, run_flag] : kFlags) flags |= access.flags & given ? run_flag : 0;
  if (access.blockStart == Access::kBeforeWord) flags |= kStartsWord;
  if (access.blockStart == Access::kInsideWord) flags |= kUnbreakable;
  if (access.blockStart == Access::kEndsBlock) flags |= kEndsBlock;
  return flags;
}

// The text is taken to have one code for each character, all in the same place.
void PlaceAsOne(const KSFixedQuad* quad, RunDraft& draft) {
  for (Glyph& glyph : draft.glyphs) {
    glyph.offset = 0;
    glyph.code_bytes = glyph.code_bytes != 0;
  }
  draft.run.end_offset = 1;
  if (!quad) return;
  draft.run.flags &= ~kNoGeometry;
  draft.run.LayOver(FromFixed(*quad).Bounds(), {1, 0}, draft.glyphs);
}

}  // namespace

struct WXETextFeed : KSAlloc {
  WordFinderPtr finder;
  WXETextFeedProc proc;
  void* client_data;
  Box crop_box;
  std::unique_ptr<LooseWords> block;  // the one being fed
};

WXETextFeed* WXETextFeedCreate(PDPage page, int16_t interface_version, WXETextFeedProc proc,
                               uint32_t /*reserved*/, uint8_t* status, void* client_data,
                               const PDWordFinderConfig* config) {
  std::unique_ptr<WXETextFeed> feed;
  const auto make = [&] {
    feed = std::make_unique<WXETextFeed>();
    feed->finder.reset(
        PDDocCreateWordFinderEx(Checked(page).doc, kPDWordFinderDefaultVersion, true, config));
    feed->finder->rules.follows_structure = true;
    feed->proc = proc;
    feed->client_data = client_data;
    feed->crop_box = FromFixed(page->geometry.crop_box);
  };
  WXETextFeedStatus result = interface_version > 1 ? kFeedTooNew
                             : !proc               ? kFeedLacksProc
                                                   : kFeedMade;
  if (result == kFeedMade && Try(make)) result = kFeedFailed;
  if (status) *status = result;
  return result == kFeedMade ? feed.release() : nullptr;
}

void WXETextFeedDestroy(WXETextFeed* feed) { delete feed; }

namespace {

// Adds a fed run to the block and reports the words that it settles. Runs are cut as the structure
// has them unless `by_geometry`.
KSBool FeedRun(WXETextFeed* feed, RunDraft& draft, const Access& access, bool by_geometry = false) {
  const ScopedValue structure(feed->finder->rules.follows_structure, !by_geometry);
  if (access.size >= sizeof(Access)) {
    draft.run.flags |= RunFlagsOf(access);
    draft.run.structure_type = access.structType;
  }

  // The feed does not hold the block meanwhile, so that a raise leaves none half made.
  std::unique_ptr<LooseWords> block = std::move(feed->block);
  if (!block) {
    AssemblyParams params = feed->finder->AssemblyParams(kUnicodeOutput);
    params.crop_box = feed->crop_box;
    block = std::make_unique<LooseWords>(params);
  }
  const bool ends_block = access.blockStart == Access::kEndsBlock;
  if (!draft.glyphs.empty()) block->assembly.Add(draft);
  ends_block ? block->assembly.Finish() : block->assembly.CutSettledWords();
  const KSBool answer = block->Report([&](PDWord word) -> KSBool {
    const String bytes = word->Text() + '\0';
    return feed->proc(feed, bytes.c_str(), PDWordGetLength(word), word, feed->client_data);
  });
  if (!ends_block) feed->block = std::move(block);
  return answer;
}

}  // namespace

KSBool WXETextFeedAddText(WXETextFeed* feed, KSText text, uint16_t kind, const KSFixedQuad* quad,
                          Access* access) {
  constexpr uint16_t kKindWithOwnOffsets = 1;
  if (!feed) return true;
  Require(access);
  access->flags |= Access::kFed;
  RunDraft draft;
  feed->finder->builder.FromText(Utf16Of(text), 0, draft);
  if (kind != kKindWithOwnOffsets) PlaceAsOne(quad, draft);
  return FeedRun(feed, draft, *access);
}

KSBool WXETextFeedAddPDEText(WXETextFeed* feed, PDEText text, int32_t run,
                             const KSFixedMatrix* matrix, Access* access) {
  if (!feed) return true;
  Require(access);
  _t_PDEText& element = CheckedText(text);
  access->flags |= Access::kFed;
  RunDraft draft;
  if (!WXEMakeRunFromPDEText(feed->finder.get(), element, run, matrix, 0, draft)) {
    draft.glyphs.clear();
  }
  // An element's run placed on the page, with nothing of the structure said about it, is cut
  // where its gaps and lines are, as the page's own words are.
  const bool has_structure =
      access->size >= sizeof(Access) && (access->mcid >= 0 || access->structType != KSAtomNull);
  return FeedRun(feed, draft, *access, !has_structure);
}

KSBool WXETextFeedEnumWordsStr(WXETextFeed* feed, const char16_t* text, uint32_t size,
                               uint32_t first_offset, WXETextFeedProc proc, void* client_data) {
  if (!feed) return false;
  return EnumWordsOf(feed->finder.get(), text, size, first_offset, [&](PDWord word) -> KSBool {
    return proc ? proc(feed, nullptr, 0, word, client_data) : false;
  });
}

PDStyle WXETextFeedGetNthCharStyle(WXETextFeed* feed, PDWord word, int32_t index) {
  return feed ? PDWordGetNthCharStyle(feed->finder.get(), word, index) : nullptr;
}

}  // namespace zolf

KSBool PDWordFinderEnumWordsStr(PDWordFinder finder, const KSUTF16* text, uint32_t size,
                                uint32_t first_offset, PDWordProc proc, void* client_data) {
  return zolf::Guard([&] {
    zolf::Require(proc);
    return zolf::EnumWordsOf(finder, text, size, first_offset, [&](PDWord word) -> KSBool {
      return proc(finder, word, zolf::kNoPage, client_data);
    });
  });
}
