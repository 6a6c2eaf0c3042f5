// The values of print-parameter dictionaries beyond the graphics library's own (UTF-16 strings,
// pointers with their release procedures, typed bytes), and the strict getters that print code
// reads them with.
//
// Print dictionaries are graphics `ValueDict`s. Their owners change them in place while a job
// runs, so the getters hand out dictionaries and arrays as changeable. A Boolean is the string
// "true" or "false"; numbers are doubles, and integers are read back by truncation.
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/model/geometry.h"
#include "graphics/model/value.h"
#include "runtime/bytes.h"
#include "zolf/base.h"

namespace zolf::vexel {

// Text for names of documents, users and inks.
class PrintUnicode final : public RefCounted {
 public:
  explicit PrintUnicode(U16String text) : text(std::move(text)) {}
  const U16String text;
};

// A pointer that the dictionary carries (ports, streams, procedures and their client data). The
// release procedure, when given, runs once the last holder lets go.
class PrintPointer final : public RefCounted {
 public:
  using Release = void (*)(void* pointer);
  PrintPointer(void* pointer, Release release) : pointer(pointer), release_(release) {}
  ~PrintPointer() override {
    if (release_) release_(pointer);
  }
  void* const pointer;

 private:
  const Release release_;
};

// Typed bytes.
class PrintBinary final : public RefCounted {
 public:
  PrintBinary(uint32_t type, Bytes data) : type(type), data(std::move(data)) {}
  const uint32_t type;
  const Bytes data;
};

// The errors of the dictionaries, with the texts that callers and logs expect. Each is a code
// registered on first use on the calling thread.
enum class PrintValueError : uint8_t {
  kDictGet,     // "CPOSDict::Get failed"
  kArrayGetAt,  // "CPOSArray::GetAt subscript failed"
  kNotDict,     // "downcast from CPOSObject to CPOSDict failed", and so on for each kind
  kNotArray,
  kNotNumber,
  kNotString,
  kNotPointer,
  kNotBinary,
  kNotObjectRef,
};
KSErrorCode PrintValueErrorCode(PrintValueError error);
[[noreturn]] void RaisePrintValueError(PrintValueError error);

Ref<ValueDict> NewPrintDict();
Ref<ValueArray> NewPrintArray();

// Each getter raises kDictGet for a missing key and the kind's error for a value of another
// kind, unless `quiet`: then it answers null (or nothing).
const Value* PrintGet(const ValueDict& dict, std::string_view key, bool quiet = false);
ValueDict* PrintGetDict(const ValueDict& dict, std::string_view key, bool quiet = false);
ValueArray* PrintGetArray(const ValueDict& dict, std::string_view key, bool quiet = false);
std::optional<double> PrintGetNumber(const ValueDict& dict, std::string_view key,
                                     bool quiet = false);
// An 8-bit string, or a name.
std::optional<std::string_view> PrintGetString(const ValueDict& dict, std::string_view key,
                                               bool quiet = false);
const PrintUnicode* PrintGetUnicode(const ValueDict& dict, std::string_view key,
                                    bool quiet = false);
void* PrintGetPointer(const ValueDict& dict, std::string_view key, bool quiet = false);
const PrintBinary* PrintGetBinary(const ValueDict& dict, std::string_view key, bool quiet = false);
// A Boolean given as "true"/"false" or as a number; `otherwise` when the key is missing.
bool PrintGetSwitch(const ValueDict& dict, std::string_view key, bool otherwise = false);
// Raises kArrayGetAt beyond the end.
const Value& PrintGetAt(const ValueArray& array, size_t index);

// The dictionary under `key`, made and put when missing.
ValueDict& PrintEnsureDict(ValueDict& dict, std::string_view key);

void PrintPutNumber(ValueDict& dict, std::string_view key, double number);
void PrintPutString(ValueDict& dict, std::string_view key, std::string_view text);
void PrintPutSwitch(ValueDict& dict, std::string_view key, bool on);
void PrintPutUnicode(ValueDict& dict, std::string_view key, std::u16string_view text);
// The dictionary releases the pointer with `release` (when given), also when it raises.
void PrintPutPointer(ValueDict& dict, std::string_view key, void* pointer,
                     PrintPointer::Release release);
void PrintPutDict(ValueDict& dict, std::string_view key, Ref<ValueDict> value);
void PrintPutArray(ValueDict& dict, std::string_view key, Ref<ValueArray> value);

// Rectangle dictionaries: "xMin", "yMin", "xMax", "yMax".
Ref<ValueDict> NewPrintRect(const Rect& rect);
// Raises as PrintGet does for a missing coordinate.
Rect PrintGetRect(const ValueDict& dict, std::string_view key);

}  // namespace zolf::vexel
