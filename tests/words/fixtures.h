// Pages of text in a font whose glyphs are all half as wide as its size, and ways to read them.
#pragma once

#include <string>

#include "document/fixtures.h"
#include "document/pages/page.h"
#include "runtime/format_names.h"
#include "values/encoding/unicode.h"
#include "words/finder.h"

namespace zolf::test {

class WordsTest : public DocumentTest {
 protected:
  struct Extras {
    std::string catalog, page, resources, fonts;
    Strings objects;  // numbered from kFirstExtra
  };
  static constexpr int kFirstExtra = 8;
  // A tagged page whose marked content 0, 1, ... belongs to the elements that `parents` names, in
  // a structure tree that also holds `tree`.
  static Extras TaggedPage(const std::string& parents, Strings elements,
                           const std::string& tree = "", const std::string& resources = "") {
    return {.catalog = "/MarkInfo<</Marked true>>/StructTreeRoot<<" + tree +
                       "/ParentTree<</Nums[0[" + parents + "]]>>>>",
            .page = "/StructParents 0",
            .resources = resources,
            .objects = std::move(elements)};
  }

  // The content is inside a text object at 100, 700 with font /F at size 10 and a leading of 12.
  // In font /U the capitals from A are Hebrew letters, those from U Arabic ones, "~" is an
  // ideograph and "^" a character beyond the basic plane.
  PDDoc Show(const std::string& content, const Extras& extras = {}) {
    std::string font =
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FirstChar 0/LastChar 255"
        "/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[1/fi/alpha/uni0416/f_l/Asmall/zz/"
        "a.bcdefghijklmnopqrstuvwxyzabcdefsuperior]>>/"
        "Widths[";
    for (int i = 0; i < 256; ++i) font += "500 ";
    Strings objects = {
        "<</Type/Catalog/Pages 2 0 R" + extras.catalog + ">>",
        "<</Type/Pages/Count 1/Kids[3 0 R]>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R" + extras.page +
            "/Resources<</Font<</F 5 0 R/U 6 0 R" + extras.fonts + ">>" + extras.resources + ">>>>",
        StreamObject("", "BT /F 10 Tf 12 TL 100 700 Td " + content + " ET"),
        font + "]>>",
        font + "]/ToUnicode 7 0 R>>",
        StreamObject(
            "",
            "begincmap 1 begincodespacerange <00> <FF> endcodespacerange "
            "2 beginbfrange <41> <54> <05D0> <55> <5A> <0627> endbfrange "
            "3 beginbfchar <7E> <4E2D> <5E> <D835DC00> <71> <00710075> endbfchar endcmap")};
    objects.insert(objects.end(), extras.objects.begin(), extras.objects.end());
    return doc_ = Open(MakePdf(objects));
  }

  // Extras with font /C, whose two-byte codes are the characters of the same value and 1000 units
  // wide, or high with "Identity-V"; `widths` may set others.
  static Extras CidFont(const std::string& encoding, const std::string& widths = "") {
    return {.fonts = "/C 8 0 R",
            .objects = {"<</Type/Font/Subtype/Type0/BaseFont/Song/Encoding/" + encoding +
                            "/DescendantFonts[<</Type/Font/Subtype/CIDFontType2/BaseFont/Song"
                            "/CIDSystemInfo<</Registry(" +
                            format_names::kRegistry +
                            ")/Ordering(Identity)/Supplement 0>>"
                            "/DW 1000/W[" +
                            widths + "]>>]/ToUnicode 9 0 R>>",
                        StreamObject("",
                                     "begincmap 1 begincodespacerange <0000> <FFFF> "
                                     "endcodespacerange 1 beginbfrange <0000> <FFFF> <0000> "
                                     "endbfrange endcmap")}};
  }

  static std::string TextOf(PDWord word) {
    return std::string(Utf16ToUtf8(FromBigEndian(word->Text(kPDCharIgnorable))));
  }

  // In reading order, each followed by a line feed, a space or else "|".
  static std::string Read(PDWordFinder finder, HeldWords::Which which = HeldWords::kAll) {
    std::string text;
    const HeldWords held(finder, 0, which);
    for (const PDWord word : held->reading_order) {
      text += TextOf(word) + (word->Has(kPDWordEndsLine)      ? "\n"
                              : word->Has(kPDWordBeforeSpace) ? " "
                                                              : "|");
    }
    return text;
  }
  std::string Read(int16_t version = 3) const { return Read(PDDocGetWordFinder(doc_, version)); }

  PDDoc doc_ = nullptr;
};

// A Type 0 font over one CID font of the registry's `ordering`: `encoding` follows /Encoding (a
// name, or " 9 0 R"), and `more` ends the Type 0 dictionary (a /ToUnicode, say).
inline std::string Type0Font(const std::string& base, const std::string& cid_type,
                             const std::string& encoding, const std::string& ordering,
                             int supplement, int default_width, const std::string& more = "") {
  return "<</Type/Font/Subtype/Type0/BaseFont/" + base + "/Encoding" + encoding +
         "/DescendantFonts[<</Type/Font/Subtype/" + cid_type + "/BaseFont/" + base +
         "/CIDSystemInfo<</Registry(" + std::string(format_names::kRegistry) + ")/Ordering(" +
         ordering + ")/Supplement " + std::to_string(supplement) + ">>/DW " +
         std::to_string(default_width) + ">>]" + more + ">>";
}

}  // namespace zolf::test
