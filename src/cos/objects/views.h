// Typed views of Cos objects, for the library's own code. A view is just a handle: pass it by
// value, and to any function that takes a CosObj.
//
// Reading never raises for a wrong type or an absent member, so look-ups can be chained:
//
//   for (CosValue kid : catalog.FindDict(atoms::Pages).FindArray(atoms::Kids)) ...
//
// It does raise when an object that it has to read from the file is damaged. Writing raises as the
// C interface does.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>

#include "cos/objects/handle.h"
#include "runtime/containers.h"
#include "zolf/cos.h"

namespace zolf {

class CosArray;
class CosDict;
class CosStream;

// A name, which may or may not have an atom. Names compare by their text.
class CosName {
 public:
  constexpr CosName(KSAtom word) : word_(word) {}
  // The name of any text. It makes no atom, and is valid while `doc` is open.
  static CosName FromText(CosDoc doc, std::string_view text);

  // Without the "/", and followed by a zero byte.
  std::string_view Text() const;
  // Makes the atom if there is none, and atoms are never freed: prefer == and Text().
  KSAtom Atom() const;
  constexpr uint32_t word() const { return word_; }

  friend bool operator==(CosName a, CosName b) {
    return a.word_ == b.word_ ||
           (cos_handle::IsExtendedWord(a.word_) != cos_handle::IsExtendedWord(b.word_) &&
            a.Text() == b.Text());
  }

 private:
  uint32_t word_;
};

// A dictionary key as an argument: an atom, a name or text.
class CosKey {
 public:
  constexpr CosKey(KSAtom atom) : word_or_size_(atom) {}
  constexpr CosKey(CosName name) : word_or_size_(name.word()) {}
  constexpr CosKey(std::string_view text)
      : text_(text.empty() ? "" : text.data()), word_or_size_(text.size()) {}
  constexpr CosKey(const char* text) : CosKey(std::string_view(text)) {}
  CosKey(const String& text) : CosKey(std::string_view(text)) {}
  CosKey(CosObj) = delete;

  constexpr bool is_text() const { return text_ != nullptr; }
  constexpr std::string_view text() const { return {text_, word_or_size_}; }
  constexpr CosName name() const { return static_cast<uint32_t>(word_or_size_); }

 private:
  const char* text_ = nullptr;
  size_t word_or_size_;
};

// Any object. Two views are == when they are the same handle.
class CosValue {
 public:
  constexpr CosValue() = default;
  constexpr CosValue(CosObj obj) : obj_(obj) {}
  // A number or an atom is not a handle: use the makers below.
  template <typename T>
  requires std::is_arithmetic_v<T> CosValue(T)
  = delete;

  // Direct objects.
  static constexpr CosValue Int(int32_t value) { return cos_handle::MakeInteger(value); }
  static constexpr CosValue Real(double value) { return cos_handle::MakeReal(value); }
  static constexpr CosValue Bool(bool value) { return cos_handle::MakeBoolean(value); }
  static constexpr CosValue Name(CosName name) { return cos_handle::MakeName(name.word()); }
  static CosValue NewInt64(CosDoc doc, int64_t value);
  static CosValue NewString(CosDoc doc, std::string_view bytes);

  constexpr CosObj handle() const { return obj_; }
  constexpr operator CosObj() const { return obj_; }
  explicit operator bool() const { return !IsNull(); }

  CosType Type() const {
    return cos_handle::IsStored(obj_) ? StoredType() : cos_handle::InlineType(obj_);
  }
  bool IsNull() const { return Type() == kCosNull; }
  bool IsInteger() const { return Type() == kCosInteger; }
  bool IsNumber() const { return AsNumber().has_value(); }
  bool IsName() const { return Type() == kCosName; }
  bool IsName(CosName name) const { return AsCosName() == name; }
  bool IsString() const { return Type() == kCosString; }
  bool IsDict() const { return Type() == kCosDict; }  // false for a stream
  bool IsArray() const { return Type() == kCosArray; }
  bool IsStream() const { return Type() == kCosStream; }
  constexpr bool IsIndirect() const { return cos_handle::IsIndirect(obj_); }
  // Null for an object that lives in its handle.
  CosDoc Doc() const;

  // The numeric readers take integers and reals alike. A real is rounded to give an integer, and
  // what does not fit gives nothing.
  std::optional<int32_t> AsInt() const;
  std::optional<int64_t> AsInt64() const;
  std::optional<double> AsNumber() const;
  std::optional<bool> AsBool() const;
  std::optional<KSAtom> AsName() const;
  std::optional<CosName> AsCosName() const;
  // The bytes stay valid for as long as the string exists.
  std::optional<std::string_view> AsString() const;
  // These give the null view for another type. A stream counts as a dictionary.
  CosDict AsDict() const;
  CosArray AsArray() const;
  CosStream AsStream() const;

