// The permission handler "UP".

#include "cos/objects/integers.h"
#include "document/document.h"
#include "document/security/perm_handlers.h"
#include "document/security/standard_rules.h"
#include "runtime/error.h"
#include "zolf/cabinet.h"

namespace zolf {
namespace {

// One row for each object and one letter for each operation, both counted from 1. D is denied, G
// granted, "?" unknown and "." undecided; 2 and 3 are granted from that level on and denied below.
constexpr std::string_view kLevels[kLastPermObject] = {
    "D..DGGGGGGG.......2DGG?.....GGG", "DDDDG.......DD.DDD..GG?.....GGG",
    "DDDD...............DGG?.....GGG", "DDDD.................G?.....GGG",
    "DDD..................G?.....GGG", "3333G.........G....3GG?..DG.GGG",
    "DDDD.......2.......2GG?G2..GGGG", "DDDD.......2.........G?.....GGG",
    "DDDD...............DGG?.....GGG", "GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG",
};
constexpr PDPermOperation kOperation26 = 26;

PDPermAnswer AnswerOfLevel(int32_t level, PDPermObject object, PDPermOperation operation) {
  if (object - 1 >= kLastPermObject || operation - 1 >= kLevels[0].size())
    return kPDPermNotApplicable;
  if (operation == kOperation26 && object == kPDPermObjForm && level >= 2) return kPDPermGranted;
  if (operation == kOperation26 && object == kPDPermObjAnnot && level == 3)
    return kPDPermNotApplicable;
  switch (const char letter = kLevels[object - 1][operation - 1]) {
    case 'G':
      return kPDPermGranted;
    case 'D':
      return kPDPermDenied;
    case '?':
      return kPDPermUnknownOperation;
    case '.':
      return kPDPermNotApplicable;
    default:
      return level >= letter - '0' ? kPDPermGranted : kPDPermDenied;
  }
}

PDPermAnswer Request(PDDoc, PDPermObject object, PDPermOperation operation, CosObj data, void*) {
  const CosDict entry = data;
  const CosArray rights = entry.Get(atoms::P);
  // Only an integer /R applies; a real there leaves the answer to /P.
  if (FindInteger(entry, atoms::R) >= 1) return AnswerOfLevel(1, object, operation);
  if (rights.IsInteger())
    return AnswerOfLevel(rights.AsInt() <= 3 ? rights.AsInt().value_or(1) : 1, object, operation);
  if (!rights) return kPDPermNotApplicable;

  const CosArray row = rights[object - 1];
  if (row.IsNull()) return kPDPermUnknownObject;
  const CosValue answer = row[operation - 1];
  if (row && answer.IsNull()) return kPDPermUnknownOperation;
  const bool is_answer =
      answer.IsInteger() && answer.AsInt() >= kPDPermDenied && answer.AsInt() <= kPDPermPending;
  return static_cast<PDPermAnswer>(is_answer ? *answer.AsInt() : kPDPermNotApplicable);
}

void FillTable(PDDoc doc, int16_t* table, void*, CosObj entry) {
  for (PDPermObject object = 1; object <= kLastPermObject; ++object) {
    for (PDPermOperation operation = 1; operation < kPermOperations; ++operation) {
      table[object * kPermOperations + operation] =
          Request(doc, object, operation, entry, nullptr) != kPDPermDenied;
    }
  }
}

CosObj EntryFromCabinet(PDDoc doc, KSCab settings, const PDPermHandlerProcs*) {
  if (!KSCabKnown(settings, "P")) return kCosNullObj;
  return CosDict::New(
      doc->cos,
      {{atoms::R, CosValue::Int(0)}, {atoms::P, CosValue::Int(KSCabGetInt(settings, "P", 1))}},
      CosKind::kIndirect);
}

constexpr PDPermHandlerProcs kHandler = {.size = sizeof kHandler,
                                         .request = Guarded<Request>,
                                         .permissionTable = Guarded<FillTable>,
                                         .dataFromCabinet = Guarded<EntryFromCabinet>};

}  // namespace

const PDPermHandlerProcs& LevelPermHandler() { return kHandler; }

}  // namespace zolf
