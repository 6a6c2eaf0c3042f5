// A path element: the segments of one path of a content stream and how it is painted. The
// segments are kept as single-precision items, the operator of each stored as a float too; callers
// of the public interface see the operators as integers and the operands as 16.16 numbers.
#pragma once

#include <cstdint>
#include <span>

#include "content/model/graphic_element.h"
#include "graphics/model/geometry.h"
#include "runtime/containers.h"
#include "zolf/content_path.h"

struct _t_PDEPath : _t_PDEGraphicElement {
  static constexpr PDEType kType = kPDEPath;

  PDEType GetType() const override { return kPDEPath; }
  const char* GetTypeName() const override { return "PDEPath"; }
  void Dump(int32_t level, PDEObjectDumpProc proc, void* client_data) override;
  void GetBBox(KSFixedRect* box) override;
  void SetMatrix(const double matrix[6]) override;
  bool IsClipMember() const override { return true; }
  zolf::Ref<_t_PDEElement> Copy(uint32_t flags) override;
  bool IsAtPoint(KSFixedPoint point) override;
  bool IsAtRect(KSFixedRect rect) override;

  // The stored items, operators included, as the writer and the hit test read them.
  std::span<const float> GetSegmentData() const { return items_; }
  size_t length_in_bytes() const { return items_.size() * sizeof(float); }

  // Appends raw stored-form bytes; null `data` appends zeros. `size` is a multiple of 4.
  void AppendBytes(const void* data, size_t size);
  void AppendFloat(float item);
  // Appends one segment with as many of the six values as `op` takes. Raises kErrBadParameter
  // for an operator past kPDEClosePath.
  void AddSegment(uint32_t op, const KSFixed values[6]);
  // The public form: operators as integers, operands as 16.16. Writes as many whole items as
  // `size` bytes hold and answers the full length in bytes.
  size_t GetData(int32_t* buffer, size_t size) const;
  // Replaces the segments from the public form. Checks every item before it changes anything.
  void SetData(const int32_t* data, size_t size);
  // The stored form, with the same checks as SetData.
  void SetDataFloat(const float* data, size_t size);
  // Copies min(length, size) bytes of the stored form; answers the bytes copied.
  size_t GetDataFloat(float* buffer, size_t size) const;

  uint32_t paint_op() const { return paint_flags_; }
  void SetPaintOp(uint32_t flags);

 private:
  void ResetBBox() { SetCachedBBox(zolf::kEmptyBox); }
  // Whether the painted path reaches the device box at this scale.
  bool HitTest(const zolf::vexel::IntRect& device_box, double scale);

  uint32_t paint_flags_ = 0;
  zolf::Vector<float> items_;
};

namespace zolf {

// The number of operands that each segment operator takes.
inline constexpr uint8_t kPathOperandCount[kPDEPathLastType] = {2, 2, 6, 4, 4, 4, 0};

// Whether `items` is a well-formed sequence of segments, each operator below kPDEPathLastType with
// all its operands present.
bool PathItemsAreValid(std::span<const float> items);

// The stored form, for the function tables. With a null buffer GetDataFloat answers the length,
// else the bytes it copied. SetDataFloat raises kErrBadParameter for null data, a size of 0 or
// items that are not whole segments, and then changes nothing.
int32_t PDEPathGetDataFloat(PDEPath path, float* data, int32_t size);
void PDEPathSetDataFloat(PDEPath path, const float* data, int32_t size);

}  // namespace zolf
