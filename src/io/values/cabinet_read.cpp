// Reading a cabinet from its text form.

#include <algorithm>
#include <cmath>

#include "io/values/cabinet_tokens.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/cabinet/cab_ptr.h"
#include "values/text/text_ptr.h"
#include "zolf/cabinet_io.h"

namespace zolf::cabinet {
namespace {

using Kind = Token::Kind;

// Raises out of the nested readers up to the Try in KSCabReadFromStream, so one malformed entry
// discards the whole cabinet.
void Expect(bool well_formed) { Require(well_formed, kErrInternal); }

uint32_t LowBits(double number) {
  constexpr double kModulus = 4294967296.0;
  Expect(std::isfinite(number));
  // Reduces modulo 2^32: -1 becomes 4294967295 and 4294967298 becomes 2. The fmod comes first
  // because converting a double beyond the range of int64_t is undefined.
  return static_cast<uint32_t>(static_cast<int64_t>(std::fmod(number, kModulus)));
}

void PutScalar(KSCab cab, const char* key, char tag, const Token& value) {
  // Strings and atoms stop at the first zero byte; text and binary take value.bytes in full.
  const char* terminated = value.bytes.c_str();
  switch (tag) {
    case 'b':
      Expect(value.IsWord("true") || value.IsWord("false"));
      return KSCabPutBool(cab, key, value.IsWord("true"));
    case 'i':
      Expect(value.kind == Kind::kInteger);
      return KSCabPutInt(cab, key, static_cast<int32_t>(value.number));
    case 'u':
      // Classify calls a number an integer only within int32_t, so an unsigned 3000000000 arrives
      // as kReal.
      Expect(value.kind == Kind::kInteger || value.kind == Kind::kReal);
      return KSCabPutUns(cab, key, LowBits(value.number));
    case 'd':
      Expect(value.kind == Kind::kReal);
      return KSCabPutDouble(cab, key, value.number);
    case 'a':
      Expect(value.IsName());
      return KSCabPutAtom(cab, key, Intern(terminated + 1));
    case 's':
      Expect(value.kind == Kind::kString);
      return CabPutString(cab, key, terminated);
    case 't':
      Expect(value.kind == Kind::kString);
      return CabPutTextCopy(cab, key, TextFromUtf8(value.bytes).get());
    case 'r':
      Expect(value.kind == Kind::kString);
      return CabPutBinary(cab, key, value.bytes);
    default:
      // An unknown tag ends here too, and raises.
      Expect(tag == 'n' && value.IsWord("null"));
      return KSCabPutNull(cab, key);
  }
}

CabPtr ReadCabinet(Stream& in, ptrdiff_t depth);

void ReadEntry(Stream& in, KSCab cab, const String& key, ptrdiff_t depth) {
  // Each component of a key is a further cabinet.
  depth += std::ranges::count(key, ':');
  // Checked before the value is read, which also bounds the recursion through ReadCabinet. The key
  // A:B at depth 0 counts as depth 1.
  Expect(depth < limits::kCabinetNesting);
  Expect(ReadToken(in).IsWord("["));
  const Token tag = ReadToken(in);
  Expect(tag.IsName() && tag.bytes.size() == 2);
  if (tag.bytes[1] != 'c') {
    PutScalar(cab, key.c_str(), tag.bytes[1], ReadToken(in));
  } else if (CabPtr nested = ReadCabinet(in, depth + 1)) {
    CabPutCab(cab, key.c_str(), std::move(nested));
  }
  Expect(ReadToken(in).IsWord("]"));
}

// Null when the text does not begin as a cabinet's does.
CabPtr ReadCabinet(Stream& in, ptrdiff_t depth) {
  // The token is used up either way, so /K [/c null] leaves K out and still finds its closing
  // bracket.
  if (!ReadToken(in).IsWord("<<")) return nullptr;
  CabPtr cab(KSCabNew());
  for (Token key = ReadToken(in); !key.IsWord(">>"); key = ReadToken(in)) {
    // Also ends the loop when the data runs out, as a kEnd token is no name.
    Expect(key.IsName());
    ReadEntry(in, cab.get(), key.bytes.substr(1), depth);
  }
  return cab;
}

}  // namespace
}  // namespace zolf::cabinet

using namespace zolf;

KSCab KSCabReadFromStream(KSStm stm) {
  return Guard([&] {
    CabPtr cab;
    if (stm) Try([&] { cab = cabinet::ReadCabinet(*stm, 0); });
    return cab.release();
  });
}
