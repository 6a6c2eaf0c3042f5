// Graphics resource objects read from a small document and written into a new one.
#pragma once

#include <cmath>
#include <string>

#include "content/graphics/model_base.h"
#include "cos/objects/document_access.h"
#include "cos/objects/views.h"
#include "document/fixtures.h"
#include "zolf/cos_doc.h"

namespace zolf::test {

class GraphicsObjectTest : public DocumentTest {
 protected:
  void SetUp() override {
    target_doc = PDDocCreate();
    target = PDDocGetCosDoc(target_doc);
  }
  void TearDown() override {
    PDDocClose(target_doc);
    if (source) PDDocClose(source);
  }

  // Opens a document whose objects are these, numbered from 3 (1 is the catalog, 2 its pages).
  void Load(const Strings& objects) {
    const std::string page = std::to_string(objects.size() + 3);
    Strings all = {"<</Type/Catalog/Pages 2 0 R>>",
                   "<</Type/Pages/Kids[" + page + " 0 R]/Count 1>>"};
    all.insert(all.end(), objects.begin(), objects.end());
    all.push_back("<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>");
    if (source) PDDocClose(source);
    source = Open(MakePdf(all));
  }
  CosValue Object(uint32_t number) const {
    return CosDocGetObjByIDInTable(PDDocGetCosDoc(source), number);
  }
  // Loads one object and gives it.
  CosValue LoadOne(const std::string& object) {
    Load({object});
    return Object(3);
  }

  template <class Body>
  static KSErrorCode ModelError(Body&& body) {
    try {
      body();
    } catch (const gro::PDFError& error) {
      return error.GetCode();
    }
    return kNoError;
  }

  PDDoc source = nullptr;
  // Where the objects are written.
  PDDoc target_doc = nullptr;
  CosDoc target = nullptr;
};

// Two objects alike, numbers within 16.16 fixed point's precision, or the same floats when
// `as_floats`; the written one may be a copy of the read one in another document.
void ExpectSameObject(CosValue read, CosValue written, const std::string& where = "",
                      bool as_floats = false);

}  // namespace zolf::test
