/*
 * Keeps a document's font records in a table reached by index or by font dictionary, and gives up
 * cached memory on request. A record joins at the end and leaves along with the records that have
 * it as a descendant, either destroyed or set aside. Leaving renumbers the later records, so an
 * index holds only until the next removal. The purge empties caches but takes out no record, and
 * the local font setting acts on the same table.
 */
#include "fonts/font_table.h"

#include <algorithm>

#include "document/document.h"
#include "document/preferences.h"
#include "fonts/encoding_record.h"
#include "fonts/widths.h"
#include "glyphs/font_encoding.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "runtime/purge.h"

namespace zolf {
namespace {

constexpr uint32_t kPurgePriority = 190;

DocResourcesRec* FindFontResources(PDDoc doc) { return doc->slots.Find<DocResourcesRec>(); }

KSBool PurgeFonts(uint64_t wanted, void* doc) {
  return PDDocPurgeFontStoreCache(static_cast<PDDoc>(doc), wanted);
}

// Reads the record to find its slot, so the pointer must still be live. A retired record keeps its
// old index, but that slot now holds another record or lies past the end, so it fails the
// comparison.
bool IsInTable(PDDoc doc, PDFont font) {
  if (!font || font->doc != doc) return false;
  const auto& fonts = font->resources.fonts;
  return font->index < fonts.size() && fonts[font->index].get() == font;
}

void ReleaseDictionary(const _t_PDFont& font) {
  if (font.dict.handle() != kCosNullObj) Try([&] { CosObjRelease(font.dict); });
}

}  // namespace

DocResourcesRec::DocResourcesRec(PDDoc owner) : doc(owner) {
  KSMemoryRegisterPurgeProc(PurgeFonts, doc, kPurgePriority);
}

DocResourcesRec::~DocResourcesRec() {
  // Unregistering comes first, so that no purge walks the lists while they are torn down.
  Try([&] { KSMemoryUnregisterPurgeProc(PurgeFonts, doc); });
  for (const auto& font : fonts) ReleaseDictionary(*font);
  for (const auto& font : retired) ReleaseDictionary(*font);
  // The fonts give their bindings back to the members that follow them.
  fonts.clear();
  retired.clear();
}

DocResourcesRec& PDDocGetFontResources(PDDoc doc) { return doc->slots.Get<DocResourcesRec>(doc); }

uint32_t PDDocAddFontRecord(PDDoc doc, std::unique_ptr<_t_PDFont> font) {
  DocResourcesRec& resources = PDDocGetFontResources(doc);
  font->index = static_cast<uint32_t>(resources.fonts.size());
  _t_PDFont& added = *resources.fonts.emplace_back(std::move(font));
  if (added.dict) {
    CosObjAcquire(added.dict);
    resources.fonts_by_dict[added.dict] = &added;
  }
  return added.index;
}

namespace {

// Destroys the record, or with `retire` keeps it aside until the document goes.
void TakeOutOfTable(PDDoc doc, PDFont font, bool retire) {
  if (!IsInTable(doc, font)) return;
  DocResourcesRec& resources = font->resources;
  auto& fonts = resources.fonts;
  const auto is_parent = [&](const auto& other) {
    return std::count(other->descendants.begin(), other->descendants.end(), font) != 0;
  };
  // The search starts over each time, because taking a parent out erases from this vector and may
  // take further parents with it. It ends because each round shortens the table.
  for (auto parent = fonts.begin();
       (parent = std::find_if(fonts.begin(), fonts.end(), is_parent)) != fonts.end();) {
    if (!retire) (*parent)->descendants.clear();
    TakeOutOfTable(doc, parent->get(), retire);
  }
  resources.fonts_by_dict.erase(font->dict);
  // Computed only now, since removing parents may have moved this font: with its parent at 0, a
  // font at 2 is at 1 by this point.
  const auto taken = fonts.begin() + font->index;
  if (retire) {
    // The retired record keeps its hold on the dictionary until the destructor releases it.
    resources.retired.push_back(std::move(*taken));
  } else {
    ReleaseDictionary(*font);
  }
  // Keeps each index equal to its position: when 1 of four records leaves, those at 2 and 3 become
  // 1 and 2.
  for (auto later = fonts.erase(taken); later != fonts.end(); ++later) --(*later)->index;
}

}  // namespace

void PDDocRemoveFontRecord(PDDoc doc, PDFont font) { TakeOutOfTable(doc, font, false); }

void PDDocDropFontRecordOf(PDDoc doc, CosObj font_dict) {
  DocResourcesRec* resources = FindFontResources(doc);
  if (!resources) return;
  const auto found = resources->fonts_by_dict.find(font_dict);
  if (found != resources->fonts_by_dict.end()) TakeOutOfTable(doc, found->second, true);
}

void PDDocCheckFontInTable(PDDoc doc, PDFont font) { Require(IsInTable(doc, font)); }

PDFont PDDocGetFontByIndex(PDDoc doc, uint32_t index) {
  const auto& fonts = PDDocGetFontResources(doc).fonts;
  Require(index < fonts.size(), kErrFontNotSet);
  return fonts[index].get();
}

int32_t PDDocFindFontIndex(PDDoc doc, CosObj font_dict) {
  const auto& fonts = PDDocGetFontResources(doc).fonts_by_dict;
  const auto found = fonts.find(font_dict);
  return found == fonts.end() ? -1 : static_cast<int32_t>(found->second->index);
}

PDFont PDDocAcquireFontByIndex(PDDoc doc, uint32_t index) {
  // The lookup comes before the reference, so a bad index raises without leaving the document
  // held.
  const PDFont font = PDDocGetFontByIndex(doc, index);
  PDDocAddRef(doc);
  return font;
}

void PDDocReleaseFontRef(PDFont font) { PDDocRelease(font->doc); }

bool PDDocPurgeFontStoreCache(PDDoc doc, uint64_t budget) {
  DocResourcesRec* resources = FindFontResources(doc);
  if (!resources) return false;
  // The cap keeps the signed value from turning negative. The budget does not end the purge early:
  // with 100 wanted and entries of 80 and 60 bytes, both go, and the -40 left is below 100, so the
  // answer is true.
  const int64_t given = static_cast<int64_t>(std::min<uint64_t>(budget, INT64_MAX));
  int64_t left = given;
  // What a drawing, a font or a caller shares stays; the rest is rebuilt when it is next asked
  // for. Entries are emptied in place, since a purge may come in while one of them is being made.
  const auto drop = [&left](auto& cached, size_t size) {
    if (!cached || cached->ref_count() > 1) return;
    left -= static_cast<int64_t>(size);
    cached = nullptr;
  };
  for (const auto* table : {&resources->fonts, &resources->retired}) {
    for (const auto& font : *table) {
      if (font->widths) drop(font->widths, font->widths->ByteSize());
    }
  }
  // The encodings that fonts of the same encoding share, as the document and the font server
  // keep them.
  for (Ref<PDEncodingRec>& record : resources->encodings) {
    // Only the slot is emptied, so the indexes in encoding_indexes still fit.
    if (record) drop(record, sizeof(PDEncodingRec) + record->sample.size());
  }
  for (auto& [key, encoding] : resources->server.encodings) drop(encoding, sizeof(GXEncoding));
  return left < given;
}

KSBool PDDocGetUseLocalFonts(PDDoc doc) {
  const DocResourcesRec* resources = doc ? FindFontResources(doc) : nullptr;
  const uint32_t setting = resources ? resources->use_local_fonts : kLocalFontsAsPreferred;
  if (setting == kLocalFontsOn || setting == kLocalFontsOff) return setting == kLocalFontsOn;
  return Prefs().use_local_fonts;
}

uint32_t PDDocSetUseLocalFonts(PDDoc doc, uint32_t setting) {
  if (!doc) return kLocalFontsAsPreferred;
  const KSBool used = PDDocGetUseLocalFonts(doc);
  const uint32_t previous = std::exchange(PDDocGetFontResources(doc).use_local_fonts, setting);
  // Compares effects, not settings: going from the preference to kLocalFontsOn while the
  // preference is already on leaves the fonts alone.
  if (PDDocGetUseLocalFonts(doc) != used) PDDocUpdateLocalFonts(doc);
  return previous;
}

void PDDocUpdateLocalFonts(PDDoc doc) {
  const DocResourcesRec* resources = FindFontResources(doc);
  if (!resources) return;
  for (const auto& font : resources->fonts) {
    if (font->Has(kFontKnownNotEmbedded)) PDFontUnrealize(font.get());
  }
  PDDocAnnounceLocalFonts(doc);
}

void PDDocAnnounceLocalFonts(PDDoc doc) {
  const DocResourcesRec* resources = FindFontResources(doc);
  const auto is_local = [](const auto& font) { return font->Has(kFontKnownNotEmbedded); };
  // Retired records do not count here.
  if (resources && std::any_of(resources->fonts.begin(), resources->fonts.end(), is_local)) {
    Broadcast(kPDDocDidGetLocalFontsChange, doc);
  }
}

}  // namespace zolf
