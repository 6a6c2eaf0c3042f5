/*
 * Holds the helpers that work on a whole cabinet of runs, together with the keyword tests that the
 * CSS reader, the markup reader and the style writer share. Going through the runs is left to
 * ForEachRun, which passes over entries that are not cabinets.
 */
#include "interactive/rich_text/runs.h"

#include <algorithm>

#include "values/cabinet/cab_ptr.h"
#include "values/text/text_ptr.h"

namespace zolf {

bool IsFontStretch(std::string_view keyword) {
  static constexpr std::string_view kKeywords[] = {
      "ultra-condensed", "extra-condensed", "condensed",      "semi-condensed", "normal",
      "semi-expanded",   "expanded",        "extra-expanded", "ultra-expanded"};
  return std::ranges::count(kKeywords, keyword) != 0;
}

bool IsDirection(std::string_view keyword) { return keyword == "ltr" || keyword == "rtl"; }

void ForEachRun(KSCab runs, FunctionRef<void(KSCab run)> visit) {
  ForEachEntry(runs, [&](const char* key, KSCabValueType type) {
    if (type == kKSCabValueCab) visit(KSCabGetCab(runs, key));
    return true;
  });
}

KSText PDRichTextGetPlainText(KSCab runs) {
  // Our own strings also keep each paragraph's end as a character.
  const bool add_breaks = !KSCabGetBool(KSCabGetCab(runs, "0"), run_keys::kOwnMarkup, true);
  U16String plain;
  bool ended_paragraph = false;
  // The break is added in front of the run that follows, so paragraphs "A" and "B" of foreign
  // markup give "A\rB" with no break at the end.
  ForEachRun(runs, [&](KSCab run) {
    if (add_breaks && ended_paragraph) plain += u'\r';
    if (const KSText text = KSCabGetText(run, run_keys::kText)) plain += Utf16Of(text);
    ended_paragraph = KSCabGetBool(run, run_keys::kEndParagraph, false);
  });
  return TextFromUtf16(plain).release();
}

KSCab PDRichTextFromPlainText(KSText text) {
  CabPtr runs(KSCabNew()), run(KSCabNew());
  CabPutTextCopy(run.get(), run_keys::kText, text);
  CabPutCab(runs.get(), "0", std::move(run));
  return runs.release();
}

void PDRichTextStripControls(KSCab runs) {
  const auto is_forbidden = [](char16_t c) {
    return c < u' ' && c != u'\t' && c != u'\n' && c != u'\r';
  };
  ForEachRun(runs, [&](KSCab run) {
    const KSText text = KSCabGetText(run, run_keys::kText);
    U16String units(text ? Utf16Of(text) : u"");
    // The text is written back only if something was removed, so a run without text does not gain
    // an empty one.
    if (std::erase_if(units, is_forbidden))
      CabPutTextCopy(run, run_keys::kText, TextFromUtf16(units).get());
  });
}

}  // namespace zolf
