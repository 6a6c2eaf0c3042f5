// The records by which font-subset merging remembers the fonts, descriptors and encodings it has
// met, and the lists that group them by base name.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "zolf/cos.h"
#include "zolf/document.h"

namespace zolf::merging {

inline constexpr KSAtom kNoAtom = 0xFFFFFFFF;

struct SubsetName {
  String base;
  String tag;  // six capitals, or empty
};
// Splits "ABCDEF+Name" into tag and base name; a string is split on its first 128 bytes.
// Nothing for a value that is neither a name nor a string.
std::optional<SubsetName> SplitSubsetName(CosValue value);

// Logs an error caught where it does not stop the merge, in the document of `near`, under the
// bare name of `file`.
void LogHandled(PDDoc doc, KSErrorCode code, const char* file, int line);
void LogHandled(CosValue near, KSErrorCode code, const char* file, int line);

struct MFBase {
  CosObj object = kCosNullObj;
  uint32_t hash = 0;
  bool valid = false;

  void SetObject(CosObj obj);
};

struct MFDesc : MFBase {
  String base_name;
  String tag;
  KSAtom font_file_key = kNoAtom;
  KSAtom font_subtype = kNoAtom;
  int32_t flags = 0, italic_angle = 0, ascent = 0, descent = 0, cap_height = 0, stem_v = 0,
          missing_width = 0;

  MFDesc() = default;
  // `font` may be the null object; the record then has no font subtype.
  MFDesc(CosObj descriptor, CosObj font);

  // The descriptor rule: whether R merges into this record, which it rewrites when it does.
  bool MergeWith(const MFDesc& other);
  // The descriptor rule's test of the records alone.
  bool MatchesBeforePrograms(const MFDesc& other) const;
  void MergeCharSet(const MFDesc& other) const;
  void MergeCIDSet(const MFDesc& other) const;
};

struct MFEncoding : MFBase {
  KSAtom base_encoding = kNoAtom;
  String differences_key;

  MFEncoding() = default;
  explicit MFEncoding(CosObj encoding);

  static bool Matches(const MFEncoding& a, const MFEncoding& b);

 private:
  bool BuildDifferencesKey(CosArray differences);
};

struct MFFont : MFBase {
  String base_name;
  String tag;
  CosObj encoding = kCosNullObj;
  KSAtom subtype = kNoAtom;
  uint32_t changed = 0;
  KSAtom base_name_atom = kNoAtom;

  MFFont() = default;
  explicit MFFont(CosObj font);

  // The font rule: whether R merges into this record, which it rewrites when it does.
  bool MergeWith(const MFFont& other);
  // The font rule's tests before the descriptors: subtype, encoding, widths and collection.
  bool MatchesBeforeDescriptors(const MFFont& other) const;
  bool WidthsCompatible(const MFFont& other) const;
  // Whether this font's widths changed.
  bool MergeWidths(const MFFont& other, int32_t default_width) const;
  void TakeToUnicode(const MFFont& other) const;
};

// Records of one base name, in ascending order of hash key; equal keys stand newest first.
template <class T>
class SubsetList {
 public:
  explicit SubsetList(std::string_view name) : name_(name) {}

  void Insert(const T& record);
  // The position of the record of R's object, or size().
  size_t FindSameObject(const T& record) const;
  void Erase(size_t position) {
    records_.erase(records_.begin() + static_cast<ptrdiff_t>(position));
  }

  const String& name() const { return name_; }
  Vector<T>& records() { return records_; }
  const Vector<T>& records() const { return records_; }

 private:
  String name_;
  Vector<T> records_;
  T current_;
  size_t last_inserted_ = 0;
};

// The index of one document's fonts.
class MergedFontData {
 public:
  enum Mode { kAdd = 0, kMerge = 1 };

  bool FindOrAddDesc(const MFDesc& record, Mode mode, CosObj* found);
  bool FindOrAddFont(const MFFont& record, Mode mode, CosObj* found);
  bool FindOrAddEncoding(const MFEncoding& record, Mode mode, CosObj* found);

 private:
  template <class T>
  using Lists = Map<String, SubsetList<T>>;

  template <class T>
  bool FindOrAdd(Lists<T>& lists, const T& record, const String& name, Mode mode, CosObj* found);

  Lists<MFFont> truetype_fonts_;
  Lists<MFDesc> truetype_descs_;
  Lists<MFFont> type1_fonts_;
  Lists<MFDesc> type1_descs_;
  SubsetList<MFEncoding> encodings_{"Encoding"};
};

}  // namespace zolf::merging
