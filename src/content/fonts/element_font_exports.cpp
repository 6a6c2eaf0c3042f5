// The exported functions of element fonts.
#include <algorithm>
#include <cstring>

#include "content/fonts/element_font_create.h"
#include "content/model/document_record.h"
#include "fonts/encoding_record.h"
#include "runtime/atoms.h"
#include "zolf/content_fonts.h"

using namespace zolf;

// Exposes element fonts to outside callers. A function that does work runs its body inside Guard,
// turns handles into records with CheckedAs, tests the arguments with Require, and then calls the
// font itself or the internal functions that create, measure and embed. Shorter variants only fill
// in a null document, KSAtomNull name or null design vector and forward to a longer one, which
// supplies the Guard. Creating functions pass their reference out through GiveToCaller. Widths,
// ToUnicode map and program that are still owed can be written afterwards with the functions
// ending in Now.
PDEFont PDEFontCreateFromSysFontAndEncodingInCosDoc(PDSysFont sysFont, PDSysEncoding sysEnc,
                                                    KSAtom name, uint32_t createFlags,
                                                    CosDoc cosDoc) {
  return Guard([&] {
    _t_PDSysFont& font = CheckedAs<_t_PDSysFont>(sysFont);
    _t_PDSysEncoding& encoding = CheckedAs<_t_PDSysEncoding>(sysEnc);
    return GiveToCaller(
        PDEFontCreateFromSysFontAndEncodingInDoc(font, encoding, name, createFlags, cosDoc));
  });
}

PDEFont PDEFontCreateFromSysFontAndEncoding(PDSysFont sysFont, PDSysEncoding sysEnc, KSAtom name,
                                            uint32_t createFlags) {
  return PDEFontCreateFromSysFontAndEncodingInCosDoc(sysFont, sysEnc, name, createFlags, nullptr);
}

PDEFont PDEFontCreateFromSysFontExInCosDoc(PDSysFont sysFont, uint32_t createFlags, KSAtom name,
                                           const KSFixed* designVector, CosDoc cosDoc) {
  return Guard([&] {
    _t_PDSysFont& font = CheckedAs<_t_PDSysFont>(sysFont);
    return GiveToCaller(
        PDEFontCreateFromSysFontExInDoc(font, createFlags, name, designVector, cosDoc));
  });
}

PDEFont PDEFontCreateFromSysFontEx(PDSysFont sysFont, uint32_t createFlags, KSAtom name,
                                   const KSFixed* designVector) {
  return PDEFontCreateFromSysFontExInCosDoc(sysFont, createFlags, name, designVector, nullptr);
}

PDEFont PDEFontCreateFromSysFontInCosDoc(PDSysFont sysFont, uint32_t createFlags, CosDoc cosDoc) {
  return PDEFontCreateFromSysFontExInCosDoc(sysFont, createFlags, KSAtomNull, nullptr, cosDoc);
}

PDEFont PDEFontCreateFromSysFont(PDSysFont sysFont, uint32_t createFlags) {
  return PDEFontCreateFromSysFontExInCosDoc(sysFont, createFlags, KSAtomNull, nullptr, nullptr);
}

PDEFont PDEFontCreateFromSysFontWithParams(PDSysFont sysFont,
                                           const PDEFontCreateFromSysFontParams* params) {
  return Guard([&] {
    _t_PDSysFont& font = CheckedAs<_t_PDSysFont>(sysFont);
    Require(params != nullptr, kErrBadParameter);
    PDEFontCreateFromSysFontParams record{};
    // Copies no more than the caller's own `size`, so a shorter record is never read past its end
    // and a longer one is cut to the fields known here. Fields that were not copied stay zero from
    // the initialisation above, which the tests below read as not given.
    std::memcpy(&record, params, std::min<size_t>(params->size, sizeof record));
    Ref<_t_PDSysEncoding> encoding;
    // The first source that is set wins: with both a code page and a CMap name given, the CMap
    // name is ignored. A name of 0, as a zeroed record holds, counts as none just like KSAtomNull.
    if (record.codePage != 0) {
      encoding = _t_PDSysEncoding::FromCodePage(record.codePage, 0);
    } else if (record.cmapName != 0 && record.cmapName != KSAtomNull) {
      encoding = _t_PDSysEncoding::FromCMapName(record.cmapName);
    } else {
      encoding = _t_PDSysEncoding::FromBaseName(KSAtomNull, nullptr);
    }
    return GiveToCaller(PDEFontCreateFromSysFontAndEncodingInDoc(font, *encoding, record.name,
                                                                 record.flags, record.cosDoc));
  });
}

