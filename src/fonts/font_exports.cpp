// The functions of zolf/font.h that only read a font's record.
#include <algorithm>

#include "cmap/collections.h"
#include "document/document.h"
#include "document/text_strings.h"
#include "fonts/encoding_record.h"
#include "fonts/font_name_parser.h"
#include "fonts/font_table.h"
#include "fonts/widths.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/slots.h"
#include "zolf/font.h"
#include "zolf/host_text.h"

using namespace zolf;

namespace {

// The encoding records whose tables a host holds, once for each time. They outlive their
// document if they have to.
struct LentTables {
  static constexpr Layer kLayer = Layer::kFonts;

  Vector<Ref<PDEncodingRec>> records;
};

template <typename Table>
const typename Table::value_type* LendTable(PDFont font, Table PDEncodingRec::*member) {
  // With the built-in encoding there is no table to lend. Nothing is recorded then, so a null
  // result needs no release.
  if (PDFontValidate(font).encoding_index == kPDBuiltInEncoding) return nullptr;
  const Ref<PDEncodingRec>& record = PDFontAcquireEncodingRec(font);
  // This reference keeps the table alive after the font lets go of its record, until the host
  // gives the pointer back.
  ThreadSlot<LentTables>().records.push_back(record);
  return (record.get()->*member).data();
}

// Drops one reference for each call, so a table acquired twice stays held until it is released
// twice. Both tables of a record lead to the same entries, and a pointer that matches none is
// ignored. The list belongs to the thread, so a table goes back on the thread that acquired it.
void TakeTableBack(const void* table) {
  auto& records = ThreadSlot<LentTables>().records;
  const auto found = std::find_if(records.begin(), records.end(), [&](const auto& record) {
    return table == record->names.data() || table == record->host_codes.data();
  });
  if (found != records.end()) records.erase(found);
}

// Tests for null alone, whereas PDFontValidate also requires the font to be in its document's
// table.
const _t_PDFont& NotNull(PDFont font) {
  Require(font);
  return *font;
}

}  // namespace

PDFont PDFontFromCosObj(CosObj font_dict) {
  return Guard([&]() -> PDFont {
    const PDDoc doc = FindDocument(font_dict);
    // This may add to the document's font table, since a dictionary met for the first time gets
    // its record here. Without a document the result is null.
    return doc ? PDDocGetFontByIndex(doc, PDFontCreateFromCosObj(doc, font_dict)) : nullptr;
  });
}

CosObj PDFontGetCosObj(PDFont font) {
  // Null for a font made from a name alone.
  return Guard([&] { return NotNull(font).dict.handle(); });
}

int32_t PDFontGetName(PDFont font, char* buffer, int32_t size) {
  return Guard([&] {
    CopyOut(PDFontValidate(font).name, buffer, size);
    // The length of the whole name with any subset tag, whatever `size` is, so the caller can
    // compare the two.
    return static_cast<int32_t>(font->name.size());
  });
}

void PDFontGetKSTextName(PDFont font, KSBool strip_subset_tag, KSText name) {
  return Guard([&] {
    std::string_view text = PDFontValidate(font).name;
    // The font is validated even when there is no text to fill.
    if (!name) return;
    if (strip_subset_tag) text = WithoutSubsetTag(text);
    const auto length = static_cast<int32_t>(text.size());
    // UTF-8 is tried first, which also takes in every plain ASCII name. Other bytes are read in
    // the script of the font's character collection or, when the collection is not a known one, in
    // that of the host encoding.
    if (KSIsValidUTF8(text.data(), text.size())) {
      return KSTextSetSizedUnicode(name, text.data(), kKSUTF8, length);
    }
    const CharacterCollection* collection = FindCollection(AtomName(font->collection));
    const KSScript script =
        collection ? collection->script : KSScriptFromHostEncoding(PDGetHostEncoding());
    KSTextSetSizedScriptText(name, text.data(), length, script);
  });
}

KSAtom PDFontGetSubtype(PDFont font) {
  return Guard([&] { return NotNull(font).subtype; });
}

PDCharSet PDFontGetCharSet(PDFont font) {
  return Guard([&] { return NotNull(font).char_set; });
}

KSBool PDFontIsEmbedded(PDFont font) {
  return Guard([&]() -> KSBool { return PDFontCheckEmbedded(&PDFontValidate(font)); });
}

PDFont PDFontGetDescendantInt(PDFont font) {
  return Guard([&] { return PDFontGetDescendant(font); });
}

KSAtom PDFontGetCIDSystemInfo(PDFont font) {
  return Guard([&] { return NotNull(font).collection; });
}

int32_t PDFontGetCIDSystemSupplement(PDFont font) {
  return Guard([&] {
    // A Type 0 font passes the question to its single descendant only when its /Encoding is a
    // name. With an embedded CMap the font itself is asked and, being no CIDFont, gives 0.
    const bool ask_descendant =
        NotNull(font).descendants.size() == 1 && PDFontGetEncodingAtom(font);
    const _t_PDFont& asked = ask_descendant ? *PDFontGetLeaf(font) : *font;
    const CosValue supplement = asked.dict.FindDict(atoms::CIDSystemInfo).Get(atoms::Supplement);
    // 0 stands both for a supplement of 0 and for one that is absent or not an integer.
    return asked.IsCIDFont() && supplement.IsInteger() ? supplement.AsInt().value_or(0) : 0;
  });
}

KSBool PDFontWasExtracted(PDFont font) {
  return Guard([&]() -> KSBool { return NotNull(font).Has(kFontExtracted); });
}

KSBool PDFontWasFauxed(PDFont font) {
  return Guard([&]() -> KSBool { return NotNull(font).Has(kFontFauxed); });
}

int32_t PDFontGetEncodingIndex(PDFont font) {
  return Guard([&] { return NotNull(font).encoding_index; });
}

const char* PDFontGetEncodingName(PDFont font) {
  return Guard([&] {
    // Read from the dictionary, not from `encoding_index`: the result is null when /Encoding is
    // absent or is a dictionary or a stream.
    const auto name = NotNull(font).dict.FindName(atoms::Encoding);
    return name ? KSAtomGetString(*name) : nullptr;
  });
}

const char* const* PDFontAcquireEncodingArray(PDFont font) {
  // The array goes back through PDFontEncodingArrayRelease; it is null for the built-in encoding.
  return Guard([&] { return LendTable(font, &PDEncodingRec::names); });
}

void PDFontEncodingArrayRelease(const char* const* array) {
  return Guard([&] { TakeTableBack(array); });
}

const uint16_t* PDFontAcquireXlateTable(PDFont font) {
  return Guard([&] { return LendTable(font, &PDEncodingRec::host_codes); });
}

void PDFontXlateTableRelease(const uint16_t* table) {
  return Guard([&] { TakeTableBack(table); });
}

const char* const* PDGetPDFDocEncoding() {
  // Nothing is entered in LentTables here, so the host has nothing to release.
  return Guard([&] { return PDGetBuiltInEncodingRec(NamedEncoding::kPDFDoc)->names.data(); });
}

void PDFontGetWidths(PDFont font, uint16_t* widths) {
  return Guard([&] {
    Require(widths);
    // No length is passed in, so the caller's array must have room for 256 widths.
    PDFontGetIntWidths(font, std::span<uint16_t, 256>(widths, 256), false);
  });
}

void* PDFontDownloadContextCreate() { return nullptr; }
