/*
 * Holds four constant tables of typefaces, one for each character collection, and picks one by the
 * collection's name. The name goes through FindCollection, and the ordering found there chooses
 * the table. A caller gets a view of a static table, so nothing is copied and the view stays valid
 * for the whole run. Moving a row changes which substitute is preferred.
 */
#include "cmap/cjk_typefaces.h"

#include "cmap/collections.h"

namespace zolf {
namespace {

// Aliases of the header's values: a change there reaches each row that uses the design.
constexpr CJKDesign kSerif = kCJKSerifDesign;
constexpr CJKDesign kSans = kCJKSansDesign;
constexpr CJKDesign kRounded = kCJKRoundedDesign;
constexpr CJKDesign kBrush = kCJKBrushDesign;
constexpr CJKPitch kFixed = CJKPitch::kFixed;
constexpr CJKPitch kProportional = CJKPitch::kProportional;
constexpr CJKPitch kEither = CJKPitch::kEither;

// A name that ends in "1" stands for a family whose members end in their weight.
constexpr CJKTypeface kJapanese[] = {
    {"NotoSerifCJKjp-Regular", "", kSerif, 5, kEither},
    {"NotoSerifCJKjp-Bold", "", kSerif, 8, kEither},
    {"NotoSansCJKjp-Regular", "", kSans, 5, kEither},
    {"NotoSansCJKjp-Bold", "", kSans, 8, kEither},
    {"MS-Mincho", "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9", kSerif, 4, kFixed},
    {"MS-PMincho", "\x82\x6C\x82\x72\x20\x82\x6F\x96\xBE\x92\xA9", kSerif, 4, kProportional},
    {"MS-Gothic", "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E", kSans, 6, kFixed},
    {"MS-PGothic", "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E", kSans, 6,
     kProportional},
    {"MS-UIGothic", "", kSans, 6, kProportional},
    {"Meiryo", "\x83\x81\x83\x43\x83\x8A\x83\x49", kSans, 5, kProportional},
    {"HeiseiMin-W1", "", kSerif, 2, kEither},
    {"HeiseiKakuGo-W1", "", kSans, 2, kEither},
    {"HeiseiMaruGo-W1", "", kRounded, 2, kEither},
    {"HiraMinPro-W1", "", kSerif, 3, kEither},
    {"HiraKakuPro-W1", "", kSans, 3, kEither},
    {"Ryumin-Light", "", kSerif, 3, kFixed},
    {"GothicBBB-Medium", "", kSans, 6, kFixed},
    {"KozMinPro-Regular", "", kSerif, 5, kEither},
    {"KozGoPro-Medium", "", kSans, 6, kEither},
    {"IPAMincho", "", kSerif, 5, kFixed},
    {"IPAGothic", "", kSans, 5, kFixed},
};

// PMingLiU and MingLiU agree in design and weight, so the pitch is what tells their classification
// apart. DFKaiShu is the one brush design here, and no row is rounded.
constexpr CJKTypeface kTraditionalChinese[] = {
    {"NotoSerifCJKtc-Regular", "", kSerif, 5, kEither},
    {"NotoSerifCJKtc-Bold", "", kSerif, 8, kEither},
    {"NotoSansCJKtc-Regular", "", kSans, 5, kEither},
    {"NotoSansCJKtc-Bold", "", kSans, 8, kEither},
    {"PMingLi", "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9", kSerif, 3, kProportional},
    {"PMingLiU", "", kSerif, 3, kProportional},
    {"MingLiU", "\xB2\xD3\xA9\xFA\xC5\xE9", kSerif, 3, kFixed},
    {"MSung-Light", "", kSerif, 3, kEither},
    {"MHei-Medium", "", kSans, 6, kEither},
    {"DFKaiShu-SB-Estd-BF", "\xBC\xD0\xB7\xA2\xC5\xE9", kBrush, 3, kProportional},
};

// Some faces have two rows, such as KaiTi and KaiTai_GB2312, with equal design, weight and pitch,
// so either name leads to the same classification.
constexpr CJKTypeface kSimplifiedChinese[] = {
    {"NotoSerifCJKsc-Regular", "", kSerif, 5, kEither},
    {"NotoSerifCJKsc-Bold", "", kSerif, 8, kEither},
    {"NotoSansCJKsc-Regular", "", kSans, 5, kEither},
    {"NotoSansCJKsc-Bold", "", kSans, 8, kEither},
    {"SimSun", "\xCB\xCE\xCC\xE5", kSerif, 3, kFixed},
    {"NSimSun", "\xD0\xC2\xCB\xCE\xCC\xE5", kSerif, 3, kFixed},
    {"SimHei", "\xBA\xDA\xCC\xE5", kSans, 5, kFixed},
    {"KaiTai_GB2312", "\xBF\xAC\xCC\xE5\x5F\x47\x42\x32\x33\x31\x32", kBrush, 3, kFixed},
    {"KaiTi", "\xBF\xAC\xCC\xE5", kBrush, 3, kFixed},
    {"FangSong_GB2312", "\xB7\xC2\xCB\xCE\x5F\x47\x42\x32\x33\x31\x32", kSerif, 2, kFixed},
    {"FangSong", "\xB7\xC2\xCB\xCE", kSerif, 2, kFixed},
    {"STSong-Light", "", kSerif, 3, kEither},
    {"STHeiti-Regular", "", kSans, 5, kEither},
    {"MicrosoftYaHei", "\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA", kSans, 5, kProportional},
};

// A name ending in Che is the fixed-pitch partner of the row before it: Batang is proportional and
// BatangChe fixed, both with weight 3. The native names are in the Korean code page, so they
// cannot be compared with bytes from another table.
constexpr CJKTypeface kKorean[] = {
    {"NotoSerifCJKkr-Regular", "", kSerif, 5, kEither},
    {"NotoSerifCJKkr-Bold", "", kSerif, 8, kEither},
    {"NotoSansCJKkr-Regular", "", kSans, 5, kEither},
    {"NotoSansCJKkr-Bold", "", kSans, 8, kEither},
    {"Batang", "\xB9\xD9\xC5\xC1", kSerif, 3, kProportional},
    {"BatangChe", "\xB9\xD9\xC5\xC1\xC3\xBC", kSerif, 3, kFixed},
    {"Gulim", "\xB1\xBC\xB8\xB2", kRounded, 3, kProportional},
    {"GulimChe", "\xB1\xBC\xB8\xB2\xC3\xBC", kRounded, 3, kFixed},
    {"Dotum", "\xB5\xB8\xBF\xF2", kSans, 3, kProportional},
    {"DotumChe", "\xB5\xB8\xBF\xF2\xC3\xBC", kSans, 3, kFixed},
    {"Gungsuh", "\xB1\xC3\xBC\xAD", kBrush, 3, kProportional},
    {"MalgunGothic", "\xB8\xBC\xC0\xBA\x20\xB0\xED\xB5\xF1", kSans, 5, kProportional},
    {"HYSMyeongJo-Medium", "", kSerif, 5, kEither},
    {"HYGoThic-Medium", "", kSans, 5, kEither},
};

}  // namespace

std::span<const CJKTypeface> EncOrderingSubstituteFonts(std::string_view collection) {
  const CharacterCollection* found = FindCollection(collection);
  // Covers a name without the right registry as well as an ordering that is not among the four.
  if (!found) return {};
  if (found->ordering == "Japan1") return kJapanese;
  if (found->ordering == "CNS1") return kTraditionalChinese;
  if (found->ordering == "GB1") return kSimplifiedChinese;
  // FindCollection knows four orderings, and three are dealt with above, so this is Korea1. An
  // ordering added to the collections needs its own branch here, or it would get the Korean
  // typefaces.
  return kKorean;
}

}  // namespace zolf
