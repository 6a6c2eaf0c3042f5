/*
 * Stores and reads typed values in print dictionaries, and turns a missing key or a wrong kind
 * into an error code registered per thread. Most typed getters run through one helper, which looks
 * the key up, tries to pick the wanted kind and then either raises or answers empty. The putters
 * wrap values in the same variant alternatives that the getters look for, so the two sides must
 * change together. Pointers and references handed out belong to the dictionary or array and last
 * only while it holds the value.
 */
#include "graphics/print/print_values.h"

#include <array>

#include "runtime/error.h"
#include "runtime/slots.h"

namespace zolf::vexel {
namespace {

// Indexed by the numeric value of PrintValueError, so the order and number of entries must match
// that enumeration.
constexpr std::array<const char*, 9> kErrorTexts = {
    "CPOSDict::Get failed",
    "CPOSArray::GetAt subscript failed",
    "downcast from CPOSObject to CPOSDict failed",
    "downcast from CPOSObject to CPOSArray failed",
    "downcast from CPOSObject to CPOSNumber failed",
    "downcast from CPOSObject to CPOSString failed",
    "downcast from CPOSObject to CPOSRawPointer failed",
    "downcast from CPOSObject to CPOSBinData failed",
    "downcast from CPOSObject to CPOSTamrelObjRef failed",
};

// Registered texts are the thread's, so each thread keeps its own codes.
constexpr uint16_t kSeverityError = 4;  // the class of ordinary errors

// One thread's codes, in the order of kErrorTexts. An entry that equals kNoError has not been
// registered yet.
struct PrintValueErrors {
  static constexpr Layer kLayer = Layer::kGraphics;
  std::array<KSErrorCode, kErrorTexts.size()> codes{};
};

// Unicode text, pointers and typed bytes all sit in the variant as a plain Ref to RefCounted, so
// the variant alone cannot tell them apart; the dynamic cast does. A null value, another
// alternative or another class gives null.
template <class Kind>
const Kind* ObjectOf(const Value* value) {
  const auto* object = value ? std::get_if<Ref<const RefCounted>>(value) : nullptr;
  return object ? dynamic_cast<const Kind*>(object->get()) : nullptr;
}

// The value under `key`, when it is of the kind; else null or a raise.
template <class Pick>
auto Fetch(const ValueDict& dict, std::string_view key, bool quiet, PrintValueError wrong_kind,
           Pick pick) -> decltype(pick(std::declval<const Value&>())) {
  // When not quiet, this raises for a missing key, so the empty return below is reached only by
  // quiet callers.
  const Value* value = PrintGet(dict, key, quiet);
  if (!value) return {};
  auto picked = pick(*value);
  // Tests whether something was picked, not what it is: a number 0 arrives in a filled optional
  // and an empty string likewise, so neither counts as a wrong kind.
  if (!picked && !quiet) RaisePrintValueError(wrong_kind);
  return picked;
}

}  // namespace

KSErrorCode PrintValueErrorCode(PrintValueError error) {
  auto& codes = ThreadSlot<PrintValueErrors>().codes;
  KSErrorCode& code = codes[static_cast<size_t>(error)];
  // Registers the text on the first request only; later raises on the same thread reuse the stored
  // code.
  if (code == kNoError) {
    code = KSRegisterErrorString(kSeverityError, kErrorTexts[static_cast<size_t>(error)]);
  }
  return code;
}

void RaisePrintValueError(PrintValueError error) { Raise(PrintValueErrorCode(error)); }

Ref<ValueDict> NewPrintDict() { return MakeRef<ValueDict>(); }
Ref<ValueArray> NewPrintArray() { return MakeRef<ValueArray>(); }

const Value* PrintGet(const ValueDict& dict, std::string_view key, bool quiet) {
  const Value* value = dict.Find(key);
  if (!value && !quiet) RaisePrintValueError(PrintValueError::kDictGet);
  return value;
}

ValueDict* PrintGetDict(const ValueDict& dict, std::string_view key, bool quiet) {
  return Fetch(dict, key, quiet, PrintValueError::kNotDict, [](const Value& value) {
    // A held reference that is null also yields null here, and Fetch then treats it as the wrong
    // kind.
    const auto* held = std::get_if<Ref<const ValueDict>>(&value);
    // The owners of a job's dictionaries change them in place.
    return held ? const_cast<ValueDict*>(held->get()) : nullptr;
  });
}

ValueArray* PrintGetArray(const ValueDict& dict, std::string_view key, bool quiet) {
  return Fetch(dict, key, quiet, PrintValueError::kNotArray, [](const Value& value) {
    const auto* held = std::get_if<Ref<const ValueArray>>(&value);
    return held ? const_cast<ValueArray*>(held->get()) : nullptr;
  });
}

std::optional<double> PrintGetNumber(const ValueDict& dict, std::string_view key, bool quiet) {
  return Fetch(dict, key, quiet, PrintValueError::kNotNumber,
               [](const Value& value) -> std::optional<double> {
                 if (const double* number = std::get_if<double>(&value)) return *number;
                 return std::nullopt;
               });
}

std::optional<std::string_view> PrintGetString(const ValueDict& dict, std::string_view key,
                                               bool quiet) {
  return Fetch(dict, key, quiet, PrintValueError::kNotString,
               [](const Value& value) -> std::optional<std::string_view> {
                 if (const String* text = std::get_if<String>(&value)) return *text;
                 // A name is accepted wherever a string is asked for. In both cases the view
                 // refers to text held by the dictionary, so it must not be used after the entry
                 // is replaced.
                 if (const Name* name = std::get_if<Name>(&value)) return name->text;
                 return std::nullopt;
               });
}

const PrintUnicode* PrintGetUnicode(const ValueDict& dict, std::string_view key, bool quiet) {
  return Fetch(dict, key, quiet, PrintValueError::kNotString,
               [](const Value& value) { return ObjectOf<PrintUnicode>(&value); });
}

void* PrintGetPointer(const ValueDict& dict, std::string_view key, bool quiet) {
  const PrintPointer* held =
      Fetch(dict, key, quiet, PrintValueError::kNotPointer,
            [](const Value& value) { return ObjectOf<PrintPointer>(&value); });
  // Null has two meanings for a quiet caller: no usable entry, or an entry that carries a null
  // pointer. A strict caller gets null only for the latter.
  return held ? held->pointer : nullptr;
}

const PrintBinary* PrintGetBinary(const ValueDict& dict, std::string_view key, bool quiet) {
  return Fetch(dict, key, quiet, PrintValueError::kNotBinary,
               [](const Value& value) { return ObjectOf<PrintBinary>(&value); });
}

// Goes around Fetch because several kinds are acceptable and none raises. Any nonzero number is
// on. Of strings only the exact text "true" is on, so "True" is off even when `otherwise` is true.
// Kinds not handled here, names among them, give `otherwise`.
bool PrintGetSwitch(const ValueDict& dict, std::string_view key, bool otherwise) {
  const Value* value = dict.Find(key);
  if (!value) return otherwise;
  if (const double* number = std::get_if<double>(value)) return *number != 0;
  if (const bool* flag = std::get_if<bool>(value)) return *flag;
  if (const String* text = std::get_if<String>(value)) return *text == "true";
  return otherwise;
}

const Value& PrintGetAt(const ValueArray& array, size_t index) {
  // The index is unsigned, so this one test covers both ends; an index equal to the size raises
  // too, as does any index into an empty array.
  if (index >= array.items.size()) RaisePrintValueError(PrintValueError::kArrayGetAt);
  return array.items[index];
}

ValueDict& PrintEnsureDict(ValueDict& dict, std::string_view key) {
  // The quiet lookup also answers null for a value of another kind, so such a value is treated
  // like a missing key and a new dictionary is put there.
  if (ValueDict* found = PrintGetDict(dict, key, true)) return *found;
  Ref<ValueDict> made = NewPrintDict();
  // Taken before the move below empties `made`; the reference stays good because the parent
  // dictionary then holds the object.
  ValueDict& result = *made;
  PrintPutDict(dict, key, std::move(made));
  return result;
}

void PrintPutNumber(ValueDict& dict, std::string_view key, double number) { dict.Set(key, number); }

void PrintPutString(ValueDict& dict, std::string_view key, std::string_view text) {
  dict.Set(key, String(text));
}

void PrintPutSwitch(ValueDict& dict, std::string_view key, bool on) {
  // Written as text, which PrintGetSwitch reads back through its string branch.
  PrintPutString(dict, key, on ? "true" : "false");
}

void PrintPutUnicode(ValueDict& dict, std::string_view key, std::u16string_view text) {
  // Converted to the base reference because ObjectOf looks for exactly that alternative.
  dict.Set(key, Ref<const RefCounted>(MakeRef<PrintUnicode>(U16String(text))));
}

void PrintPutPointer(ValueDict& dict, std::string_view key, void* pointer,
                     PrintPointer::Release release) {
  // The pointer is the dictionary's from here on, also when there is no room for its holder.
  Ref<const RefCounted> held;
  // Until the holder exists nothing would run the release procedure, so a failed allocation is
  // caught, the pointer released by hand and the error raised again. Once the holder is made, its
  // destructor does the release, and calling it here as well would release twice.
  if (const KSErrorCode error = Try([&] { held = MakeRef<PrintPointer>(pointer, release); })) {
    if (release) release(pointer);
    Raise(error);
  }
  dict.Set(key, std::move(held));
}

void PrintPutDict(ValueDict& dict, std::string_view key, Ref<ValueDict> value) {
  // The conversion to a const reference selects the alternative that PrintGetDict asks for;
  // PrintPutArray does the same for arrays.
  dict.Set(key, Ref<const ValueDict>(std::move(value)));
}

void PrintPutArray(ValueDict& dict, std::string_view key, Ref<ValueArray> value) {
  dict.Set(key, Ref<const ValueArray>(std::move(value)));
}

Ref<ValueDict> NewPrintRect(const Rect& rect) {
  Ref<ValueDict> dict = NewPrintDict();
  PrintPutNumber(*dict, "xMin", rect.x0);
  PrintPutNumber(*dict, "yMin", rect.y0);
  PrintPutNumber(*dict, "xMax", rect.x1);
  PrintPutNumber(*dict, "yMax", rect.y1);
  return dict;
}

Rect PrintGetRect(const ValueDict& dict, std::string_view key) {
  // The strict getters raise instead of answering empty, which is what makes the dereferences here
  // and below valid. The braces evaluate from left to right, so with several coordinates missing
  // the error comes from the first.
  const ValueDict& rect = *PrintGetDict(dict, key);
  return {*PrintGetNumber(rect, "xMin"), *PrintGetNumber(rect, "yMin"),
          *PrintGetNumber(rect, "xMax"), *PrintGetNumber(rect, "yMax")};
}

}  // namespace zolf::vexel
