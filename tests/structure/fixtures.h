// A small tagged document, and ways to look at structure trees.
#pragma once

#include <string>

#include "document/fixtures.h"
#include "structure/kid.h"
#include "structure/parent_tree.h"

namespace zolf::test {

class StructureTest : public DocumentTest {
 protected:
  enum Number : uint32_t {
    kPage1 = 3,
    kPage2,
    kRoot,
    kDoc,
    kSect,
    kHead,
    kPara,
    kLink,
    kNote1,
    kNote2
  };

  // `more` are the objects from 14.
  PDDoc OpenTagged(const std::string& root_entries = "", const std::string& head_entries = "",
                   const Strings& more = {}) {
    Strings objects = {
        "<</Type/Catalog/Pages 2 0 R/StructTreeRoot 5 0 R/MarkInfo<</Marked true>>>>",
        "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]/MediaBox[0 0 9 9]>>",
        "<</Type/Page/Parent 2 0 R/StructParents 0/Annots[11 0 R]>>",
        "<</Type/Page/Parent 2 0 R/StructParents 1/Annots[12 0 R]"
        "/Resources<</XObject<</x 13 0 R>>>>>>",
        "<</Type/StructTreeRoot/K 6 0 R/IDTree<</Names[(h)8 0 R]>>/ParentTree<</Nums["
        "0[8 0 R null 9 0 R]1[9 0 R]2 10 0 R 3 10 0 R 7[9 0 R]]>>" +
            root_entries + ">>",
        "<</S/Doc/P 5 0 R/K[7 0 R 9 0 R 10 0 R]>>",
        "<</S/Sect/P 6 0 R/K 8 0 R>>",
        "<</S/Head/P 7 0 R/Pg 3 0 R/K 0/ID(h)" + head_entries + ">>",
        "<</S/P/P 6 0 R/Pg 3 0 R/K[<</Type/MCR/MCID 2>><</Type/MCR/MCID 0/Pg 4 0 R>>"
        "<</Type/MCR/MCID 0/Pg 4 0 R/Stm 13 0 R>>]>>",
        "<</S/Link/P 6 0 R/Pg 3 0 R/K[<</Type/OBJR/Obj 11 0 R>><</Type/OBJR/Obj 12 0 R/Pg 4 0 "
        "R>>]>>",
        "<</Subtype/Link/Rect[0 0 1 1]/StructParent 2>>",
        "<</Subtype/Link/Rect[0 0 1 1]/StructParent 3>>",
        StreamObject("/Subtype/Form/BBox[0 0 1 1]/StructParents 7", "")};
    objects.insert(objects.end(), more.begin(), more.end());
    return doc_ = Open(MakePdf(objects));
  }

  CosDict Object(uint32_t number) const { return CosDocGetObjByID(doc_->cos, number); }

  // Content shows as "m" (marked, on the page), "s" (in a stream) or "o" (an object), with its
  // page's number. A "!" follows a kid that does not lead back to its parent.
  static std::string Show(CosDict parent) {
    std::string text;
    for (const CosValue entry : KidsOf(parent).Values()) {
      const Kid kid(parent, entry);
      CosValue back = kid.dict.Get(atoms::P);
      if (!text.empty()) text += " ";
      if (kid.kind == Kid::kElement) {
        text += std::string(kid.dict.Get(atoms::S).AsCosName()->Text()) + "(" + Show(entry) + ")";
      } else {
        text += kid.object ? "o" : kid.stream ? "s" : "m";
        text += kid.page ? std::to_string(PDPageNumFromCosObj(kid.page) + 1) : "?";
        back = kid.object
                   ? FindParentTreeEntry(kid.object, atoms::StructParent)
                   : CosArray(FindParentTreeEntry(kid.owner(), atoms::StructParents))[*kid.mcid];
      }
      if (back != parent) text += "!";
    }
    return text;
  }
  static std::string Show(PDDoc doc) { return Show(FindRoot(doc->cos)); }

  PDDoc doc_ = nullptr;
};

}  // namespace zolf::test
