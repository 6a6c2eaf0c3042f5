/*
 * Checks how optional-content groups and the memberships built on them decide what is visible,
 * when read from small PDFs made in memory. Nearly every test opens its document through the
 * fixture's OpenLayers, which leaves the document, its context and the groups A and B in members.
 * The test then changes states, intents or usage callbacks and asks for visibility again. On()
 * turns a context into a string of the names of its groups that are on, so one comparison covers
 * the wanted changes and the unwanted ones. Copies of the context keep experiments apart from the
 * shared one.
 */
#include "document/pages/page.h"
#include "layers/config.h"
#include "layers/fixtures.h"
#include "layers/node_cache.h"

namespace zolf::test {
namespace {

// Several rows pin down odd input. An expression wins over /OCGs, a list holding just null hides
// nothing, /Not with two operands counts as visible, and an empty /Or drops out of the /And around
// it.
TEST_F(LayersTest, MembershipsMatchTheirTruthTables) {
  // For A and B: off off, on off, off on, on on. C is for design only.
  const std::pair<const char*, const char*> cases[] = {{"/OCGs[$A $B]/P/AllOn", "0001"},
                                                       {"/OCGs[$A $B]", "0111"},
                                                       {"/OCGs[$A $B]/P/AnyOff", "1110"},
                                                       {"/OCGs[$A $B]/P/AllOff", "1000"},
                                                       {"/OCGs $A", "0101"},
                                                       {"/OCGs[null]/P/AllOff", "1111"},
                                                       {"/OCGs[$A $C]/P/AllOff", "1010"},
                                                       {"/OCGs $B/VE[/Not $A]", "1010"},
                                                       {"/VE[/And $A[/Not $B]]", "0100"},
                                                       {"/VE[/Or[/Not $A]$B]", "1011"},
                                                       {"/VE[/Not $A $B]", "1111"},
                                                       {"/VE[/And $A[/Or]]", "0101"},
                                                       {"/VE[/Or $A $C]", "0101"},
                                                       {"/VE 8 0 R", "1111"}};
  for (const auto& [entries, table] : cases) {
    // Entries of .more become objects 7 and up, so the membership is 7 and the array is 8. Object
    // 8 names itself as an operand, so the "/VE 8 0 R" row also checks that evaluation ends, with
    // the content visible.
    OpenLayers({.groups = {"", "", "/Intent/Design"},
                .more = {std::string("<</Type/OCMD") + entries + ">>", "[/And 8 0 R 8 0 R $A]"}});
    std::string seen;
    // Bit 0 of the counter is A and bit 1 is B. For "/VE[/And $A[/Not $B]]" only states == 1, A on
    // and B off, gives '1', hence "0100".
    for (int states = 0; states < 4; ++states) {
      PDOCGSetCurrentState(a_, context_, states & 1);
      PDOCGSetCurrentState(b_, context_, states & 2);
      seen += PDOCMDIsCurrentlyVisible(Membership(7), context_) ? '1' : '0';
    }
    EXPECT_EQ(seen, table) << entries;
  }
}

TEST_F(LayersTest, ContextsStartFromConfigurations) {
  // /OFF is applied after /ON: B is in both lists and ends up off, which leaves only A on.
  OpenLayers({.properties = "/D<</BaseState/OFF/ON[$A $B]/OFF[$B]>>/Configs[<</ON[$C]>>]"});
  EXPECT_EQ(On(context_), "A");
  EXPECT_TRUE(PDOCMDCanBeHidden(Object(5)));
  EXPECT_FALSE(PDOCMDCanBeHidden(Object(4)));

  const AutoFreeOCContext copy(PDOCContextMakeCopy(context_));
  PDOCConfig last = nullptr;
  // Returning true keeps the enumeration going, so each configuration overwrites the one before
  // and `last` ends as the entry of /Configs, not as /D.
  const auto keep = [](PDOCConfig config, void* out) -> KSBool {
    return (*static_cast<PDOCConfig*>(out) = config) != nullptr;
  };
  EXPECT_TRUE(PDDocEnumOCConfigs(doc_, keep, &last));
  PDOCContextInit(copy.get(), kOCInitFromConfig, nullptr, last);
  // A group created after both contexts exist is on in each of them. The copy also gains C from
  // the second configuration, while B stays off as it was; the original context gains only N.
  PDOCGCreate(doc_, TextFromUtf8("N").get());
  EXPECT_EQ(On(copy.get()), "ACN");
  EXPECT_EQ(On(context_), "AN");
}

TEST_F(LayersTest, RememberedAnswersFollowIntentsAndEdits) {
  OpenLayers({.properties = "/D<</OFF[$A]>>",
              .page = "/Annots[<</OC 7 0 R>>]",
              .more = {"<</Type/OCMD/OCGs $A>>"}});
  const KSAtom design[] = {atoms::Design, KSAtomNull};
  const auto visible = [&] { return PDOCMDIsCurrentlyVisible(Membership(7), context_); };
  EXPECT_FALSE(visible());
  // A stays off, but with a design intent it no longer counts in this context, so the remembered
  // "hidden" must be dropped. Clearing the context's own intent makes A count again.
  PDOCGSetIntent(a_, design);
  EXPECT_TRUE(visible());
  PDOCContextSetIntent(context_, nullptr);
  EXPECT_FALSE(visible());
  uint32_t stamp = PDOCContextGetChangeCount(context_);
  // The membership now refers to B, which is on. The change also has to show in the context's
  // count, since a caller holding an old stamp relies on it to know that its answers are stale.
  PDDocReplaceOCG(a_, b_);
  EXPECT_TRUE(visible());
  EXPECT_TRUE(PDOCContextChangedSince(context_, &stamp));
  // The call before stored the current count in the stamp, so asking again with no edit between
  // reports no change.
  EXPECT_FALSE(PDOCContextChangedSince(context_, &stamp));
}

TEST_F(LayersTest, HiddenBlocksHideWhatIsInside) {
  OpenLayers({.properties = "/D<</OFF[$A]>>"});
  EXPECT_RAISES(kErrBadLayer, PDOCContextPushOCMD(context_, nullptr));
  const AutoFreeOCContext copy(PDOCContextMakeCopy(context_));
  const PDOCContext context = copy.get();
  const SmartPDPage page(doc_, 0);
  PDOCContextEnsureVisCache(context);
  // A is off and B is on: the visible inner block must not bring back content that the outer one
  // hides. The node is taken while both are open, so it stands for this nesting.
  PDOCContextPushOCMD(context, Membership(4));
  PDOCContextPushOCMD(context, Membership(5));
  EXPECT_FALSE(PDOCContextContentIsVisible(context));
  const uint32_t node = PDOCContextGetVisCacheNode(context);
  // One pop more than there were pushes: the surplus one must leave the content visible.
  for (int pops = 0; pops < 3; ++pops) PDOCContextPopOCMD(context);
  EXPECT_TRUE(PDOCContextContentIsVisible(context));

  PDOCContextStoreVisCacheForPage(context, page.get());
  // The cache was recorded with the copy but is queried with the original context. Making the node
  // visible therefore turns A on there, and leaves it off in the copy.
  EXPECT_FALSE(PDPageOCNodeIsVisible(page.get(), context_, node));
  EXPECT_TRUE(PDPageOCNodeMakeVisible(page.get(), context_, node));
  EXPECT_EQ(On(context_), "ABC");

  // The draw type overrides the states in both directions: A is drawn though it is off, then B is
  // not drawn though it is on.
  PDOCContextSetOCDrawEnumType(context, kOCDrawAll);
  EXPECT_TRUE(DrawsLayer(context, Object(4)));
  PDOCContextSetOCDrawEnumType(context, kOCDrawNone);
  EXPECT_FALSE(DrawsLayer(context, Object(5)));
}

TEST_F(LayersTest, APageWithoutLayersHasNoStatesThatShowItsContent) {
  // The catalog has no /OCProperties and no visibility cache was stored for the page, so even the
  // root node gets a plain false.
  doc_ = Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>"}));
  const SmartPDPage page(doc_, 0);
  EXPECT_FALSE(PDPageOCNodeMakeVisible(page.get(), PDDocGetOCContext(doc_), OCVisCache::kRoot));
}

TEST_F(LayersTest, MakesContentVisibleIfAnyStatesDo) {
  // The second string names the groups on after success; nullptr means that no states will do, and
  // the starting "AC" must be kept. In the middle row A has to go off, so B must come on to
  // satisfy the /Or, and C is left alone: "BC".
  const std::pair<const char*, const char*> cases[] = {{"/OCGs[$A $C]/P/AllOff", ""},
                                                       {"/VE[/And[/Not $A][/Or $A $B]]", "BC"},
                                                       {"/VE[/And $A[/Not $A]]", nullptr}};
  for (const auto& [entries, on] : cases) {
    OpenLayers(
        {.properties = "/D<</OFF[$B]>>", .more = {std::string("<</Type/OCMD") + entries + ">>"}});
    const PDOCMD list[] = {Membership(7), nullptr};
    EXPECT_EQ(PDOCMDsMakeContentVisible(list, context_), on != nullptr) << entries;
    EXPECT_EQ(On(context_), on ? on : "AC") << entries;
  }
}

TEST_F(LayersTest, GroupsOfOtherIntentsNeverHelpASearch) {
  // C is for design only: it decides nothing alone, but no state of it satisfies "all on".
  OpenLayers(
      {.groups = {"", "", "/Intent/Design"},
       .more = {"<</Type/OCMD/OCGs[$C $A]/P/AllOn>>", "<</Type/OCMD/VE[/Or $A[/Not $A]]>>"}});
  PDOCGSetCurrentState(a_, context_, false);
  // Membership 8 holds whether A is on or off, so it rules nothing out, yet the pair fails and A
  // stays off. Membership 7 alone succeeds by turning A on.
  const PDOCMD both[] = {Membership(7), Membership(8), nullptr};
  EXPECT_FALSE(PDOCMDsMakeContentVisible(both, context_));
  EXPECT_EQ(On(context_), "BC");
  const PDOCMD alone[] = {Membership(7), nullptr};
  EXPECT_TRUE(PDOCMDsMakeContentVisible(alone, context_));
  EXPECT_EQ(On(context_), "ABC");
}

TEST_F(LayersTest, GivesUpAnEndlessSearch) {
  OpenLayers({});
  Vector<PDOCG> groups;
  for (int i = 0; i < 64; ++i) groups.push_back(PDOCGCreate(doc_, TextFromUtf8("g").get()));
  groups.push_back(nullptr);
  // The two memberships contradict each other, so no answer exists among the 2^64 combinations.
  // Only the limit passed below, 2^24 or 16777216, lets the call return.
  const PDOCMD list[] = {PDOCMDCreate(doc_, groups.data(), kOCMDAllOn),
                         PDOCMDCreate(doc_, groups.data(), kOCMDAllOff), nullptr};
  EXPECT_FALSE(MakeContentVisible(list, context_, uint64_t{1} << 24));
}

TEST_F(LayersTest, TriesEveryCombinationThatCanBeWaitedFor) {
  // Each group is in both memberships and off: only the last combination, all on, satisfies them.
  OpenLayers({});
  Vector<PDOCG> groups;
  for (int i = 0; i < 20; ++i) {
    groups.push_back(PDOCGCreate(doc_, TextFromUtf8("g").get()));
    // New groups start out on, so each has to be turned off to make the search as long as it can
    // be.
    PDOCGSetCurrentState(groups.back(), context_, false);
  }
  groups.push_back(nullptr);
  const PDOCMD list[] = {PDOCMDCreate(doc_, groups.data(), kOCMDAllOn),
                         PDOCMDCreate(doc_, groups.data(), kOCMDAllOn), nullptr};
  const std::string all_off = On(context_);
  // Twenty groups have 2^20 = 1048576 combinations, but a limit of that same number runs out
  // before the last one is accepted. Giving up must also restore the states that were tried. The
  // public call below allows enough to succeed.
  EXPECT_FALSE(MakeContentVisible(list, context_, uint64_t{1} << 20));
  EXPECT_EQ(On(context_), all_off);
  EXPECT_TRUE(PDOCMDsMakeContentVisible(list, context_));
  EXPECT_EQ(On(context_), all_off + std::string(20, 'g'));
}

TEST_F(LayersTest, UsageDecidesAutomaticStates) {
  OpenLayers({.properties =
                  "/D<</AS[<</Event/View/Category[/Language/Zoom]/OCGs[$A $B $C]>>"
                  "<</Event/Print/Category[/Print/User]/OCGs[$A $B $C]>><</Event/Export>>]>>",
              .groups = {"/Usage<</Language<</Lang(fr)>>/Print<</PrintState/OFF>>>>",
                         "/Usage<</Language<</Lang(en-GB)/Preferred/ON>>"
                         "/User<</Type/Org/Name[(x)(us)]>>>>",
                         "/Usage<</Zoom<</min 4/max 2>>/User<</Type/Org/Name(them)>>>>"}});
  const auto changes = [&](KSAtom event) {
    return Names(PDOCContextFindAutoStateChanges(context_, config_, event));
  };
  // With no language or zoom callback registered yet, the View categories change nothing.
  EXPECT_EQ(changes(atoms::View), "");
  PDOCRegisterFindOutLanguageProc([] { return NewList(Vector<char>{'e', 'n'}); });
  PDOCRegisterFindOutZoomProc([](PDDoc) { return 3.0f; });
  PDOCRegisterFindOutUserProc([](KSAtom) { return TextFromUtf8("us").release(); });
  // Only groups whose state would change are listed. A is French while the user's language is
  // "en". B's "en-GB" is accepted for "en", and B is on already. C needs a zoom of at least 4 and
  // gets 3.
  EXPECT_EQ(changes(atoms::View), "AC");
  PDOCGSetUserOverride(a_, context_, true);
  EXPECT_EQ(changes(atoms::View), "C");
  // The Export entry has no /Category or /OCGs. It raises only when that event is asked for; the
  // View calls above passed with it in the same array.
  EXPECT_RAISES(kErrBadLayer, changes(atoms::Export));

  // Until the preference callback returns true, automatic changes are not applied. After that B
  // alone stays on for Print, because "us" is among its user names. A goes off despite its
  // override.
  EXPECT_FALSE(PDOCContextApplyAutoStateChanges(context_, config_, atoms::Print));
  PDOCRegisterFindOutAutoStatePrefProc([]() -> KSBool { return true; });
  EXPECT_EQ(On(PDOCContextMakeCopyWithAutoStateChanges(context_, config_, atoms::Print)), "B");
  EXPECT_EQ(On(context_), "ABC");
}

// Every event at once: A hides for View; B hides for Print, and its OFF stands whatever Export
// says after; C, off, shows for Print. A user's override holds back the View changes alone.
TEST_F(LayersTest, AutomaticStatesOfEveryEventDecideTogether) {
  OpenLayers({.properties = "/D<</OFF[$C]/AS[<</Event/View/Category[/View]/OCGs[$A $B $C]>>"
                            "<</Event/Print/Category[/Print]/OCGs[$A $B $C]>>"
                            "<</Event/Export/Category[/Export]/OCGs[$A $B $C]>>]>>",
              .groups = {"/Usage<</View<</ViewState/OFF>>>>",
                         "/Usage<</Print<</PrintState/OFF>>/Export<</ExportState/ON>>>>",
                         "/Usage<</Print<</PrintState/ON>>>>"}});
  PDOCRegisterFindOutAutoStatePrefProc([]() -> KSBool { return true; });
  EXPECT_EQ(On(context_), "AB");
  const AutoFreeOCContext copy =
      MakeCopyWithAutoStateChanges(context_, config_, kEveryAutoStateEvent);
  EXPECT_EQ(On(copy.get()), "C");
  // The copy left this context at "AB". Now A keeps its state against View, B still goes off for
  // Print and C comes on, giving "AC" where the copy had "C".
  PDOCGSetUserOverride(a_, context_, true);
  EXPECT_TRUE(ApplyAutoStateChanges(context_, config_, kEveryAutoStateEvent));
  EXPECT_EQ(On(context_), "AC");
}

}  // namespace
}  // namespace zolf::test
