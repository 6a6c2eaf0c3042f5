// The descriptions of text and path elements written straight to text as they are made, the
// same text that describing them as objects and writing those out would give.
#include <algorithm>
#include <string>
#include <vector>

#include "description/cos_text.h"
#include "description/cos_values.h"
#include "description/element_depth.h"
#include "description/elements.h"
#include "description/error_records.h"
#include "runtime/error.h"
#include "runtime/memory.h"
#include "values/encoding/pdf_text.h"
#include "zolf/content_path.h"
#include "zolf/content_text.h"
#include "zolf/memory.h"
#include "zolf/text.h"

namespace zolf::description {

namespace {

// As PutTextString writes a text that holds these units and no language.
void WriteTextString(CosTextBuilder& out, std::u16string_view units) {
  const String bytes = EncodePdfText(units);
  out.String({bytes.data(), bytes.size()});
}

// The entry, as PutDescription puts it: none for the null object.
void WriteDescribed(CosTextBuilder& out, std::string_view key, const Described& described) {
  if (described.Get() != kCosNullObj) out.Entry(key, [&] { described.WriteTo(out); });
}

}  // namespace

// Text and path elements on a page are written directly. Other elements, and those without a page,
// are first built as an object, which is destroyed once its text has been written or the writing
// has failed.
void CPDFElement::DescribeToText(std::string& text, const CosTextOptions& options) const {
  if (!page_ || (type_ != kPDEText && type_ != kPDEPath)) {
    const CosObj described = DescribeToCosObj(nullptr);
    const ScopeExit destroy([&] {
      if (described != kCosNullObj) Try([&] { CosObjDestroy(described); });
    });
    return CosObjToText(described, text, options);
  }
  const CosDoc target = GetCosDoc();
  if (!target) return CosObjToText(kCosNullObj, text, options);
  const DescentGuard guard;
  const DescriptionRun fonts;
  // The caller's string may already hold text. If it has 20 characters on entry and the builder
  // fails, it is cut back to those 20 before the failure is raised, so no partial dictionary
  // remains.
  const size_t start = text.size();
  CosTextBuilder out(text, options);
  out.OpenDict();
  // Beyond the nesting limit the element is still written, as an empty dictionary.
  if (guard.Entered()) DescribeText(out);
  out.CloseDict();
  if (const KSErrorCode failure = out.Failure()) {
    text.resize(start);
    Raise(failure);
  }
}

// Builds the typed element and lets it write its entries into the dictionary the caller has
// opened. Failures are recorded under this element's index and not passed on.
void CPDFElement::DescribeText(CosTextBuilder& text) const {
  const KSErrorCode code = Try([&] {
    if (type_ == kPDEText) {
      CPDFTextElement(*this).DescribeText(text);
    } else if (type_ == kPDEPath) {
      // This constructor computes the bounds afresh and draws a new number from the element
      // counter, so the Index written for the path is that of the new object, not of this one.
      CPDFPathElement(reinterpret_cast<PDEPath>(element_), page_).DescribeText(text);
    } else {
      Raise(kErrInternal);
    }
  });
  if (code) {
    RecordElementFailure(code, "Error ('%s') getting properties for CPDFElement #%d");
  }
}

// Writes the entries that text and path elements share. Both call it before adding their own,
// which fixes the order of the keys in the output.
void CPDFElement::DescribeCommonText(CosTextBuilder& text) const {
  const CosDoc doc = GetCosDoc();
  text.Entry("Type", [&] { text.Name(GetTypeName()); });
  text.Entry("Index", [&] { text.Integer(static_cast<int32_t>(index_)); });
  text.Entry("Bounds", [&] { text.Rect(bounds_); });
  KSFixedMatrix matrix{};
  PDEElementGetMatrix(element_, &matrix);
  text.Entry("Matrix", [&] { text.Matrix(matrix); });
  if (page_) {
    // Fetched ahead of Entry, so a failing call ends the description before this entry is begun.
    const int32_t number = PDPageGetNumber(page_);
    text.Entry("Page", [&] { text.Integer(number); });
  }
  PDEGraphicState state{};
  if (PDEElementHasGState(element_, &state, sizeof state)) {
    WriteDescribed(text, "GraphicState", DescriptionRun::DescribeStateForText(state, doc));
  }
  // The members of a clip are built as page elements with bounds, which needs a page; without one
  // the entry is left out.
  if (const PDEClip clip = PDEElementGetClip(element_); clip && page_) {
    // A clip's members are few: they go through the tree.
    const CPDFElementGroup members(clip, page_);
    NewDirect array(CosNewArray(doc, false, 10));
    members.DescribeMembers(CCosArray(array.Get()));
    text.Entry("Clip", [&] { text.Object(array); });
  }
}

void CPDFPathElement::DescribeText(CosTextBuilder& text) const {
  // Failures are caught here and recorded with the path's own message, so the Try in
  // CPDFElement::DescribeText does not see them and the same failure is not recorded twice.
  const KSErrorCode code = Try([&] {
    DescribeCommonText(text);
    GetCosDoc();
    text.Entry("Path", [&] {
      text.OpenDict();
      const std::string operation = GetOperationText();
      text.Entry("Operation", [&] { text.String(operation); });
      text.Entry("segments", [&] {
        text.OpenArray();
        // Operands come before their operator, in one flat array: a moveto gives two numbers and
        // then "moveto", a closepath just its name. An operator without a known name is written as
        // "Unknown!".
        for (const CPDFPathSegment& segment : segments_) {
          for (const KSFixed operand : segment.operands) text.Fixed(operand);
          text.String(CPDFPathSegment::OperatorName(segment.op));
        }
        text.CloseArray();
      });
      text.CloseDict();
    });
  });
  if (code) {
    RecordElementFailure(code, "Error ('%s') getting properties for CPDFPathElement #%d");
  }
}

// Has no Try of its own: a failure here ends up in the one in CPDFElement::DescribeText, which
// made this object.
void CPDFTextElement::DescribeText(CosTextBuilder& text) const {
  const DescriptionRun fonts;
  DescribeCommonText(text);
  const CosDoc doc = GetCosDoc();
  const KSFixedMatrix text_matrix = GetTextMatrix();
  // Asked once, then used for the state of each run and again for "is_vertical" below.
  const bool vertical = IsVertical();
  // Each run's text is made once, for the whole text and for its run.
  const int32_t runs = GetNumRuns();
  U16String all;
  // Fills all with the text of the whole element and returns the pieces by run. The loop below
  // indexes them by run number, so there must be a piece for each of the runs counted above.
  const std::vector<U16String> texts = GetRunUnits(all);
  text.Entry("text", [&] { WriteTextString(text, all); });
  const int32_t chars = GetNumChars();
  text.Entry("text_runs", [&] {
    text.OpenArray();
    for (int32_t run = 0; run < runs; ++run) {
      text.OpenDict();
      text.Entry("index", [&] { text.Integer(run); });
      const KSFixedRect bounds = GetRunBounds(run);
      text.Entry("bounds", [&] { text.Rect(bounds); });
      const PDEGraphicState gstate = GetRunGState(run);
      WriteDescribed(text, "graphic_state", DescriptionRun::DescribeStateForText(gstate, doc));
      text.Entry("text", [&] { WriteTextString(text, texts[static_cast<size_t>(run)]); });
      const PDEFont font = GetRunFont(run);
      WriteDescribed(text, "font", DescriptionRun::DescribeForText(font, doc));
      // One state supplies the text state, matrix, skew and angle, and goes into the CSS together
      // with the run's graphic state, so these entries agree with one another.
      const CPDETextStateEx state = GetRunTextStateEx(run, vertical);
      WriteDescribed(text, "text_state",
                     DescriptionRun::DescribeTextStateForText(state.state, doc));
      text.Entry("text_matrix", [&] { text.Matrix(state.matrix); });
      text.Entry("skew", [&] { text.Fixed(state.skew); });
      text.Entry("angle", [&] { text.Fixed(state.angle); });
      WriteDescribed(text, "CSS", DescribeSharedRunCSSForText(run, state, gstate));
      text.CloseDict();
    }
    text.CloseArray();
  });
  // Values for the element as a whole. They were read before the runs were written, so a failure
  // in reading them comes before "text_runs" is begun.
  text.Entry("TextAttrs", [&] {
    text.OpenDict();
    text.Entry("text_matrix", [&] { text.Matrix(text_matrix); });
    text.Entry("is_vertical", [&] { text.Boolean(vertical); });
    text.Entry("number_of_runs", [&] { text.Integer(runs); });
    text.Entry("number_of_chars", [&] { text.Integer(chars); });
    text.CloseDict();
  });
}

}  // namespace zolf::description
