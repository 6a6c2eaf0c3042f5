// The font of editable page content: one object for each indirect font dictionary of a
// document, with the system encoding it reads codes through, its cached widths and attributes,
// and the font-library objects that a bound system font gives it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "cmap/cmap.h"
#include "content/fonts/sys_encoding.h"
#include "content/model/cos_object.h"
#include "glyphs/font_encoding.h"
#include "glyphs/font_instance.h"
#include "glyphs/outline.h"
#include "runtime/atoms.h"
#include "runtime/containers.h"
#include "zolf/geometry.h"
#include "zolf/sys_font.h"

namespace zolf {

// The bits of a font's map flags.
inline constexpr uint32_t kPDEFontIsBase14 = 0x1;  // of the "is" flags
// Of the "is" flags: a simple font outside the standard 14 without a descriptor, read from content
// in a sound document; the Helvetica face of its style stands in for its metrics, as in drawing.
inline constexpr uint32_t kPDEFontMetricsStandIn = 0x2;
inline constexpr uint32_t kPDEFontCreateSubsetMap = 0x2;
inline constexpr uint32_t kPDEFontWidthsOfUsedCodes = 0x10;
inline constexpr uint32_t kPDEFontCodesAreGlyphIDs = 0x20;
inline constexpr uint32_t kPDEFontWidthsOfAllGlyphs = 0x80;
inline constexpr uint32_t kPDEFontEmbedOpenType = 0x100;
inline constexpr uint32_t kPDEFontAllGlyphs = 0x200;
inline constexpr uint32_t kPDEFontCIDSetOfAllGlyphs = 0x400;
inline constexpr uint32_t kPDEFontNoPrivateUseUnicode = 0x800;
inline constexpr uint32_t kPDEFontCreateNeedWidths = 0x10000;
inline constexpr uint32_t kPDEFontCreateNeedToUnicode = 0x20000;
inline constexpr uint32_t kPDEFontCreateNeedEmbed = 0x40000;
inline constexpr uint32_t kPDEFontCreateNeedFlags = 0x70000;
inline constexpr uint32_t kPDEFontEmbedWholeProgram = 0x1000000;
inline constexpr uint32_t kPDEFontNullMap = 0x10000000;
inline constexpr uint32_t kPDEFontNoSysEncoding = 0x40000000;

// A CID's vertical metrics, from /W2.
struct PDEVertWidth {
  int16_t w1y;
  int16_t vx;
  int16_t vy;
};

// How an advance is asked for: the text state (or none) and whether codes are glyph ids.
struct PDEAdvanceRequest {
  const PDETextState* state = nullptr;
  bool glyph_ids = false;
  double* displacement = nullptr;  // {a, b, c, d, h, v}, moved by vertical metrics; or null
};

}  // namespace zolf

struct _t_PDEFont : _t_PDECosObj {
  static constexpr PDEType kType = kPDEFont;

  // The font object of the dictionary, with one more reference for the caller: the one its
  // document made already, or a new one made with `flags`. Raises kErrBadParameter for a
  // dictionary that is no usable font.
  static zolf::Ref<_t_PDEFont> FindOrCreate(CosObj dict, uint32_t flags = zolf::kPDEFontNullMap);
  // The same for a font that content shows: one that lacks a descriptor is read, as drawing draws
  // it, with metrics that stand in (kPDEFontMetricsStandIn).
  static zolf::Ref<_t_PDEFont> FindOrCreateShown(CosObj dict);

  explicit _t_PDEFont(CosObj dict, uint32_t flags, bool shown = false);
  ~_t_PDEFont() override;

  PDEType GetType() const override { return kType; }
  const char* GetTypeName() const override { return "PDEFont"; }
  void Dump(int32_t level, PDEObjectDumpProc proc, void* client_data) override;
  CosObj GetCosObjForDoc(CosDoc doc) override;
  void SetCosObj(CosObj obj, bool follow) override;

