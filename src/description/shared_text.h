// The description layer's text value: copies share one counted record around a KSText, and the
// first change through a shared copy detaches a private duplicate.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zolf/cos.h"
#include "zolf/text.h"

namespace zolf::description {

class CKSText {
 public:
  // An empty text with a count of 1.
  CKSText();
  CKSText(const CKSText& other);
  CKSText& operator=(const CKSText& other);
  ~CKSText();

  // Counting faults go to the assert hook, and nothing else happens.
  void AddRef();
  void Release();
  // Raises kErrInternal once the record is gone.
  KSText GetKSText() const;
  KSText GetWritableKSText();
  std::string& GetUTF8(std::string& out) const;
  // The text as a PDF text string in `doc`; the null object when there is none or making it fails.
  CosObj& GetCosString(CosObj& out, CosDoc doc, bool indirect) const;
  // The text becomes `head` followed by what it was.
  void Prepend(const CKSText& head);
  // From a string of at least one byte, read as a PDF text string; else empty.
  void SetFromCosString(CosObj value);
  void SetPDText(const char* bytes);
  void SetFromString(const char* bytes) { SetPDText(bytes); }

  int32_t RefCount() const;
  bool HasRecord() const { return shared_ != nullptr; }

 private:
  struct SharedText;
  SharedText* shared_ = nullptr;
};

// As CKSText::GetCosString, but a failure raises again.
CosObj CKSTextToCosString(const CKSText& text, CosDoc doc, bool indirect);

}  // namespace zolf::description
