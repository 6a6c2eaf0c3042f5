// How the codes of an element font map to glyphs: a single-byte base encoding with differences,
// a CMap by name or embedded in a document, or a system code page.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "cmap/cmap.h"
#include "content/model/cos_object.h"
#include "glyphs/encodings.h"
#include "glyphs/font_encoding.h"
#include "runtime/containers.h"

struct _t_PDEFont;

namespace zolf {

class Face;

enum class SysEncodingKind : uint32_t {
  kBuiltIn = 1,     // the font's own encoding, perhaps with differences
  kBaseName = 2,    // a named base encoding, perhaps with differences
  kCMapName = 3,    // a predefined CMap
  kCMapStream = 4,  // a CMap stream of a document
  kCodePage = 5,    // a system code page
};

// A character collection: registry, ordering and supplement.
struct CharCollection {
  KSAtom registry = KSAtomNull;
  KSAtom ordering = KSAtomNull;
  int32_t supplement = -1;
};

// Whether the face is a CID-keyed program of another collection than `collection`, one of the
// CMaps that have a Unicode form: its glyphs for the collection's CIDs are those of the CIDs'
// characters in its Unicode cmap, and a program embedded for them is given their CIDs.
bool ForeignCIDs(const Face& face, const CharCollection& collection);

}  // namespace zolf

// Immutable once made, but for the glyph-name table built on first request.
struct _t_PDSysEncoding : _t_PDECosObj {
  static constexpr PDEType kType = kPDSysEncoding;

  // Kind 2, or kind 1 for KSAtomNull; `differences` may be null, and its empty entries are no
  // difference.
  static zolf::Ref<_t_PDSysEncoding> FromBaseName(KSAtom base_name, const char* const* differences);
  // Kind 3. Raises kErrBadParameter for KSAtomNull, kErrMissingCMap for a name no CMap has.
  static zolf::Ref<_t_PDSysEncoding> FromCMapName(KSAtom cmap_name);
  // Kind 4. Raises kErrBadParameter, or kErrMissingCMap for a Type that is not CMap.
  static zolf::Ref<_t_PDSysEncoding> FromCMapStream(CosObj stream);
  // Kind 5. Raises kErrBadParameter for 0 and -1.
  static zolf::Ref<_t_PDSysEncoding> FromCodePage(int32_t code_page, uint16_t wmode);
  // The /Encoding of a simple font: null, a name or a dictionary. Raises kErrBadParameter.
  static zolf::Ref<_t_PDSysEncoding> FromCosEncoding(CosObj encoding);
  // The encoding of a font dictionary (a CMap name or stream for Type 0).
  static zolf::Ref<_t_PDSysEncoding> FromFont(const _t_PDEFont& font);

  explicit _t_PDSysEncoding(zolf::SysEncodingKind kind, CosObj obj = zolf::kCosNullObj);
  ~_t_PDSysEncoding() override;

  PDEType GetType() const override { return kType; }
  const char* GetTypeName() const override { return "PDSysEncoding"; }

  zolf::SysEncodingKind kind() const { return kind_; }
  KSAtom base_name() const { return base_name_; }
  // The names that replace base entries, or null; entries may be null.
  const zolf::GlyphNames* differences() const { return differences_.get(); }
  KSAtom cmap_name() const { return cmap_name_; }
  int32_t code_page() const { return code_page_; }
  uint16_t wmode() const { return wmode_; }
  bool IsVertical() const { return wmode_ != 0; }
  bool IsMultiByte() const { return multi_byte_; }
  bool IsUnicodeCMap() const { return unicode_cmap_; }
  // Every code is two bytes: Identity, and the Unicode CMaps, whose codes of the first plane
  // are all two bytes long.
  bool IsTwoByte() const { return unicode_cmap_ || IsIdentity(); }
  // Identity-H or Identity-V, as a CMap by name or a stream.
  bool IsIdentity() const;
  // Raises kErrBadParameter for a null output.
  void GetCharCollection(KSAtom* registry, KSAtom* ordering, int32_t* supplement) const;
  const zolf::CharCollection& collection() const { return collection_; }
  // The collection is the registry's Japan1, GB1, Korea1 or CNS1.
  bool IsCJKCollection() const;
  // Kinds 3 and 4; raises kErrBadParameter for the others.
  zolf::PDCMap& GetCMap() const;
  zolf::PDCMap* cmap() const { return cmap_.get(); }
  _t_PDSysEncoding* base_sub_encoding() const { return sub_encoding_.get(); }
  // Kinds 1 and 2: every code's name, ".notdef" where there is none. Null for other kinds.
  const zolf::GlyphNames* GlyphNames() const;
  // The encoding's name for a font's attributes: the base name, the CMap name or KSAtomNull.
  KSAtom EncodingName() const;

  // What a font dictionary's /Encoding gets for this encoding, made in `doc`; null for the
  // font's own encoding without differences.
  CosObj MakeCosEncoding(CosDoc doc) const;
  // The font-library encoding for a face; null when there is none. Raises kErrBadParameter.
  // `document_program`: the face is a document's embedded program, not an installed face.
  zolf::Ref<zolf::GXEncoding> MakeGXEncoding(const zolf::Face* face,
                                             bool document_program = false) const;

 private:
  zolf::SysEncodingKind kind_;
  KSAtom base_name_ = KSAtomNull;
  std::unique_ptr<zolf::GlyphNames> differences_;
  mutable std::unique_ptr<zolf::GlyphNames> glyph_names_;
  KSAtom cmap_name_ = KSAtomNull;
  int32_t code_page_ = -1;
  uint16_t wmode_ = 0;
  zolf::CharCollection collection_;
  bool multi_byte_ = false;
  bool unicode_cmap_ = false;
  zolf::Ref<_t_PDSysEncoding> sub_encoding_;
  zolf::Ref<zolf::PDCMap> cmap_;
};
