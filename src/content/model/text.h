// A text element: the runs of one text object, in order, with run and character addressing over
// them and the operations that add, remove, split and measure text.
#pragma once

#include <cstdint>

#include "content/model/element.h"
#include "content/model/text_item.h"
#include "runtime/containers.h"
#include "zolf/content_text.h"

namespace zolf {

// A run found by FindRun: its index and the character within it (-1: the whole run).
struct TextRunAt {
  int32_t run = 0;
  int32_t offset = -1;
};

}  // namespace zolf

struct _t_PDEText : _t_PDEElement {
  static constexpr PDEType kType = kPDEText;

  _t_PDEText();
  ~_t_PDEText() override;

  PDEType GetType() const override { return kPDEText; }
  const char* GetTypeName() const override { return "PDEText"; }
  void Dump(int32_t level, PDEObjectDumpProc proc, void* client_data) override;
  bool EnumResources(ResourceProc proc, void* client_data) override;
  void GetBBox(KSFixedRect* box) override;
  const double* GetMatrix() override;
  bool IsClipMember() const override { return true; }
  zolf::Ref<_t_PDEElement> Copy(uint32_t flags) override;
  bool HasGState(PDEGraphicState*, size_t) override { return false; }

  // The run's SetMatrix, without points.
  void SetRunMatrix(int32_t run, const KSDoubleMatrix& matrix);
  // The box of a run or character in user space.
  KSFixedRect GetRunBBox(uint32_t flags, int32_t index, bool adjust);

  // Adds the string as one or more runs at the run or character `index`: one run, one a
  // character for a vertical font over a horizontal encoding, or one a component of a composite
  // font. `parts.gstate` is shared by every run made.
  void AddText(uint32_t flags, int32_t index, const zolf::TextItemParts& parts);
  // Makes one run and inserts it at the run or character `index`.
  void AddRun(uint32_t flags, int32_t index, const zolf::TextItemParts& parts);
  // Room for `count` runs more, so that appending them moves none.
  void ReserveRuns(size_t count);
  void AddCompositeText(uint32_t flags, int32_t index, const zolf::TextItemParts& parts);
  void AddGlyphs(uint32_t flags, int32_t index, const PDEGlyphRun& glyphs, _t_PDEObject* font,
                 zolf::PDEGraphicStateRC* gstate, const PDETextState* text_state,
                 size_t text_state_size, const KSDoubleMatrix& matrix);
  // Raises kErrPDEWrongType for what is not a text item; the index is clamped to the runs.
  void InsertItem(int32_t index, _t_PDETextItem* item);
  zolf::TextRunAt FindRun(uint32_t flags, int32_t index);
  void Remove(uint32_t flags, int32_t index, int32_t count);
  void RemoveItems(int32_t index, int32_t count);
  void SplitRunAt(int32_t char_index);

  int32_t num_runs() const { return static_cast<int32_t>(items_.size()); }
  // Raises kErrBadParameter outside the runs.
  _t_PDETextItem& Run(int32_t index) const;
  int32_t GetNumChars();
  // The character index of the run's first character.
  int32_t RunCharOffset(int32_t run);
  int32_t RunForChar(int32_t char_index);

  uint16_t flag = 0;  // 1 for elements made for callers and by the reader

 private:
  // The counts of the runs before each run, and the total at the end; rebuilt when stale.
  const zolf::Vector<int64_t>& CharOffsets();
  void ChangedRuns() { offsets_epoch_ = 0; }

  zolf::Vector<zolf::Ref<_t_PDETextItem>> items_;
  zolf::Vector<int64_t> char_offsets_;
  uint64_t offsets_epoch_ = 0;  // the epoch at which char_offsets_ was built; 0: never
};

namespace zolf {

inline _t_PDEText& CheckedText(const void* obj) { return CheckedAs<_t_PDEText>(obj); }

}  // namespace zolf
