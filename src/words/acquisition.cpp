// Holding, releasing and walking a finder's word lists.

#include "document/document.h"
#include "document/pages/page.h"
#include "layers/visibility.h"
#include "runtime/error.h"
#include "words/page_words.h"

namespace zolf {
namespace {

using words::PageWords;
using words::WordList;

// Gives back one hold. While others remain nothing is freed, because they may point into the
// lists; the last one trims the visible lists to the newest and drops stale words altogether.
// Words that are not stale stay cached for the next Acquire.
void Release(_t_PDWordFinder& finder) {
  if (--finder.holders > 0 || !finder.words) return;
  auto& visible = finder.words->visible;
  if (visible.size() > 1) visible.erase(visible.begin(), visible.end() - 1);
  if (finder.words->is_stale) finder.words.reset();
}

WordList& VisibleList(PageWords& words, PDDoc doc, PDOCContext context) {
  if (!context) context = PDDocGetOCContext(doc);
  const uint32_t serial = PDOCContextGetSerial(context);
  const uint32_t changes = PDOCContextGetChangeCount(context);
  if (words.visible.empty() || serial != words.context_serial || changes != words.context_changes) {
    // Appended rather than replacing the last list, which earlier holders may still be reading.
    // The marks are set after the build, so a failed build cannot make an old list look current.
    words.visible.push_back(BuildVisibleList(words, doc, context));
    words.context_serial = serial;
    words.context_changes = changes;
  }
  return *words.visible.back();
}

// Null, with nothing held, when there is no page to read.
WordList* Acquire(PDWordFinder finder, int32_t page, HeldWords::Which which, PDOCContext context) {
  if (!finder || !finder->doc || page < 0) return nullptr;
  PDDocCheckValid(finder->doc);
  const bool is_cached = finder->words && finder->words->page == page;
  // A finder keeps the words of one page. Another page can be read once no hold is left, since the
  // next line frees the words that holders point to.
  Require(is_cached || finder->holders == 0, kErrBadUnlock);
  if (!is_cached) finder->words.reset();

  ++finder->holders;
  // If building fails, this takes the hold back, so the count matches the lists actually handed
  // out.
  ScopeExit undo([&] { Release(*finder); });
  if (!is_cached) finder->words = words::BuildPageWords(*finder, page);
  PageWords& words = *finder->words;
  // Without layers on the page, both kinds of request share the full list.
  const bool filters = which == HeldWords::kVisible && words.has_layers;
  words.current = filters ? &VisibleList(words, finder->doc, context) : &words.all;
  undo.Dismiss();
  return words.current;
}

struct ListOutputs {
  PDWord* first;
  PDWord** reading_order;
  PDWord** xy_order;
  int32_t* count;
};

void HandOut(PDWordFinder finder, int32_t page, HeldWords::Which which, PDOCContext context,
             const ListOutputs& out) {
  Require(out.count);
  *out.count = 0;
  // Without `first` nothing is acquired and the count stays 0. An empty list also gives 0, but its
  // hold has been taken and is owed a release.
  WordList* list = out.first ? Acquire(finder, page, which, context) : nullptr;
  if (!list || list->words.empty()) return;
  *out.count = static_cast<int32_t>(list->words.size());
  *out.first = list->words.data();
  if (out.reading_order) *out.reading_order = list->reading_order.data();
  if (out.xy_order)
    *out.xy_order = finder->flags & kPDWordsXYOrder ? list->xy_order.data() : nullptr;
}

bool EnumWords(PDWordFinder finder, int32_t page, HeldWords::Which which, PDOCContext context,
               PDWordProc proc, void* client_data) {
  const int32_t page_count = PDDocGetNumPages(finder->doc);
  const bool all_pages = page == kPDWordsOfAllPages;
  Require(all_pages || (page >= 0 && page < page_count));
  // With all pages asked for, a document without pages gives -1, so the loop does not run and the
  // result is true.
  const int32_t last = all_pages ? page_count - 1 : page;
  for (int32_t number = all_pages ? 0 : page; number <= last; ++number) {
    // Lives for one page, so the hold ends before the next number; otherwise Acquire would refuse
    // the change of page. For the same reason a walk fails when it needs a page other than one the
    // caller still holds.
    const HeldWords held(finder, number, which, context);
    for (_t_PDWord& word : held->words) {
      if (!proc(finder, &word, number, client_data)) return false;
    }
  }
  return true;
}

}  // namespace

HeldWords::HeldWords(PDWordFinder finder, int32_t page, Which which, PDOCContext context) {
  if (WordList* list = Acquire(finder, page, which, context)) {
    list_ = list;
    finder_ = finder;
  }
}

HeldWords::~HeldWords() {
  // The hold may already have been given back through PDWordFinderReleaseWordList, for instance by
  // the callback of a walk; the test keeps the count from going negative.
  if (finder_ && finder_->holders > 0) Release(*finder_);
}

}  // namespace zolf

using namespace zolf;

void PDWordFinderAcquireWordList(PDWordFinder finder, int32_t page, PDWord* first,
                                 PDWord** reading_order, PDWord** xy_order, int32_t* count) {
  Guard([&] {
    HandOut(finder, page, HeldWords::kAll, nullptr, {first, reading_order, xy_order, count});
  });
}

void PDWordFinderAcquireVisibleWordList(PDWordFinder finder, int32_t page, PDOCContext context,
                                        PDWord* first, PDWord** reading_order, PDWord** xy_order,
                                        int32_t* count) {
  Guard([&] {
    HandOut(finder, page, HeldWords::kVisible, context, {first, reading_order, xy_order, count});
  });
}

void PDWordFinderReleaseWordList(PDWordFinder finder, int32_t /*page*/) {
  Guard([&] {
    if (!finder) return;
    Require(finder->holders > 0, kErrBadUnlock);
    Release(*finder);
  });
}

PDWord PDWordFinderGetNthWord(PDWordFinder finder, int32_t index) {
  return Guard([&]() -> PDWord {
    Require(finder);
    if (!finder->words || index < 0) return nullptr;
    // Indexes the list acquired last, whether full or visible, and still works after its release
    // while the words are cached.
    Vector<_t_PDWord>& list = finder->words->current->words;
    return index < std::ssize(list) ? &list[static_cast<size_t>(index)] : nullptr;
  });
}

KSBool PDWordFinderEnumWords(PDWordFinder finder, int32_t page, PDWordProc proc,
                             void* client_data) {
  return Guard([&] {
    return finder && finder->doc && proc &&
           EnumWords(finder, page, HeldWords::kAll, nullptr, proc, client_data);
  });
}

KSBool PDWordFinderEnumVisibleWords(PDWordFinder finder, int32_t page, PDOCContext context,
                                    PDWordProc proc, void* client_data) {
  return Guard([&] {
    Require(finder && finder->doc && proc);
    return EnumWords(finder, page, HeldWords::kVisible, context, proc, client_data);
  });
}

KSBool PDWordIsCurrentlyVisible(PDWord word, int32_t page, PDOCContext context) {
  return Guard([&] {
    Require(word);
    // Node 0 means the word is in no layer; it counts as visible without the page being opened.
    return word->layer_node == 0 ||
           words::IsNodeVisible(SmartPDPage(PDOCContextGetPDDoc(context), page), context,
                                word->layer_node);
  });
}

KSBool PDWordMakeVisible(PDWord word, int32_t page, PDOCContext context) {
  return Guard([&] {
    Require(word);
    return word->layer_node == 0 ||
           PDPageOCNodeMakeVisible(SmartPDPage(PDOCContextGetPDDoc(context), page), context,
                                   word->layer_node);
  });
}
