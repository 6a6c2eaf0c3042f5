/*
 * Describes the four predefined CJK collections in one constant table and looks them up by name,
 * script or code page. All three lookups end in FindBy, which returns a pointer into the table or
 * null. The EncOrdering functions take a full collection name, go through FindCollection and turn
 * null into the Western code page or an empty result, so their callers have no null to check for.
 */
#include "cmap/collections.h"

#include <algorithm>

#include "runtime/format_names.h"
#include "values/encoding/char_class.h"
#include "values/encoding/code_pages.h"

namespace zolf {
namespace {

constexpr uint16_t kLetter = kCharLetter;
// Contains the letter flag too, so a test for letters also finds upper-case ones.
constexpr uint16_t kUpper = kCharLetter | kCharUpperCase;
constexpr uint16_t kDigit = kCharDigit;
constexpr uint16_t kSpace = kCharSpace;
constexpr uint16_t kMark = kCharPunctuation | kCharBreakOpportunity;
// Hyphen, comma and period keep both flags of kMark, so each is still punctuation and a break
// opportunity.
constexpr uint16_t kHyphen = kMark | kCharHyphen;
constexpr uint16_t kComma = kMark | kCharComma;
constexpr uint16_t kPeriod = kMark | kCharFullStop;

// Each row is a class with its first and last CID. Rows rise without overlap, and CIDs in the
// gaps, such as 98 to 230, have no class here. The first ten rows, to CID 91, are the same in all
// four tables. Later rows repeat the pattern: upper-case 34 to 59 comes back as 264 to 289, 230
// higher.
constexpr CIDClassRange kJapan1Classes[] = {
    {kSpace, 0, 1},     {kMark, 2, 12},      {kComma, 13, 13},    {kHyphen, 14, 14},
    {kPeriod, 15, 15},  {kDigit, 16, 26},    {kMark, 27, 33},     {kUpper, 34, 59},
    {kMark, 60, 65},    {kLetter, 66, 91},   {kMark, 92, 97},     {kSpace, 231, 231},
    {kMark, 232, 242},  {kComma, 243, 243},  {kHyphen, 244, 244}, {kPeriod, 245, 245},
    {kMark, 246, 246},  {kDigit, 247, 256},  {kMark, 257, 263},   {kUpper, 264, 289},
    {kMark, 290, 295},  {kLetter, 296, 321}, {kMark, 322, 327},   {kSpace, 633, 633},
    {kDigit, 780, 789}, {kUpper, 790, 815},  {kLetter, 816, 841},
};

// The last set lies 13647 above the first: upper-case 34 to 59 becomes 13681 to 13706, and letters
// 66 to 91 become 13713 to 13738.
constexpr CIDClassRange kCNS1Classes[] = {
    {kSpace, 0, 1},          {kMark, 2, 12},         {kComma, 13, 13},
    {kHyphen, 14, 14},       {kPeriod, 15, 15},      {kDigit, 16, 26},
    {kMark, 27, 33},         {kUpper, 34, 59},       {kMark, 60, 65},
    {kLetter, 66, 91},       {kMark, 92, 95},        {kSpace, 99, 99},
    {kMark, 128, 139},       {kHyphen, 209, 209},    {kDigit, 333, 342},
    {kUpper, 365, 390},      {kLetter, 391, 416},    {kSpace, 13648, 13648},
    {kMark, 13649, 13659},   {kComma, 13660, 13660}, {kHyphen, 13661, 13661},
    {kPeriod, 13662, 13662}, {kMark, 13663, 13663},  {kDigit, 13664, 13673},
    {kMark, 13674, 13680},   {kUpper, 13681, 13706}, {kMark, 13707, 13712},
    {kLetter, 13713, 13738}, {kMark, 13739, 13741},
};

// The pattern comes three times, with upper-case from 34, 294 and 846. The space at 7716 stands
// last because rows go by CID, not by set.
constexpr CIDClassRange kGB1Classes[] = {
    {kSpace, 0, 1},      {kMark, 2, 12},      {kComma, 13, 13},     {kHyphen, 14, 14},
    {kPeriod, 15, 15},   {kDigit, 16, 26},    {kMark, 27, 33},      {kUpper, 34, 59},
    {kMark, 60, 65},     {kLetter, 66, 91},   {kMark, 92, 95},      {kSpace, 96, 96},
    {kMark, 262, 272},   {kComma, 273, 273},  {kHyphen, 274, 274},  {kPeriod, 275, 275},
    {kMark, 276, 276},   {kDigit, 277, 286},  {kMark, 287, 293},    {kUpper, 294, 319},
    {kMark, 320, 325},   {kLetter, 326, 351}, {kMark, 352, 355},    {kMark, 814, 824},
    {kComma, 825, 825},  {kHyphen, 826, 826}, {kPeriod, 827, 827},  {kMark, 828, 828},
    {kDigit, 829, 838},  {kMark, 839, 845},   {kUpper, 846, 871},   {kMark, 872, 877},
    {kLetter, 878, 903}, {kMark, 904, 907},   {kSpace, 7716, 7716},
};

// One row is far longer than the rest: 1086 to 3435 marks 2350 CIDs as letters. The last set is
// 8093 above the first, so 34 becomes 8127.
constexpr CIDClassRange kKorea1Classes[] = {
    {kSpace, 0, 1},        {kMark, 2, 12},      {kComma, 13, 13},      {kHyphen, 14, 14},
    {kPeriod, 15, 15},     {kDigit, 16, 26},    {kMark, 27, 33},       {kUpper, 34, 59},
    {kMark, 60, 65},       {kLetter, 66, 91},   {kMark, 92, 96},       {kSpace, 101, 101},
    {kMark, 264, 274},     {kComma, 275, 275},  {kHyphen, 276, 276},   {kPeriod, 277, 277},
    {kMark, 278, 278},     {kDigit, 279, 288},  {kMark, 289, 295},     {kUpper, 296, 321},
    {kMark, 322, 327},     {kLetter, 328, 353}, {kMark, 354, 356},     {kLetter, 1086, 3435},
    {kSpace, 8094, 8094},  {kMark, 8095, 8105}, {kComma, 8106, 8106},  {kHyphen, 8107, 8107},
    {kPeriod, 8108, 8108}, {kMark, 8109, 8109}, {kDigit, 8110, 8119},  {kMark, 8120, 8126},
    {kUpper, 8127, 8152},  {kMark, 8153, 8158}, {kLetter, 8159, 8184}, {kMark, 8185, 8187},
};

// clang-format off
constexpr CharacterCollection kCollections[] = {
    {"Japan1", kKSScriptJapanese, kCodePageJapanese, 6,
     "90ms-RKSJ-UCS2", "UCS2-90ms-RKSJ", "90ms-RKSJ",
     kJapan1Classes, {{0x20, 0x7E, 1}, {0xA5, 0xA5, 61}}},
    {"CNS1", kKSScriptTraditionalChinese, kCodePageTraditionalChinese, 4,
     "ETen-B5-UCS2", "UCS2-ETen-B5", "ETenms-B5",
     kCNS1Classes, {{0x20, 0x7E, 1}, {0xA5, 0xA5, 13652}}},
    {"GB1", kKSScriptSimplifiedChinese, kCodePageSimplifiedChinese, 4,
     "GBK-EUC-UCS2", "UCS2-GBK-EUC", "GBK-EUC",
     kGB1Classes, {{0x20, 0x7E, 1}, {0xA5, 0xA5, 817}}},
    {"Korea1", kKSScriptKorean, kCodePageKorean, 2,
     "KSCms-UHC-UCS2", "UCS2-KSCms-UHC", "KSCms-UHC",
     kKorea1Classes, {{0x20, 0x7E, 1}, {0xA5, 0xA5, 145}}},
};
// clang-format on

template <typename Field>
const CharacterCollection* FindBy(Field CharacterCollection::*field, Field value) {
  // Both arguments fix Field, so a value must have exactly the field's type.
  for (const CharacterCollection& collection : kCollections) {
    if (collection.*field == value) return &collection;
  }
  return nullptr;
}

}  // namespace

// Joins without checking, so an unknown ordering also gives a name; FindCollection is what refuses
// it.
String CollectionName(std::string_view ordering) {
  return String(format_names::kRegistry).append("-").append(ordering);
}

String CharacterCollection::Name() const { return CollectionName(ordering); }

const CharacterCollection* FindCollection(std::string_view name) {
  const size_t hyphen = name.find('-');
  // A bare Japan1 has no registry and gives null. The split is at the first hyphen, so with a
  // supplement at the end the ordering would be Japan1-6, which matches nothing.
  if (hyphen == std::string_view::npos || name.substr(0, hyphen) != format_names::kRegistry)
    return nullptr;
  return FindBy(&CharacterCollection::ordering, name.substr(hyphen + 1));
}

const CharacterCollection* FindCollectionOfScript(int32_t script) {
  return FindBy(&CharacterCollection::script, script);
}

const CharacterCollection* FindCollectionOfCodePage(uint32_t code_page) {
  return FindBy(&CharacterCollection::code_page, code_page);
}

uint32_t EncOrderingCodePage(std::string_view collection) {
  const CharacterCollection* found = FindCollection(collection);
  // An unknown collection gets the Western code page instead of an error.
  return found ? found->code_page : kCodePageWestern;
}

std::string_view EncOrderingHostCMapBase(std::string_view collection) {
  const CharacterCollection* found = FindCollection(collection);
  return found ? found->host_cmap_base : std::string_view();
}

std::span<const CIDClassRange> EncOrderingCIDClasses(std::string_view collection) {
  const CharacterCollection* found = FindCollection(collection);
  return found ? found->cid_classes : std::span<const CIDClassRange>();
}

std::span<const BasicCIDRange> EncOrderingBasicCIDs(std::string_view collection) {
  const CharacterCollection* found = FindCollection(collection);
  // Views the array inside the static table's row, so the span stays valid for the whole run.
  return found ? std::span<const BasicCIDRange>(found->basic_cids)
               : std::span<const BasicCIDRange>();
}

}  // namespace zolf
