// Merging the font subsets of a document's pages: batches, progress, cancel and the index.
#include <gtest/gtest.h>

#include "document/hooks.h"
#include "font_document.h"
#include "fonts/merging/driver.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf::test {
namespace {

// Runs the font-subset merge over a document's pages and checks its result, its progress calls,
// its answer to a cancel and whether the index is still there afterwards. One Recorder sits behind
// both the monitor and the cancel procedure through their data pointers, so a test can script a
// cancel and read back what was reported. The tests build small documents from object strings,
// numbered from 1 in the order given, run the merge through the fixture, the save hook or page
// insertion, and then compare dictionaries by object number.
struct Recorder {
  int32_t duration = -1;
  std::vector<int32_t> values;
  int began = 0, ended = 0;
  int cancel_calls = 0;
  int cancel_at = -1;  // the call that answers cancel

  static Recorder& Of(void* data) { return *static_cast<Recorder*>(data); }
  static KSBool Cancel(void* data) {
    Recorder& r = Of(data);
    // The count is compared before it goes up, so a cancel_at of 0 cancels on the first call and 2
    // on the third; -1 never matches.
    return r.cancel_calls++ == r.cancel_at;
  }
};

// The entries are positional and must keep the order of KSProgressProcs. The lambdas capture
// nothing, as plain function pointers require, so state travels through data.
const KSProgressProcs kMonitor = {
    sizeof(KSProgressProcs),
    [](void* data) { ++Recorder::Of(data).began; },
    [](void* data) { ++Recorder::Of(data).ended; },
    [](int32_t duration, void* data) { Recorder::Of(data).duration = duration; },
    [](int32_t value, void* data) { Recorder::Of(data).values.push_back(value); },
    [](void* data) { return Recorder::Of(data).duration; },
    [](void*) { return int32_t{0}; },
    [](KSText, void*) {},
};

class MergeDriver : public FontDocument {
 protected:
  CosDict Dict(uint32_t number) { return CosDict(CosDocGetObjByIDInTable(doc->cos, number)); }

