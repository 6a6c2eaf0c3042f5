// The description layer's wrappers of Cos objects: a handle with the document it belongs to, read
// through typed questions that answer 0, false or empty for a wrong type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cos/objects/views.h"
#include "description/shared_text.h"
#include "description/stream_holder.h"
#include "zolf/atom.h"
#include "zolf/cos.h"

namespace zolf::description {

// One atom, interned from text or taken as it is.
class CKSAtom {
 public:
  CKSAtom() = default;
  CKSAtom(KSAtom atom) : atom_(atom) {}
  explicit CKSAtom(const char* text) : atom_(KSAtomFromString(text)) {}
  virtual ~CKSAtom() = default;
  CKSAtom(const CKSAtom&) = default;
  CKSAtom& operator=(const CKSAtom&) = default;

  KSAtom Get() const { return atom_; }
  operator KSAtom() const { return atom_; }
  const char* String() const { return KSAtomGetString(atom_); }

 private:
  KSAtom atom_ = KSAtomNull;
};

// Any Cos object with its document. Copies share the object; nothing is owned or counted.
class CCosObj {
 public:
  CCosObj() = default;
  // Stores the object and, unless it lives in its handle, its document.
  CCosObj(CosObj obj);
  virtual ~CCosObj() = default;
  CCosObj(const CCosObj&) = default;

  virtual CosObj GetCosObj() { return object_; }
  virtual CosObj GetCosObj() const { return object_; }
  CosObj GetCosObject() const { return GetCosObj(); }
  // Keeps the stored document for the null object and for one that lives in its handle.
  virtual void SetCosObj(CosObj obj);
  CCosObj& operator=(CosObj obj) {
    SetCosObj(obj);
    return *this;
  }
  CCosObj& operator=(const CCosObj& other) = default;
  // The stored document, else the object's own; raises kErrInvalidObject for an object that lives
  // in its handle.
  virtual CosDoc GetCosDoc() const;
  CosDoc GetCosDocument() const { return GetCosDoc(); }
  CosDoc GetDocument() const { return GetCosDoc(); }
  CosDoc StoredDoc() const { return document_; }
  virtual CCosObj& SetCosDoc(CosDoc doc) {
    document_ = doc;
    return *this;
  }
  // 0 without a stored document; a failed look-up goes to the document's error collector.
  virtual uint16_t GetGeneration() const;
  virtual uint32_t GetID() const;
  virtual uint32_t GetHandleLow() const { return static_cast<uint32_t>(object_); }
  // The object number of an indirect object, else the high half of the handle.
  virtual uint32_t GetHandleHigh() const;
  virtual CosType GetType() const { return CosValue(object_).Type(); }
  // "Null", "Integer", "Fixed", "Boolean", "Name", "String", "Dict", "Array" or "Stream".
  virtual std::string& GetTypeName(std::string& out) const;
  std::string& TypeName(std::string& out) const { return GetTypeName(out); }
  std::string& GetTypeNameString(std::string& out) const { return GetTypeName(out); }
  // The object's kind, reached under `key` (description/object_kind.h).
  virtual int32_t GetKind(std::string_view key = {}) const;
  virtual std::string& GetKindName(std::string& out) const;
  virtual int32_t GetPageNumber() const;
  virtual int64_t GetZero() const { return 0; }
  int64_t GetReserved() const { return GetZero(); }
  virtual bool IsNull() const { return GetType() == kCosNull; }
  virtual bool IsValid() const;
  virtual bool IsIndirect() const { return CosValue(object_).IsIndirect(); }
  virtual bool IsCompressed() const;
  // CosObjEqual; false when the test raises.
  virtual bool IsEqual(CosObj other) const;
  bool operator==(CosObj other) const { return IsEqual(other); }
  bool operator==(const CCosObj& other) const { return IsEqual(other.GetCosObj()); }
  bool operator!=(CosObj other) const { return !IsEqual(other); }
  bool operator!=(const CCosObj& other) const { return !IsEqual(other.GetCosObj()); }

