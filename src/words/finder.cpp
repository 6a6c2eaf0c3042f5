#include "words/finder.h"

#include <optional>

#include "document/catalog.h"
#include "document/document.h"
#include "document/pages/page.h"
#include "document/pages/page_tree.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "runtime/purge.h"

namespace zolf {
namespace {

using words::OutputEncoding;
using words::OutputMode;

constexpr uint32_t kPurgePriority = 145;

struct SharedFinders {
  static constexpr Layer kLayer = Layer::kWords;

  std::unique_ptr<_t_PDWordFinder> host, unicode;
};

int16_t ResolveVersion(PDDoc doc, int16_t version) {
  Require(version >= 0 && version <= kPDWordFinderLatestVersion);
  if (version != kPDWordFinderDefaultVersion) return version;
  return !doc || PDDocIsTagged(doc) ? 4 : 3;
}

bool Affects(PDPageChange change, int32_t first, int32_t last, int32_t page) {
  if (change == kPDPagesMoved) return true;
  return change != kPDPageRotationChanged && first <= page && page <= last;
}

// The number of the page after an insertion or deletion, found by the page itself rather than from
// the notice's range: the two notices that a shared finder hears describe the range differently.
std::optional<int32_t> NumberAfterEdit(PDDoc doc, CosDict page) {
  int32_t number = kNoPage;
  const KSErrorCode error = Try([&] {
    number = PDPageTreeIndexOfPage(page);
    if (number >= 0 && PDPageTreeGetPageObj(doc, number) != page) number = kNoPage;
  });
  if (error || number < 0) return std::nullopt;
  return number;
}

// These three hear of the documents of every thread.
void OnPagesChanged(PDDoc doc, PDPageChange change, int32_t first, int32_t last, KSErrorCode,
                    _t_PDWordFinder* finder) {
  if (doc != finder->doc || !finder->words) return;
  words::PageWords& words = *finder->words;
  if (change != kPDPagesInserted && change != kPDPagesDeleted) {
    if (Affects(change, first, last, words.page)) finder->DropWords();
    return;
  }
  // Held words follow their page too; a deleted page's go with their last holder.
  if (const std::optional<int32_t> number = NumberAfterEdit(doc, words.page_dict)) {
    words.page = *number;
  } else {
    finder->DropWords();
  }
}

void OnContentsChanged(PDPage page, _t_PDWordFinder* finder) {
  if (page->doc != finder->doc) return;
  OnPagesChanged(page->doc, kPDPagesReplaced, page->number, page->number, kNoError, finder);
  finder->builder.ForgetFonts();
}

void OnAnnotChanged(CosObj annot, KSAtom key, KSErrorCode, _t_PDWordFinder* finder) {
  if (key == atoms::AP && finder->doc && FindDocument(annot) == finder->doc) finder->DropWords();
}

KSBool Purge(uint64_t, void* client_data) {
  _t_PDWordFinder& finder = *static_cast<PDWordFinder>(client_data);
  if (finder.holders > 0 || !finder.words) return false;
  finder.DropWords();
  return true;
}

PDWordFinder PDWordFinderNew(PDDoc doc, int16_t version, uint32_t flags,
                             const OutputEncoding& output, const PDWordFinderConfig* config) {
  if (doc) PDDocCheckValid(doc);
  auto finder =
      std::make_unique<_t_PDWordFinder>(doc, ResolveVersion(doc, version), flags, output, config);
  KSMemoryRegisterPurgeProc(Purge, finder.get(), kPurgePriority);
  Subscribe(kPDDocDidChangePages, OnPagesChanged, finder.get());
  Subscribe(kPDPageContentsDidChange, OnContentsChanged, finder.get());
  Subscribe(kPDAnnotDidChange, OnAnnotChanged, finder.get());
  return finder.release();
}

PDWordFinder SharedFinder(PDDoc doc, int16_t version, bool unicode) {
  if (!doc) return nullptr;
  SharedFinders& finders = Checked(doc).slots.Get<SharedFinders>();
  std::unique_ptr<_t_PDWordFinder>& slot = unicode ? finders.unicode : finders.host;
  const bool is_known = version >= 0 && version <= kPDWordFinderLatestVersion;
  if (slot && is_known && slot->version == ResolveVersion(doc, version)) return slot.get();
  // A busy finder stays, and the caller hears no rather than a raise. An idle one makes way before
  // the new one is made, which raises for an unknown version.
  if (slot && slot->holders > 0) return nullptr;
  slot.reset();
  slot.reset(PDDocCreateWordFinderEx(doc, version, unicode, nullptr));
  slot->is_shared = true;
  return slot.get();
}

}  // namespace

WordFinderPtr PDWordFinderClone(PDWordFinder finder) {
  return WordFinderPtr(PDWordFinderNew(finder->doc, finder->version, finder->flags, finder->output,
                                       &finder->rules.config()));
}

void PDDocNotifyWordFindersPagesChanged(PDDoc doc, PDPageChange change, int32_t first, int32_t last,
                                        KSErrorCode error) {
  const SharedFinders* finders = doc->slots.Find<SharedFinders>();
  if (!finders || error) return;
  for (const PDWordFinder finder : {finders->host.get(), finders->unicode.get()}) {
    if (finder) OnPagesChanged(doc, change, first, last, error, finder);
  }
}

const PDWordFinderConfig* PDWordFinderGetConfig(PDWordFinder finder) {
  return finder ? &finder->rules.config() : nullptr;
}

void PDWordFinderGetAlgVersions(PDWordFinder finder, int16_t* version, uint16_t* revision) {
  if (version) *version = PDWordFinderGetLatestAlgVersion(finder);
  if (revision) *revision = finder ? finder->revision : 0;
}

void PDWordFinderSetAlgVersions(PDWordFinder finder, int16_t version, uint16_t revision) {
  constexpr uint16_t kLastRevisionOfVersion2 = 3;
  Require(finder);
  if (finder->holders > 0 || finder->words) return;
  if (version < 1 || version > kPDWordFinderLatestVersion) {
    version = kPDWordFinderLatestVersion;
    revision = 0;
  }
  finder->version = version;
  finder->revision = version == 2 ? std::min(revision, kLastRevisionOfVersion2) : revision;
}

void PDWordFinderSetProgressProc(PDWordFinder finder, uint32_t interval,
                                 PDWordFinderProgressProc proc, void* client_data) {
  Require(finder);
  finder->progress = {proc, client_data, interval};
}

uint32_t PDWordFinderGetCharCount(PDWordFinder finder) {
  Require(finder);
  return finder->shown_bytes;
}

}  // namespace zolf

