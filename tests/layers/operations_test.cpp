/*
 * Exercises the calls that read and set layers: configurations, intents, usage, memberships,
 * contexts and the replacement of a group, with their answers for documents without layers. A test
 * usually opens a document through OpenLayers, calls the interface and compares the stored objects
 * or returned lists as short strings. Tests that change a context work on a copy where the
 * document's own must stay as it was. Lists end with a null element, and those handed to Names or
 * Atoms are freed there.
 */
#include "document/pages/page.h"
#include "layers/config.h"
#include "layers/fixtures.h"

namespace zolf::test {
namespace {

// Writes a list of atoms as "/View/All" and the like, up to the KSAtomNull that ends it. It takes
// ownership, so the list must not be used after the call.
std::string Atoms(KSAtom* list) {
  const Block<KSAtom> owner(list);
  std::string names;
  for (const KSAtom atom : ListSpan(list, KSAtomNull)) names += "/" + std::string(AtomName(atom));
  return names;
}

TEST_F(LayersTest, ConfigurationSettersRemoveWhatTheyLeaveEmpty) {
  OpenLayers({.properties = "/D<</BaseState/OFF/ON[$A]/OFF[$B]/Locked[$A]>>"});
  // On is the default base state, so it needs no key, and a null list removes ON and OFF.
  PDOCConfigSetInitState(config_, kOCBaseStateOn, nullptr, nullptr);
  // A list with only its terminator empties Locked, which must then vanish instead of staying as
  // an empty array.
  const PDOCG none[] = {nullptr};
  PDOCConfigSetLockedArray(config_, none);
  const CosDict dict = PDOCConfigGetCosObj(config_);
  for (const KSAtom key : {atoms::BaseState, atoms::ON, atoms::OFF, atoms::Locked}) {
    EXPECT_FALSE(dict.Has(key)) << AtomName(key);
  }
  EXPECT_RAISES(kErrBadLayer, PDOCConfigSetOCGOrder(config_, CosValue::Name(atoms::ON).handle()));
}

TEST_F(LayersTest, AdjustableStatesNeedAGroupThatIsNotLocked) {
  // A locked group does not count, but B does when it is nested in Order below the locked A, and
  // also when it stands in OFF without being in Order. With none of these lists the answer is
  // false, although three unlocked groups exist.
  const std::pair<const char*, bool> cases[] = {{"/D<</Order[$A]/Locked[$A]>>", false},
                                                {"/D<</Order[$A]>>", true},
                                                {"/D<</Order[$A[(x)$B]]/Locked[$A]>>", true},
                                                {"/D<</Order[$A]/Locked[$A]/OFF[$B]>>", true},
                                                {"/D<<>>", false}};
  for (const auto& [properties, adjustable] : cases) {
    OpenLayers({.properties = properties});
    EXPECT_EQ(PDDocHasAdjustableOC(doc_), adjustable) << properties;
  }
}

TEST_F(LayersTest, AlternatesInheritTheOrderAndTheDefaultStaysPut) {
  OpenLayers({.properties = "/D<</RBGroups[[$A $B][][$C]]>>/Configs[<<>>]"});
  PDOCConfig alternate = nullptr;
  // Overwrites the result at each call and returns true to go on, so the last configuration
  // remains: the alternate, which comes after the default.
  const auto last = [](PDOCConfig config, void* out) -> KSBool {
    return (*static_cast<PDOCConfig*>(out) = config) != nullptr;
  };
  PDDocEnumOCConfigs(doc_, last, &alternate);
  ASSERT_NE(alternate, config_);
  CosObj order;
  // The default succeeds with a null value when it has no Order; the alternate reports false
  // instead.
  EXPECT_TRUE(PDOCConfigGetOCGOrder(config_, &order));
  EXPECT_TRUE(CosValue(order).IsNull());
  EXPECT_FALSE(PDOCConfigGetOCGOrder(alternate, &order));

  // The alternate has no RBGroups and answers with the default's, leaving out the empty one. The
  // block frees the outer list, while Names frees the lists inside it.
  const Block<PDOCG*> all(PDOCConfigGetAllRadioButtonGroups(alternate));
  std::string lists;
  for (PDOCG* const list : ListSpan(all.get())) lists += Names(list) + ";";
  EXPECT_EQ(lists, "AB;C;");
  const PDOCG both[] = {a_, c_, nullptr};
  // A leaves [A B] and C leaves [C], and the new group goes to the end. Emptied arrays stay, so
  // [[A B][][C]] becomes [[B][][][A C]].
  PDOCConfigMakeRadioButtonGroup(config_, both);
  EXPECT_EQ(Show(CosDict(PDOCConfigGetCosObj(config_)).Get(atoms::RBGroups)), "[[B][][][AC]]");

  std::string heard;
  const Listener will(
      kPDDocOCWillChange, [](PDDoc, uint8_t, void*, std::string* log) { *log += "<"; }, &heard);
  // Destroying the default configuration announces no change of the document's layers.
  PDOCConfigDestroy(config_);
  EXPECT_EQ(heard, "");
}

TEST_F(LayersTest, InitialStatesAndUsage) {
  OpenLayers({.properties = "/D<</OFF[$A $A]>>"});
  PDOCGSetInitialState(a_, config_, true);
  const CosDict config = PDOCConfigGetCosObj(config_);
  // Both entries of A leave OFF. The key stays with an empty array, unlike after the configuration
  // setters, which would make Show print "-".
  EXPECT_EQ(Show(config.Get(atoms::ON)) + Show(config.Get(atoms::OFF)), "[A][]");
  // Starts as false so that the true below must come from the call: B is in no list and follows
  // the default base state.
  KSBool on = false;
  EXPECT_TRUE(PDOCGGetInitialState(b_, config_, &on));
  EXPECT_TRUE(on);
  // Setting an entry to an empty object must not leave usage information behind.
  PDOCGSetUsageDictEntry(b_, atoms::View, CosObj());
  EXPECT_FALSE(PDOCGHasUsageInfo(b_));
  // A dictionary that already is a group gives back the same handle; a value that is no dictionary
  // gives none.
  EXPECT_EQ(PDOCGCreateFromCosObj(Object(4)), a_);
  EXPECT_EQ(PDOCGCreateFromCosObj(CosValue::Name(atoms::ON).handle()), nullptr);
  EXPECT_TRUE(PDOCGUsedInOCContext(a_, nullptr));
}

// A usage dictionary that another group shares is copied, down to its categories, before one of
// the groups changes it.
TEST_F(LayersTest, AGroupChangesOnlyItsOwnCopyOfASharedUsage) {
  OpenLayers({.groups = {"/Usage 7 0 R", "", "/Usage 7 0 R"},
              .more = {"<</View 8 0 R>>", "<</ViewState/ON>>"}});
  // Object 7 serves A and C alike, so writing Export into it would change A too. The lines below
  // check that A keeps the shared objects and C gets its own.
  PDOCGSetUsageDictEntry(c_, atoms::Export, CosDict::New(doc_->cos).handle());
  EXPECT_EQ(CosDict(Object(4)).Get(atoms::Usage), Object(7));
  EXPECT_FALSE(CosDict(Object(7)).Has(atoms::Export));
  const CosValue view = PDOCGGetUsageEntry(c_, atoms::View);
  EXPECT_TRUE(CosDict(view).HasName(KSAtomFromString("ViewState"), atoms::ON));
  // Same content but another object, so a later change to C's View cannot reach A through object
  // 8.
  EXPECT_NE(view, Object(8));
  EXPECT_EQ(PDOCGGetUsageEntry(a_, atoms::View), Object(8));
}

// A host may list a dictionary in OCGs itself before making it a group.
TEST_F(LayersTest, AGroupListedThroughCosIsNotListedTwice) {
  OpenLayers({.more = {"<</Type/OCG/Name(D)>>"}});
  const CosArray listed = doc_->catalog.FindDict(atoms::OCProperties).FindArray(atoms::OCGs);
  // C is replaced by D behind the interface's back. The length stays 3, so the change shows in the
  // contents alone.
  listed.RemoveAt(2);
  listed.Append(Object(7));
  ASSERT_NE(PDOCGCreateFromCosObj(Object(7)), nullptr);
  // The array is read in place, so a second entry for D would appear here as "[ABDD]".
  EXPECT_EQ(Show(listed), "[ABD]");
}

TEST_F(LayersTest, IntentRulesOfGroupsAndConfigurations) {
  OpenLayers({.groups = {"/Intent/All", "/Intent[/All/View]", ""}});
  // All by itself is refused as a group's intent, whereas an array that contains it is returned as
  // written, and a missing intent reads as View.
  EXPECT_RAISES(kErrBadLayer, PDOCGGetIntent(a_));
  // Without a context every group counts, whatever its intent says.
  EXPECT_TRUE(PDOCGUsedInOCContext(a_, nullptr));
  EXPECT_EQ(Atoms(PDOCGGetIntent(b_)), "/All/View");
  EXPECT_EQ(Atoms(PDOCGGetIntent(c_)), "/View");
  const KSAtom all[] = {atoms::All, KSAtomNull};
  PDOCConfigSetIntent(config_, all);
  EXPECT_EQ(Atoms(PDOCConfigGetIntent(config_)), "/All");
  // A configuration takes All alone, as above, but not together with another intent.
  const KSAtom mixed[] = {atoms::View, atoms::All, KSAtomNull};
  EXPECT_RAISES(kErrBadLayer, PDOCConfigSetIntent(config_, mixed));
}

// An intent name is numbered when it is first seen, a group's included, and a context lists
// its intents in that order.
TEST_F(LayersTest, IntentsAreOrderedAsFirstSeen) {
  OpenLayers({.groups = {"", "", "/Intent/Foo"}});
  EXPECT_FALSE(PDOCGUsedInOCContext(c_, context_));
  // Bar is asked for first, but Foo was seen earlier, on group C, so the list comes back as Foo,
  // Bar.
  const KSAtom intents[] = {KSAtomFromString("Bar"), KSAtomFromString("Foo"), KSAtomNull};
  PDOCContextSetIntent(context_, intents);
  EXPECT_EQ(Atoms(PDOCContextGetIntent(context_)), "/Foo/Bar");
}

TEST_F(LayersTest, MembershipsAreWrittenAsSmallAsTheirGroups) {
  OpenLayers({.more = {"<</Type/OCMD/OCGs $A/VE[/Or $A[/Not $B]]>>"}});
  // B is named only in the expression and still counts among the membership's groups.
  EXPECT_EQ(Names(PDOCMDGetOCGs(Membership(7))).size(), 2u);
  const PDOCG one[] = {a_, nullptr};
  const PDOCG two[] = {a_, b_, nullptr};
  // Shows OCGs, then P: "A" is a direct reference and "[AB]" an array, while "-" stands for a
  // missing policy and "/" for a written one.
  const auto written = [&](const PDOCG* groups, PDOCMDVisPolicy policy) {
    const CosDict dict = PDOCMDGetCosObj(PDOCMDCreate(doc_, groups, policy));
    return Show(dict.Get(atoms::OCGs)) + Show(dict.Get(atoms::P));
  };
  // AllOn and AnyOn agree for one group, so P can be left out. With two groups they differ, and
  // AllOn has to be written.
  EXPECT_EQ(written(one, kOCMDAllOn), "A-");
  EXPECT_EQ(written(one, kOCMDAllOff), "A/");
  EXPECT_EQ(written(two, kOCMDAnyOn), "[AB]-");
  EXPECT_EQ(written(two, kOCMDAllOn), "[AB]/");
  const PDOCG none[] = {nullptr};
  EXPECT_EQ(PDOCMDCreate(doc_, none, kOCMDAnyOn), nullptr);
  EXPECT_EQ(PDOCMDFindOrCreate(doc_, nullptr, kOCMDAnyOn), nullptr);
  CosObj expression;
  EXPECT_TRUE(PDOCMDGetVisibilityExpression(Membership(7), &expression));
  EXPECT_TRUE(CosValue(expression).IsArray());
  // A group serving as its own membership has no expression.
  EXPECT_FALSE(PDOCMDGetVisibilityExpression(Membership(4), &expression));
  EXPECT_TRUE(PDOCMDIsCurrentlyVisible(nullptr, context_));
  EXPECT_TRUE(PDOCMDsAreCurrentlyVisible(nullptr, context_));
}

TEST_F(LayersTest, ContextSwitchesAndTheirCounts) {
  OpenLayers({.properties = "/D<</OFF[$A]>>"});
  // With optional content switched off, the OFF entry of A has no effect and all three groups are
  // on.
  const AutoFreeOCContext disabled(PDOCContextNewWithOCDisabled(doc_));
  EXPECT_EQ(On(disabled.get()), "ABC");
  EXPECT_EQ(PDOCContextGetOCDrawEnumType(disabled.get()), kOCDrawAll);
  EXPECT_EQ(Atoms(PDOCContextGetIntent(disabled.get())), "/All");
  // Making the context has already counted two changes, so tests should compare counts with an
  // earlier reading instead of zero.
  EXPECT_EQ(PDOCContextGetChangeCount(disabled.get()), 2u);

  const AutoFreeOCContext copy(PDOCContextMakeCopy(context_));
  const PDOCContext context = copy.get();
  // A value outside the enumeration is ignored and the drawing type stays.
  PDOCContextSetOCDrawEnumType(context, static_cast<PDOCDrawEnumType>(7));
  EXPECT_EQ(PDOCContextGetOCDrawEnumType(context), kOCDrawVisible);
  uint32_t count = PDOCContextGetChangeCount(context);
  // Setting the value that is already there still counts as a change.
  PDOCContextSetNonOCDrawing(context, PDOCContextGetNonOCDrawing(context));
  EXPECT_EQ(PDOCContextGetChangeCount(context), ++count);
  // An empty list and a null one differ: the first leaves no intents, the second means All.
  const KSAtom empty[] = {KSAtomNull};
  PDOCContextSetIntent(context, empty);
  EXPECT_EQ(Atoms(PDOCContextGetIntent(context)), "");
  PDOCContextSetIntent(context, nullptr);
  EXPECT_EQ(Atoms(PDOCContextGetIntent(context)), "/All");

  // Neither setting nor clearing a user override may raise the count, so it is read before and
  // compared after both.
  count = PDOCContextGetChangeCount(context);
  PDOCGSetUserOverride(a_, context, true);
  EXPECT_TRUE(PDOCGGetUserOverride(a_, context));
  PDOCContextClearAllUserOverrides(context);
  EXPECT_FALSE(PDOCGGetUserOverride(a_, context));
  EXPECT_EQ(PDOCContextGetChangeCount(context), count);

  const PDOCG groups[] = {a_, b_, nullptr};
  // States go with the groups by position: A on, B off. C is not named and stays on, which gives
  // "AC".
  const KSBool states[] = {true, false};
  PDOCContextSetOCGStates(context, groups, states);
  EXPECT_EQ(On(context), "AC");
  KSBool read[2] = {};
  PDOCContextGetOCGStates(context, groups, read);
  // Packs the two states into one number, so A on and B off is 1 * 2 + 0 = 2.
  EXPECT_EQ(read[0] * 2 + read[1], 2);
  // Nothing was pushed onto this context, so there is nothing to pop.
  EXPECT_RAISES(kErrBadLayer, PDOCContextPopOCMD(context_));
}

TEST_F(LayersTest, DocumentsWithoutLayersAnswerEmpty) {
  const PDDoc flat = Open(FlatPdf(1));
  // A document without layers gives a list that holds just its terminator, whereas the page
  // further down and a null document give no list.
  const Block<PDOCG> groups(PDDocGetOCGs(flat));
  ASSERT_NE(groups.get(), nullptr);
  EXPECT_EQ(groups.get()[0], nullptr);
  EXPECT_EQ(PDDocGetNumOCGs(flat), 0);
  EXPECT_FALSE(PDDocHasOC(flat));
  int calls = 0;
  const auto count = [](PDOCConfig, void* calls) -> KSBool {
    ++*static_cast<int*>(calls);
    return true;
  };
  // The one configuration is visited even without layers, but the result is false although the
  // callback returns true.
  EXPECT_FALSE(PDDocEnumOCConfigs(flat, count, &calls));
  EXPECT_EQ(calls, 1);
  const SmartPDPage page(flat, 0);
  EXPECT_EQ(PDPageGetOCGs(page.get()), nullptr);
  // New contexts are made only where there are layers to set; the one with optional content
  // switched off is made for any document, and none of them writes anything into it.
  EXPECT_EQ(PDOCContextNew(kOCInitAllOn, nullptr, nullptr, flat), nullptr);
  EXPECT_EQ(PDOCContextNewWithInitialState(flat), nullptr);
  EXPECT_EQ(PDOCContextMakeCopy(PDDocGetOCContext(flat)), nullptr);
  EXPECT_EQ(PDOCContextMakeCopyWithAutoStateChanges(PDDocGetOCContext(flat), PDDocGetOCConfig(flat),
                                                    atoms::View),
            nullptr);
  const AutoFreeOCContext disabled(PDOCContextNewWithOCDisabled(flat));
  ASSERT_NE(disabled.get(), nullptr);
  EXPECT_EQ(PDOCContextGetPDDoc(disabled.get()), flat);
  EXPECT_TRUE(PDOCContextContentIsVisible(disabled.get()));
  const PDOCContext own = PDDocGetOCContext(flat);
  // Even with drawing set to none, content outside of layers remains visible here.
  PDOCContextSetOCDrawEnumType(own, kOCDrawNone);
  EXPECT_EQ(PDOCContextGetOCDrawEnumType(own), kOCDrawNone);
  EXPECT_TRUE(PDOCContextContentIsVisible(own));
  // Checked after all the calls above, since reading or setting up a context must not add layer
  // properties to the file.
  EXPECT_FALSE(flat->catalog.Has(atoms::OCProperties));

  // An OCGs array is enough to say that there is optional content, but its null element is not
  // counted as a group.
  const PDDoc nulls = Open(MakePdf({"<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[null]>>>>",
                                    "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>"}));
  EXPECT_TRUE(PDDocHasOC(nulls));
  EXPECT_EQ(PDDocGetNumOCGs(nulls), 0);

  // Nor has the absence of a document any.
  EXPECT_FALSE(PDDocHasOC(nullptr));
  EXPECT_EQ(PDDocGetNumOCGs(nullptr), 0);
  EXPECT_EQ(PDDocGetOCGs(nullptr), nullptr);
  EXPECT_EQ(PDDocGetOCConfig(nullptr), nullptr);
  EXPECT_EQ(PDOCContextNew(kOCInitAllOn, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(PDOCContextNewWithInitialState(nullptr), nullptr);
}

TEST_F(LayersTest, ReplacingAGroupRewritesWhatPagesUse) {
  // The page meets A directly on image 7 and on the annotation, through the OCGs of membership 8
  // and through the expression of membership 9. C comes from membership 8 alone.
  OpenLayers({.page = "/Resources<</XObject<</x 7 0 R/y 10 0 R/z 11 0 R>>>>"
                      "/Annots[<</Subtype/Text/OC $A>>]",
              .more = {StreamObject("/Subtype/Image/OC $A", ""), "<</Type/OCMD/OCGs[$A $C]>>",
                       "<</Type/OCMD/VE[/Not $A]>>", StreamObject("/Subtype/Image/OC 9 0 R", ""),
                       StreamObject("/Subtype/Image/OC 8 0 R", "")}});
  const SmartPDPage page(doc_, 0);
  int calls = 0;
  // Returns false at the first call, since 1 > 1 does not hold, and that must end the enumeration.
  const auto first = [](PDOCG, void* calls) -> KSBool { return ++*static_cast<int*>(calls) > 1; };
  PDPageEnumOCGs(page.get(), first, &calls);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Names(PDPageGetOCGs(page.get())), "AC");

  std::string heard;
  const Listener will(
      kPDDocOCWillChange, [](PDDoc, uint8_t, void*, std::string* log) { *log += "<"; }, &heard);
  // Replacing a group by itself is no change and is not announced.
  PDDocReplaceOCG(a_, a_);
  EXPECT_EQ(heard, "");
  PDDocReplaceOCG(a_, b_);
  // The image now refers to B, the array keeps C beside the new B, and the operand of Not is
  // exchanged.
  EXPECT_EQ(Show(Object(7).Get(atoms::OC)) + Show(Object(8).Get(atoms::OCGs)) +
                Show(Object(9).Get(atoms::VE)),
            "B[BC][/B]");
  // A is no longer used by the page but stays in the document's list; replacing is not destroying.
  EXPECT_EQ(Names(PDDocGetOCGs(doc_)), "ABC");

  // Afterwards listeners hear of the replacing group, also when the replacement fails.
  const PDOCG foreign = PDOCGCreate(Open(FlatPdf(1)), TextFromUtf8("D").get());
  std::string told;
  const Listener did(
      kPDDocOCDidChange,
      [](PDDoc, uint8_t, void* group, KSErrorCode error, std::string* log) {
        *log +=
            Utf8Of(TextPtr(PDOCGGetName(static_cast<PDOCG>(group))).get()) + (error ? "!" : ">");
      },
      &told);
  PDDocReplaceOCG(b_, c_);
  EXPECT_RAISES(kErrDifferentDocuments, PDDocReplaceOCG(a_, foreign));
  // The callback's group is the new one: C after the first call, and D with an error after the
  // second, because D belongs to another document.
  EXPECT_EQ(told, "C>D!");
}

TEST_F(LayersTest, AnnotationsFollowTheDrawingType) {
  OpenLayers({.properties = "/D<</OFF[$A]>>",
              .page = "/Annots[7 0 R 8 0 R]",
              .more = {"<</Subtype/Text/OC $A>>", "<</Subtype/Text/OC $B>>"}});
  const AutoFreeOCContext copy(PDOCContextMakeCopy(context_));
  std::string seen;
  for (const PDOCDrawEnumType type : {kOCDrawVisible, kOCDrawAll, kOCDrawNone}) {
    PDOCContextSetOCDrawEnumType(copy.get(), type);
    for (const uint32_t annot : {7, 8}) {
      seen += PDAnnotIsCurrentlyVisible(Object(annot), copy.get()) ? '1' : '0';
    }
  }
  // Two digits for each type, first the annotation on A, then the one on B. Visible gives 01
  // because A is off, drawing all gives 11 and drawing none gives 00.
  EXPECT_EQ(seen, "011100");
  EXPECT_EQ(PDAnnotGetOCMD(Object(7)), Membership(4));
}

// Each notified change is heard twice, the did-change with its outcome; a change of nothing that
// is not an edit is not announced.
TEST_F(LayersTest, ContextChangesAreAnnounced) {
  OpenLayers({});
  // The callbacks capture nothing and get no user data, so the log has to be static, and it is
  // cleared in case the test runs again in the same process.
  static std::string heard;
  heard.clear();
  using Will = void (*)(PDOCContext, uint8_t, void*, void*);
  using Did = void (*)(PDOCContext, uint8_t, void*, int32_t, void*);
  const Will will = [](PDOCContext, uint8_t what, void*, void*) {
    heard += "w" + std::to_string(what);
  };
  const Did did = [](PDOCContext, uint8_t what, void*, int32_t error, void*) {
    heard += "d" + std::to_string(what) + (error ? "!" : "");
  };
  // The converted pointers are kept because the same ones are needed to unregister.
  const auto will_proc = reinterpret_cast<KVNotificationProc>(will);
  const auto did_proc = reinterpret_cast<KVNotificationProc>(did);
  KVExtensionMgrRegisterNotification(kPDOCContextWillChange, nullptr, will_proc, nullptr);
  KVExtensionMgrRegisterNotification(kPDOCContextDidChange, nullptr, did_proc, nullptr);

  const AutoFreeOCContext copy(PDOCContextMakeCopy(context_));
  const PDOCContext context = copy.get();
  // Making a copy is not a change to a context and must be silent.
  EXPECT_EQ(heard, "");
  const uint32_t count = PDOCContextGetChangeCount(context);
  PDOCContextSetOCDrawEnumType(context, static_cast<PDOCDrawEnumType>(5));
  EXPECT_EQ(PDOCContextGetChangeCount(context), count);
  const PDOCG none[] = {nullptr};
  // With no groups there is nothing to set, so these two calls leave no trace: kind 0 appears once
  // in the log, at its end.
  PDOCContextSetOCGStates(context, none, nullptr);
  PDOCContextSetOCGStates(context, nullptr, nullptr);
  PDOCContextSetNonOCDrawing(context, true);
  PDOCContextSetIntent(context, nullptr);
  PDOCContextInit(context, kOCInitAllOff, nullptr, nullptr);
  const PDOCG groups[] = {a_, nullptr};
  // One group without any states is an error. It is still announced as w0 and closed as d0!.
  EXPECT_RAISES(kErrBadParameter, PDOCContextSetOCGStates(context, groups, nullptr));
  // The callbacks must go before the test ends, or contexts changed later would still write to the
  // log.
  KVExtensionMgrUnregisterNotification(kPDOCContextWillChange, nullptr, will_proc, nullptr);
  KVExtensionMgrUnregisterNotification(kPDOCContextDidChange, nullptr, did_proc, nullptr);
  EXPECT_EQ(heard, "w1d1w2d2w3d3w4d4w0d0!");
}

}  // namespace
}  // namespace zolf::test
