/*
 * Walks two Cos objects in step to tell whether they hold equal values, and uses that test when
 * two font descriptors are to share one font program. Equal programs need no work. Otherwise both
 * are read through the run's cache, handed to the TrueType or CFF merger that the descriptor's key
 * selects, and the result becomes a new stream under the kept descriptor. The other descriptor is
 * left untouched; its user has to be pointed at the kept one by the caller.
 */
#include "fonts/merging/compare.h"

#include <array>
#include <cmath>
#include <cstring>

#include "fonts/merging/driver.h"
#include "fonts/merging/program_merge.h"
#include "io/streams/memory_streams.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "zolf/stream.h"

namespace zolf::merging {
namespace {

int32_t AsFixed(double value) {
  return static_cast<int32_t>(std::lround(std::clamp(value, -32768.0, 32767.99998) * 65536.0));
}

// Opened decrypted but not decoded; compared in pieces of at most 80 bytes.
bool SameStreamData(CosStream a, CosStream b) {
  const int64_t length = CosStreamLength64(a);
  if (length != CosStreamLength64(b)) return false;
  KSStm first = CosStreamOpenStm(a, kCosOpenUnfiltered);
  // Set up before the second stream is opened, so the first is closed even if that opening raises.
  const ScopeExit close_first([&] { KSStmClose(first); });
  KSStm second = CosStreamOpenStm(b, kCosOpenUnfiltered);
  const ScopeExit close_second([&] { KSStmClose(second); });
  std::array<char, 80> left, right;
  for (int64_t compared = 0; compared < length;) {
    // A length of 200 is read as 80, 80 and 40.
    const int32_t want = static_cast<int32_t>(std::min<int64_t>(80, length - compared));
    const int32_t got_left = KSStmRead(left.data(), 1, want, first);
    const int32_t got_right = KSStmRead(right.data(), 1, want, second);
    if (got_left != got_right) return false;
    // Both streams ended early at the same point. Without this the count would stop growing and
    // the loop would not end.
    if (got_left <= 0) break;
    if (std::memcmp(left.data(), right.data(), static_cast<size_t>(got_left)) != 0) return false;
    compared += got_left;
  }
  return true;
}

// One object serves one top-level comparison, because the count of visited objects runs across the
// whole walk.
class DeepComparison {
 public:
  bool Equal(CosValue a, CosValue b, int depth) {
    // Comes before the bounds, so identical objects are equal at whatever depth they are met.
    if (CosObjEqual(a, b)) return true;
    if (depth > limits::kMergeCompareDepth || ++visited_ > limits::kMergeCompareObjects)
      return false;
    const CosType type = a.Type();
    // No conversion between number types: the integer 1 and the real 1.0 differ.
    if (type != b.Type()) return false;
    switch (type) {
      case kCosInteger:
        return a.AsInt64() == b.AsInt64();
      case kCosReal:
        return AsFixed(*a.AsNumber()) == AsFixed(*b.AsNumber());
      case kCosBoolean:
        return a.AsBool() == b.AsBool();
      case kCosName:
        return a.AsCosName() == b.AsCosName();
      case kCosString:
        return a.AsString() == b.AsString();
      case kCosDict:
        return EqualEntries(CosDict(a), CosDict(b), depth);
      case kCosArray: {
        const CosArray left(a), right(b);
        if (left.size() != right.size()) return false;
        for (int32_t i = left.size() - 1; i >= 0; --i)
          if (!Equal(left.Get(i), right.Get(i), depth + 1)) return false;
        return true;
      }
      case kCosStream:
        // The attributes come first, so streams that differ there are never opened.
        return EqualEntries(CosStream(a).Attributes(), CosStream(b).Attributes(), depth) &&
               SameStreamData(CosStream(a), CosStream(b));
      // Values of other types are equal only if the identity test above said so.
      default:
        return false;
    }
  }

 private:
  bool EqualEntries(CosDict a, CosDict b, int depth) {
    // The answer can depend on the argument order: a dictionary with A 1 equals one with A 1 and B
    // 2 when it is passed first.
    for (const CosEntry entry : a.Entries())
      if (!Equal(entry.value, b.Get(entry.key), depth + 1)) return false;
    return true;
  }

  int visited_ = 0;
};

}  // namespace

bool PDMFCosObjsEqual(CosValue a, CosValue b) { return DeepComparison().Equal(a, b, 0); }

void PDMFCopyEntry(const MFBase& target, const MFBase& source, KSAtom key) {
  const CosValue value = CosDict(source.object).Get(key);
  const CosDoc target_doc = CosObjGetDoc(target.object);
  // A direct value is copied even within one document, so the two dictionaries do not share it.
  if (value.IsIndirect() && CosObjGetDoc(source.object) == target_doc) {
    CosDict(target.object).Put(key, value);
  } else {
    CosDict(target.object).Put(key, CosObjCopy(value, target_doc, true));
  }
}

namespace {

// A new indirect stream of the merged program, compressed, beside `entries`.
CosObj NewProgramStream(CosDoc doc, const Bytes& program, CosDict entries) {
  // The size is passed on as an int32_t below, and a larger program would be cut by that cast.
  Require(program.size() <= static_cast<size_t>(INT32_MAX), kErrNumberOutOfRange);
  entries.PutName(atoms::Filter, atoms::FlateDecode);
  const StmPtr source = OpenMemoryReader(program);
  return CosNewStream(doc, true, source.get(), 0, true, entries, kCosNullObj,
                      static_cast<int32_t>(program.size()));
}

}  // namespace

bool PDMFMergeFontFiles(const MFDesc& kept, const MFDesc& other) {
  const CosDict descriptor(kept.object);
  const CosValue left = descriptor.Get(kept.font_file_key);
  const CosValue right = CosDict(other.object).Get(other.font_file_key);
  if (PDMFCosObjsEqual(left, right)) return true;
  // The key tells the program's format, so programs under different keys are not combined.
  if (kept.font_file_key != other.font_file_key || !left.IsStream() || !right.IsStream()) {
    return false;
  }
  const CosDoc doc = CosObjGetDoc(kept.object);
  const CosDict entries = CosDict::New(doc);
  std::optional<Bytes> merged;
  KSErrorCode caught = kNoError;
  if (kept.font_file_key == atoms::FontFile2) {
    merged = PDMFMergeTrueType(PDMFReadProgram(left), PDMFReadProgram(right), &caught);
    if (merged) {
      entries.PutInt(atoms::Length1, static_cast<int64_t>(merged->size()));
    }
  } else if (kept.font_file_key == atoms::FontFile3) {
    const KSAtom subtype = CosStream(left).Attributes().FindName(atoms::Subtype).value_or(kNoAtom);
    if (subtype != atoms::Type1C && subtype != atoms::CIDFontType0C) return false;
    merged = PDMFMergeCFF(PDMFReadProgram(left), PDMFReadProgram(right), &caught);
    if (merged) entries.PutName(atoms::Subtype, subtype);
  } else {
    return false;  // Type 1 programs merge only when they are the same
  }
  // An error the merger hands back is logged and not raised. With no merged program the two fonts
  // simply stay apart.
  if (caught != kNoError) LogHandled(kept.object, caught, __FILE__, __LINE__);
  if (!merged) return false;
  const CosObj stream = NewProgramStream(doc, *merged, entries);
  // Lets the next merge into this descriptor take the bytes from the cache instead of decoding the
  // stream just compressed.
  PDMFKeepProgram(stream, *merged);
  descriptor.Put(kept.font_file_key, stream);
  return true;
}

}  // namespace zolf::merging
