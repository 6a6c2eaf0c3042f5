// The outlines of the glyphs of a text, which the run time draws as geometry: each character in
// the first typeface of a fixed list that has it, laid out along a line, in font units.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zolf::threed {

// Latin and symbols first, then Japanese, Korean and Chinese, Arabic, Hebrew and Thai, and last
// a face that covers Arabic and Hebrew where their own faces are not installed; a face that is
// not installed is passed over.
inline constexpr std::array<std::string_view, 18> kOutlineTypefaces = {
    "NimbusSans-Regular",
    "NimbusRoman-Regular",
    "NimbusMonoPS-Regular",
    "URWGothic-Book",
    "C059-Roman",
    "P052-Roman",
    "URWBookman-Light",
    "Z003-MediumItalic",
    "StandardSymbolsPS",
    "D050000L",
    "NotoSansCJKjp-Regular",
    "NotoSansCJKkr-Regular",
    "NotoSansCJKsc-Regular",
    "NotoSansCJKtc-Regular",
    "NotoSansArabic-Regular",
    "NotoSansHebrew-Regular",
    "NotoSansThai-Regular",
    "DejaVuSans",
};

inline constexpr size_t kOutlineTextUnits = 512;

// The run time's callback: `font_source` is a folder in UTF-8 that joins the installed fonts.
// The number of points; the arrays stay the scene's until its next call. 0 without a typeface.
uint32_t PD3DRuntimeTextOutlineProc(const char16_t* text, void* font_source, double** points,
                                    uint16_t** codes, void* scene);

}  // namespace zolf::threed
