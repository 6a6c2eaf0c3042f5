// Rich text (ISO 32000-1, 12.7.3.4) as runs: stretches of text that share their attributes.
//
// The runs are cabinets under "0", "1", ... of one cabinet; its other entries are ignored. A style
// is a run without text. Whoever gets a cabinet or a text from these functions owns it.
#pragma once

#include <string_view>

#include "runtime/function_ref.h"
#include "zolf/cabinet.h"
#include "zolf/stream.h"

namespace zolf {

namespace run_keys {
inline constexpr char kText[] = "text";                  // text; a line break is CR
inline constexpr char kEndParagraph[] = "endParagraph";  // Boolean, as are the next five
inline constexpr char kBold[] = "bold";
inline constexpr char kItalic[] = "italic";
inline constexpr char kStrikethrough[] = "strikethrough";
inline constexpr char kSuperscript[] = "superscript";
inline constexpr char kSubscript[] = "subscript";
inline constexpr char kOwnMarkup[] = "kestovamarkup";  // false if another program wrote the text
inline constexpr char kFontWeight[] = "fontWeight";    // integer
inline constexpr char kFontFamily[] = "fontFamily";    // cabinet of atoms
inline constexpr char kTextColor[] = "textColor";      // colour cabinet
inline constexpr char kLink[] = "href";                // string
inline constexpr char kTextSize[] = "textSize";        // points, as is the next
inline constexpr char kLineSpacing[] = "linespacing";
inline constexpr char kFontStyle[] = "fontStyle";  // the atom of a keyword, as are the rest
inline constexpr char kFontStretch[] = "fontStretch";
inline constexpr char kAlignment[] = "alignment";
inline constexpr char kUnderline[] = "underline";  // KSAtomNull for none
inline constexpr char kDirection[] = "dir";
inline constexpr char kParagraphDirection[] = "paradir";
}  // namespace run_keys

inline constexpr int32_t kNormalWeight = 400;
inline constexpr int32_t kBoldWeight = 700;
// What the APIVersion of the library's own strings starts with.
inline constexpr char kOwnApiVersion[] = "Kestova:";

bool IsFontStretch(std::string_view keyword);
bool IsDirection(std::string_view keyword);
void ForEachRun(KSCab runs, FunctionRef<void(KSCab run)> visit);

// Appends the runs of an XHTML document, each based on `base_style`, which may be null. True if the
// document is malformed; the runs before the fault stay.
KSBool PDRichTextParseStream(KSStm xhtml, KSCab runs, KSCab base_style);
bool ParseRichText(std::string_view xhtml, KSCab runs, KSCab base_style);
// The same, but of a malformed document the whole text is appended as one more run.
KSBool PDRichTextParseText(KSText xhtml, KSCab runs, KSCab base_style);
// The style of a list of CSS declarations.
KSCab PDRichTextParseStyle(const KSUTF16* declarations);

// Writes only what differs from `default_style`, which may be null; with `write_default`, that
// becomes the style of the body. The result is ASCII.
KSText PDRichTextGetXHTML(KSCab runs, KSCab default_style, KSBool write_default);

KSText PDRichTextGetPlainText(KSCab runs);
KSCab PDRichTextFromPlainText(KSText text);
// Removes the control characters that XML cannot hold.
void PDRichTextStripControls(KSCab runs);

}  // namespace zolf
