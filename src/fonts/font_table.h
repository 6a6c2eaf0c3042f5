// The fonts of one document, and what they share.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "fonts/font.h"
#include "fonts/server/document_state.h"
#include "runtime/slots.h"

namespace zolf {

// Whether installed fonts may stand in for those that a document does not embed.
enum : uint32_t { kLocalFontsAsPreferred = 0, kLocalFontsOn = 1, kLocalFontsOff = 2 };

// It is made with the document's first font, and goes when the document closes.
struct DocResourcesRec {
  static constexpr Layer kLayer = Layer::kFonts;

  explicit DocResourcesRec(PDDoc owner);
  ~DocResourcesRec();

  PDDoc doc;
  Vector<std::unique_ptr<_t_PDFont>> fonts;
  // Records dropped from the table while something may still hold them; they go with the
  // document.
  Vector<std::unique_ptr<_t_PDFont>> retired;
  CosObjMap<PDFont> fonts_by_dict;

  // The records of the encodings that are not built in, by index; null until first used.
  Vector<Ref<PDEncodingRec>> encodings;
  // The indexes of the indirect ones, for simple fonts [0] and Type 0 fonts [1]: an object that
  // both kinds use, such as a CMap stream, has a record of each kind.
  std::array<CosObjMap<int32_t>, 2> encoding_indexes;

  uint32_t use_local_fonts = kLocalFontsAsPreferred;
  ServerDocumentState server;
};

DocResourcesRec& PDDocGetFontResources(PDDoc doc);

// Gives the font's index.
uint32_t PDDocAddFontRecord(PDDoc doc, std::unique_ptr<_t_PDFont> font);
// Destroys the record, and those of the Type 0 fonts above it, and renumbers the later ones.
// Ignores a font that is not in the table.
void PDDocRemoveFontRecord(PDDoc doc, PDFont font);
// Takes the dictionary's record, and those of the Type 0 fonts above it, out of the table so
// that the next use reads the dictionary again. Holders of the old record keep a valid one,
// which no longer passes as in the table. Ignores a dictionary without a record.
void PDDocDropFontRecordOf(PDDoc doc, CosObj font_dict);
// Raises kErrBadParameter unless the font is in the table.
void PDDocCheckFontInTable(PDDoc doc, PDFont font);

// Raises kErrFontNotSet for an index beyond the table.
PDFont PDDocGetFontByIndex(PDDoc doc, uint32_t index);
// -1 when the dictionary has no record yet.
int32_t PDDocFindFontIndex(PDDoc doc, CosObj font_dict);
// As PDDocGetFontByIndex, and keeps the document open until PDDocReleaseFontRef.
PDFont PDDocAcquireFontByIndex(PDDoc doc, uint32_t index);
void PDDocReleaseFontRef(PDFont font);

// Frees the widths and shared encodings that nothing else holds, counting their size against
// `budget`, and tells whether that freed any bytes.
bool PDDocPurgeFontStoreCache(PDDoc doc, uint64_t budget);

// A null document gives the thread's preference.
KSBool PDDocGetUseLocalFonts(PDDoc doc);
// Gives the previous setting.
uint32_t PDDocSetUseLocalFonts(PDDoc doc, uint32_t setting);
// Unrealizes the fonts that are not embedded and, if there are any, broadcasts the change.
void PDDocUpdateLocalFonts(PDDoc doc);
// Only the broadcast.
void PDDocAnnounceLocalFonts(PDDoc doc);

}  // namespace zolf
