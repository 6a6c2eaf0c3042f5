// What the session reads of a printer description (PPD 4.3): the invocation code of the options
// a job chooses, and the media it lists.
#pragma once

#include <optional>
#include <string_view>

#include "graphics/print/print_values.h"

namespace zolf::vexel {

class PpdFile {
 public:
  // Nothing when the file cannot be read.
  static std::optional<PpdFile> Read(std::string_view path);
  static PpdFile Parse(std::string_view text);

  // The code of "*Main Option: ..." , or nothing when the file has no such option.
  std::optional<String> Invocation(std::string_view main, std::string_view option) const;
  // Medium dictionaries {"Width", "Height", "Selector"} of the *PaperDimension entries.
  Ref<ValueArray> MediaList() const;

 private:
  struct Entry {
    String main, option, value;
  };
  Vector<Entry> entries_;
};

}  // namespace zolf::vexel
