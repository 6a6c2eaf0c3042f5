/*
 * Lists the plan's collections in file order, as pointers into the plan, so that numbering,
 * writing and moving all follow the same sequence.
 */
#include "cos/writing/linearized/plan.h"

namespace zolf {

// The pointers hold only as long as `pages` is not resized.
Vector<LinCollection*> LinC::FirstPageSection() {
  Vector<LinCollection*> section = {&document_start, &pages.front()};
  if (outlines_in_first_page) section.push_back(&outlines);
  return section;
}

Vector<LinCollection*> LinC::RestSection() {
  Vector<LinCollection*> section;
  // The first page is already in the other section.
  for (size_t i = 1; i < pages.size(); ++i) section.push_back(&pages[i]);
  section.push_back(&shared);
  if (!outlines_in_first_page) section.push_back(&outlines);
  section.insert(section.end(), {&threads, &form, &structure, &renditions, &media_clips,
                                 &thumbnails, &thumbnail_shared});
  for (LinCollection& file : embedded_files) section.push_back(&file);
  section.insert(section.end(), {&destinations, &page_labels, &others, &info});
  return section;
}

}  // namespace zolf
