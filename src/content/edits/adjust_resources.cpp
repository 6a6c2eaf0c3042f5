// Widening thin lines over a range of pages: each page's content, and the forms, tiling patterns
// and Type 3 glyphs that its resources reach, each rewritten in place when it changed.
#include "content/edits/line_widths.h"
#include "content/model/content.h"
#include "content/model/cos_routines.h"
#include "content/model/form.h"
#include "content/reader/parse_content.h"
#include "content/writer/content_writer.h"
#include "document/document.h"
#include "document/pages/page_tree.h"
#include "document/pages/resource_enumerator.h"
#include "fonts/font_table.h"
#include "io/streams/memory_streams.h"
#include "render/resources/resource_cache.h"
#include "runtime/atoms.h"
#include "zolf/layer_context.h"
#include "zolf/page.h"
#include "zolf/page_content.h"

namespace zolf {
namespace {

// The record that the visitors share.
struct Pass {
  PDDoc doc;
  float threshold;
  float width;
  PDOCContext context;
  bool changed = false;
};

// What the page's resources reach, each object once, in the order met.
class LineWidthResources final : public ResourceEnumerator {
 public:
  explicit LineWidthResources(uint32_t flags) : ResourceEnumerator(0), flags_(flags) {}

  void EnumForm(CosDict form) override {
    if (!IsVisited(form)) forms.push_back(form);
    ResourceEnumerator::EnumForm(form);
  }
  void EnumPattern(CosDict pattern) override {
    if ((flags_ & kAdjustTilingPatterns) && !IsVisited(pattern)) patterns.push_back(pattern);
    ResourceEnumerator::EnumPattern(pattern);
  }
  void EnumFont(CosValue name, CosDict font) override {
    if ((flags_ & kAdjustType3Glyphs) && !IsVisited(font)) fonts.push_back(font);
    ResourceEnumerator::EnumFont(name, font);
  }

  Vector<CosDict> forms, patterns, fonts;

