/*
 * Turns each public call into one ConversionRun that lives only as long as the call. The page
 * entries pack their callback arguments into a RunClient and meet in Convert, which checks the
 * arguments and starts the run. Callers with the older records go through ParamsFromV1 first, so
 * the run sees a single layout. The element entries skip the client and the page check, and the
 * profile entry builds a one-action parameter record of its own before joining the other.
 */
#include "color_conversion/conversion_entries.h"

#include "color_conversion/actions.h"
#include "color_conversion/conversion_run.h"
#include "color_conversion/handles.h"
#include "document/color_preferences.h"
#include "runtime/error.h"

namespace zolf::color_conversion {
namespace {

// The records of the older layout, as the current one, for the length of a call.
struct ParamsFromV1 {
  explicit ParamsFromV1(const CCParamsRecV1& old) {
    // A null array or a count of zero or less gives an empty list: numColorActions = 3 with a null
    // colorActions ends up as a count of 0, because the counts below come from the vectors.
    for (int32_t i = 0; i < old.numColorActions && old.colorActions; ++i)
      colors.push_back(ActionFromV1(old.colorActions[i]));
    for (int32_t i = 0; i < old.numInkActions && old.inkActions; ++i)
      inks.push_back(ActionFromV1(old.inkActions[i]));
    // The data pointers are taken after the last push_back, since growth would move the elements.
    // They point into this object's own vectors, so a copy of this struct would still refer to the
    // original's records.
    params = {sizeof(CCParamsRec), static_cast<int32_t>(colors.size()), colors.data(),
              static_cast<int32_t>(inks.size()), inks.data()};
  }
  Vector<CCActionRec> colors;
  Vector<CCActionRec> inks;
  CCParamsRec params;
};

uint16_t Convert(PDDoc doc, const CCParamsRec* params, int32_t page_number,
                 const RunClient& client) {
  Require(doc && params);
  // Page numbers start at 0: a document of 5 pages takes 0 to 4. This precedes the run's
  // constructor, so a refused call leaves *changed unwritten.
  Require(page_number >= 0 && page_number < PDDocGetNumPages(doc));
  ConversionRun(doc, *params, client).ConvertPage(page_number);
  return 0;
}

RunClient ClientOf(KSProgressMonitor monitor, void* progress_data, CCReportProc report,
                   void* report_data, uint16_t* changed) {
  return {.progress = monitor,
          .progress_data = progress_data,
          .report = report,
          .report_data = report_data,
          .changed = changed};
}

}  // namespace

uint16_t ConvertPage(PDDoc doc, const CCParamsRec* params, int32_t page_number,
                     KSProgressMonitor monitor, void* progress_data, CCReportProc report,
                     void* report_data, uint16_t* changed) {
  return Convert(doc, params, page_number,
                 ClientOf(monitor, progress_data, report, report_data, changed));
}

uint16_t ConvertPageV1(PDDoc doc, const CCParamsRecV1* params, int32_t page_number,
                       KSProgressMonitor monitor, void* progress_data, CCReportProc report,
                       void* report_data, uint16_t* changed) {
  Require(params != nullptr);
  // Must outlive the Convert call below, because the run reads the action records in place.
  const ParamsFromV1 converted(*params);
  return Convert(doc, &converted.params, page_number,
                 ClientOf(monitor, progress_data, report, report_data, changed));
}

uint16_t ConvertPageImages(PDDoc doc, const CCParamsRecV1* params, int32_t page_number,
                           CCImageFilterProc filter, void* filter_data, KSProgressMonitor monitor,
                           void* progress_data, CCReportProc report, void* report_data,
                           uint16_t* changed) {
  // Without a filter there is nothing to run, so this returns before params is looked at and
  // *changed keeps its value.
  if (!filter) return 0;
  Require(params != nullptr);
  const ParamsFromV1 converted(*params);
  RunClient client = ClientOf(monitor, progress_data, report, report_data, changed);
  // A set filter also makes the run leave the page's group alone, as ConversionRun::ConvertPage
  // shows.
  client.filter = filter;
  client.filter_data = filter_data;
  return Convert(doc, &converted.params, page_number, client);
}

PDEElement ConvertWithParams(PDDoc doc, PDEElement element, const CCParamsRec* params) {
  Require(doc && element && params);
  return ConversionRun(doc, *params, {}).ConvertElement(element);
}

PDEElement ConvertWithProfile(PDDoc doc, PDEElement element, KCEProfile profile, int32_t intent,
                              uint16_t embed) {
  const kce::Profile* object = color_interface::Object<const kce::Profile>(profile);
  // Comes before space(), which needs a real object behind the handle.
  Require(object != nullptr, kErrBadColorSpace);
  const kce::ProfileSpace space = object->space();
  // A Lab profile is refused here even with embed set, whereas ConvertWithParams accepts one whose
  // action embeds it.
  Require(space == kce::ProfileSpace::kGray || space == kce::ProfileSpace::kRgb ||
              space == kce::ProfileSpace::kCmyk,
          kErrBadColorSpace);
  CCActionRec action{};
  // Every object attribute bit is set, and below every colour space bit except kCCCsAlternate.
  action.objAttrsAny = 0xFFFFFFFF;
  action.csAttrsAny = ~uint32_t{kCCCsAlternate};
  action.matchIntent = -1;
  action.maxTextSize = 1000000.0;
  action.action = kCCActionConvert;
  action.convertIntent = intent;
  action.destProfile = profile;
  action.embedProfile = embed;
  action.useBlackPointCompensation = ColorPrefs().black_point_compensation;
  action.inkAlias = KSAtomNull;
  // One colour action and no ink actions. The record points at the local action, which lasts until
  // the conversion has returned.
  const CCParamsRec params = {sizeof(CCParamsRec), 1, &action, 0, nullptr};
  return ConvertWithParams(doc, element, &params);
}

}  // namespace zolf::color_conversion