  // --- What the dictionary says ---
  KSAtom base_font() const { return base_font_; }
  KSAtom subtype() const { return subtype_; }
  KSAtom cid_subtype() const { return cid_subtype_; }
  zolf::CosDict cid_font() const { return cid_font_; }
  bool IsBase14() const { return (is_flags_ & zolf::kPDEFontIsBase14) != 0; }
  bool HasStandInMetrics() const { return (is_flags_ & zolf::kPDEFontMetricsStandIn) != 0; }
  // The standard font whose metrics stand in: the Helvetica face that the name's style asks for.
  KSAtom StandInName() const;
  // Asked for every run that content shows.
  bool IsType0() const { return subtype_ == zolf::atoms::Type0; }
  bool IsType3() const { return subtype_ == zolf::atoms::Type3; }
  bool IsTresk() const;
  bool IsMultiByte() const { return IsType0(); }
  // The font descriptor, or null.
  zolf::CosDict FontDescriptor() const;
  // The /FontFile, /FontFile2 or /FontFile3 stream of the descriptor, the first found.
  std::optional<CosObj> FontFile() const;
  bool IsEmbedded() const { return FontFile().has_value(); }
  // Stores `descriptor` as the /FontDescriptor of the dictionary, or of the descendant of a
  // Type 0 font, and wraps it.
  void SetFontDescriptor(CosObj descriptor);
  // Rewrites /Subtype, and the descendant's of a Type 0 font, where they differ.
  void SetSubtypes(KSAtom subtype, KSAtom cid_subtype);

  // --- Flags ---
  uint32_t map_flags() const { return map_flags_; }
  uint32_t create_flags() const { return create_flags_; }
  // ORs create-need bits into both flag words.
  void SetCreateNeedFlags(uint32_t flags);
  // Clears need bits when their work was done in the font's own document.
  void ClearCreateNeedFlags(uint32_t flags) { map_flags_ &= ~flags; }
  // Clears need bits in the creator's word too, for work that new codes cannot undo.
  void ClearCreatorNeedFlags(uint32_t flags) {
    map_flags_ &= ~flags;
    create_flags_ &= ~flags;
  }
  // Copies the creator's word back, so that pending work is done again.
  void ResetCreateNeedFlags() { map_flags_ = create_flags_; }
  void SetMapFlags(uint32_t flags) { map_flags_ = flags; }
  // Makes the map flags the creator's word, to which a reset goes back.
  void CommitCreateFlags() { create_flags_ = map_flags_; }
  bool NeedsWidths() const { return (map_flags_ & zolf::kPDEFontCreateNeedWidths) != 0; }

  // --- Encoding and codes ---
  _t_PDSysEncoding* sys_encoding() const { return sys_encoding_.get(); }
  void SetSysEncoding(zolf::Ref<_t_PDSysEncoding> encoding);
  uint16_t wmode() const { return wmode_; }
  void SetWMode(uint16_t wmode) { wmode_ = wmode; }
  bool IsVertical() const { return wmode_ != 0; }
  // Identity-H or -V, or codes that are glyph ids.
  bool IsIdentity() const;
  // Bytes in the first code of `text`: 1 for single-byte encodings, else as the CMap reads it
  // (at least 1 for a text that is not empty).
  int32_t NumCodeBytes(zolf::ByteSpan text) const;
  int32_t CountChars(zolf::ByteSpan text) const;
  // The byte offset of character `n` (0 <= n <= text size), and its byte length in `length`.
  // Raises kErrBadParameter outside that range or for a text that ends first.
  int32_t CharByteOffset(zolf::ByteSpan text, int32_t n, int32_t* length) const;
  // The glyph name of each code; false for a Type 0 font.
  bool GetOneByteEncoding(KSAtom names[256]) const;
  // Component `index` of a "TreskFont" font, lent; raises kErrBadParameter otherwise.
  _t_PDEFont* GetComponentFont(uint32_t index) const;
  uint32_t component_count() const { return static_cast<uint32_t>(tresk_fonts_.size()); }
  void SetComponentFonts(zolf::Vector<zolf::Ref<_t_PDEFont>> fonts) {
    tresk_fonts_ = std::move(fonts);
  }

  // --- Attributes and widths ---
  // Copies at most `size` bytes of the attributes, cached in the font's document.
  void GetAttrs(PDEFontAttrs* attrs, size_t size);
  PDEFontAttrs Attrs();
  void EnsureWidths();
  void DropSimpleWidths() { widths_simple_.reset(); }
  // Rounded widths of the 256 codes; raises kErrBadParameter for a Type 0 font.
  void GetWidths(uint16_t widths[256]);
  // The width of a glyph from the font library; raises kErrPDEFontWidths.
  uint16_t GetGlyphWidth(zolf::GlyphID glyph);
  // The sum of the widths of the string's codes, in thousandths.
  int32_t SumWidths(zolf::ByteSpan text, bool glyph_ids = false, double* displacement = nullptr);
  // The text-space advance of the first `n` characters of `text` (all when n < 0).
  void GetAdvance(zolf::ByteSpan text, int32_t n, const zolf::PDEAdvanceRequest& request,
                  double advance[2]);
  // The width of a CID from /W, or the default width.
  int32_t CIDWidth(uint16_t cid);
  // The /W2 entry of a CID, if it has one.
  std::optional<zolf::PDEVertWidth> CIDVertWidth(uint16_t cid);
  int32_t default_width() const { return dw_; }
  const std::array<int32_t, 2>& default_vertical() const { return dw2_; }
  // The /FontMatrix of a Type 3 font; raises kErrPDEBadType3Font.
  std::array<double, 6> Type3Matrix() const;