using namespace zolf;

_t_PDWordFinder::_t_PDWordFinder(PDDoc owner, int16_t algorithm, uint32_t list_flags,
                                 const OutputEncoding& encoding, const PDWordFinderConfig* config)
    : doc(owner),
      version(algorithm),
      flags(list_flags),
      left_to_right(!owner || PDDocIsLeftToRight(owner)),
      output(encoding),
      rules(config),
      builder(rules, output) {}

_t_PDWordFinder::~_t_PDWordFinder() {
  KSMemoryUnregisterPurgeProc(Purge, this);
  Unsubscribe(kPDDocDidChangePages, OnPagesChanged, this);
  Unsubscribe(kPDPageContentsDidChange, OnContentsChanged, this);
  Unsubscribe(kPDAnnotDidChange, OnAnnotChanged, this);
}

// From this revision of version 2 on, a carriage return is a character like any other.
constexpr uint16_t kRevisionKeepingReturns = 2;

words::AssemblyParams _t_PDWordFinder::AssemblyParams(const OutputEncoding& encoding) {
  return {.finder = this,
          .rules = rules,
          .output = encoding,
          .is_early_version = is_early_version(),
          .return_is_space = version < 2 || (version == 2 && revision < kRevisionKeepingReturns),
          .left_to_right = left_to_right};
}

void _t_PDWordFinder::DropWords() {
  if (holders == 0) words.reset();
  if (words) words->is_stale = true;
}

// The client data has no use: every enumeration brings its own.
PDWordFinder PDDocCreateWordFinder(PDDoc doc, const uint16_t* types, const char* const* encoding,
                                   const char* const* ligatures, int16_t version, uint16_t flags,
                                   void* /*client_data*/) {
  const OutputMode mode = encoding ? OutputMode::kCustom : OutputMode::kHost;
  return Guard([&] {
    return PDWordFinderNew(doc, version, flags, {mode, types, encoding, ligatures}, nullptr);
  });
}

PDWordFinder PDDocCreateWordFinderUCS(PDDoc doc, int16_t version, uint16_t flags,
                                      void* /*client_data*/) {
  return Guard(
      [&] { return PDWordFinderNew(doc, version, flags, {OutputMode::kUnicode}, nullptr); });
}

PDWordFinder PDDocCreateWordFinderEx(PDDoc doc, int16_t version, KSBool unicode,
                                     const PDWordFinderConfig* config) {
  return Guard([&] {
    const PDWordFinder finder =
        PDWordFinderNew(doc, version, kPDWordsContentOrder | kPDWordsXYOrder,
                        {unicode ? OutputMode::kUnicode : OutputMode::kHost}, config);
    if (!finder->rules.config().noReadingOrder) finder->flags |= kPDWordsReadingOrder;
    return finder;
  });
}

void PDWordFinderDestroy(PDWordFinder finder) {
  Guard([&] {
    if (finder && finder->holders == 0 && !finder->is_shared) delete finder;
  });
}

PDWordFinder PDDocGetWordFinder(PDDoc doc, int16_t version) {
  return Guard([&] { return SharedFinder(doc, version, true); });
}

PDWordFinder PDDocGetWordFinderHost(PDDoc doc, int16_t version) {
  return Guard([&] { return SharedFinder(doc, version, false); });
}

int16_t PDWordFinderGetLatestAlgVersion(PDWordFinder finder) {
  return finder ? finder->version : int16_t{kPDWordFinderLatestVersion};
}
