// Documents with layers, and ways to look at them.
#pragma once

#include <string>
#include <vector>

#include "document/fixtures.h"
#include "layers/lists.h"
#include "layers/visibility.h"
#include "values/text/text_ptr.h"

namespace zolf::test {

class LayersTest : public DocumentTest {
 protected:
  // The groups A, B and C are the objects 4 to 6, and `more` follow from 7. In all of the texts,
  // "$A" is a reference to group A.
  struct Layers {
    std::string properties = "/D<<>>";
    std::string page = "/Resources<</Properties<</a $A/b $B/c $C>>>>";
    Strings groups = {"", "", ""};
    Strings more = {};
  };

  PDDoc OpenLayers(const Layers& layers) {
    Strings objects = {
        "<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[$A $B $C]" + layers.properties + ">>>>",
        "<</Type/Pages/Count 1/Kids[3 0 R]>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]" + layers.page + ">>"};
    for (char i = 0; i < 3; ++i) {
      objects.push_back("<</Type/OCG/Name(" + std::string(1, 'A' + i) + ")" + layers.groups[i] +
                        ">>");
    }
    objects.insert(objects.end(), layers.more.begin(), layers.more.end());
    for (std::string& text : objects) {
      for (size_t at; (at = text.find('$')) != std::string::npos;) {
        text.replace(at, 2, std::to_string(4 + text[at + 1] - 'A') + " 0 R");
      }
    }
    doc_ = Open(MakePdf(objects));
    a_ = PDOCGGetFromCosObj(Object(4));
    b_ = PDOCGGetFromCosObj(Object(5));
    c_ = PDOCGGetFromCosObj(Object(6));
    context_ = PDDocGetOCContext(doc_);
    config_ = PDDocGetOCConfig(doc_);
    return doc_;
  }

  CosDict Object(uint32_t number) const { return CosDocGetObjByID(doc_->cos, number); }
  PDOCMD Membership(uint32_t number) const { return PDOCMDGetFromCosObj(Object(number)); }

  // The names of a list's groups. It frees the list.
  static std::string Names(PDOCG* list) {
    const Block<PDOCG> owner(list);
    std::string names;
    for (const PDOCG group : ListSpan(list)) names += Utf8Of(TextPtr(PDOCGGetName(group)).get());
    return names;
  }

  // The names of the groups that are on.
  static std::string On(PDOCContext context) {
    const Block<PDOCG> all(PDDocGetOCGs(PDOCContextGetPDDoc(context)));
    Vector<PDOCG> on;
    for (const PDOCG group : ListSpan(all.get())) {
      if (PDOCGGetCurrentState(group, context)) on.push_back(group);
    }
    return Names(NewList(on));
  }

  // Groups by their names, and labels as "*".
  static std::string Show(CosValue value) {
    if (value.IsDict()) return std::string(CosDict(value).FindString(atoms::Name).value_or("?"));
    if (!value.IsArray()) return value.IsString() ? "*" : value.IsName() ? "/" : "-";
    std::string text = "[";
    for (const CosValue element : CosArray(value)) text += Show(element);
    return text + "]";
  }

  PDDoc doc_ = nullptr;
  PDOCG a_ = nullptr, b_ = nullptr, c_ = nullptr;
  PDOCContext context_ = nullptr;
  PDOCConfig config_ = nullptr;
};

}  // namespace zolf::test
