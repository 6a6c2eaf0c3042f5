/*
 * Tests the optional content groups made for page additions, the automatic states that list them,
 * and the piece information written into a form. Each test first opens a one-page document through
 * the fixture, because the helpers read the configuration of that stored document. Results are
 * largely checked in the Cos dictionaries, so that the entries written count as well as the values
 * returned.
 */
#include "document/fixtures.h"
#include "layers/lists.h"
#include "marking/addition_layers.h"
#include "marking/piece_info.h"
#include "runtime/thread.h"
#include "values/text/text_ptr.h"
#include "zolf/cos_doc.h"

namespace zolf::test {
namespace {

class AdditionsTest : public DocumentTest {
 protected:
  // The first string in more becomes object 4, the number by which the tests' references and
  // lookups reach it.
  PDDoc OpenWith(const std::string& catalog, const Strings& more = {}) {
    doc_ = Open(FlatPdf(1, "p", catalog, more));
    return doc_;
  }

  CosDict Config() const { return PDOCConfigGetCosObj(PDDocGetOCConfig(doc_)); }

  // Each /AS entry as "Event:Category:n" with n its number of groups.
  std::string AutoStates() const {
    std::string text;
    // Keeps the order of the array, so an expected string also fixes where a new entry goes. Only
    // the first category of an entry is read.
    for (const CosValue entry : Config().FindArray(atoms::AS)) {
      const CosDict dict = entry;
      text += std::string(CosName(*dict.FindName(atoms::Event)).Text()) + ":" +
              std::string(CosName(*dict.FindArray(atoms::Category)[0].AsName()).Text()) + ":" +
              std::to_string(dict.FindArray(atoms::OCGs).size()) + " ";
    }
    return text;
  }

  // Gives "-" where the usage entry holds no name under the state key, so a state that was not
  // written differs from one written as OFF.
  static std::string State(PDOCG group, KSAtom key, KSAtom state) {
    const CosDict entry = CosValue(PDOCGGetUsageEntry(group, key)).AsDict();
    const std::optional<CosName> name = entry.Get(state).AsCosName();
    return name ? std::string(name->Text()) : "-";
  }