 private:
  const uint32_t flags_;
};

Bytes FilterRecord(CosDict stream) {
  const int32_t count = PDECosDictGetFilterArray(stream, nullptr);
  if (count <= 0) return {};
  Bytes record(offsetof(PDEFilterArray, spec) + sizeof(PDEFilterSpec) * count);
  PDECosDictGetFilterArray(stream, reinterpret_cast<PDEFilterArray*>(record.data()));
  return record;
}

// Writes `content` with `flags` and puts its data, encoded with the stream's own filters, into
// `stream`, whose dictionary stays. `*resources` is as the writer takes it; answers the
// Resources written.
CosObj WriteInPlace(_t_PDEContent& content, uint32_t flags, CosStream stream, CosObj resources) {
  const Bytes filters = FilterRecord(stream);
  PDEContentAttrs attrs = content.attrs();
  CosObj written = kCosNullObj;
  PDEContentToCosObjInternal(
      content, flags, &attrs, stream.Doc(),
      filters.empty() ? nullptr : reinterpret_cast<const PDEFilterArray*>(filters.data()), &written,
      &resources, nullptr, 0);
  const CosStream made(written);
  const Bytes encoded = made.ReadAll(kCosOpenUnfiltered);
  const CosDict dict = stream.Attributes();
  const CosValue filter = dict.Get(atoms::Filter);
  const StmPtr data = OpenMemoryReader(encoded);
  CosStreamSetData(stream, data.get(), 0, false, dict, kCosNullObj, -1);
  // The data is encoded by the filters that the stream names already.
  if (!filter.IsNull()) dict.Put(atoms::Filter, filter);
  CosObjDestroy(written);
  return resources;
}

void AdjustForm(Pass& pass, CosDict form, CosObj page_resources) {
  if (!form.Get(atoms::Subtype).IsName(atoms::Form)) return;
  const CosStream stream = form.AsStream();
  if (!stream) return;
  constexpr double kIdentity[6] = {1, 0, 0, 1, 0, 0};
  const Ref<_t_PDEForm> element =
      MakeRef<_t_PDEForm>(stream, &page_resources, kIdentity, false, nullptr, 0.0);
  const Ref<_t_PDEContent> content = element->GetContent();
  if (!PDEContentAdjustLineWidths(*content, pass.threshold, pass.width, pass.context)) return;
  const CosObj resources = WriteInPlace(*content, kPDEFormWriterFlags, stream, kCosNullObj);
  stream.Put(atoms::Resources, resources);
  pass.changed = true;
}

// A pattern that is not a tiling pattern with resources (a shading pattern is a dictionary) is
// passed over, and the page's other patterns are still widened: what one pattern lacks says
// nothing of the next, and stopping would leave them thin by the order of their names.
void AdjustPattern(Pass& pass, CosDict pattern) {
  const CosStream stream = pattern.AsStream();
  if (!stream || pattern.Get(atoms::PatternType).AsInt() != 1) return;
  const CosObj resources = pattern.Get(atoms::Resources);
  if (CosValue(resources).IsNull()) return;
  const Ref<_t_PDEContent> content =
      PDEParseContent(stream, &resources, nullptr, kReaderDefaultTextState);
  if (!PDEContentAdjustLineWidths(*content, pass.threshold, pass.width, pass.context)) return;
  stream.Put(atoms::Resources, WriteInPlace(*content, kPDEFormWriterFlags, stream, kCosNullObj));
  pass.changed = true;
}

// Each glyph's new resources go into the font's own Resources, under names that no other glyph
// uses there already.
void AdjustType3Font(Pass& pass, CosDict font) {
  if (!font.Get(atoms::Subtype).IsName(atoms::Type3)) return;
  const CosDict glyphs = font.FindDict(atoms::CharProcs);
  if (!glyphs) return;
  CosDict resources = font.FindDict(atoms::Resources);
  const CosObj reading = resources;
  CosObjSet seen;
  bool redrawn = false;
  for (const auto& [name, glyph] : glyphs) {
    const CosStream stream = glyph.AsStream();
    if (!stream || !seen.insert(stream).second) continue;
    const Ref<_t_PDEContent> content = PDEParseContent(
        stream, CosValue(reading).IsNull() ? nullptr : &reading, nullptr, kReaderDefaultTextState);
    if (!PDEContentAdjustLineWidths(*content, pass.threshold, pass.width, pass.context)) continue;
    if (!resources) {
      resources = CosDict::New(font.Doc());
      font.Put(atoms::Resources, resources);
    }
    constexpr uint32_t kGlyphFlags =
        (kPDEFormWriterFlags & ~kPDEWriteForm) | kPDEWriteGlyph | kPDEWriteIntoResources;
    WriteInPlace(*content, kGlyphFlags, stream, resources);
    pass.changed = true;
    redrawn = true;
  }
  // The font draws the glyphs as they were when it was made ready for drawing, until it is again.
  if (const int32_t index = PDDocFindFontIndex(pass.doc, font); redrawn && index >= 0) {
    PDFontUnrealize(PDDocGetFontByIndex(pass.doc, static_cast<uint32_t>(index)));
  }
}

// One page: its content, then what its resources reach. Answers whether the page changed.
bool AdjustPage(Pass& pass, PDPage page, uint32_t flags) {
  bool content_changed = false;
  if (const PDEContent handle = PDPageAcquirePDEContent(page, nullptr)) {
    const ScopeExit release([&] { PDPageReleasePDEContent(page, nullptr); });
    if (PDEContentAdjustLineWidths(CheckedAs<_t_PDEContent>(handle), pass.threshold, pass.width,
                                   pass.context)) {
      PDPageSetPDEContentCanRaise(page, nullptr);
      content_changed = true;
    }
  }
  const CosDict dict = PDPageGetCosObj(page);
  LineWidthResources reached(flags);
  reached.EnumPageResources(dict);
  const CosObj page_resources = PDGetInheritedAttr(dict, atoms::Resources);
  pass.changed = false;
  for (const CosDict form : reached.forms) AdjustForm(pass, form, page_resources);
  for (const CosDict pattern : reached.patterns) AdjustPattern(pass, pattern);
  // A font without a Subtype ends the walk over the fonts, as it ends the enumeration.
  for (const CosDict font : reached.fonts) {
    if (!font.Has(atoms::Subtype)) break;
    AdjustType3Font(pass, font);
  }
  return content_changed || pass.changed;
}

}  // namespace

KSBool PDDocAdjustLineWidths(PDDoc doc, float threshold, float width, uint32_t flags, int32_t first,
                             int32_t last, AdjustLineWidthsProgress progress, void* client_data) {
  Require(doc != nullptr);
  Pass pass{doc, threshold, width, PDDocGetOCContext(doc)};
  const int32_t count = last - first + 1;
  bool changed = false;
  for (int32_t index = first; index <= last; ++index) {
    if (progress && progress(index - first, count,
                             static_cast<float>(index - first) * 100.0f / count, client_data)) {
      return false;
    }
    const PDPage page = PDDocAcquirePage(doc, index);
    const ScopeExit release([&] { PDPageRelease(page); });
    if (AdjustPage(pass, page, flags)) {
      PDPageNotifyContentsDidChange(page);
      changed = true;
    }
  }
  // No cached form, pattern or glyph may keep the old drawing.
  if (changed) ResCachePurgeDoc(doc);
  return true;
}

}  // namespace zolf
