// Element fonts made from a caller's parameters: the dictionaries are written exactly from them,
// and the font has no system font.
#include <cstring>

#include "content/fonts/element_font.h"
#include "content/fonts/standard14.h"
#include "content/model/deep_copy.h"
#include "content/model/document_record.h"
#include "runtime/atoms.h"
#include "zolf/content_fonts.h"
#include "zolf/document.h"

using namespace zolf;

namespace {

// Builds a font dictionary straight from a parameter record and makes the element font from it.
// CreateWithParams drives the work: it writes the font dictionary and, for Type 0, a descendant,
// has Descriptor and PutProgram add the descriptor and font program where they apply, and then
// writes encoding and ToUnicode map. Only when the dictionary is filled does it ask FindOrCreate
// for the font and attach a system encoding. The exported functions differ just in how they fill
// the record and which document they pass, and a null document becomes the scratch document.
constexpr uint32_t kGivenProgram = 0x1;
// When set in params.flags, no /Widths, /FirstChar or /LastChar is written even if the caller
// passes widths.
constexpr uint32_t kNoWidths = 0x8;
// Looked at only for a Type 1 kind of program with length2 of 0, where it makes the stream's
// /Subtype OpenType.
constexpr uint32_t kOpenTypeProgram = 0x100;
constexpr uint32_t kSymbolic = 4;
constexpr uint32_t kNonsymbolic = 32;

CosObj Name(CosDoc doc, KSAtom name) { return CosNewName(doc, false, name); }
CosObj Integer(CosDoc doc, int32_t value) { return CosNewInteger(doc, false, value); }

CosObj String(CosDoc doc, KSAtom atom) {
  const std::string_view text = atom == KSAtomNull ? std::string_view() : AtomName(atom);
  return CosNewString(doc, false, text.data(), static_cast<uint32_t>(text.size()));
}

// Two values mean absent: KSAtomNull, and the 0 that a zero-filled record holds in fields nobody
// set.
bool Present(KSAtom atom) { return atom != 0 && atom != KSAtomNull; }

// A new indirect stream of `length` bytes (all when negative) from where the caller's stream
// stands, encoded by the filters of `attributes`.
CosObj StreamFrom(CosDoc doc, KSStm source, int32_t length, CosObj attributes = kCosNullObj) {
  return CosNewStream(doc, true, source, -1, true, attributes, kCosNullObj, length);
}

// The nearest integer of a 16.16 value, kept to 16 bits.
int32_t BoxValue(KSFixed value) {
  // Adding 0x8000, one half, before the shift rounds halves upwards: 1.5 (0x18000) gives 2 and
  // -1.5 gives -1. The sum is made in 64 bits so that a value near the top of the 32-bit range
  // does not overflow.
  return static_cast<int16_t>((static_cast<int64_t>(value) + 0x8000) >> 16);
}

// Fills a new indirect descriptor from the attributes. Simple fonts return early; the entries
// after that return are written for Type 0 only.
CosObj Descriptor(CosDoc doc, const PDEFontCreateParams& params, const PDEFontAttrs& attrs,
                  bool type0) {
  const CosObj fd = CosNewDict(doc, true, 16);
  CosDictPut(fd, atoms::Type, Name(doc, atoms::FontDescriptor));
  CosDictPut(fd, atoms::FontName, Name(doc, attrs.name));
  const CosObj box = CosNewArray(doc, false, 4);
  const KSFixedRect& r = attrs.fontBBox;
  // A PDF rectangle lists the lower left corner and then the upper right, so the fields are put in
  // this order whatever their order in KSFixedRect.
  const KSFixed corners[4] = {r.left, r.bottom, r.right, r.top};
  for (int32_t i = 0; i < 4; ++i) CosArrayPut(box, i, Integer(doc, BoxValue(corners[i])));
  CosDictPut(fd, atoms::FontBBox, box);
  CosDictPut(fd, atoms::Flags, Integer(doc, static_cast<int32_t>(attrs.flags)));
  CosDictPut(fd, atoms::CapHeight, Integer(doc, attrs.capHeight));
  CosDictPut(fd, atoms::Ascent, Integer(doc, attrs.ascent));
  CosDictPut(fd, atoms::Descent, Integer(doc, attrs.descent));
  CosDictPut(fd, atoms::StemV, Integer(doc, attrs.stemV));
  CosDictPut(fd, atoms::ItalicAngle, Integer(doc, attrs.italicAngle));
  const std::pair<KSAtom, int16_t> optional[] = {{atoms::StemH, attrs.stemH},
                                                 {atoms::XHeight, attrs.xHeight},
                                                 {atoms::Leading, attrs.leading},
                                                 {atoms::AvgWidth, attrs.avgWidth},
                                                 {atoms::MaxWidth, attrs.maxWidth}};
  for (const auto& [key, value] : optional) {
    // Zero means not given for these five and leaves the key out, while the metrics above are
    // written even when they are 0.
    if (value) CosDictPut(fd, key, Integer(doc, value));
  }
  if (!type0) return fd;
  if (params.panose) {
    const CosObj style = CosNewDict(doc, false, 1);
    // Twelve bytes are read from the caller's pointer whatever they hold. The length is explicit,
    // so a zero byte does not end the string.
    CosDictPut(style, atoms::Panose,
               CosNewString(doc, false, reinterpret_cast<const char*>(params.panose), 12));
    CosDictPut(fd, atoms::Style, style);
  }
  if (Present(attrs.lang)) CosDictPut(fd, atoms::Lang, Name(doc, attrs.lang));
  if (!CosObjEqual(params.fd, kCosNullObj)) CosDictPut(fd, atoms::FD, params.fd);
  if (params.cidSetStm) CosDictPut(fd, atoms::CIDSet, StreamFrom(doc, params.cidSetStm, -1));
  return fd;
}

// Picks the descriptor key by kind of program, testing Type 1 before TrueType. A Type 0 font with
// programKind Type1 and length2 of 0 gets /FontFile3 with CIDFontType0C; a Type1 font with no
// programKind gets Type1C; a nonzero length2 leads to /FontFile; TrueType to /FontFile2. If
// neither the font type nor programKind matches, no program is written.
void PutProgram(CosDoc doc, CosObj fd, const PDEFontCreateParams& params,
                const PDEFontAttrs& attrs) {
  const KSAtom kind = params.programKind;
  const KSAtom mm_type1 = Intern("MMType1");
  const bool kind_type1 = kind == atoms::Type1 || kind == mm_type1;
  const bool type1_like = attrs.type == atoms::Type1 || attrs.type == mm_type1 || kind_type1;
  const CosObj attributes = CosNewDict(doc, false, 4);
  CosDictPut(attributes, atoms::Length1, Integer(doc, static_cast<int32_t>(params.length1)));
  // A length2 of 0 marks a program that is not split into the three portions of a classic Type 1
  // file. In this branch length1 also limits how much of the stream is read, while the other
  // branches read to its end.
  if (type1_like && params.length2 == 0) {
    const char* subtype = params.flags & kOpenTypeProgram ? "OpenType"
                          : kind_type1                    ? "CIDFontType0C"
                                                          : "Type1C";
    CosDictPut(attributes, atoms::Subtype, Name(doc, Intern(subtype)));
    CosDictPut(fd, atoms::FontFile3,
               StreamFrom(doc, params.fontStm, static_cast<int32_t>(params.length1), attributes));
  } else if (type1_like) {
    CosDictPut(attributes, atoms::Length2, Integer(doc, static_cast<int32_t>(params.length2)));
    CosDictPut(attributes, atoms::Length3, Integer(doc, static_cast<int32_t>(params.length3)));
    CosDictPut(fd, atoms::FontFile, StreamFrom(doc, params.fontStm, -1, attributes));
  } else if (attrs.type == atoms::TrueType || kind == atoms::TrueType) {
    CosDictPut(fd, atoms::FontFile2, StreamFrom(doc, params.fontStm, -1, attributes));
  }
}

// Differences over codes 0 to 255: each run of named codes as its first code and the names.
CosObj Differences(CosDoc doc, const char* const* names) {
  const CosObj array = CosNewArray(doc, false, 16);
  // Counts slots in the array, which hold both numbers and names, so it moves independently of
  // `code`.
  int32_t at = 0;
  bool in_run = false;
  for (int32_t code = 0; code < 256; ++code) {
    if (!names[code]) {
      in_run = false;
      continue;
    }
    if (!in_run) CosArrayInsert(array, at++, Integer(doc, code));
    CosArrayInsert(array, at++, Name(doc, Intern(names[code])));
    in_run = true;
  }
  return array;
}

Ref<_t_PDEFont> CreateWithParams(const PDEFontCreateParams& params, CosDoc doc) {
  Require(params.attrs != nullptr, kErrBadParameter);
  if (!doc) doc = PDDocGetCosDoc(PDEGetGlobals().ScratchDoc());
  const PDEFontAttrs& attrs = *params.attrs;
  const bool type0 = attrs.type == atoms::Type0;
  const CosObj dict = CosNewDict(doc, true, 4);
  CosDictPut(dict, atoms::Type, Name(doc, atoms::Font));
  CosDictPut(dict, atoms::Subtype, Name(doc, attrs.type));
  CosDictPut(dict, atoms::BaseFont, Name(doc, attrs.name));
  CosObj cid_font = kCosNullObj;
  if (type0) {
    Require(Present(attrs.encoding), kErrBadParameter);
    cid_font = CosNewDict(doc, true, 8);
    CosDictPut(cid_font, atoms::Type, Name(doc, atoms::Font));
    CosDictPut(cid_font, atoms::BaseFont, Name(doc, attrs.name));
    CosDictPut(cid_font, atoms::Subtype, Name(doc, attrs.cidFontType));
    // The separate flag lets a default width of 0 be told from none at all; without /DW a reader
    // assumes 1000.
    if (params.hasDW) CosDictPut(cid_font, atoms::DW, Integer(doc, params.dw));
    if (CosObjGetType(params.w) == kCosArray) {
      // The caller's array is copied into `doc`, so it may come from another document. Anything
      // that is not an array, such as kCosNullObj, is passed over without an error.
      CosDictPut(cid_font, atoms::W, PDECosCopyRecursive(doc, params.w, false));
    }
    if (params.hasDW2) {
      const CosObj dw2 = CosNewArray(doc, false, 2);
      CosArrayPut(dw2, 0, Integer(doc, params.dw2[0]));
      CosArrayPut(dw2, 1, Integer(doc, params.dw2[1]));
      CosDictPut(cid_font, atoms::DW2, dw2);
    }
    if (CosObjGetType(params.w2) == kCosArray) {
      CosDictPut(cid_font, atoms::W2, PDECosCopyRecursive(doc, params.w2, false));
    }
    const CosObj info = CosNewDict(doc, false, 3);
    CosDictPut(info, atoms::Registry, String(doc, attrs.registry));
    CosDictPut(info, atoms::Ordering, String(doc, attrs.ordering));
    CosDictPut(info, atoms::Supplement, Integer(doc, attrs.supplement));
    CosDictPut(cid_font, atoms::CIDSystemInfo, info);
  }
  // A standard 14 name without the given-program flag gets no widths, descriptor or program, and
  // its symbolic bits are not checked. A stream in fontStm is then not used either, so a caller
  // who replaces such a font must set the flag.
  const bool standard = IsStandard14Name(attrs.name) && !(params.flags & kGivenProgram);
  if (!standard) {
    const uint32_t kind = attrs.flags & (kSymbolic | kNonsymbolic);
    // Exactly one of the two bits must be set: 4 or 32 passes, 0 or 36 raises.
    Require(kind == kSymbolic || kind == kNonsymbolic, kErrBadParameter);
    if (params.widths && !(params.flags & kNoWidths)) {
      if (params.lastChar < params.firstChar) {
        KSAssertFailed(__FILE__, __LINE__, "params->lastChar >= params->firstChar");
      }
      // Both ends count, so codes 32 to 34 give three widths, and widths[0] belongs to firstChar
      // rather than to code 0. Clamping at 0 keeps a reversed range from producing a negative
      // array size if execution goes on after the assertion.
      const int32_t count = std::max(0, params.lastChar - params.firstChar + 1);
      const CosObj widths = CosNewArray(doc, true, count);
      for (int32_t i = 0; i < count; ++i) {
        CosArrayPut(widths, i, Integer(doc, params.widths[i]));
      }
      CosDictPut(dict, atoms::FirstChar, Integer(doc, params.firstChar));
      CosDictPut(dict, atoms::LastChar, Integer(doc, params.lastChar));
      CosDictPut(dict, atoms::Widths, widths);
    }
    const CosObj fd = Descriptor(doc, params, attrs, type0);
    if (params.fontStm) PutProgram(doc, fd, params, attrs);
    // In a Type 0 font the descriptor belongs to the descendant, as the top dictionary has none.
    CosDictPut(type0 ? cid_font : dict, atoms::FontDescriptor, fd);
  }
  Ref<_t_PDSysEncoding> encoding;
  // Without a name array, the system encoding comes from encodingName, or from the null base name
  // when that is absent, in which case no /Encoding is written. With a name array, only the
  // dictionary describes the encoding and `encoding` stays null.
  if (!params.encoding) {
    if (!Present(params.encodingName)) {
      encoding = _t_PDSysEncoding::FromBaseName(KSAtomNull, nullptr);
    } else {
      CosDictPut(dict, atoms::Encoding, Name(doc, params.encodingName));
      // One field serves two name spaces: a CMap such as Identity-H for Type 0, a base encoding
      // such as WinAnsiEncoding for a simple font.
      encoding = type0 ? _t_PDSysEncoding::FromCMapName(params.encodingName)
                       : _t_PDSysEncoding::FromBaseName(params.encodingName, nullptr);
    }
  } else {
    const CosObj differences = CosNewDict(doc, true, 3);
    CosDictPut(differences, atoms::Differences, Differences(doc, params.encoding));
    if (Present(params.encodingName)) {
      CosDictPut(differences, atoms::BaseEncoding, Name(doc, params.encodingName));
    }
    CosDictPut(differences, atoms::Type, Name(doc, atoms::Encoding));
    CosDictPut(dict, atoms::Encoding, differences);
  }
  if (params.toUnicodeStm) {
    const CosObj attributes = CosNewDict(doc, false, 1);
    // StreamFrom encodes by this filter while writing, so the caller supplies the CMap
    // uncompressed. A negative toUnicodeLen takes the whole stream.
    CosDictPut(attributes, atoms::Filter, Name(doc, atoms::FlateDecode));
    CosDictPut(dict, atoms::ToUnicode,
               StreamFrom(doc, params.toUnicodeStm, params.toUnicodeLen, attributes));
  }
  if (type0) {
    const CosObj descendants = CosNewArray(doc, false, 1);
    CosArrayPut(descendants, 0, cid_font);
    CosDictPut(dict, atoms::DescendantFonts, descendants);
    if (params.cidToGidMapStm) {
      // The descendant is already in the array, but `cid_font` refers to the same indirect
      // dictionary, so entries added now still belong to the font.
      CosDictPut(cid_font, atoms::CIDToGIDMap, StreamFrom(doc, params.cidToGidMapStm, -1));
    }
  }
  // Done last so that the font is made from a finished dictionary. The flag goes with the step
  // below, which attaches the encoding chosen above; after a name array there is none to attach.
  Ref<_t_PDEFont> font = _t_PDEFont::FindOrCreate(dict, kPDEFontNoSysEncoding);
  if (encoding) font->SetSysEncoding(std::move(encoding));
  return font;
}

}  // namespace

