// The portfolios that hold a document opened from an embedded file, and their mark.
#include "attachments/file_system/containing.h"

#include "attachments/collection.h"
#include "attachments/embedded_file.h"
#include "attachments/file_system/files.h"
#include "attachments/file_system/record.h"
#include "document/catalog.h"
#include "document/document.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "runtime/slots.h"
#include "values/text/text_ptr.h"
#include "zolf/file.h"
#include "zolf/trees.h"

namespace zolf::attachments::fs {
namespace {

struct PortfolioMark {
  static constexpr Layer kLayer = Layer::kWords;
  uint16_t mark = 0;
};

// The document whose embedded file `doc` was opened from, or null.
PDDoc ContainerOfDoc(PDDoc doc) {
  const KSFile file = PDDocGetFile(doc);
  return file ? ContainerOf(file) : nullptr;
}

struct FileCount {
  int32_t found = 0;
  PDDoc doc = nullptr;
};

KSBool CountFile(CosObj key, CosObj value, void* data) {
  auto& count = *static_cast<FileCount*>(data);
  int32_t length = 0;
  const char* bytes = CosStringValue(key, &length);
  Level level;
  level.name = String(bytes, static_cast<size_t>(length));
  if (PDFileAttachmentIsFileSpecDict(value) && FileText(count.doc, level)) ++count.found;
  return count.found < 2;
}

}  // namespace

bool Blocked(PDDoc doc) { return PDDocGetPortfolioMark(doc) != 0; }

}  // namespace zolf::attachments::fs

using namespace zolf;
using namespace zolf::attachments::fs;

PDDoc PDDocGetContainingPortfolio(PDDoc doc) {
  Checked(doc);
  const PDDoc container = ContainerOfDoc(doc);
  return container && PDDocHasCollection(container) ? container : nullptr;
}

PDDoc PDDocGetOutermostPortfolio(PDDoc doc) {
  if (!doc) {
    KSAssertFailed(__FILE__, __LINE__, "doc");
    return nullptr;
  }
  PDDoc reached = doc;
  for (int step = 0; step < limits::kContainingPortfolios; ++step) {
    const PDDoc next = PDDocGetContainingPortfolio(reached);
    if (!next || next == reached) break;
    reached = next;
  }
  return reached;
}

uint16_t PDDocSwapPortfolioMark(PDDoc doc, uint16_t mark) {
  return std::exchange(Checked(doc).slots.Get<PortfolioMark>().mark, mark);
}

uint16_t PDDocGetPortfolioMark(PDDoc doc) {
  const PDDoc outermost = PDDocGetOutermostPortfolio(doc);
  const PortfolioMark* kept = outermost ? outermost->slots.Find<PortfolioMark>() : nullptr;
  return kept ? kept->mark : 0;
}

KSBool PDCollectionIsHiddenSingleFile(PDDoc doc) {
  bool single = false;
  Try([&] {
    if (!doc) return;
    const CosDict collection = attachments::CollectionOf(doc);
    if (!collection || collection.FindName(attachments::K().view) != Intern("H")) return;
    const PDNameTree tree = PDDocGetNameTree(doc, attachments::K().embedded_files);
    if (!PDNameTreeIsValid(tree)) return;
    FileCount count{.doc = doc};
    PDNameTreeEnum(tree, CountFile, &count);
    single = count.found == 1;
  });
  return single;
}

void PDDocGetDisplayFilePath(PDDoc doc, KSText text) {
  if (!doc || !text) return;
  const PDDoc outermost = PDDocGetOutermostPortfolio(doc);
  const bool shown_outer = outermost && outermost != doc &&
                           PDCollectionIsHiddenSingleFile(outermost) &&
                           PDDocGetContainingPortfolio(doc) == outermost;
  PDDocGetFilePathText(shown_outer ? outermost : doc, text);
}
