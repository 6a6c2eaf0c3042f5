// Writing a cabinet as text.

#include <cmath>

#include "io/values/cabinet_tokens.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/cabinet/cab_ptr.h"
#include "values/numbers/print.h"
#include "values/text/text_ptr.h"
#include "zolf/cabinet_io.h"

namespace zolf::cabinet {
namespace {

String Name(std::string_view bytes) {
  String name = "/";
  for (const uint8_t byte : bytes) {
    // Escapes what the reader would take as the end of a word or as an escape: the name A b
    // becomes /A#20b. The byte is unsigned so that values from 128 up test as greater than ~ and
    // are escaped as well.
    if (byte < '!' || byte > '~' || byte == '#' || IsDelimiter(byte)) {
      name += PrintToString("#%02X", byte);
    } else {
      name += static_cast<char>(byte);
    }
  }
  return name;
}

String LiteralString(std::string_view bytes) {
  String string = "(";
  for (const char byte : bytes) {
    // A bare carriage return would be read back as a line feed, so line ends are written as \r and
    // \n. Escaped parentheses need not balance. Other bytes, zero included, go out as they are.
    if (byte == '\r' || byte == '\n' || byte == '(' || byte == ')' || byte == '\\') string += '\\';
    string += byte == '\r' ? 'r' : byte == '\n' ? 'n' : byte;
  }
  return string + ')';
}

// The tag and the value; nothing for a type that the form leaves out.
String Scalar(KSCab cab, const char* key, KSCabValueType type) {
  switch (type) {
    case kKSCabValueBool:
      return KSCabGetBool(cab, key, false) ? "b true" : "b false";
    case kKSCabValueInt:
      return PrintToString("i %d", KSCabGetInt(cab, key, 0));
    case kKSCabValueUns:
      return PrintToString("u %u", KSCabGetUns(cab, key, 0));
    case kKSCabValueDouble: {
      const double value = KSCabGetDouble(cab, key, 0);
      Require(std::isfinite(value), kErrInternal);  // it could not be read back
      return PrintToString("d %f", value);
    }
    case kKSCabValueAtom:
      return "a " + Name(AtomName(KSCabGetAtom(cab, key, KSAtomNull)));
    case kKSCabValueString:
      return "s " + LiteralString(KSCabGetString(cab, key));
    case kKSCabValueText:
      return "t " + LiteralString(Utf8Of(KSCabGetText(cab, key)));
    case kKSCabValueBinary: {
      uint32_t length = 0;
      const void* block = KSCabGetBinary(cab, key, &length);
      // The explicit length keeps zero bytes inside the block.
      return "r " + LiteralString({static_cast<const char*>(block), length});
    }
    case kKSCabValueNull:
      return "n null";
    default:
      // Pointers, for one, end here; WriteCabinet takes the empty result as a sign to skip the
      // entry.
      return {};
  }
}

void WriteCabinet(KSCab cab, Stream& out, int depth) {
  // A failed write raises at once, so the stream may be left with part of a cabinet.
  const auto write = [&](std::string_view text) { Require(out.Write(text), kErrFileWrite); };
  write("<<");
  ForEachEntry(cab, [&](const char* key, KSCabValueType type) {
    // The value carries its tag letter: an integer Count of 3 at depth 1 becomes a tab and /Count
    // [/i 3]. For a nested cabinet only the tag is made here, and the recursive call below writes
    // the rest before the bracket closes.
    const String value = type == kKSCabValueCab ? "c " : Scalar(cab, key, type);
    if (value.empty()) return true;
    // The reader takes no entry deeper than this, so none is written.
    Require(depth < limits::kCabinetNesting, kErrTooComplex);
    write(String(depth, '\t') + Name(key) + " [/" + value);
    if (type == kKSCabValueCab) WriteCabinet(KSCabGetCab(cab, key), out, depth + 1);
    write("]\n");
    return true;
  });
  write(">>");
}

}  // namespace
}  // namespace zolf::cabinet

using namespace zolf;

void KSCabWriteToStream(KSCab cab, KSStm stm) {
  Guard([&] {
    Require(stm);
    // Starts at depth 0 as KSCabReadFromStream does, so both sides measure nesting from the same
    // point.
    cabinet::WriteCabinet(cab, *stm, 0);
  });
}
