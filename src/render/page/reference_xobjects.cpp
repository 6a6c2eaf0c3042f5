/*
 * Draws the page that a reference XObject points to in place of the form itself.
 * FollowReferenceXObjects hangs a callback on the content parameters; when the interpreter calls
 * it, DrawReference resolves the target, refuses loops and reports problems, and DrawTarget draws
 * the page with its printable annotations. Each level adds a link to the request's chain, which is
 * how a loop is noticed. Problems met in the target are passed on to the referring document.
 */
#include "render/page/reference_xobjects.h"

#include <algorithm>

#include "document/claims.h"
#include "interactive/annotations/appearance.h"
#include "render/interpreter/drawing.h"
#include "render/page/annot_drawing.h"
#include "render/page/annot_selection.h"
#include "render/page/port_tools.h"
#include "render/page/reference_targets.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// Relies on the order of the enumerators: both raising modes come last, at 3 and 4.
bool RaisesProblems() { return CurrentReferenceMode() >= ReferenceMode::kRaise; }

// A problem that is raised is logged first only where it names the target.
bool NamesTarget(KSErrorCode problem) {
  return problem == kErrReferenceTargetNotFound || problem == kErrBadReferencePage ||
         problem == kErrReferenceIdMismatch || problem == kErrReferenceToItself;
}

// A loop is always told of; a target that cannot be used, in the PDF/X mode, only by a PDF/X file.
void ReportProblem(PDDoc doc, KSErrorCode problem, const String& detail) {
  const bool raises = RaisesProblems();
  const bool heard = problem == kErrReferenceToItself ||
                     CurrentReferenceMode() != ReferenceMode::kReportForPdfX ||
                     PDDocClaimsPDFX(doc);
  // In kReport a missing key is logged and drawing goes on. In kRaise the same problem is raised
  // without being logged, while a target that is not found is both logged and raised.
  if ((!raises || NamesTarget(problem)) && heard) {
    PDDrawErrorFilter(doc, problem, detail.c_str());
  }
  Require(!raises, problem);
}

void DrawPrintableAnnots(PDPage page, vexel::Port& port, const DrawRequest& request) {
  const DrawOptions& options = request.options;
  // Paper, or a drawing that prints references, shows annotations only if asked to; on the screen
  // the printable ones are drawn regardless of the flag.
  if ((options.IsPrinting() || options.prints_references) && !options.Has(kPDDrawAnnots)) return;
  for (const CosDict annot : page->dict.FindArray(atoms::Annots)) {
    if (!PDAnnotIsValid(annot) || !(PDAnnotGetFlags(annot) & kPDAnnotPrint) ||
        !PDAnnotIsCurrentlyVisible(annot, request.layers) || !PDAnnotHandlerAllowsDraw(annot)) {
      continue;
    }
    if (const CosStream appearance = FindAppearance(annot, atoms::N)) {
      DrawAnnotAppearance(page, annot, appearance, port, request);
    }
  }
}

// `log` is the referring document, whose host hears of the target's problems.
void DrawTarget(PDDoc log, const ReferenceTarget& target, vexel::Port& port,
                const vexel::Matrix& matrix, DrawRequest request) {
  const SmartPDPage page(target.doc.get(), target.number);
  // The request is this call's own copy. Layers, placement and graphics state describe the
  // referring page and would be wrong for the target, so they are replaced; the chain is kept and
  // extended.
  request.layers = PDDocGetOCContext(page->doc);
  request.placement = nullptr;
  request.ext_gstate = {};
  request.references.push_back({page->doc, page->number});

  const double unit = PDPageGetUserUnitSize(page);
  GroupScope scope(port);
  // The user unit is applied before the form's matrix: with a unit of 2, the point (10, 10) on the
  // page enters the matrix as (20, 20).
  if (!scope.Begin({.matrix = vexel::Matrix::Scale(unit, unit) * matrix})) return;
  // Runs also when drawing raises, and before the page is let go. A target in the referring
  // document itself needs no passing on, as its problems are already in that log.
  const ScopeExit pass_problems_on([&] {
    if (page->doc == log) return;
    for (const ErrorLog::Entry& entry : page->doc->errors.entries) {
      PDDrawErrorFilter(log, entry.code, entry.text ? entry.text->c_str() : nullptr);
    }
  });
  DrawContent(MakePageParams(page, request), port);
  DrawPrintableAnnots(page, port, request);
  scope.End();
}

bool DrawReference(PDDoc doc, CosStream form, vexel::Port& port, const vexel::Matrix& matrix,
                   const DrawRequest& request) {
  ReferenceTarget target = IPResolveRefXObject(doc, form);
  const Vector<ReferenceLink>& chain = request.references;
  // A target is a loop if the same document and page are already in the chain. A chain that has
  // grown past the limit is treated as one too, which ends runs of ever new targets.
  if (target.doc && (chain.size() > limits::kReferenceXObjectDepth ||
                     std::ranges::count(chain, ReferenceLink{target.doc.get(), target.number}))) {
    target.problem = kErrReferenceToItself;
  }
  if (target.problem) ReportProblem(doc, target.problem, target.detail);
  // ReportProblem may have raised already; if it only logged, false says that no target was drawn.
  if (target.problem || !target.doc) return false;
  DrawTarget(doc, target, port, matrix, request);
  return true;
}

}  // namespace

void FollowReferenceXObjects(ContentParams& params, const DrawRequest& request) {
  if (CurrentReferenceMode() == ReferenceMode::kIgnore) return;
  params.raise_reference_errors = RaisesProblems();
  // The request is captured by value, so the callback can outlive the caller's object and keeps
  // the chain as it was at this level. Whatever the request merely points to must still live when
  // the callback runs.
  params.draw_reference = [doc = params.doc, request](CosStream form, vexel::Port& port,
                                                      const vexel::Matrix& matrix) {
    return DrawReference(doc, form, port, matrix, request);
  };
}

}  // namespace zolf
