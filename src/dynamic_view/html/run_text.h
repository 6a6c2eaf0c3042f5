// The text of a page's text elements as the HTML translation takes it.
#pragma once

#include <memory>
#include <string>

#include "zolf/content_objects.h"

namespace zolf::dynamic_view {

// Reads text elements one after another, keeping what it learns of each font's characters for
// the elements that follow: one reader serves a whole translation of one document.
class RunTextReader {
 public:
  RunTextReader();
  ~RunTextReader();
  RunTextReader(const RunTextReader&) = delete;
  RunTextReader& operator=(const RunTextReader&) = delete;

  // All the runs of a text element as UTF-8. With `reverse` right-to-left text, stored in drawing
  // order, comes in reading order: the runs and their characters in reverse order, brackets
  // mirrored, but words and numbers of left-to-right scripts kept as they are; text without
  // right-to-left characters is not turned.
  std::string TextUTF8(PDEText text, bool reverse);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zolf::dynamic_view
