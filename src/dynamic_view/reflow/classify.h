// Whether a document's creator and producer name a kind of program whose documents do not
// reflow well: slides, spreadsheets, drawings, scans, page layouts and combined files.
#ifndef ZOLF_DYNAMIC_VIEW_REFLOW_CLASSIFY_H_
#define ZOLF_DYNAMIC_VIEW_REFLOW_CLASSIFY_H_

#include <string_view>

namespace zolf::dynamic_view::reflow {

// The category word of the first rule that the pair matches, or null when none does.
const char* ClassifyProducer(std::string_view creator, std::string_view producer);

}  // namespace zolf::dynamic_view::reflow

#endif  // ZOLF_DYNAMIC_VIEW_REFLOW_CLASSIFY_H_