 protected:
  CosObj obj_ = kCosNullObj;

 private:
  CosType StoredType() const;
};

enum class CosKind : bool { kDirect, kIndirect };

// Reads as empty unless the object is an array.
class CosArray : public CosValue {
 public:
  class Iterator;

  constexpr CosArray() = default;
  constexpr CosArray(const CosValue& value) : CosValue(value) {}
  constexpr CosArray(CosObj obj) : CosValue(obj) {}

  static CosArray New(CosDoc doc, CosKind kind = CosKind::kDirect);
  static CosArray New(CosDoc doc, std::initializer_list<CosValue> elements,
                      CosKind kind = CosKind::kDirect);
  // A direct array of reals.
  static CosArray NewNumbers(CosDoc doc, std::span<const double> numbers);

  explicit operator bool() const { return IsArray(); }
  int32_t size() const;
  bool empty() const { return size() == 0; }
  // Null outside the array.
  CosValue Get(int32_t index) const;
  template <std::integral Index>
  CosValue operator[](Index index) const {
    return Get(static_cast<int32_t>(index));
  }
  // The first element that CosObjEqual finds equal to `value`.
  std::optional<int32_t> IndexOf(CosValue value) const;
  // Fills `numbers` from the start of the array; false if it is shorter or one is not a number.
  bool ReadNumbers(std::span<double> numbers) const;
  bool IsWeak(int32_t index) const;

  void Append(CosValue value) const;
  // Beyond the end, Put first pads with nulls and Insert appends.
  void Put(int32_t index, CosValue value) const;
  void Insert(int32_t index, CosValue value) const;
  void InsertRange(int32_t index, std::span<const CosObj> values) const;
  // These leave out what is not there.
  void RemoveAt(int32_t index) const { RemoveRange(index, 1); }
  void RemoveRange(int32_t index, int32_t count) const;
  bool Remove(CosValue value) const;
  // Cuts the array, or pads it with nulls.
  void Resize(int32_t length) const;
  void SetWeak(int32_t index, bool weak) const;

  // Walks the indexes that exist at the start; changing the array meanwhile is safe.
  Iterator begin() const;
  Iterator end() const;
  // Appends the elements to `out` with one look-up of the array, for a long walk that changes
  // nothing; the iterator looks the array up at each step.
  void AppendElements(Vector<CosValue>& out) const;
};

class CosArray::Iterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = CosValue;
  using difference_type = int32_t;
  using pointer = void;
  using reference = CosValue;

  Iterator(CosArray array, int32_t index) : array_(array), index_(index) {}

  CosValue operator*() const { return array_.Get(index_); }
  Iterator& operator++() {
    ++index_;
    return *this;
  }
  bool operator==(const Iterator& other) const { return index_ == other.index_; }

 private:
  CosArray array_;
  int32_t index_;
};

inline CosArray::Iterator CosArray::begin() const { return {*this, 0}; }
inline CosArray::Iterator CosArray::end() const { return {*this, size()}; }

struct CosEntry {
  CosName key;
  CosValue value;
};

// Reads as empty unless the object is a dictionary, or a stream, whose dictionary it then is.
// Entries keep the order in which their keys were first put.
class CosDict : public CosValue {
 public:
  class Iterator;

  constexpr CosDict() = default;
  constexpr CosDict(const CosValue& value) : CosValue(value) {}
  constexpr CosDict(CosObj obj) : CosValue(obj) {}

  static CosDict New(CosDoc doc, CosKind kind = CosKind::kDirect);
  static CosDict New(CosDoc doc, std::initializer_list<CosEntry> entries,
                     CosKind kind = CosKind::kDirect);

  explicit operator bool() const {
    const CosType type = Type();
    return type == kCosDict || type == kCosStream;
  }

  // Null for an absent key. Alone among the look-ups it does not read the value from the file.
  CosValue Get(CosKey key) const;
  // Nothing if the key is absent or its value is null.
  std::optional<CosValue> Find(CosKey key) const {
    const CosValue value = Get(key);
    return value.IsNull() ? std::nullopt : std::optional(value);
  }
  bool Has(CosKey key) const { return !Get(key).IsNull(); }
  bool HasName(CosKey key, CosName name) const { return Get(key).IsName(name); }

