/*
 * Two threads run the same twenty rounds over one written PDF, each with its own started library:
 * open it, copy a dictionary into a fresh document, close both.
 */
#include <thread>

#include "content/fixtures.h"

namespace zolf::test {
namespace {

// Each thread has its own records and scratch document, and nothing is locked.
TEST_F(ContentTest, TwoThreadsEditTwoDocuments) {
  const std::string path = Write(
      MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
               "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>", "<</A 1/B 5 0 R>>", "<</C 2>>"}));
  const auto edit = [&path] {
    const StartedLibrary library;
    const KSErrorCode code = Try([&] { EditRounds(path); });
    EXPECT_EQ(code, kNoError);
  };
  std::thread first(edit);
  std::thread second(edit);
  first.join();
  second.join();
}

}  // namespace

void ContentTest::EditRounds(const std::string& path) {
  for (int round = 0; round < 20; ++round) {
    const PDDoc doc = OpenPath(path);
    const PDDoc target = PDDocCreate();
    const Ref<_t_PDECosObj> wrapper = PDECosObjFindOrCreate(CosDocGetObjByID(doc->cos, 4));
    const CosDict copy = wrapper->GetCosObjForDoc(target->cos);
    // B refers to object 5, so the copy must bring that object along into the target.
    EXPECT_EQ(copy.FindDict("B").FindInt("C"), 2);
    PDDocClose(doc);
    PDDocClose(target);
    // Both documents are closed by now, yet the wrapper must still give a readable dictionary.
    EXPECT_EQ(CosDict(wrapper->cos_obj()).FindInt("A"), 1);
  }
}

}  // namespace zolf::test