  // Recorder::Cancel is passed even when recorder is null, and it would then dereference null.
  // This relies on the cancel procedure not being asked without a monitor, which
  // PagesGoInBatchesOfAHundred checks.
  bool Run(Recorder* recorder, int32_t first = 0, int32_t count = kMergeAllPages) {
    return PDDocMergeFontSubsetsImpl(doc, first, count, recorder ? &kMonitor : nullptr, recorder,
                                     Recorder::Cancel, recorder);
  }
};

TEST_F(MergeDriver, ADocumentWithoutPagesKeepsAnEmptyIndex) {
  doc = PDDocCreate();
  const ScopeExit close([&] { PDDocClose(doc); });
  EXPECT_TRUE(Run(nullptr));
  EXPECT_TRUE(PDDocHasMergedFontData(doc));
  // The result tells whether there was an index to drop: the first purge finds one, and the two
  // calls after it do not.
  EXPECT_TRUE(PDMFPurgeProc(0, doc));
  EXPECT_FALSE(PDDocHasMergedFontData(doc));
  EXPECT_FALSE(PDMFPurgeProc(0, doc));
  EXPECT_FALSE(PDDocFreeMergedFontData(doc));
}

TEST_F(MergeDriver, ABadRangeRaisesAndKeepsTheIndex) {
  Open({}, {"", ""});
  EXPECT_EQ(Try([&] { Run(nullptr, 0, 0); }), kErrBadParameter);
  // The document has pages 0 and 1, so two pages from page 1 would run past the end.
  EXPECT_EQ(Try([&] { Run(nullptr, 1, 2); }), kErrBadParameter);
  // No run has succeeded yet, but the index exists: the raise does not take it away.
  EXPECT_TRUE(PDDocHasMergedFontData(doc));
  EXPECT_TRUE(Run(nullptr, 1, 1));
}

TEST_F(MergeDriver, PagesGoInBatchesOfAHundred) {
  struct Case {
    int cancel_at;
    bool result;
    std::vector<int32_t> values;
  };
  // 250 pages make batches of 100, 100 and 50, hence a duration of 3 and the values 0, 1 and 2.
  Open({}, std::vector<std::string>(250, ""));
  // The cases share one document, so the index left by the first must be gone after the second is
  // cancelled. A cancel on the first call still leaves the value 0 reported.
  for (const Case& c : {Case{-1, true, {0, 1, 2}}, Case{0, false, {0}},
                        // An answer after the last batch still gives up the index.
                        Case{2, false, {0, 1, 2}}}) {
    Recorder recorder;
    recorder.cancel_at = c.cancel_at;
    EXPECT_EQ(Run(&recorder), c.result) << c.cancel_at;
    EXPECT_EQ(recorder.duration, 3);
    EXPECT_EQ(recorder.values, c.values) << c.cancel_at;
    EXPECT_EQ(recorder.began, 1);
    // The end call comes on a cancelled run too, so it stays paired with the begin call.
    EXPECT_EQ(recorder.ended, 1);
    EXPECT_EQ(PDDocHasMergedFontData(doc), c.result) << c.cancel_at;
  }
  // Without a monitor the cancel procedure is never asked.
  Recorder recorder;
  recorder.cancel_at = 0;
  EXPECT_TRUE(PDDocMergeFontSubsetsImpl(doc, 0, kMergeAllPages, nullptr, nullptr, Recorder::Cancel,
                                        &recorder));
  EXPECT_EQ(recorder.cancel_calls, 0);
}

// Fonts 1 and 5 share a base name; the first embeds its whole program, the second none.
const std::vector<std::string> kSerifPair = {
    "<</Type/Font/Subtype/TrueType/BaseFont/Serif/FontDescriptor 2 0 R/Encoding 4 0 R>>",
    "<</Type/FontDescriptor/FontName/Serif/Flags 32/FontFile2 3 0 R>>",
    "<</Length 3>>stream\nabc\nendstream",
    "<</Type/Encoding/Differences[32/space/a]>>",
    "<</Type/Font/Subtype/TrueType/BaseFont/Serif/FontDescriptor 6 0 R/Encoding 7 0 R>>",
    "<</Type/FontDescriptor/FontName/Serif/Flags 32>>",
    "<</Type/Encoding/Differences[32/space 33/a]>>",
};

TEST_F(MergeDriver, AFontWithoutProgramTakesTheCompleteOne) {
  Open(kSerifPair, {"/Resources<</Font<</F 1 0 R>>>>", "/Resources<</Font<</F 5 0 R>>>>"});
  PDFontReload(Font(5));
  EXPECT_TRUE(Run(nullptr));
  EXPECT_TRUE(CosObjEqual(Dict(5).Get(atoms::FontDescriptor), Dict(1).Get(atoms::FontDescriptor)));
  // The encodings are written differently but agree: in [32/space/a] the name a falls on code 33,
  // which the other array states outright.
  EXPECT_TRUE(CosObjEqual(Dict(5).Get(atoms::Encoding), Dict(1).Get(atoms::Encoding)));
  EXPECT_TRUE(Dict(5).HasName(atoms::BaseFont, KSAtomFromString("Serif")));
}

TEST_F(MergeDriver, FormFontsMergeOnlyAmongThemselves) {
  // This is the pair that merges in the test above. Here font 5 also stands in the form's DR,
  // which keeps it apart from page font 1.
  Open(kSerifPair, {"/Resources<</Font<</F 1 0 R/G 5 0 R>>>>"},
       std::string("/") + format_names::kFormKey + "<</DR<</Font<</G 5 0 R>>>>/Fields[]>>");
  EXPECT_TRUE(Run(nullptr));
  EXPECT_TRUE(
      CosObjEqual(Dict(5).Get(atoms::FontDescriptor), CosDocGetObjByIDInTable(doc->cos, 6)));
  EXPECT_TRUE(CosObjEqual(Dict(5).Get(atoms::Encoding), CosDocGetObjByIDInTable(doc->cos, 7)));
}

TEST_F(MergeDriver, DescendantsOfTheSameCollectionMerge) {
  const std::string info = "/CIDSystemInfo<</Registry(R)/Ordering(Identity)/Supplement 0>>";
  const auto type0 = [](const char* descendant) {
    return std::string(
               "<</Type/Font/Subtype/Type0/BaseFont/Sans/Encoding/Identity-H/"
               "DescendantFonts[") +
           descendant + "]>>";
  };
  // The base fonts differ only in the tag before the plus sign, and each W array gives the width
  // of a different CID.
  Open({type0("2 0 R"),
        "<</Type/Font/Subtype/CIDFontType2/BaseFont/ABCDEF+Sans" + info + "/W[1[500]]>>",
        type0("4 0 R"),
        "<</Type/Font/Subtype/CIDFontType2/BaseFont/GHIJKL+Sans" + info + "/W[3[700]]>>"},
       {"/Resources<</Font<</F 1 0 R>>>>", "/Resources<</Font<</F 3 0 R>>>>"});
  Recorder recorder;
  EXPECT_TRUE(Run(&recorder));
  EXPECT_TRUE(CosObjEqual(Dict(3).FindArray(atoms::DescendantFonts).Get(0),
                          CosDocGetObjByIDInTable(doc->cos, 2)));
  const CosArray widths = Dict(2).FindArray(atoms::W);
  // [1[500]] and [3[700]] join into [1[500]3[700]]: four entries, with CID 3 at index 2.
  ASSERT_EQ(widths.size(), 4);
  EXPECT_EQ(widths.Get(2).AsInt(), 3);
}

TEST_F(MergeDriver, TheSaveBuildsTheIndexAfresh) {
  Open(kSerifPair, {"/Resources<</Font<</F 1 0 R>>>>", "/Resources<</Font<</F 5 0 R>>>>"});
  // An index that already knows font 5's descriptor would keep it from merging.
  PDDocMergeFontSubsetsForPages(doc, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(document_hooks::merge_font_subsets);
  document_hooks::merge_font_subsets(doc, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(
      CosObjEqual(Dict(5).Get(atoms::FontDescriptor), CosDocGetObjByIDInTable(doc->cos, 2)));
  // Font 5 now refers to descriptor 2; its former descriptor, object 6, was not given a program.
  EXPECT_FALSE(Dict(6).Has(atoms::FontFile2));
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

TEST_F(MergeDriver, InsertedPagesMergeWithTheTargetsFonts) {
  Open({kSerifPair[0], kSerifPair[1], kSerifPair[2], kSerifPair[3]},
       {"/Resources<</Font<</F 1 0 R>>>>"});
  // The next Open sets doc to another document, so the handle is kept here. From then on Dict
  // reads the target.
  const PDDoc source = doc;
  Open({"<</Type/Font/Subtype/TrueType/BaseFont/Serif/FontDescriptor 2 0 R>>",
        "<</Type/FontDescriptor/FontName/Serif/Flags 32>>"},
       {"/Resources<</Font<</F 1 0 R>>>>"});
  const PDDoc target = doc;
  // The page is looked up on each call, so this works only once page 1 has been inserted.
  const auto inserted_descriptor = [&] {
    return CosDict(PDPageGetCosResources(SmartPDPage(target, 1)))
        .FindDict(atoms::Font)
        .FindDict("F")
        .FindDict(atoms::FontDescriptor);
  };

  // A cancel while the target's fonts are indexed inserts nothing.
  Recorder recorder;
  recorder.cancel_at = 0;
  PDDocInsertPages(target, kPDLastPage, source, 0, 1, 0, &kMonitor, &recorder, Recorder::Cancel,
                   &recorder);
  EXPECT_EQ(PDDocGetNumPages(target), 1);
  EXPECT_FALSE(PDDocHasMergedFontData(target));

  PDDocInsertPages(target, kPDLastPage, source, 0, 1, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(PDDocGetNumPages(target), 2);
  // The target's font, which embeds nothing, was indexed first and takes the complete program.
  EXPECT_TRUE(Dict(2).Has(atoms::FontFile2));
  // Here the kept descriptor is the one without a program: it gains FontFile2, and the inserted
  // font is pointed at it.
  EXPECT_TRUE(CosObjEqual(inserted_descriptor(), Dict(2)));
  EXPECT_TRUE(PDDocHasMergedFontData(target));

  // With an index in place, the merge of the new pages reports to the caller's monitor beside
  // the insertion itself.
  Recorder reported;
  PDDocInsertPages(target, kPDLastPage, source, 0, 1, 0, &kMonitor, &reported, Recorder::Cancel,
                   &reported);
  ASSERT_EQ(PDDocGetNumPages(target), 3);
  EXPECT_EQ(reported.began, 2);
  EXPECT_EQ(reported.ended, 2);
  EXPECT_TRUE(PDDocHasMergedFontData(target));
  Recorder replaced;
  // Replacing a page with an index in place also reports twice, once for the replacement and once
  // for the merge.
  PDDocReplacePages(target, 2, source, 0, 1, false, &kMonitor, &replaced, nullptr, nullptr);
  EXPECT_EQ(replaced.began, 2);
  EXPECT_EQ(replaced.ended, 2);

  // Deleting even a single page drops the whole index.
  PDDocDeletePages(target, 1, 1, nullptr, nullptr);
  EXPECT_FALSE(PDDocHasMergedFontData(target));
}

}  // namespace
}  // namespace zolf::test
