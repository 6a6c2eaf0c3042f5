// One-page files with annotations, and objects as text.
#pragma once

#include <string>

#include "cos/objects/document_access.h"
#include "document/fixtures.h"
#include "document/pages/page.h"
#include "zolf/annot.h"

namespace zolf::test {

// The page is object 3. The annotations are the objects from 4 on, each with these entries and a
// rectangle; `more` are the objects behind them.
inline std::string AnnotatedPdf(const Strings& annots, const std::string& catalog = "",
                                const Strings& more = {}, const std::string& page = "") {
  Strings objects = {"<</Type/Catalog/Pages 2 0 R" + catalog + ">>",
                     "<</Type/Pages/Count 1/Kids[3 0 R]>>", ""};
  std::string list;
  for (const std::string& entries : annots) {
    const bool has_rect = entries.find("/Rect") != entries.npos;
    objects.push_back("<<" + entries + (has_rect ? "" : "/Rect[100 200 140 220]") + ">>");
    list += std::to_string(objects.size()) + " 0 R ";
  }
  objects[2] = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Annots[" + list + "]" + page + ">>";
  objects.insert(objects.end(), more.begin(), more.end());
  return MakePdf(objects);
}

inline std::string StringAt(CosDict dict, CosKey key) {
  return std::string(dict.FindString(key).value_or("?"));
}

class AnnotatedPageTest : public DocumentTest {
 protected:
  void Load(const Strings& annots, const Strings& more = {}, const std::string& page = "") {
    doc_ = Open(AnnotatedPdf(annots, "", more, page));
    page_ = SmartPDPage(doc_, 0);
    a_.clear();
    for (const CosDict annot : page_->dict.FindArray(atoms::Annots)) a_.push_back(annot);
  }

  PDDoc doc_ = nullptr;
  SmartPDPage page_;
  std::vector<CosDict> a_;  // the annotations as they were loaded
};

}  // namespace zolf::test
