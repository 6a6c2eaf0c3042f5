// A content: the ordered elements of one content stream, with the attributes of a glyph or form,
// the default colour spaces, and the structure layer's record.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "content/model/element.h"
#include "content/model/marked_content_record.h"
#include "runtime/containers.h"
#include "zolf/content_elements.h"

namespace zolf {

inline constexpr int kResourceKinds = 14;
// The content writer's mode in which every form it names is marked with kPDEFormNamedByWriter.
inline constexpr int32_t kWriterModeMarksForms = 5;

// What a layer above keeps of a content to find things in it quickly; it goes with the content.
class ContentIndex {
 public:
  virtual ~ContentIndex() = default;
};

// The names that one writing pass gives the resources of a content.
struct ResourceNaming {
  HashMap<const _t_PDEObject*, std::pair<Ref<_t_PDEObject>, KSAtom>> objects;
  CosObjMap<KSAtom> cos_objects;
};

}  // namespace zolf

struct _t_PDEContent : _t_PDEObject {
  static constexpr PDEType kType = kPDEContent;

  _t_PDEContent();
  ~_t_PDEContent() override;

  PDEType GetType() const override { return kPDEContent; }
  const char* GetTypeName() const override { return "PDEContent"; }
  void Dump(int32_t level, PDEObjectDumpProc proc, void* client_data) override;
  bool EnumResources(ResourceProc proc, void* client_data) override;
  // The union of the elements' boxes.
  void GetBBox(KSFixedRect* box) override;

  int32_t size() const { return static_cast<int32_t>(elements_.size()); }
  // Null outside the list.
  _t_PDEElement* Get(int32_t index) const;
  // Before the first for a negative index, after the last for one past the end.
  void Insert(int32_t index, _t_PDEElement* element);
  // Nothing outside the list.
  void Remove(int32_t index);
  // A content of copies of the elements, made with the flags.
  zolf::Ref<_t_PDEContent> Copy(uint32_t flags) const;
  bool FlattenedEnum(_t_PDEElement::ElementProc proc);

  const PDEContentAttrs& attrs() const { return attrs_; }
  void SetAttrs(const void* attrs, size_t size);
  // Null for another key than DefaultGray, DefaultRGB and DefaultCMYK, or when it is not set.
  _t_PDEObject* DefaultColorSpace(KSAtom key) const;
  void SetDefaultColorSpace(KSAtom key, _t_PDEObject* space);

  // The first record of the structure layer's chain, or null.
  zolf::PEMCInfoRec* mc_info() const { return mc_info_.get(); }
  zolf::Ref<zolf::PEMCInfoRec>& mc_chain() { return mc_info_; }

  // The vertical move of a T* that the content's text inherits, as the content is drawn now;
  // set by the form that holds it.
  double line_advance = 0;
  // The same move as it was when the content was read: the placements of its runs include it.
  double read_line_advance = 0;
  // The line advances counted before the content while it is measured: set by the content
  // that holds it, 0 for one that stands alone. Measuring leaves the count after it in
  // measured_line_count.
  int32_t line_count = 0;
  int32_t measured_line_count = 0;
  // Present while the writer names this content's resources.
  std::optional<zolf::ResourceNaming> naming;
  uint32_t resource_counters[zolf::kResourceKinds] = {};
  int32_t writer_mode = 3;
  // The marked-content layer's index of what the content holds; see ContentEditCount.
  std::unique_ptr<zolf::ContentIndex> marked_index;

 private:
  zolf::Ref<_t_PDEObject>* DefaultSlot(KSAtom key);

  zolf::Ref<zolf::PEMCInfoRec> mc_info_;
  zolf::Vector<zolf::Ref<_t_PDEElement>> elements_;
  zolf::Ref<_t_PDEObject> default_spaces_[3];  // gray, CMYK, RGB
  PDEContentAttrs attrs_{};
};

namespace zolf {

// Edits of the element model, counted for all contents at once, since a content does not know
// the forms, groups and containers that hold it: an insertion into or a removal from any list, a
// content given to a form, group or container, a form's new stream or group, and a marked
// element's new property list. An index over a content keeps the count it was made at and is
// stale once the count has moved. Reading content into lists of its own is no edit.
uint64_t ContentEditCount();
void NoteContentEdit();

// While one lives, the thread is reading content into new lists, whose edits do not count.
class ReadingContent {
 public:
  ReadingContent();
  ~ReadingContent();
  ReadingContent(const ReadingContent&) = delete;
  ReadingContent& operator=(const ReadingContent&) = delete;
};

// A walk into contents within contents stops at limits::kContentNesting.
class ContentDepth {
 public:
  ContentDepth();
  ~ContentDepth();
  ContentDepth(const ContentDepth&) = delete;
  ContentDepth& operator=(const ContentDepth&) = delete;
};

}  // namespace zolf