  std::optional<int32_t> FindInt(CosKey key) const { return Get(key).AsInt(); }
  std::optional<int64_t> FindInt64(CosKey key) const { return Get(key).AsInt64(); }
  std::optional<double> FindNumber(CosKey key) const { return Get(key).AsNumber(); }
  std::optional<bool> FindBool(CosKey key) const { return Get(key).AsBool(); }
  std::optional<KSAtom> FindName(CosKey key) const { return Get(key).AsName(); }
  std::optional<std::string_view> FindString(CosKey key) const { return Get(key).AsString(); }
  CosDict FindDict(CosKey key) const { return Get(key).AsDict(); }
  CosArray FindArray(CosKey key) const { return Get(key).AsArray(); }
  CosStream FindStream(CosKey key) const;

  // The entries whose value is not null.
  int32_t Count() const;
  bool IsWeak(CosKey key) const;

  // Putting null removes the key.
  void Put(CosKey key, CosValue value) const;
  void PutInt(CosKey key, int64_t value) const;
  void PutNumber(CosKey key, double value) const { Put(key, Real(value)); }
  void PutBool(CosKey key, bool value) const { Put(key, Bool(value)); }
  void PutName(CosKey key, CosName name) const { Put(key, Name(name)); }
  void PutString(CosKey key, std::string_view bytes) const;
  void Remove(CosKey key) const { Put(key, {}); }
  void SetWeak(CosKey key, bool weak) const;
  // The container under `key`; if there is none of that type, a new empty one is put there.
  CosDict EnsureDict(CosKey key, CosKind kind = CosKind::kDirect) const;
  CosArray EnsureArray(CosKey key, CosKind kind = CosKind::kDirect) const;

  // Walks the entries without reading their values, so a reference may yet turn out to be null.
  // Replacing and removing entries meanwhile is safe; to add keys, walk Entries() instead.
  Iterator begin() const;
  std::default_sentinel_t end() const { return {}; }
  // A copy of the entries whose value is not null.
  Vector<CosEntry> Entries() const;
  // Appends the entries that the iterator walks to `out`, with one look-up of the dictionary.
  void AppendEntries(Vector<CosEntry>& out) const;
};

class CosDict::Iterator {
 public:
  explicit Iterator(CosDict dict) : dict_(dict) { ++*this; }

  CosEntry operator*() const { return entry_; }
  Iterator& operator++();
  bool operator==(std::default_sentinel_t) const { return entry_.value.handle() == kCosNullObj; }

 private:
  CosDict dict_;
  uint32_t next_ = 0;
  CosEntry entry_ = {KSAtom{0}, {}};
};

inline CosDict::Iterator CosDict::begin() const { return Iterator(*this); }

// A stream, which is also its dictionary. Reading the data of anything else raises.
// cos/streams/stream_access.h opens the data to be read in pieces.
class CosStream : public CosDict {
 public:
  constexpr CosStream() = default;
  constexpr CosStream(const CosValue& value) : CosDict(value) {}
  constexpr CosStream(CosObj obj) : CosDict(obj) {}

  // Encodes `data` through the /Filter of `dict`, a direct dictionary, if one is given.
  static CosStream New(CosDoc doc, ByteSpan data, CosDict dict = {});
  static CosStream New(CosDoc doc, std::string_view data, CosDict dict = {});
  // Takes `data` as already encoded.
  static CosStream NewEncoded(CosDoc doc, ByteSpan data, CosDict dict);

  explicit operator bool() const { return IsStream(); }
  // The direct dictionary that holds the entries.
  CosDict Attributes() const;

  // All the data; of damaged data, what came before the damage, and `*damaged` tells of it.
  // Raises if the filters cannot be opened or give more than limits::kWholeStreamBytes.
  Bytes ReadAll(CosStreamOpenMode mode = kCosOpenFiltered, bool* damaged = nullptr) const;
  // The start of the decoded data. Returns how many bytes there were.
  size_t ReadStart(std::span<uint8_t> buffer) const;
  // Replaces the data, encoding it through the dictionary's /Filter and /DecodeParms.
  void SetData(ByteSpan data) const;
};

inline CosStream CosDict::FindStream(CosKey key) const { return Get(key).AsStream(); }

inline CosDict CosValue::AsDict() const { return CosDict(obj_) ? CosDict(obj_) : CosDict(); }
inline CosArray CosValue::AsArray() const { return IsArray() ? CosArray(obj_) : CosArray(); }
inline CosStream CosValue::AsStream() const { return IsStream() ? CosStream(obj_) : CosStream(); }

// Sets and maps by identity. Their order is arbitrary: never let output depend on it.
struct CosObjHasher {
  size_t operator()(CosObj obj) const { return cos_handle::Index(obj) + (obj & UINT32_MAX) * 31; }
};
using CosObjSet = HashSet<CosObj, CosObjHasher>;
template <typename Value>
using CosObjMap = HashMap<CosObj, Value, CosObjHasher>;

}  // namespace zolf