  // --- What a bound system font gives (filled by the binding) ---
  zolf::Ref<_t_PDEObject> sys_font;  // a _t_PDSysFont, or null
  zolf::Ref<zolf::GXEncoding> gx_encoding;
  std::unique_ptr<zolf::GXFontInstance> gx_font_inst;
  std::unique_ptr<zolf::GXFontInstance> gx_font_inst_h;  // a vertical font's horizontal twin
  zolf::Ref<zolf::PDCMap> to_unicode_cmap;
  uint16_t vert_subst = 0;
  uint16_t vert_subst_used = 0;
  uint16_t embed_sys_font = 0;
  // Glyph id to a list of Unicode values; glyph ids given by glyph runs.
  zolf::Map<uint16_t, zolf::Vector<uint32_t>> glyph_to_unicode;
  zolf::Map<uint32_t, float> added_glyphs;
  // For a stand-in drawn in place of a font dictionary that cannot be read: that dictionary,
  // which is written in its document in place of the stand-in's own and names the
  // font in descriptions.
  CosObj stands_for = zolf::kCosNullObj;

 private:
  void ReadFields(bool on_set, bool shown = false);
  void BuildSimpleWidths();
  void BuildCIDWidths();
  int32_t SumWidthsFromLibrary(zolf::ByteSpan text, bool glyph_ids, double* displacement);

  KSAtom base_font_ = KSAtomNull;
  zolf::Ref<_t_PDECosObj> fd_obj_;
  KSAtom subtype_ = KSAtomNull;
  uint32_t is_flags_ = 0;
  zolf::CosDict cid_font_;
  KSAtom cid_subtype_ = KSAtomNull;
  uint32_t map_flags_ = 0;
  uint32_t create_flags_ = zolf::kPDEFontNullMap;
  zolf::Ref<_t_PDSysEncoding> sys_encoding_;
  std::unique_ptr<std::array<float, 256>> widths_simple_;
  std::unique_ptr<zolf::Map<uint16_t, uint16_t>> cid_widths_;
  std::unique_ptr<zolf::Map<uint16_t, zolf::PDEVertWidth>> cid_vert_widths_;
  int32_t dw_ = 1000;
  std::array<int32_t, 2> dw2_{880, -1000};
  zolf::Vector<zolf::Ref<_t_PDEFont>> tresk_fonts_;
  uint16_t wmode_ = 0;
  zolf::Map<int32_t, uint16_t> glyph_widths_;
};

namespace zolf {

// Where a component of a composite font puts its glyphs.
struct PDEComponentPlacement {
  KSDoubleMatrix matrix{1, 0, 0, 1, 0, 0};
  std::array<uint16_t, 4> words{};  // as the font library's composite layout words
  bool swap_in_vertical = false;    // vertical writing swaps the matrix's translations
};

// The component of a composite font whose face draws a CID; 0 when none does.
uint32_t PDEFontComponentOfCID(const _t_PDEFont& font, uint32_t cid);
// The placement of a component; the plain one when the font's system font gives none.
PDEComponentPlacement PDEFontComponentPlacement(const _t_PDEFont& font, uint32_t component);

// The element font of a font dictionary, with the caller's reference (kPDEFontNullMap).
inline Ref<_t_PDEFont> PDEFontFromCosObj(CosObj dict) { return _t_PDEFont::FindOrCreate(dict); }

}  // namespace zolf

namespace zolf {

// Makes the font's code-point record in the document of `font_cos`, where it is written.
void PDEDocResEnsureCodePoints(CosObj font_cos, _t_PDEFont& font);
// Records each code of `bytes` for the font in `doc`. Raises kErrBadParameter when the font has
// no code-point record there, or `doc` no page-editing record.
void PDEDocResAddCodePoints(CosDoc doc, _t_PDEFont& font, ByteSpan bytes);
// The font's Cos object in `doc`, when the font has a code-point record there.
bool PDEDocResFindFontCosObj(CosDoc doc, const _t_PDEFont& font, CosObj* out);

}  // namespace zolf
