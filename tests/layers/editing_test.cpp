/*
 * Edits the layers of small documents and checks what the edits leave in the objects: groups made
 * and destroyed, memberships found or made, annotations tied to them, and pages inserted from a
 * source with layers of its own. Apart from the first test, a test starts with OpenLayers, which
 * sets the fixture's handles anew, so a handle from an earlier document has to be kept in a local.
 * Where OpenLayers makes both documents, the source or foreign one is therefore opened first and
 * the target last. Results are compared as short strings from Show, Names and On.
 */
#include <algorithm>

#include "document/pages/page.h"
#include "layers/config.h"
#include "layers/fixtures.h"

namespace zolf::test {
namespace {

TEST_F(LayersTest, TheFirstGroupMakesTheProperties) {
  const PDDoc doc = Open(FlatPdf(1));
  EXPECT_FALSE(PDDocHasOC(doc));
  EXPECT_FALSE(PDDocHasAdjustableOC(doc));
  std::string heard;
  // The log gets "<n" for a will-change and "n>" for a did-change, or "n!" after an error, so
  // nesting can be read from the string.
  const Listener will(
      kPDDocOCWillChange,
      [](PDDoc, uint8_t what, void*, std::string* log) { *log += "<" + std::to_string(what); },
      &heard);
  const Listener did(
      kPDDocOCDidChange,
      [](PDDoc, uint8_t what, void*, KSErrorCode error, std::string* log) {
        *log += std::to_string(what) + (error ? "!" : ">");
      },
      &heard);
  const PDOCG group = PDOCGCreate(doc, TextFromUtf8("Maße ✓").get());
  PDOCGSetInitialState(group, PDDocGetOCConfig(doc), false);
  const KSAtom all[] = {atoms::All, KSAtomNull};
  EXPECT_RAISES(kErrBadLayer, PDOCGSetIntent(group, all));
  // Splits into <0 0>, then <1 up to 1> with <7 7> inside it, then <1 1!. A change of kind 7 is
  // thus announced within one of kind 1, and the refused intent is still closed by a did-change
  // that has its error.
  EXPECT_EQ(heard, "<00><1<77>1><11!");

  // The copy shows what reached the file: a name with characters outside ASCII, and an initial
  // state of off, which leaves no group to list.
  const PDDoc again = OpenPath(SaveCopy(doc));
  EXPECT_EQ(Names(PDDocGetOCGs(again)), "Maße ✓");
  EXPECT_EQ(On(PDDocGetOCContext(again)), "");
  EXPECT_TRUE(PDDocHasAdjustableOC(again));
}

TEST_F(LayersTest, DestroyingAGroupLeavesNoTrace) {
  // Object 9 is the Order array and has itself as its second element, so the removal must walk a
  // cycle and still end. A also stands twice in OFF, in a radio-button group, in the OCGs and VE
  // of membership 7, and on image 8.
  OpenLayers({.properties = "/D<</OFF[$A $A]/Locked[$A]/Order 9 0 R/RBGroups[[$A $B]]>>",
              .page = "/Resources<</Properties<</a $A/m 7 0 R>>/XObject<</x 8 0 R>>>>",
              .more = {"<</Type/OCMD/OCGs[$A $B]/VE[/And $A[/Not $C]]>>",
                       StreamObject("/Subtype/Image/OC $A", ""), "[$A 9 0 R[(x)$A]]"}});
  const SmartPDPage page(doc_, 0);
  // C is reached only through the expression of membership 7, which the page names as m.
  EXPECT_EQ(Names(PDPageGetOCGs(page.get())), "ABC");
  // The group's own dictionary serves as a membership here. It is fetched while the group exists;
  // below it counts as visible although its one group is gone.
  const PDOCMD direct = Membership(4);
  PDOCGDestroy(a_);

  EXPECT_EQ(Names(PDDocGetOCGs(doc_)), "BC");
  const CosDict config = PDOCConfigGetCosObj(config_);
  // Both entries of A leave OFF, and the emptied array stays.
  EXPECT_EQ(Show(config.Get(atoms::OFF)) + Show(config.Get(atoms::RBGroups)), "[][[B]]");
  // With A gone, the array itself moves to index 0 and the labelled list to index 1. Show must not
  // be given the whole Order, because it would follow the cycle without end.
  EXPECT_EQ(Show(config.FindArray(atoms::Order)[1]), "[*]");
  // OCGs simply loses A, but the expression keeps its shape: the operand's place remains and is
  // shown as "-", between And and the Not of C.
  EXPECT_EQ(Show(Object(7).Get(atoms::OCGs)) + Show(Object(7).Get(atoms::VE)), "[B][/-[/C]]");
  EXPECT_FALSE(Object(8).Has(atoms::OC));
  EXPECT_TRUE(PDOCMDIsCurrentlyVisible(direct, context_));
  EXPECT_RAISES(kErrBadParameter, PDOCGGetName(a_));
}

TEST_F(LayersTest, FindsAnEqualMembershipBeforeMakingOne) {
  OpenLayers({.page = "/Annots[8 0 R]",
              .more = {"<</Type/OCMD/OCGs[$B $A]/P/AllOn>>", "<</Subtype/Text/OC 7 0 R>>"}});
  const PDOCG both[] = {a_, b_, nullptr};
  // The file lists B before A and the request A before B; the policy is the same, so object 7 is
  // found and nothing new is made.
  EXPECT_EQ(PDOCMDGetCosObj(PDOCMDFindOrCreate(doc_, both, kOCMDAllOn)), Object(7).handle());
  const PDOCMD made = PDOCMDFindOrCreate(doc_, both, kOCMDAllOff);
  EXPECT_NE(made, Membership(7));
  // A membership made by the first request is found by the second, so repeated requests do not
  // pile up objects.
  EXPECT_EQ(PDOCMDFindOrCreate(doc_, both, kOCMDAllOff), made);
  PDAnnotSetOCMD(Object(8), made);
  // Both groups are on by default, so AllOff does not hold and the annotation is hidden.
  EXPECT_FALSE(PDAnnotIsCurrentlyVisible(Object(8), context_));
  EXPECT_RAISES(kErrDifferentDocuments, PDOCMDCreate(Open(FlatPdf(1)), both, kOCMDAllOn));
}

TEST_F(LayersTest, AnnotationMembershipChangesAreAnnouncedWithTheirOutcome) {
  const PDDoc other = OpenLayers({});
  // Taken now because the next OpenLayers points a_ at a group of the new document.
  const PDOCMD foreign = PDOCMDGetFromCosObj(PDOCGGetCosObj(a_));
  OpenLayers({.page = "/Annots[7 0 R]", .more = {"<</Subtype/Text>>"}});
  std::string heard;
  const Listener will(
      kPDAnnotWillChange,
      [](CosObj, KSAtom key, std::string* log) { *log += "<" + std::string(AtomName(key)); },
      &heard);
  const Listener did(
      kPDAnnotDidChange,
      [](CosObj, KSAtom key, KSErrorCode error, std::string* log) {
        *log += std::string(AtomName(key)) + (error ? "!" : ">");
      },
      &heard);
  PDAnnotSetOCMD(Object(7), Membership(4));
  EXPECT_EQ(PDAnnotGetOCMD(Object(7)), Membership(4));
  // The refused change must leave the earlier membership in place, which the next line checks.
  EXPECT_RAISES(kErrDifferentDocuments, PDAnnotSetOCMD(Object(7), foreign));
  EXPECT_EQ(PDAnnotGetOCMD(Object(7)), Membership(4));
  PDAnnotRemoveOCMD(Object(7));
  EXPECT_FALSE(Object(7).Has(atoms::OC));
  EXPECT_TRUE(PDAnnotIsCurrentlyVisible(Object(7), context_));
  // Three pairs, for the setting, the refused setting and the removal; the middle one ends with
  // its error.
  EXPECT_EQ(heard, "<OCOC><OCOC!<OCOC>");
  EXPECT_NE(other, doc_);
}

TEST_F(LayersTest, AMadeMembershipStatesOnlyWhatItsGroupsNeed) {
  // Object 7 is a bare expression to pass along; object 8 is a membership whose expression names
  // B, which its OCGs leave out.
  OpenLayers({.more = {"[/Or $A]", "<</Type/OCMD/OCGs $A/VE[/Or $A[/Not $B]]>>"}});
  const PDOCG one[] = {a_, nullptr};
  const PDOCG two[] = {a_, b_, nullptr};
  const PDOCG swapped[] = {b_, a_, nullptr};
  const PDOCG none[] = {nullptr};
  const auto dict = [](PDOCMD membership) { return CosDict(PDOCMDGetCosObj(membership)); };
  // For one group AllOn asks the same as AnyOn, the default in PDF, so P is left out, and OCGs
  // refers to the group itself instead of an array of one.
  const CosDict all_on = dict(PDOCMDCreate(doc_, one, kOCMDAllOn));
  EXPECT_EQ(all_on.Get(atoms::OCGs), Object(4));
  EXPECT_FALSE(all_on.Has(atoms::P));
  // AllOff means something else even for one group, so P has to be written.
  EXPECT_TRUE(
      dict(PDOCMDCreate(doc_, one, kOCMDAllOff)).HasName(atoms::P, KSAtomFromString("AllOff")));
  const PDOCMD any_on = PDOCMDFindOrCreate(doc_, two, kOCMDAnyOn);
  EXPECT_EQ(Show(dict(any_on).Get(atoms::OCGs)), "[AB]");
  EXPECT_FALSE(dict(any_on).Has(atoms::P));
  // The order of the groups does not count in the search, but the policy does, as the next line
  // shows.
  EXPECT_EQ(PDOCMDFindOrCreate(doc_, swapped, kOCMDAnyOn), any_on);
  EXPECT_NE(PDOCMDFindOrCreate(doc_, swapped, kOCMDAllOn), any_on);
  // A list with nothing before its terminator and a missing list both yield no membership.
  EXPECT_EQ(PDOCMDCreate(doc_, none, kOCMDAllOn), nullptr);
  EXPECT_EQ(PDOCMDFindOrCreate(doc_, nullptr, kOCMDAllOn), nullptr);
  // An expression is matched by the object itself; a request without one never finds one that
  // has it.
  const PDOCMD with_ve = PDOCMDFindOrCreateEx(doc_, one, kOCMDAnyOn, Object(7));
  EXPECT_EQ(dict(with_ve).Get(atoms::VE), Object(7));
  EXPECT_EQ(PDOCMDFindOrCreateEx(doc_, one, kOCMDAnyOn, Object(7)), with_ve);
  EXPECT_NE(PDOCMDFindOrCreate(doc_, one, kOCMDAnyOn), with_ve);
  // The check does not rely on the list's order, hence the sort. B comes from the expression
  // alone, and A, named in both places, is listed once.
  std::string named = Names(PDOCMDGetOCGs(Membership(8)));
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, "AB");
  CosObj expression = kCosNullObj;
  EXPECT_TRUE(PDOCMDGetVisibilityExpression(Membership(8), &expression));
  EXPECT_EQ(Show(expression), "[/A[/B]]");
  EXPECT_FALSE(PDOCMDGetVisibilityExpression(any_on, &expression));
  // A null membership hides nothing, and neither does a null list of them.
  EXPECT_TRUE(PDOCMDIsCurrentlyVisible(nullptr, context_));
  const PDOCMD both[] = {any_on, nullptr};
  EXPECT_TRUE(PDOCMDsAreCurrentlyVisible(nullptr, context_));
  EXPECT_TRUE(PDOCMDsAreCurrentlyVisible(both, context_));
}

// AnyOn of a single group asks just whether that group is on, so its own dictionary, object 4, is
// the answer. AllOff asks the opposite and needs a separate object.
TEST_F(LayersTest, AGroupNamedDirectlyIsTheMembershipOfItsOwn) {
  OpenLayers({});
  const PDOCG one[] = {a_, nullptr};
  EXPECT_EQ(PDOCMDGetCosObj(PDOCMDFindOrCreate(doc_, one, kOCMDAnyOn)), Object(4).handle());
  EXPECT_NE(PDOCMDGetCosObj(PDOCMDFindOrCreate(doc_, one, kOCMDAllOff)), Object(4).handle());
}

// A group leaves the configuration's own radio-button groups; an alternate configuration that has
// none leaves the default's as they are.
TEST_F(LayersTest, RadioButtonsOfAnAlternateTakeTheGroupsOutOfItsOwn) {
  enum Own { kNone, kSome, kEmpty };
  const struct {
    Own own;             // the alternate's RBGroups before the edit: none, [[C A]] or []
    const char* after;   // the alternate's after the edit
    const char* others;  // the default's after the edit
  } cases[] = {
      {kNone, "[[AB]]", "[[AC][]]"},
      {kSome, "[[C][AB]]", "[[AC][]]"},
      {kEmpty, "[[AB]]", "[[AC][]]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.own);
    OpenLayers({.properties = "/D<</RBGroups[[$A $C][]]>>"});
    const PDOCConfig alternate = PDOCConfigCreate(doc_);
    const CosDict dict = PDOCConfigGetCosObj(alternate);
    if (c.own != kNone) {
      // Ensuring the array without filling it is what tells kEmpty from kNone: the key exists but
      // lists nothing.
      const CosArray groups = dict.EnsureArray(atoms::RBGroups);
      if (c.own == kSome) groups.Append(CosArray::New(doc_->cos, {Object(6), Object(4)}));
    }
    const PDOCG both[] = {a_, b_, nullptr};
    // For kSome, [[C A]] loses A and becomes [[C]], then the new group is added at the end, giving
    // [[C][AB]]. The default keeps its [A C] in all three cases.
    PDOCConfigMakeRadioButtonGroup(alternate, both);
    EXPECT_EQ(Show(dict.Get(atoms::RBGroups)), c.after);
    EXPECT_EQ(Show(CosDict(PDOCConfigGetCosObj(config_)).Get(atoms::RBGroups)), c.others);
    // The alternate's own [A B] answers for A, not the default's [A C].
    EXPECT_EQ(Names(PDOCConfigGetRadioButtonGroupForOCG(alternate, a_)), "AB");
  }
}

TEST_F(LayersTest, InsertedPagesBringTheGroupsThatTheyUse) {
  // The page uses A and B but not C, so whatever names C in these configurations has to be thinned
  // out or dropped on the way.
  const PDDoc source = OpenLayers(
      {.properties = "/D<</BaseState/OFF/ON[$B]/Order[$A[(x)$B][(y)$C]]/RBGroups[[$A $B][$B $C]]"
                     "/AS[<</Event/Print/Category[/Print]/OCGs[$C]>>]>>"
                     "/Configs[<</Name(n)/Creator(c)/BaseState/Unchanged/OFF[$B]>>"
                     "<</Name(other)/ON[$A $C]>>]",
       .page = "/Resources<</Properties<</a $A/b $B>>>>"});
  OpenLayers({.properties = "/D<</Order[$C]>>/Configs[<</Name(n)/Creator(c)/OFF[$A]>>]"});
  InsertPages(doc_, 0, source, kPDAllPages, kPDAllPages, PDInsertFlagAll);
  // The target's A, B and C are on. Of the arrivals A is off through the source's BaseState, and B
  // is on through its ON list, hence the second B.
  EXPECT_EQ(On(context_), "ABCB");

  const PDDoc merged = OpenPath(SaveCopy(doc_));
  EXPECT_EQ(On(PDDocGetOCContext(merged)), "ABCB");
  const CosDict config = PDOCConfigGetCosObj(PDDocGetOCConfig(merged));
  // The two orders end up in a labelled list each. The source's [(y)$C] is missing because its
  // only group did not come.
  EXPECT_EQ(Show(config.Get(atoms::Order)), "[[*C][*A[*B]]]");
  // The pair of B and C lost C and is not kept as a group of one.
  EXPECT_EQ(Show(config.Get(atoms::RBGroups)), "[[AB]]");
  EXPECT_FALSE(config.Has(atoms::AS));
  const CosArray alternates =
      merged->catalog.FindDict(atoms::OCProperties).FindArray(atoms::Configs);
  ASSERT_EQ(Show(alternates), "[nother]");
  const CosDict joined = alternates[0];
  // Its base state is spelled out for every group it holds by then, the arrivals too; the source's
  // own lists follow.
  EXPECT_EQ(Show(joined.Get(atoms::ON)) + Show(joined.Get(atoms::OFF)), "[BCAB][AB]");
}

TEST_F(LayersTest, InsertedPagesJoinOnlyTheAlternateThatIsTheSame) {
  struct Case {
    const char* ours;
    const char* theirs;
    bool joined;
  };
  // Name and Creator must agree as strings or be absent on both sides; a lone Name does not join,
  // nor do name objects. Intents match in either order, but View twice is not View and Design. A
  // missing Intent counts as View, a single name as an array of one, and a value that is no name
  // prevents joining.
  const Case cases[] = {
      {"/Name(n)/Creator(c)/Intent[/View/Design]", "/Name(n)/Creator(c)/Intent[/Design/View]",
       true},
      {"/Name(n)/Creator(c)/Intent[/View/Design]", "/Name(n)/Creator(c)/Intent[/View/View]", false},
      {"", "/Intent[/View]", true},
      {"/Intent[/Design]", "/Intent/Design", true},
      {"/Name(n)", "/Name(n)", false},
      {"/Name(n)/Creator(c)", "/Name(n)/Creator(d)", false},
      {"/Name/n/Creator/c", "/Name/n/Creator/c", false},
      {"/Intent 5", "", false},
      {"/Intent[/Design 1]", "/Intent[/Design]", false},
  };
  for (const Case& c : cases) {
    // The OFF entry marks the source's alternate: if it is joined, the entry turns up in the
    // target's first alternate, otherwise that one has none and a second is added.
    const PDDoc source =
        OpenLayers({.properties = std::string("/D<<>>/Configs[<<") + c.theirs + "/OFF[$A]>>]"});
    OpenLayers({.properties = std::string("/D<<>>/Configs[<<") + c.ours + ">>]"});
    InsertPages(doc_, 0, source, kPDAllPages, kPDAllPages, 0);
    const CosArray alternates =
        doc_->catalog.FindDict(atoms::OCProperties).FindArray(atoms::Configs);
    EXPECT_EQ(alternates.size(), c.joined ? 1 : 2) << c.ours << " | " << c.theirs;
    EXPECT_EQ(Show(CosDict(alternates[0]).Get(atoms::OFF)), c.joined ? "[A]" : "-")
        << c.ours << " | " << c.theirs;
  }
}

// An automatic state comes along with a group that it names; one whose event is no name stops the
// insertion, which leaves the document as it was.
TEST_F(LayersTest, AutomaticStatesComeAlongWithTheirGroups) {
  // The kept text is the event, the groups and the categories of what AS has afterwards; "-" means
  // that AS is gone, and an empty text that it is there without entries. In the first case C is
  // not used by the page and 5 is no name, so [C A] becomes [A] and [/Print 5] becomes [/].
  const struct {
    std::string entry;
    std::string kept;
    KSErrorCode error;
  } cases[] = {
      {"<</Event/Print/Category[/Print 5]/OCGs[$C $A]>>", "Print [A][/]", kNoError},
      {"<</Event/Print/Category[/Print]/OCGs[$C]>>", "-", kNoError},  // an empty list goes
      {"<</Event/Print/Category[5]/OCGs[$A]>>", "-", kNoError},
      {"<</Event 5/Category[/Print]/OCGs[$C]>>", "-", kNoError},  // dropped before it is read
      {"<</Event 5/Category[/Print]/OCGs[$A]>>", "", kErrExpectedName},
      {"<</Category[/Print]/OCGs[$A]>>", "", kErrExpectedName},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.entry);
    const PDDoc source = OpenLayers({.properties = "/D<</AS[" + expected.entry + "]>>",
                                     .page = "/Resources<</Properties<</a $A>>>>"});
    // The target starts with an empty AS, so a failed insertion, which leaves it, can be told from
    // a successful one, which removes it if nothing came.
    OpenLayers({.properties = "/D<</Order[$A]/AS[]>>"});
    EXPECT_EQ(Try([&] { InsertPages(doc_, 0, source, kPDAllPages, kPDAllPages, 0); }),
              expected.error);
    EXPECT_EQ(PDDocGetNumPages(doc_), expected.error ? 1 : 2);
    const CosArray kept = CosDict(PDOCConfigGetCosObj(config_)).FindArray(atoms::AS);
    std::string shown = kept ? "" : "-";
    for (const CosDict entry : kept) {
      shown += std::string(KSAtomGetString(entry.FindName(atoms::Event).value_or(KSAtomNull))) +
               " " + Show(entry.Get(atoms::OCGs)) + Show(entry.Get(atoms::Category));
    }
    EXPECT_EQ(shown, expected.kept);
  }
}

// Pages that use none of the source's groups still bring its configurations along.
TEST_F(LayersTest, InsertedPagesWithoutGroupsBringTheConfigurations) {
  const PDDoc source =
      OpenLayers({.properties = "/D<</Order[(x)$A]>>/Configs[<</Name(n)/OFF[$A]>>]", .page = ""});
  OpenLayers({.properties = "/D<</Order[$A]>>"});
  InsertPages(doc_, 0, source, kPDAllPages, kPDAllPages, 0);
  EXPECT_EQ(Names(PDDocGetOCGs(doc_)), "ABC");
  // The label of the source's order comes along, its group A does not.
  EXPECT_EQ(Show(CosDict(PDOCConfigGetCosObj(config_)).Get(atoms::Order)), "[A*]");
  const CosArray alternates = doc_->catalog.FindDict(atoms::OCProperties).FindArray(atoms::Configs);
  ASSERT_EQ(Show(alternates), "[n]");
  // OFF named only A, which stayed behind, so the list is dropped instead of being left empty.
  EXPECT_FALSE(CosDict(alternates[0]).Has(atoms::OFF));
}

TEST_F(LayersTest, PagesOfTheSameDocumentGetGroupsOfTheirOwn) {
  OpenLayers({.properties = "/D<</OFF[$B]/Order[$A $B $C]>>/Configs[<</Name(n)>>]"});
  InsertPages(doc_, 0, doc_, 0, 1);
  // A new context reads the states from the configuration: B is in OFF, and its copy must be too,
  // so both are missing here.
  EXPECT_EQ(On(PDOCContextNewWithInitialState(doc_)), "ACAC");
  EXPECT_EQ(Show(CosDict(PDOCConfigGetCosObj(config_)).Get(atoms::Order)), "[ABCABC]");
}

}  // namespace
}  // namespace zolf::test
