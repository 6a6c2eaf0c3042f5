// Documents for page-content objects, and ways to make and look at their Cos objects.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "content/model/cos_object.h"
#include "content/model/document_record.h"
#include "document/fixtures.h"

namespace zolf::test {

class ContentTest : public DocumentTest {
 protected:
  // A document of the given objects after a catalog and a one-page tree (objects 1 to 3), so that
  // the first of `objects` is object 4.
  PDDoc OpenObjects(const Strings& objects) {
    Strings all = {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                   "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>"};
    all.insert(all.end(), objects.begin(), objects.end());
    return Open(MakePdf(all));
  }

  static CosValue Object(PDDoc doc, uint32_t number) { return CosDocGetObjByID(doc->cos, number); }

  // Opens, copies from and closes a document, and edits its objects after it has gone.
  static void EditRounds(const std::string& path);

  // Expects the log of `doc` to hold one entry: `expected`, logged as a handled failure whose
  // line starts with `start`.
  static void ExpectOneHandledError(PDDoc doc, KSErrorCode expected,
                                    std::string_view start = "HANDLER ") {
    ASSERT_EQ(PDDocErrLogCount(doc), 1);
    KSErrorCode code = kNoError;
    char line[256] = {};
    PDDocErrLogGet(doc, 0, &code, line, sizeof line);
    EXPECT_EQ(code, expected);
    EXPECT_TRUE(std::string_view(line).starts_with(start)) << line;
  }

  // A wrapper with the caller's reference.
  static Ref<_t_PDECosObj> Wrap(CosObj obj) { return PDECosObjFindOrCreate(obj); }
};

}  // namespace zolf::test