  // An integer, or a real rounded half up as 16.16 does (saturated); else 0.
  int32_t GetInt() const;
  // An integer's full value; else 0.
  int64_t GetInt64() const;
  float GetFloat() const;
  // A name's characters, a string as UTF-8, a stream's data, else the object's text; trimmed.
  std::string& GetValueText(std::string& out, bool stream_as_text = false) const;

 protected:
  CosObj object_ = kCosNullObj;
  CosDoc document_ = nullptr;
};

class CCosDict : public CCosObj {
 public:
  using CCosObj::CCosObj;
  using CCosObj::operator=;

  // The value with its own document; absent, a null wrapper that keeps this dictionary's document.
  CCosObj Get(const char* key) const;
  // The value; absent, a null wrapper with no document.
  CCosObj GetByAtom(KSAtom key) const;
  bool GetInto(const char* key, CCosObj& into) const;
  bool GetBool(KSAtom key, bool& value) const;
  bool GetName(const char* key, KSAtom& value) const;
  // Only a real qualifies, saturated to 16.16.
  bool GetFixed(KSAtom key, KSFixed& value) const;
  bool GetText(const char* key, std::string& text) const;
  bool GetTextByAtom(KSAtom key, std::string& text) const;
  bool GetNameText(const char* key, std::string& text) const;

  // Each makes the value in this dictionary's document and stores it.
  void PutInteger(const char* key, int32_t value, bool indirect = false) const;
  void PutBoolean(const char* key, bool value, bool indirect = false) const;
  void PutFixed(const char* key, KSFixed value, bool indirect = false) const;
  void PutFloat(const char* key, float value, bool indirect = false) const;
  void PutName(const char* key, KSAtom value, bool indirect = false) const;
  void PutNameFromString(const char* key, const char* value, bool indirect = false) const;
  void PutString(const char* key, std::string_view bytes, bool indirect = false) const;
  void Put(const char* key, CosObj value) const;
  // The text as a PDF text string in this dictionary's document; nothing when it has none.
  void PutText(const char* key, const CKSText& text, bool indirect = false) const;
};

class CCosArray : public CCosObj {
 public:
  using CCosObj::CCosObj;
  using CCosObj::operator=;

  int32_t Length() const;
  // The element, null outside the array, with the array's document.
  CCosObj& Get(CCosObj& result, int32_t index) const;
  void Append(CosObj value) const;
  void AppendFixed(KSFixed value) const;
  void AppendName(KSAtom value) const;
  void AppendString(std::string_view bytes) const;
};

// A stream, with its decoded data cached by GetData and a reader over it.
class CCosStream : public CCosObj {
 public:
  CCosStream() = default;
  CCosStream(CosObj obj) : CCosObj(obj) {}
  CCosStream(const CCosStream& other) : CCosObj(other) {}
  CCosStream& operator=(const CCosStream& other) {
    CCosObj::operator=(other);
    return *this;
  }
  using CCosObj::operator=;
  ~CCosStream() override;

  // The whole decoded data, read on the first call.
  std::string_view GetData();
  bool IsLoaded() const { return loaded_; }
  // The /Filter entry, or the null object.
  CosObj GetFilter() const;
  bool HasFilter(const CKSAtom& filter) const;

  void OpenReader(bool decoded);
  KSStmHolder& GetReader();
  void CloseReader();
  bool ReaderOpen() const { return reader_open_; }
  // The start of the data as text: "-empty-", a hexadecimal dump of binary data, or a failure's
  // message. Returns the text's length.
  int32_t ReadText(std::string& text, uint32_t max_bytes = 0, bool no_hex = false,
                   bool force_hex = false, bool flatten_lines = false);
  uint32_t DataClass() const { return data_class_; }

 private:
  bool loaded_ = false;
  std::string data_;
  int32_t length_ = 0;
  bool reader_open_ = false;
  KSStmHolder reader_;
  uint32_t data_class_ = 0;  // 0 not looked at, 1 text, 2 binary
};

// Each byte as two capital hexadecimal digits and a space; a positive `limit` bounds the text.
std::string& HexDumpText(std::string& text, std::span<const uint8_t> bytes, int32_t limit);

}  // namespace zolf::description