PDEFont PDEFontCreateFromCosObj(const CosObj* fontDict) {
  return Guard([&] {
    Require(fontDict != nullptr, kErrBadParameter);
    return GiveToCaller(_t_PDEFont::FindOrCreate(*fontDict));
  });
}

CosObj PDEFontGetCosObj(PDEFont font) {
  return Guard([&] { return CheckedAs<_t_PDEFont>(font).cos_obj().handle(); });
}

KSBool PDEFontIsMultiByte(PDEFont font) {
  return Guard([&] { return KSBool{CheckedAs<_t_PDEFont>(font).IsMultiByte()}; });
}

KSBool PDEFontIsEmbedded(PDEFont font) {
  return Guard([&] { return KSBool{CheckedAs<_t_PDEFont>(font).IsEmbedded()}; });
}

PDSysEncoding PDEFontGetSysEncoding(PDEFont font) {
  return Guard([&] { return CheckedAs<_t_PDEFont>(font).sys_encoding(); });
}

void PDEFontGetAttrs(PDEFont font, PDEFontAttrs* attrsP, size_t attrsSize) {
  Guard([&] {
    _t_PDEFont& checked = CheckedAs<_t_PDEFont>(font);
    // A null buffer or a size of zero is no error and writes nothing, but the font handle has been
    // checked by then.
    if (attrsP && attrsSize) checked.GetAttrs(attrsP, attrsSize);
  });
}

void PDEFontGetWidths(PDEFont font, uint16_t* widthsP) {
  Guard([&] {
    _t_PDEFont& checked = CheckedAs<_t_PDEFont>(font);
    Require(widthsP != nullptr, kErrBadParameter);
    // The widths are gathered in a local array first, so if GetWidths raises, the caller's buffer
    // is untouched. The caller must have room for 256 entries.
    uint16_t widths[256];
    checked.GetWidths(widths);
    std::memcpy(widthsP, widths, sizeof widths);
  });
}

int32_t PDEFontSumWidths(PDEFont font, const uint8_t* text, int32_t textLen) {
  return Guard([&] {
    _t_PDEFont& checked = CheckedAs<_t_PDEFont>(font);
    Require(text && textLen >= 0, kErrBadParameter);
    return checked.SumWidths(ByteSpan(text, static_cast<size_t>(textLen)));
  });
}

int32_t PDEFontGetNumCodeBytes(PDEFont font, const uint8_t* text, int32_t textLen) {
  return Guard([&] {
    _t_PDEFont& checked = CheckedAs<_t_PDEFont>(font);
    // Null text is accepted here when the length is 0, whereas PDEFontSumWidths wants a pointer
    // even for empty text. The sign is tested before the cast, since -1 would become a huge
    // size_t.
    Require(textLen >= 0 && (text || textLen == 0), kErrBadParameter);
    return checked.NumCodeBytes(ByteSpan(text, static_cast<size_t>(textLen)));
  });
}

KSBool PDEFontGetOneByteEncoding(PDEFont font, KSAtom* encodingDelta) {
  return Guard([&] {
    _t_PDEFont& checked = CheckedAs<_t_PDEFont>(font);
    Require(encodingDelta != nullptr, kErrBadParameter);
    return KSBool{checked.GetOneByteEncoding(encodingDelta)};
  });
}

uint32_t PDEFontGetCreateNeedFlags(PDEFont font) {
  return Guard([&] { return CheckedAs<_t_PDEFont>(font).map_flags() & kPDEFontCreateNeedFlags; });
}

uint32_t PDEFontResetCreateNeedFlags(PDEFont font) {
  return Guard([&] {
    _t_PDEFont& checked = CheckedAs<_t_PDEFont>(font);
    checked.ResetCreateNeedFlags();
    // Gives back the whole flag word that is left, without the mask that PDEFontGetCreateNeedFlags
    // applies.
    return checked.map_flags();
  });
}

