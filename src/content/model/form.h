// Form elements, each one use of a form XObject: its stream, the matrix it is drawn with, its
// content read on first need, and the transparency group it is painted as; and PostScript
// XObject elements, which only carry their stream.
#pragma once

#include <cstdint>
#include <utility>

#include "content/fonts/element_font.h"
#include "content/model/content.h"
#include "content/model/graphic_element.h"
#include "content/model/transparency.h"
#include "runtime/hook.h"
#include "zolf/content_objects.h"

namespace zolf {

// The flags that a form always hands to the content writer, and those a read form adds.
inline constexpr uint32_t kPDEFormWriterFlags = 0x12;
inline constexpr uint32_t kPDEFormReadFlags = 0x800;
// Set on a form that the content writer names in kWriterModeMarksForms.
inline constexpr uint32_t kPDEFormNamedByWriter = 0x200;

// Whether a dictionary is a file specification, as the attachments layer judges it; raises for one
// that is not. Connected at start-up.
inline Hook<bool(CosObj)> form_file_spec_check_hook;

// The text state in which a content made through the interface is read: {0, 0, 0, 0, 1, 100, 0}.
inline constexpr PDETextState kPDEFormDefaultTextState = {0, 0, 0, 0, 0x10000, 100 << 16, 0};

}  // namespace zolf

struct _t_PDEForm : _t_PDEGraphicElement {
  static constexpr PDEType kType = kPDEForm;

  // The form over `stream`, drawn with `matrix`. `resources` are kept for reading the content
  // when the stream has no Resources of its own; `made_by_reader` marks the reader's forms, which
  // are written back in place; `group` is taken with one more reference; `line_offset` is the
  // vertical offset of T* where the form is drawn. A new form's count is 0.
  _t_PDEForm(CosObj stream, const CosObj* resources, const double matrix[6], bool made_by_reader,
             _t_PDEXGroup* group, double line_offset);
  ~_t_PDEForm() override;

  PDEType GetType() const override { return kPDEForm; }
  const char* GetTypeName() const override { return "PDEForm"; }
  CosObj GetCosObjForDoc(CosDoc doc) override;
  // Drops the content, which is read again from the new stream.
  void SetCosObj(CosObj obj, bool follow) override;
  bool EnumResources(ResourceProc proc, void* client_data) override;
  void GetBBox(KSFixedRect* box) override;
  void SetMatrix(const double matrix[6]) override;
  zolf::Ref<_t_PDEElement> Copy(uint32_t flags) override;
  // Read on first need and kept; the result is one more reference.
  zolf::Ref<_t_PDEContent> GetContent() override;
  // Writes the content into the form stream and keeps it.
  void SetContent(_t_PDEContent* content) override;

  // The dictionary's Matrix (identity when it is not six numbers), then the element's matrix.
  void GetFullMatrix(double matrix[6]) const;
  // Puts the group's dictionary, copied into the form's document where it lives elsewhere, under
  // Group, and drops the content.
  void SetXGroup(_t_PDEXGroup& group);
  // A new group of the dictionary's Group entry, or null.
  zolf::Ref<_t_PDEXGroup> AcquireXGroup() const;
  bool HasXGroup() const;

  CosObj fallback_resources() const { return fallback_resources_; }
  // The resources of the contents that draw the form, innermost first: a name that its own
  // resources lack is looked up in them when the content is read.
  void set_outer_resources(zolf::Vector<CosObj> scopes) { outer_resources_ = std::move(scopes); }
  const zolf::Vector<CosObj>& outer_resources() const { return outer_resources_; }
  // The Resources entry of the dictionary, else the fallback resources.
  CosObj ReadResources() const;
  const PDETextState& text_state() const { return text_state_; }
  void set_text_state(const PDETextState& state) { text_state_ = state; }
  uint32_t flags() const { return flags_; }
  // Raises kErrBadParameter when bit 0 is set or bit 1 is clear.
  void SetFlagsChecked(uint32_t flags);
  bool made_by_reader() const { return made_by_reader_; }
  // The group that the content is read and written with; null for most forms.
  _t_PDEXGroup* xgroup() const { return group_.get(); }
  double line_offset() const { return line_offset_; }
  void set_line_offset(double offset) { line_offset_ = offset; }
  // The font in force where the form is drawn, which its content starts with; may be null.
  _t_PDEFont* font() const { return font_.get(); }
  void set_font(_t_PDEFont* font) { font_ = zolf::Ref<_t_PDEFont>(font); }
  // Whether the form's font and leading are only those in force where it is drawn, set by
  // whatever drew the content that holds it rather than by that content itself.
  bool inherits_font() const { return inherits_font_; }
  bool inherits_leading() const { return inherits_leading_; }
  void set_inherits(bool font, bool leading) {
    inherits_font_ = font;
    inherits_leading_ = leading;
  }
  // The content if it has been read, lent.
  _t_PDEContent* cached_content() const { return content_.get(); }

  // A new form over a deep copy of the stream in its own document. With `share_referred` only the
  // stream is copied, and the objects that it refers to (resources, fonts, images) are shared.
  zolf::Ref<_t_PDEForm> Clone(bool share_referred = false) const;

 private:
  void ComputeBBox();
  zolf::CosDict Dict() const;

  CosObj fallback_resources_ = zolf::kCosNullObj;
  zolf::Vector<CosObj> outer_resources_;
  zolf::Ref<_t_PDEContent> content_;
  PDETextState text_state_ = zolf::kPDEFormDefaultTextState;
  uint32_t flags_ = zolf::kPDEFormWriterFlags;
  bool made_by_reader_ = false;
  zolf::Ref<_t_PDEXGroup> group_;
  double line_offset_ = 0;
  zolf::Ref<_t_PDEFont> font_;
  bool inherits_font_ = false;
  bool inherits_leading_ = false;
};

struct _t_PDEPS : _t_PDEGraphicElement {
  static constexpr PDEType kType = kPDEPS;

  // Identity matrix, default graphics state.
  explicit _t_PDEPS(CosObj stream);

  PDEType GetType() const override { return kPDEPS; }
  const char* GetTypeName() const override { return "PDEPS"; }
  bool EnumResources(ResourceProc proc, void* client_data) override;
};

namespace zolf {

// The form of `stream` with `matrix`, as PDEFormCreateFromCosObj makes it: `resources`, when the
// stream has none, are put into its dictionary. Raises kErrBadParameter for a null stream or
// resources of another document.
Ref<_t_PDEForm> PDEFormCreate(const CosObj* stream, const CosObj* resources,
                              const double matrix[6]);
// The full matrix for a function table's entry, with no type check.
void PDEFormGetMatrixDouble(PDEForm form, double matrix[6]);
uint32_t PDEFormGetFlags(PDEForm form);
// The content walks' clone: a stream of its own, so that writing the clone's content leaves the
// source as it is, and the objects that it refers to shared.
PDEForm PDEFormCreateSharingClone(PDEForm form);
void PDEFormSetFlags(PDEForm form, uint32_t flags);
// As PDEContentAddPage with a matrix of six doubles and a box of doubles, each or null.
void PDEContentAddPageDouble(PDEContent content, int32_t index, CosDoc doc, PDPage page,
                             const double* matrix, const KSAtom* subtypes, uint32_t flags,
                             const KSDoubleRect* bbox);
PDEForm PDESoftMaskAcquireFormDouble(PDESoftMask mask, const double matrix[6]);
PDEForm PDEFormCreateFromCosObjDouble(const CosObj* stream, const CosObj* resources,
                                      const double matrix[6]);

}  // namespace zolf
