#include "words/page_words.h"

#include "document/catalog.h"
#include "document/info.h"
#include "document/linearized_reader.h"
#include "document/pages/page.h"
#include "fonts/enumeration.h"
#include "layers/visibility.h"
#include "runtime/error.h"
#include "values/text/text_ptr.h"
#include "words/order/order.h"
#include "words/structure_collector.h"
#include "words/text_run_hook.h"
#include "zolf/permissions.h"

namespace zolf::words {
namespace {

constexpr size_t kKeptFontMappings = 256;
// The most of the Creator entry that is read for the typesetter's name.
constexpr size_t kCreatorBytes = 256;

// The troff family shows the parts of a word apart. Its name is sought as finders of old sought
// it: in the first 256 bytes of the entry, up to a zero byte, so that a UTF-16 text never names it
// (its first character's high byte ends it); bytes below 0x80 read the same in every encoding.
bool CreatorSplitsWords(PDDoc doc) {
  if (ServingReader(doc)) return false;
  const String creator = GetInfo(doc, "Creator");
  std::string_view read = std::string_view(creator).substr(0, kCreatorBytes);
  read = read.substr(0, read.find('\0'));
  return read.find("roff") != std::string_view::npos;
}

bool MayExportText(PDDoc doc) {
  bool granted = false;
  Try([&] { granted = PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpExport, nullptr) == 0; });
  return granted;
}

void Order(WordList& list, const _t_PDWordFinder& finder, PDPage page) {
  if (!finder.is_early_version()) {
    OrderByRegions(list, !finder.rules.follows_structure);
  } else if (PDPageUsesType0Font(page)) {
    OrderByRegions(list, true);
  } else {
    OrderByLines(list);
  }
}

std::unique_ptr<PageWords> Build(_t_PDWordFinder& finder, PDPage page, bool follows_structure) {
  // The types that a font's mapping remembers depend on it.
  if (std::exchange(finder.rules.follows_structure, follows_structure) != follows_structure) {
    finder.builder.ForgetFonts();
  }
  finder.builder.SetEarly(finder.is_early_version());
  auto words = std::make_unique<PageWords>();
  words->page = page->number;
  words->page_dict = page->dict;
  if (!MayExportText(finder.doc)) words->store.WipeWhenFreed();

  AssemblyParams params = finder.AssemblyParams(finder.output);
  params.crop_box = FromFixed(page->geometry.crop_box);
  params.splits_words = params.is_early_version && CreatorSplitsWords(finder.doc);
  WordList& list = words->all;
  WordAssembly assembly(params, words->store, list);
  const auto collect = [&](RunCollector&& collector) {
    return collector.Collect(page) &&
           (params.is_early_version || CollectHookRuns(page, &finder, collector, assembly));
  };
  finder.shown_bytes = 0;
  page->flags &= ~kPageTextOutOfMemory;
  const KSErrorCode error = Try([&] {
    words->is_stale = follows_structure ? !collect(StructureCollector(finder, assembly, page))
                                        : !collect(RunCollector(finder, assembly));
  });
  // The page's text was cut short for want of memory.
  Require(!(page->flags & kPageTextOutOfMemory), kErrNoMemoryClass3);
  RaiseIfError(error);
  assembly.Finish();

  if (!params.is_early_version && !finder.rules.config().keepDuplicates) {
    MergeDuplicateWords(list, words->store);
  }
  Order(list, finder, page);
  if (assembly.splits_words()) JoinSplitWords(list, words->store, &finder);
  list.xy_order = list.ContentOrder();
  words->has_layers = std::ranges::any_of(list.words, &_t_PDWord::layer_node);
  return words;
}

}  // namespace

std::unique_ptr<PageWords> BuildPageWords(_t_PDWordFinder& finder, int32_t number) {
  Require(number < PDDocGetNumPages(finder.doc));
  const SmartPDPage page(finder.doc, number);
  const ScopeExit tidy([&] {
    finder.shown_bytes = 0;
    if (finder.builder.font_count() > kKeptFontMappings) finder.builder.ForgetFonts();
  });
  std::unique_ptr<PageWords> words;
  if (finder.version >= 4 && !finder.rules.config().ignoreStructure && PDDocIsTagged(finder.doc)) {
    // Faulty tags must not cost the text.
    Try([&] { words = Build(finder, page, true); });
  }
  return words ? std::move(words) : Build(finder, page, false);
}

std::unique_ptr<WordList> BuildVisibleList(const PageWords& words, PDDoc doc, PDOCContext context) {
  const SmartPDPage page(doc, words.page);
  auto list = std::make_unique<WordList>();
  Vector<PDWord> copies(words.all.words.size());
  list->words.reserve(copies.size());
  for (const _t_PDWord& word : words.all.words) {
    if (IsNodeVisible(page, context, word.layer_node)) {
      const PDWord copy = copies[word.sequence] = &list->words.emplace_back(word);
      copy->sequence = static_cast<uint32_t>(list->words.size() - 1);
    } else if (!list->words.empty()) {
      list->words.back().attributes |= word.attributes & kPDWordEndsLine;
      list->words.back().attributes2 |= word.attributes2 & kPDWordEndsVisualLine;
    }
  }

  // For each place in the full reading order, the visible words before it.
  Vector<uint32_t> places = {0};
  for (const PDWord word : words.all.reading_order) {
    if (copies[word->sequence]) list->reading_order.push_back(copies[word->sequence]);
    places.push_back(static_cast<uint32_t>(list->reading_order.size()));
  }
  for (const TextBlock& block : words.all.blocks) {
    const uint32_t first = places[block.first], end = places[block.last + 1];
    if (first < end) list->blocks.push_back({first, end - 1, block.box, block.vertical});
  }
  list->xy_order = list->ContentOrder();
  return list;
}

bool IsNodeVisible(PDPage page, PDOCContext context, uint32_t node) {
  if (node == 0) return true;
  const PDOCDrawEnumType type = PDOCContextGetOCDrawEnumType(context);
  return type == kOCDrawAll || (type != kOCDrawNone && PDPageOCNodeIsVisible(page, context, node));
}

bool PDPageUsesType0Font(PDPage page) {
  const auto is_other = [](PDFont font, PDFontEnumInfo*, void*) -> KSBool {
    return !font->IsType0();
  };
  return !PDPageEnumFonts(page, is_other, nullptr);
}

}  // namespace zolf::words