void PDEFontAddCreateFlags(PDEFont font, uint32_t flags) {
  Guard([&] { CheckedAs<_t_PDEFont>(font).SetCreateNeedFlags(flags); });
}

void PDEFontCreateWidthsNow(PDEFont font, CosDoc cosDoc) {
  Guard([&] { PDEFontCreateWidthsNowIn(CheckedAs<_t_PDEFont>(font), cosDoc); });
}

void PDEFontGetWidthsNow(PDEFont font, CosDoc cosDoc) { PDEFontCreateWidthsNow(font, cosDoc); }

void PDEFontCreateToUnicodeNow(PDEFont font, CosDoc cosDoc) {
  Guard([&] { PDEFontCreateToUnicodeNowIn(CheckedAs<_t_PDEFont>(font), cosDoc); });
}

void PDEFontEmbedNow(PDEFont font, CosDoc cosDoc) {
  Guard([&] { PDEFontEmbedNowIn(CheckedAs<_t_PDEFont>(font), cosDoc, false); });
}

// Same as PDEFontEmbedNow, which already passes false for `whole`; only PDEFontEmbedNowDontSubset
// asks for the complete program.
void PDEFontSubsetNow(PDEFont font, CosDoc cosDoc) { PDEFontEmbedNow(font, cosDoc); }

void PDEFontEmbedNowDontSubset(PDEFont font, CosDoc cosDoc) {
  Guard([&] { PDEFontEmbedNowIn(CheckedAs<_t_PDEFont>(font), cosDoc, true); });
}

// Runs the bytes through the font's ToUnicode map and joins the values. Returns 0 when they fit,
// otherwise the size needed. If two codes map to two bytes each, a room of 3 gets three bytes and
// the result 4, while a room of 4 gets all and the result 0. To measure, pass a room of 0, with or
// without a buffer.
int32_t PDEFontTranslateGlyphIdsToUnicode(PDEFont font, const uint8_t* glyphIDs, uint32_t length,
                                          uint8_t* unicodeStr, const uint32_t* unicodeSize) {
  return Guard([&] {
    _t_PDEFont& checked = CheckedAs<_t_PDEFont>(font);
    Require(unicodeSize != nullptr && (glyphIDs || length == 0), kErrBadParameter);
    // The map is read from /ToUnicode on the first call and kept on the font, so later calls skip
    // the dictionary.
    if (!checked.to_unicode_cmap) {
      const CosValue stream = CosDict(checked.cos_obj()).Get(atoms::ToUnicode);
      Require(stream.IsStream(), kErrBadParameter);
      Ref<PDCMap> cmap;
      const auto read = [&] {
        cmap = PDCMapNewFromCosObj(stream, nullptr, CMapCodeBound::kMappings);
      };
      // Whatever the read raises, or a null map, reaches the caller as kErrBadParameter. The
      // font's field is set only after success, so a failed read is tried again next time.
      Require(Try(read) == kNoError && cmap, kErrBadParameter);
      checked.to_unicode_cmap = std::move(cmap);
    }
    const uint32_t room = *unicodeSize;
    ByteSpan rest(glyphIDs, length);
    uint64_t total = 0;
    while (!rest.empty()) {
      const CMapCode code = checked.to_unicode_cmap->Decode(rest);
      // Nothing else in the loop shortens `rest`, so progress depends on Decode consuming bytes.
      // Raising on a zero length keeps undecodable input from looping forever; bytes stored for
      // earlier codes stay in the caller's buffer.
      Require(code.length > 0, kErrBadParameter);
      uint8_t value[256];
      const size_t size = code.kind == CMapValueKind::kName ? 0 : code.ValueSize();
      // Must come before WriteValue, which fills the fixed buffer; a value of exactly 256 bytes
      // still fits. A name value counts as size 0 and adds nothing to the output.
      if (size > sizeof value) Raise(kErrBadParameter);
      code.WriteValue(value);
      // `total` goes on counting after the room is used up, because the result has to be the full
      // size and not the part stored.
      for (size_t i = 0; i < size; ++i, ++total) {
        if (unicodeStr && total < room) unicodeStr[total] = value[i];
      }
    }
    return total > room ? static_cast<int32_t>(std::min<uint64_t>(total, INT32_MAX)) : 0;
  });
}