  PDDoc doc_ = nullptr;
};

TEST_F(AdditionsTest, ASecondWatermarkFindsTheFirstsLayer) {
  OpenWith("");
  const TextPtr name = TextFromUtf8("Watermark");
  const AdditionLayer layer = {name.get(), true, true, true, "FG"};
  bool created = false;
  const PDOCG first = PDCDFindOrCreateOCG(doc_, layer, &created);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(created);
  created = false;
  EXPECT_EQ(PDCDFindOrCreateOCG(doc_, layer, &created), first);
  EXPECT_FALSE(created);
  EXPECT_EQ(PDDocGetNumOCGs(doc_), 1u);
  EXPECT_EQ(AutoStates(), "View:View:1 Print:Print:1 Export:Export:1 ");

  const TextPtr background = TextFromUtf8("Background");
  const PDOCG second = PDCDFindOrCreateOCG(doc_, {background.get(), true, true, true, "BG"});
  EXPECT_NE(second, first);
  const CosDict element =
      CosDict(PDOCGGetCosObj(second)).FindDict(atoms::Usage).FindDict("PageElement");
  EXPECT_TRUE(element.HasName(atoms::Subtype, CosName::FromText(doc_->cos, "BG")));
  // A layer that differs only by its subtype is another layer.
  EXPECT_EQ(PDCDFindOCG(doc_, {name.get(), true, true, true, "BG"}), nullptr);
  // A null name and empty states are not compared, which leaves the subtype alone to pick the
  // first group.
  EXPECT_EQ(PDCDFindOCG(doc_, {nullptr, {}, {}, {}, "FG"}), first);

  const PDDoc again = OpenPath(SaveCopy(doc_));
  EXPECT_EQ(PDDocGetNumOCGs(again), 2u);
}

TEST_F(AdditionsTest, ThePrintStateDecidesTheInitialState) {
  OpenWith("");
  const TextPtr name = TextFromUtf8("Watermark");
  const PDOCG group = PDCDCreateOCG(doc_, {name.get(), false, true, true, "FG"});
  KSBool on = false;
  EXPECT_TRUE(PDOCGGetInitialState(group, PDDocGetOCConfig(doc_), &on));
  // View is off while print and export are on, so the initial state does not follow the view
  // state.
  EXPECT_TRUE(on);
  EXPECT_EQ(State(group, atoms::View, atoms::ViewState) +
                State(group, atoms::Print, atoms::PrintState) +
                State(group, atoms::Export, atoms::ExportState),
            "OFFONON");
  // Only the states given are written and matched.
  const PDOCG bare = PDCDCreateOCG(doc_, {name.get(), {}, {}, false, ""});
  // With no print state given, the group may have no initial state or an off one, but not an on
  // one.
  EXPECT_FALSE(PDOCGGetInitialState(bare, PDDocGetOCConfig(doc_), &on) && on);
  EXPECT_EQ(State(bare, atoms::View, atoms::ViewState), "-");
  // The group has no print state, so a request for one that is on fails. The next request matches
  // because it names only states the group has.
  EXPECT_FALSE(PDCDOCGMatches(bare, {name.get(), {}, true, {}, ""}));
  EXPECT_TRUE(PDCDOCGMatches(group, {name.get(), false, {}, {}, "FG"}));
}

TEST_F(AdditionsTest, AutoStatesAreNotListedTwice) {
  OpenWith("/OCProperties<</OCGs[4 0 R]/D<</AS[<</Event/Print/Category[/Print]/OCGs[4 0 R]>>]>>>>",
           {"<</Type/OCG/Name(W)>>"});
  const PDOCG group = PDOCGGetFromCosObj(CosDocGetObjByID(doc_->cos, 4));
  ASSERT_NE(group, nullptr);
  const PDOCG one[] = {group};
  // False means that nothing was added: the document opens with this group under the Print event
  // already.
  EXPECT_FALSE(PDCDAddOCGAutoState(one, atoms::Print, atoms::Print));
  EXPECT_TRUE(PDCDAddOCGAutoState(one, atoms::View, atoms::View));
  EXPECT_FALSE(PDCDAddOCGAutoState(one, atoms::View, atoms::View));
  EXPECT_FALSE(PDCDAddOCGAutoState({}, atoms::View, atoms::View));
  EXPECT_EQ(AutoStates(), "Print:Print:1 View:View:1 ");
}

TEST_F(AdditionsTest, PieceInformationKeepsOtherKeysAndADateAloneChangesNothing) {
  OpenWith("", {StreamObject("/Subtype/Form/PieceInfo<</Other<</Private 1>>>>", "")});
  const CosDict form = CosDocGetObjByID(doc_->cos, 4);
  // The date alone does not make the document one with unsaved changes; the record does.
  ASSERT_EQ(PDDocGetFlags(doc_) & kPDDocIsModified, 0);
  PDCDSetLastModified(form);
  EXPECT_EQ(PDDocGetFlags(doc_) & kPDDocIsModified, 0);
  PDCDWritePieceInfo(form, "Watermark", doc_->cos);
  EXPECT_NE(PDDocGetFlags(doc_) & kPDDocIsModified, 0);
  const CosDict pieces = form.FindDict(atoms::PieceInfo);
  EXPECT_TRUE(pieces.Has("Other"));
  const CosDict data = pieces.FindDict("VRNL_CompoundType");
  EXPECT_TRUE(data.HasName("Private", CosName::FromText(doc_->cos, "Watermark")));
  EXPECT_EQ(data.FindString(atoms::LastModified).value_or("").substr(0, 2), "D:");
  EXPECT_EQ(form.FindString(atoms::LastModified), data.FindString(atoms::LastModified));
  // A second kind reuses the record.
  PDCDWritePieceInfo(form, "Background", doc_->cos);
  // Equal handles show that the dictionary itself was kept and not replaced by a new one.
  EXPECT_EQ(form.FindDict(atoms::PieceInfo).FindDict("VRNL_CompoundType").handle(), data.handle());
  PDCDSetLastModified(CosValue::Int(3));
}

TEST_F(AdditionsTest, AGroupThatCannotBeMadeIsReportedAndRaised) {
  OpenWith("");
  // Static because the hook is a plain function pointer and its lambda can capture nothing; set to
  // zero again below for repeated runs in one process.
  static int reports = 0;
  reports = 0;
  current_thread->globals->assert_hook = [](const char*, int32_t, const char* expression) {
    if (std::string_view(expression) == "returnOCG != NULL") ++reports;
  };
  const KSErrorCode error = Try([&] { PDCDCreateOCG(doc_, {nullptr, true, {}, {}, "FG"}); });
  // Try hands the raised error back as a code, so this line is reached and the hook does not
  // outlive the test.
  current_thread->globals->assert_hook = nullptr;
  EXPECT_NE(error, kNoError);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(PDDocGetNumOCGs(doc_), 0u);
}

}  // namespace
}  // namespace zolf::test
