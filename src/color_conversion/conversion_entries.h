// The colour table's entries that convert a page or an element, and the private table's page
// conversion of images: each runs one conversion for the call.
#pragma once

#include "zolf/color_convert.h"

namespace zolf::color_conversion {

uint16_t ConvertPage(PDDoc doc, const CCParamsRec* params, int32_t page_number,
                     KSProgressMonitor monitor, void* progress_data, CCReportProc report,
                     void* report_data, uint16_t* changed);
uint16_t ConvertPageV1(PDDoc doc, const CCParamsRecV1* params, int32_t page_number,
                       KSProgressMonitor monitor, void* progress_data, CCReportProc report,
                       void* report_data, uint16_t* changed);
uint16_t ConvertPageImages(PDDoc doc, const CCParamsRecV1* params, int32_t page_number,
                           CCImageFilterProc filter, void* filter_data, KSProgressMonitor monitor,
                           void* progress_data, CCReportProc report, void* report_data,
                           uint16_t* changed);
PDEElement ConvertWithParams(PDDoc doc, PDEElement element, const CCParamsRec* params);
PDEElement ConvertWithProfile(PDDoc doc, PDEElement element, KCEProfile profile, int32_t intent,
                              uint16_t embed);

}  // namespace zolf::color_conversion
