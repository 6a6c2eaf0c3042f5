// XObjects for placement: a 16.16 transform that keeps its "cm" text, an XObject with the names
// it has in each document, an image that may exist only in memory, and an XObject drawn alone on
// a new page of a scratch document.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "description/document_wrapper.h"
#include "description/page_holder.h"
#include "zolf/cos.h"
#include "zolf/geometry.h"

namespace zolf::description {

class CPDFTransform {
 public:
  CPDFTransform() { Reset(); }
  virtual ~CPDFTransform() = default;
  CPDFTransform(const CPDFTransform&) = default;
  CPDFTransform& operator=(const CPDFTransform&) = default;

  virtual const KSFixedMatrix* GetMatrix() const { return &matrix_; }
  virtual void SetMatrix(const KSFixedMatrix& m) { Set(m.a, m.b, m.c, m.d, m.h, m.v); }
  virtual void Set(KSFixed a, KSFixed b, KSFixed c, KSFixed d, KSFixed h, KSFixed v);
  virtual void Concat(const CPDFTransform& other) { Concat(other.GetMatrix()); }
  // The old matrix applies first, then `m`.
  virtual void Concat(const KSFixedMatrix* m);
  virtual void Concat(KSFixed a, KSFixed b, KSFixed c, KSFixed d, KSFixed h, KSFixed v);
  virtual void Reset() { Set(0x10000, 0, 0, 0x10000, 0, 0); }
  virtual void Assign(const CPDFTransform& other) { *this = other; }
  virtual const char* GetText() const { return text_.c_str(); }
  virtual int32_t GetTextLength() const { return static_cast<int32_t>(text_.size()); }
  virtual const std::string& GetTextString() const { return text_; }
  virtual bool IsIdentity() const;
  // x' = a x + c y + h, y' = b x + d y + v, in 64 bits and saturated.
  virtual void TransformPoint(KSFixed x, KSFixed y, KSFixed& out_x, KSFixed& out_y) const;
  // Moves the corner; width and height stay.
  virtual void TransformRect(const KSFixedRect& r, KSFixedRect& out) const;
  // The text: "a b c d h v cm", each as a stream writes a float.
  virtual void Update();

 private:
  std::string text_;
  KSFixedMatrix matrix_{};
};

class CPDFXObject {
 public:
  explicit CPDFXObject(CosObj source);
  virtual ~CPDFXObject() = default;

  // With a document, its name there (an empty one is made); without, the last name given.
  virtual std::string GetName(PDDoc doc);
  virtual bool IsImage() const;
  virtual KSFixedRect GetBounds() const = 0;
  virtual KSFixedRect GetExtent() const = 0;
  virtual KSFixed GetHeight() const = 0;
  virtual KSFixed GetWidth() const = 0;
  virtual void AddToPage(CPDFPage& page) = 0;
  virtual void AddToPage(PDPage page) = 0;
  virtual bool AddToForm(CosObj form, const std::string& name) = 0;
  virtual void ConcatTransform(const CPDFTransform& t);
  virtual void SetTransform(const CPDFTransform& t);
  virtual void ResetTransform();
  virtual const CPDFTransform* GetTransform() const { return &transform_; }
  virtual void SetFixedValue(KSFixed value) { fixed_value_ = value; }
  virtual KSFixed GetFixedValue() const { return fixed_value_; }
  virtual int32_t GetIntValue() const { return int_value_; }
  virtual const char* GetPrefix() const { return prefix_.c_str(); }
  virtual const char* GetSuffix() const { return suffix_.c_str(); }
  virtual CosObj GetCosObj() const { return current_; }
  // The XObject alone on a new page of `doc`, placed by `matrix`. Raises nothing: a failure after
  // the page box is known leaves no page, or the page without content.
  virtual void DrawOnNewPage(CPDFDoc& doc, const double matrix[6]);
  virtual void ResetFixedValue() { fixed_value_ = 0x10000; }

 protected:
  void MakeBrackets();

  std::string last_name_;
  std::map<PDDoc, std::string> names_;
  std::string prefix_;
  std::string suffix_;
  CPDFTransform transform_;
  CosObj source_;
  CosObj current_;
  int32_t int_value_ = 0;
  KSFixed fixed_value_ = 0x10000;
};

// An image XObject, stored or held in memory until it is first placed.
class CPDFImageXObject : public CPDFXObject {
 public:
  explicit CPDFImageXObject(CosObj source = {});
  ~CPDFImageXObject() override;

  KSFixedRect GetBounds() const override { return GetExtent(); }
  KSFixedRect GetExtent() const override;
  KSFixed GetHeight() const override;
  KSFixed GetWidth() const override;
  void AddToPage(CPDFPage& page) override;
  void AddToPage(PDPage page) override;
  bool AddToForm(CosObj form, const std::string& name) override;
  void ResetTransform() override;
  virtual bool HasSampleData() const { return data != nullptr; }
  virtual int32_t GetResolutionX() const { return resolution_x; }
  virtual int32_t GetResolutionY() const { return resolution_y; }

  // A new indirect image stream in `doc`: the soft mask's when `mask` is set.
  CosObj CreateImageStream(bool mask, CosDoc doc, CosObj soft_mask) const;

  // Filled by whoever makes an image in memory, before placing it.
  uint8_t* data = nullptr;
  bool owns_data = false;
  int32_t data_length = 0;
  int32_t height = 0;
  int32_t width = 0;
  int32_t bits_per_component = 0;
  bool invert_decode = false;
  KSAtom color_space = KSAtomNull;
  bool is_jpeg = false;
  bool has_color_key = false;
  int32_t color_key[4] = {0, 0, 0, 0};
  uint8_t* mask_data = nullptr;
  int32_t mask_length = 0;
  std::string url;
  int32_t resolution_x = 72;
  int32_t resolution_y = 72;

 private:
  // The stream to place in `doc`'s pages: the source, or the image written there once.
  CosObj StreamFor(CosDoc doc);
  // The image held in memory as a stream of `doc`, written on the first call for that document.
  CosObj WrittenIn(CosDoc doc);

  // The stream placed in each document, so that one document never names another's.
  std::map<CosDoc, CosObj> placed_;
};

// Adds `obj` to the page's XObject resources as "SPE" + prefix + the first free number.
std::string AssignResourceName(const CPDFPage& page, CosObj obj, const char* prefix);

}  // namespace zolf::description
