// What the description layer knows of one PDF font, gathered once: names and families, style,
// type, embedding, encoding, CID system and metrics, and its description as a dictionary.
#pragma once

#include <cstdint>
#include <string>

#include "description/cos_wrappers.h"
#include "zolf/content_objects.h"
#include "zolf/font.h"

namespace zolf::description {

class CPDFFont {
 public:
  // Anything but a valid dictionary leaves every field empty. Errors of the font model (a damaged
  // font, a Type 0 font without descendants) raise.
  explicit CPDFFont(CosObj font_dict);
  // The font of a page-content font's dictionary (see DictOf).
  explicit CPDFFont(PDEFont font);
  // The dictionary that describes a page-content font: its own, or for a stand-in the font of
  // the file that it stands in for.
  static CosObj DictOf(PDEFont font);
  virtual ~CPDFFont() = default;

  void Load();
  PDFont Font() const { return font_; }
  std::string GetName() const { return name_; }
  // Capitals and a plus sign before the name; a Type 3 font without them counts as one too.
  bool IsSubset() const;
  // The family that the system-font machinery gives the font; empty when it cannot.
  std::string GetOSFontFamily() const;
  void ParseName();
  PDFontMetricsRec GetMetrics() const;
  // A new direct dictionary in the font dictionary's document.
  CCosObj& Describe(CCosObj& out) const;
  static void DescribeMetrics(const PDFontMetricsRec& metrics, const CCosDict& target);
  static bool HasToUnicode(PDFont font);

  const std::string& FamilyName() const { return family_name_; }
  const std::string& AltFamilyName() const { return alt_family_name_; }
  int32_t GenericFamilyCode() const { return generic_family_code_; }
  const std::string& GenericFamily() const { return generic_family_; }
  bool Monospaced() const { return monospaced_; }
  bool Italic() const { return italic_; }
  bool SmallCaps() const { return small_caps_; }
  int32_t Weight() const { return weight_; }
  KSAtom FontType() const { return font_type_; }
  bool Embedded() const { return embedded_; }
  bool Subset() const { return subset_; }
  const std::string& Encoding() const { return encoding_; }
  const std::string& CIDSystemInfo() const { return cid_system_info_; }
  int32_t CIDSupplement() const { return cid_supplement_; }
  bool ToUnicode() const { return has_to_unicode_; }

 private:
  PDFont font_ = nullptr;
  std::string name_;
  std::string family_name_;
  std::string alt_family_name_;
  int32_t generic_family_code_ = 3;
  std::string generic_family_;
  bool monospaced_ = false;
  bool italic_ = false;
  bool small_caps_ = false;
  int32_t weight_ = 400;
  KSAtom font_type_ = KSAtomNull;
  bool embedded_ = false;
  bool subset_ = false;
  std::string encoding_;
  std::string cid_system_info_;
  int32_t cid_supplement_ = 0;
  bool has_to_unicode_ = false;
};

}  // namespace zolf::description
