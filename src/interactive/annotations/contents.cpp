// The text of an annotation, plain and rich, and whether it is shown.
#include <algorithm>

#include "document/flags.h"
#include "document/text_strings.h"
#include "interactive/annotations/annot.h"
#include "interactive/annotations/properties.h"
#include "interactive/rich_text/runs.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/cabinet/cab_ptr.h"
#include "values/time/clock.h"

using namespace zolf;

namespace zolf {
namespace {

std::string_view ContentsOf(PDAnnot annot) {
  return CosDict(PDAnnotGetMarkupAnnot(annot)).FindString(atoms::Contents).value_or("");
}

void SetContents(PDAnnot annot, std::string_view bytes) {
  ChangeAnnot(PDAnnotValidate(annot), atoms::Contents, [&] { PDAnnotPutContents(annot, bytes); });
}

// As many runs as can be read; null without rich text.
CabPtr ReadRuns(CosDict markup) {
  const std::optional<std::string_view> xhtml = markup.FindString(atoms::RC);
  if (!xhtml) return nullptr;
  CabPtr runs(KSCabNew());
  // The runs are collected in a cabinet that is owned here, so it is freed if parsing raises.
  ParseRichText(Utf8Of(TextFromPdfString(*xhtml).get()), runs.get(), nullptr);
  return runs;
}

bool SaysTheSame(KSCab runs, std::string_view contents) {
  const TextPtr rich(PDRichTextGetPlainText(runs)), plain = TextFromPdfString(contents);
  // Line ends are evened out on both copies, or texts that differ only in CR against LF would
  // count as different and the rich text would be passed over.
  KSTextNormalizeEndOfLine(rich.get());
  KSTextNormalizeEndOfLine(plain.get());
  return Utf16Of(rich.get()) == Utf16Of(plain.get());
}

void RemoveContents(CosDict markup) {
  const bool is_rich = markup.Has(atoms::RC);
  if (!is_rich && !markup.Has(atoms::Contents)) return;
  // Both entries go in one change, announced under RC if there was rich text. When neither exists,
  // no notification is sent.
  ChangeAnnot(markup, is_rich ? atoms::RC : atoms::Contents, [&] {
    markup.Remove(atoms::Contents);
    markup.Remove(atoms::RC);
  });
}

}  // namespace

// This does not call ChangeAnnot itself; the callers here run it inside one, so that the text and
// the date belong to the same change.
void PDAnnotPutContents(PDAnnot annot, std::string_view bytes) {
  CosDict(PDAnnotGetMarkupAnnot(annot)).PutString(atoms::Contents, bytes);
  KSTimeRec now;
  KSGetLocalTimeRec(&now);
  PDAnnotSetDate(annot, &now);
}

KSCab PDAnnotGetRichContents(PDAnnot annot) {
  const CosDict markup = PDAnnotGetMarkupAnnot(annot);
  CabPtr runs = ReadRuns(markup);
  const std::optional<std::string_view> contents = markup.FindString(atoms::Contents);
  // Contents wins when the two disagree: if RC says "Yes" and Contents says "No", the caller gets
  // plain runs made from "No". Without Contents the rich runs are returned as they are, or null.
  // The caller owns the result.
  if (!contents || (runs && SaysTheSame(runs.get(), *contents))) return runs.release();
  return PDRichTextFromPlainText(TextFromPdfString(*contents).get());
}

void PDAnnotSetRichContents(PDAnnot annot, KSCab runs) {
  const CosDict markup = PDAnnotGetMarkupAnnot(annot);
  if (!runs || KSCabNumEntries(runs) == 0) return RemoveContents(markup);
  // This changes the caller's runs in place. Both texts are then made from the same stripped runs,
  // so that PDAnnotGetRichContents finds them equal later, and before ChangeAnnot, so that a
  // failure in making them leaves the annotation untouched.
  PDRichTextStripControls(runs);
  const TextPtr plain(PDRichTextGetPlainText(runs));
  const TextPtr xhtml(PDRichTextGetXHTML(runs, nullptr, false));
  ChangeAnnot(markup, atoms::RC, [&] {
    PDAnnotPutContents(annot, PdfStringOf(plain.get()));
    markup.PutString(atoms::RC, Utf8Of(xhtml.get()));
  });
}

}  // namespace zolf

int32_t PDTextAnnotGetContents(PDAnnot annot, char* buffer, int32_t buffer_size) {
  return Guard([&] {
    // The text is read before the buffer is cleared, so an error in reading leaves the buffer as
    // it was.
    const std::string_view contents = ContentsOf(annot);
    if (buffer) std::fill_n(buffer, buffer_size, '\0');
    return CopyOut(contents, buffer, buffer_size);
  });
}

void PDTextAnnotGetContentsKSText(PDAnnot annot, KSText contents) {
  Guard([&] { KSTextCopy(contents, TextFromPdfString(ContentsOf(annot)).get()); });
}

void PDTextAnnotSetContents(PDAnnot annot, const char* bytes, int32_t length) {
  // With null `bytes` the length is not looked at.
  Guard([&] { SetContents(annot, bytes ? CheckedBytes(bytes, length) : ""); });
}

void PDTextAnnotSetContentsKSText(PDAnnot annot, KSText contents) {
  Guard([&] {
    SetContents(annot, contents && !KSTextIsEmpty(contents) ? PdfStringOf(contents) : String());
  });
}

KSBool PDTextAnnotIsOpen(PDAnnot annot) {
  return Guard([&] { return PDAnnotValidate(annot).FindBool(atoms::Open).value_or(false); });
}

void PDTextAnnotSetOpen(PDAnnot annot, KSBool open) {
  Guard([&] {
    const CosDict dict = PDAnnotValidate(annot);
    // A missing Open differs from false here, so closing an annotation that has no such entry
    // still writes one.
    if (dict.FindBool(atoms::Open) == (open != 0)) return;
    // Declared before the change, so that it is in force for the notifications as well as for the
    // write.
    const IncidentalChange incidental(dict.Doc());
    ChangeAnnot(annot, atoms::Open, [&] { dict.PutBool(atoms::Open, open); });
  });
}