PDEFont PDEFontCreateWithParamsInCosDoc(const PDEFontCreateParams* params, CosDoc cosDoc) {
  return Guard([&] {
    Require(params != nullptr, kErrBadParameter);
    return GiveToCaller(CreateWithParams(*params, cosDoc));
  });
}

PDEFont PDEFontCreateWithParams(const PDEFontCreateParams* params) {
  return PDEFontCreateWithParamsInCosDoc(params, nullptr);
}

PDEFont PDEFontCreateInCosDoc(const PDEFontAttrs* attrs, uint32_t attrsSize, int32_t firstChar,
                              int32_t lastChar, int16_t* widths, const char** encoding,
                              KSAtom encodingName, KSStm fontStm, uint32_t length1,
                              uint32_t length2, uint32_t length3, CosDoc cosDoc) {
  PDEFontCreateParams params;
  // Everything this call has no argument for must read as not given: no default widths, no panose,
  // no extra streams. programKind is 0 too, so PutProgram goes by attrs.type alone.
  std::memset(&params, 0, sizeof params);
  params.attrs = const_cast<PDEFontAttrs*>(attrs);
  params.attrsSize = attrsSize;
  params.firstChar = firstChar;
  params.lastChar = lastChar;
  params.widths = widths;
  params.encoding = encoding;
  params.encodingName = encodingName;
  params.fontStm = fontStm;
  params.length1 = length1;
  params.length2 = length2;
  params.length3 = length3;
  // Cos objects are set to kCosNullObj explicitly because Descriptor compares `fd` with that
  // value, and zeroed bytes are not assumed to equal it.
  params.w = kCosNullObj;
  params.w2 = kCosNullObj;
  params.fd = kCosNullObj;
  // Makes the supplied program count even under a standard 14 name: Helvetica with a stream gets a
  // descriptor and, if its type is one PutProgram handles, the program, while Helvetica without
  // one stays a bare standard font.
  if (fontStm) params.flags = kGivenProgram;
  return PDEFontCreateWithParamsInCosDoc(&params, cosDoc);
}

PDEFont PDEFontCreate(const PDEFontAttrs* attrs, uint32_t attrsSize, int32_t firstChar,
                      int32_t lastChar, int16_t* widths, const char** encoding, KSAtom encodingName,
                      KSStm fontStm, uint32_t length1, uint32_t length2, uint32_t length3) {
  return PDEFontCreateInCosDoc(attrs, attrsSize, firstChar, lastChar, widths, encoding,
                               encodingName, fontStm, length1, length2, length3, nullptr);
}
