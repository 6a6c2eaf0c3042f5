/*
 * Builds small PDFs whose object 6 is an action or an item, runs the action calls on it, and
 * compares the outcome as text from ShowObject. The fixture opens the document, and its helpers
 * copy an action into another document or count the visits of a walk along its chain. Later tests
 * register handler records of their own or set the assert hook of the thread. Both outlast a
 * single call, so these tests keep records and counters in static variables, reset them at the
 * start, and some clear the interactive layer's slots at the end.
 */
#include "interactive/actions/action.h"

#include "document/pages/page.h"
#include "interactive/actions/handlers.h"
#include "interactive/show_object.h"
#include "runtime/thread.h"

namespace zolf::test {
namespace {

using namespace std::string_literals;

class ActionTest : public DocumentTest {
 protected:
  // Three pages, which are the objects 3 to 5; the result is object 6.
  CosDict OpenAction(const Strings& objects, const std::string& catalog = "") {
    doc_ = Open(FlatPdf(3, "p", catalog, objects));
    return ObjectOf(doc_, 6);
  }

  // What arrives in `target`, or "" if nothing can.
  static std::string Transfer(PDAction action, PDDoc target) {
    // The copied data is destroyed only when the function returns, after the pasted action has
    // been turned into text. An empty result thus means that PDActionCanPaste refused, not that a
    // paste failed.
    const PDActionClipboardData data = PDActionCopy(action);
    const ScopeExit destroy([&] { PDActionDestroyClipboardData(data); });
    return PDActionCanPaste(target, data) ? ShowObject(PDActionPaste(target, data)) : "";
  }

  static std::pair<bool, int> Walk(PDAction action) {
    int visits = 0;
    // The visitor's answer is true at each visit, so a false `finished` comes from the walk
    // itself: a loop, the depth limit or something that is no action.
    const bool finished = PDActionEnum(action, [&](PDAction) { return ++visits > 0; });
    return {finished, visits};
  }

  PDDoc doc_ = nullptr;
};

TEST_F(ActionTest, AnItemHasADestinationOrAnAction) {
  // With both entries present the destination wins. Setting a dictionary then writes /A and drops
  // /Dest, setting a name does the reverse, and a number is refused before anything changes.
  const CosDict item = OpenAction({"<</Dest(here)/A 7 0 R>>", "<</S/URI>>"});
  EXPECT_EQ(ShowObject(PDItemGetAction(item)), "(here)");
  EXPECT_EQ(PDActionGetSubtype(PDItemGetAction(item)), atoms::GoTo);
  EXPECT_RAISES(kErrBadAction, PDItemSetAction(item, CosValue::Int(1)));
  PDItemSetAction(item, ObjectOf(doc_, 7));
  EXPECT_EQ(ShowObject(item), "{A={S=URI}}");
  PDItemSetAction(item, CosValue::Name(atoms::X));
  EXPECT_EQ(ShowObject(item), "{Dest=X}");
  EXPECT_RAISES(kErrBadAction, PDActionFromCosObj(item));
  EXPECT_EQ(PDActionGetSubtype(item), KSAtomNull);
}

TEST_F(ActionTest, ADestinationInAnotherDocumentNamesItsFile) {
  const PDDoc doc = Open(FlatPdf(1));
  const PDDoc other = Open(FlatPdf(2));
  const auto action_for = [&](PDDoc target, int32_t number) {
    const SmartPDPage page(target, number);
    return ShowObject(
        PDActionNewFromDest(doc, PDViewDestCreate(doc, page, atoms::Fit, nullptr, 0), target));
  };
  // Within one document the destination keeps a reference to the page. For another document it
  // holds the page's index, here 1, and the file is named beside it.
  EXPECT_EQ(action_for(doc, 0), "{D=[@p0 Fit] S=GoTo}");
  EXPECT_EQ(action_for(other, 1), "{D=[1 Fit] F={F=(2.pdf) Type=Filespec} S=GoToR}");
}

TEST_F(ActionTest, HostileChainsEnd) {
  // Object 6 names itself as its next action, so the walk stops after one visit.
  EXPECT_EQ(Walk(OpenAction({"<</S/URI/Next 6 0 R>>"})), std::pair(false, 1));
  EXPECT_RAISES(kErrBadAction, Walk(OpenAction({"<</S/URI/Next 1>>"})));

  Strings deep, shared;
  // `deep` is a chain of 200 actions, each leading to the next object, and the walk gives up after
  // 101 visits. In `shared` each of 45 actions names the same successor twice, so the paths double
  // at each level and the last object would be reached 2^45 times. Without a bound on the whole
  // walk this test would not end.
  for (int number = 7; number < 207; ++number) {
    const std::string next = std::to_string(number) + " 0 R ";
    deep.push_back("<</S/URI/Next " + next + ">>");
    if (shared.size() < 45) shared.push_back("<</S/URI/Next[" + next + next + "]>>");
  }
  shared.push_back("<</S/URI>>");
  EXPECT_EQ(Walk(OpenAction(deep)), std::pair(false, 101));
  EXPECT_FALSE(Walk(OpenAction(shared)).first);
}

// Copying what is no action copies nothing, and the client's mistake is told to the assert hook.
TEST_F(ActionTest, CopyingWhatIsNoActionIsReported) {
  // The hook is a plain function pointer, so its lambda can capture nothing and has to write to a
  // static list.
  static Strings heard;
  heard.clear();
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  const CosDict no_subtype = OpenAction({"<</D[3 0 R/Fit]>>"});
  EXPECT_EQ(Walk(ObjectOf(doc_, 6)), std::pair(false, 0));
  EXPECT_EQ(PDActionCopy(CosValue::Int(1)), nullptr);
  const PDActionClipboardData data = PDActionCopy(OpenAction({"<</S/URI/URI(a)>>"}));
  EXPECT_NE(data, nullptr);
  PDActionDestroyClipboardData(data);
  current_thread->globals->assert_hook = nullptr;
  // Asked after the hook is gone, so a report from this call would not count towards the two
  // expected below.
  EXPECT_FALSE(PDActionCanCopy(no_subtype));
  EXPECT_EQ(heard, Strings(2, "PDActionIsValid(pdac) && fEnum"));
}

TEST_F(ActionTest, ActionsTravelToAnotherDocument) {
  const std::string file = "F={F=(a.pdf) Type=Filespec UF=(a.pdf)}";
  // Each case gives the entries of object 6 and the text of the pasted action, or "" where pasting
  // is refused. Page references are carried over by index: 4 0 R is the second page and becomes
  // @q1, while 5 0 R is the third, which the two-page target lacks. The text with a zero byte
  // needs the `s` suffix, since a plain literal would end at that byte.
  const std::pair<std::string, std::string> cases[] = {
      {"/S/GoTo/D[4 0 R/XYZ null 700.5 null]", "{D=[@q1 XYZ null 700.5 null] S=GoTo}"},
      {"/S/GoTo/D[5 0 R/Fit]", ""},
      {"/S/GoTo/D[4 0 R/FitH null]", ""},
      {"/S/GoTo/D[4 0 R/FitR 1 2 3 4 5]", ""},
      {"/S/GoTo/D<FEFF0041>", "{D=(\xFE\xFF\0A) S=GoTo}"s},
      {"/S/GoToR/D/There/F(a.pdf)/NewWindow true", "{D=There " + file + " NewWindow=true S=GoToR}"},
      {"/S/GoToR/D[0/Fit]", ""},
      {"/S/GoToE/D[1/Fit]/T<</R/P/T<</R/C/P 1/A(n)>>>>",
       "{D=[1 Fit] S=GoToE T={R=P T={A=(n) P=1 R=C}}}"},
      // The page is one of the embedded file's, which may have more pages than the target.
      {"/S/GoToE/D[2/Fit]/T<</R/P>>", "{D=[2 Fit] S=GoToE T={R=P}}"},
      {"/S/GoToE/D(d)/T<</R/P/T<</R/X>>>>", "{D=(d) S=GoToE}"},
      {"/S/Hide/T[(a)]/H false", "{H=false S=Hide T=(a)}"},
      {"/S/Hide/T[(a)3 0 R]", ""},
      {"/S/Launch/F(a.pdf)", "{" + file + " S=Launch}"},
      {"/S/Launch/F<</FS/URL/F(u)>>", "{F={F=(u) FS=URL Type=Filespec UF=(u)} S=Launch}"},
      {"/S/URI/URI(u)/Next[<</S/Named/N/A>><</S/Named/N/B>>]",
       "{Next={N=A Next={N=B S=Named} S=Named} S=URI URI=(u)}"},
      {"/S/URI/Next<</S/JavaScript>>", ""},
  };
  const PDDoc target = Open(FlatPdf(2, "q"));
  for (const auto& [entries, expected] : cases) {
    EXPECT_EQ(Transfer(OpenAction({"<<" + entries + ">>"}), target), expected) << entries;
  }
}

TEST_F(ActionTest, APasteThatCannotBeDoneRaisesTheBareNumberOfABadParameter) {
  // The error is expected without its upper 16 bits, so comparing with kErrBadParameter itself
  // would fail.
  constexpr KSErrorCode kCannotPaste = kErrBadParameter & 0xFFFF;
  const PDActionClipboardData data = PDActionCopy(OpenAction({"<</S/GoTo/D[5 0 R/Fit]>>"}));
  const ScopeExit destroy([&] { PDActionDestroyClipboardData(data); });
  const PDDoc target = Open(FlatPdf(2, "q"));
  EXPECT_RAISES(kCannotPaste, PDActionPaste(target, data));
  EXPECT_RAISES(kCannotPaste, PDActionPaste(target, nullptr));
  const PDActionHandler built_in = PDActionLookupHandler(atoms::GoTo);
  // The handler is called directly here, past the checks of PDActionPaste, and must raise the same
  // number for missing data.
  EXPECT_RAISES(kCannotPaste, built_in->Paste(built_in, target, nullptr));
}

TEST_F(ActionTest, ThreadsAreFoundAgainByTitle) {
  // Object 7 is the thread, with the beads 8 and 9 in a ring. The action points to bead 9, the
  // second, which is why its copy says B=1 where the thread is not found.
  const Strings objects = {"<</S/Thread/D 7 0 R/B 9 0 R>>",
                           "<</I<</Title(Intro)>>/F 8 0 R/Tag(t)>>",
                           "<</T 7 0 R/N 9 0 R/R[0 0 1 1]>>", "<</N 8 0 R/R[0 0 1 1]/Tag(b)>>"};
  const PDAction action = OpenAction(objects, "/Threads[7 0 R]");
  EXPECT_EQ(Transfer(action, Open(FlatPdf(3, "q", "/Threads[7 0 R]", objects))),
            "{B=@b D=@t S=Thread}");
  EXPECT_EQ(Transfer(action, Open(FlatPdf(1))), "{B=1 D=(Intro) S=Thread}");

  // A document without the thread turns the copy into one that names it by its title for good.
  const PDActionClipboardData data = PDActionCopy(action);
  const ScopeExit destroy([&] { PDActionDestroyClipboardData(data); });
  EXPECT_EQ(ShowObject(PDActionPaste(Open(FlatPdf(1)), data)), "{B=1 D=(Intro) S=Thread}");
  const PDDoc with_thread = Open(FlatPdf(3, "q", "/Threads[7 0 R]", objects));
  // The bead's index is still resolved, from 1 to @b, but the thread stays a title although this
  // document has it.
  EXPECT_EQ(ShowObject(PDActionPaste(with_thread, data)), "{B=@b D=(Intro) S=Thread}");
}

TEST_F(ActionTest, LayerStatesStayInTheirDocument) {
  const PDAction action = OpenAction(
      {"<</S/SetOCGState/State[/ON 8 0 R 7 0 R/OFF 3 0 R]>>", "<</Tag(a)>>", "<</Tag(b)>>"},
      "/OCProperties<</OCGs[7 0 R 8 0 R]/D<<>>>>");
  // The pasted state lists the layers as a, b, though the source has b first. The page under /OFF
  // is no layer, so it goes and /OFF with it, and PreserveRB is written out although the source
  // has none.
  EXPECT_EQ(Transfer(action, doc_), "{PreserveRB=true S=SetOCGState State=[ON @a @b]}");
  const PDActionClipboardData data = PDActionCopy(action);
  // The source is closed first, so the refusal has to come from the copied data without its
  // document.
  PDDocClose(doc_);
  EXPECT_FALSE(PDActionCanPaste(Open(FlatPdf(1)), data));
  PDActionDestroyClipboardData(data);
}

TEST_F(ActionTest, AHostTakesASubtypeOver) {
  static int destroyed;
  // Registration keeps the address of the record, as PDActionLookupHandler shows, so a record must
  // outlive the test body.
  static PDActionHandlerRec full, brief;
  destroyed = 0;
  full = {.size = sizeof full,
          .GetType = [](PDActionHandler) { return atoms::URI; },
          .CanCopy = [](PDActionHandler, PDAction) -> KSBool { return true; },
          .Destroy = [](PDActionHandler) { ++destroyed; }};
  brief = full;
  // The size ends just before CanCopy. The function is still set in the record, but must be
  // treated as absent, which makes PDActionCanCopy false below.
  brief.size = offsetof(PDActionHandlerRec, CanCopy);

  const PDAction action = OpenAction({"<</S/URI/URI(u)>>"});
  const PDActionClipboardData earlier = PDActionCopy(action);
  PDRegisterActionHandler(&full);
  EXPECT_TRUE(PDActionCanCopy(action));
  PDRegisterActionHandler(&brief);
  // Registering `brief` for the same subtype destroys `full` once.
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(PDActionCanCopy(action));
  // Data copied before either registration can still be pasted after the handler of its subtype
  // has been replaced twice.
  EXPECT_EQ(ShowObject(PDActionPaste(doc_, earlier)), "{S=URI URI=(u)}");
  PDActionDestroyClipboardData(earlier);
}

TEST_F(ActionTest, APastedChainSkipsWhatAHandlerMadeThatIsNoAction) {
  static PDActionHandlerRec named;
  // Copy returns null and Paste a null object, so the middle action of the chain disappears. The
  // action behind it is lost too: the result has no /Next.
  named = {.size = sizeof named,
           .GetType = [](PDActionHandler) { return atoms::Named; },
           .CanCopy = [](PDActionHandler, PDAction) -> KSBool { return true; },
           .Copy = [](PDActionHandler, PDAction) -> void* { return nullptr; },
           .Paste = [](PDActionHandler, PDDoc, void*) -> PDAction { return kCosNullObj; }};
  static int reports;
  reports = 0;
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) { ++reports; };
  const ScopeExit unhook([] { current_thread->globals->assert_hook = nullptr; });

  PDRegisterActionHandler(&named);
  const PDActionClipboardData data =
      PDActionCopy(OpenAction({"<</S/URI/URI(a)/Next[<</S/Named/N/X>><</S/URI/URI(b)>>]>>"}));
  EXPECT_EQ(ShowObject(PDActionPaste(doc_, data)), "{S=URI URI=(a)}");
  // Neither end of the two links around the gap is an action.
  EXPECT_EQ(reports, 2);
  PDActionDestroyClipboardData(data);
  ThreadSlots().Clear(Layer::kInteractive);
}

TEST_F(ActionTest, EveryRegistrationEndsInOneDestroyNewestFirst) {
  static std::string destroyed;
  static PDActionHandlerRec uri, named;
  destroyed.clear();
  // `named` is a copy of `uri` and shares this function, which tells them apart by address.
  uri = {.size = sizeof uri,
         .GetType = [](PDActionHandler) { return atoms::URI; },
         .Destroy = [](PDActionHandler handler) { destroyed += handler == &uri ? "U" : "N"; }};
  named = uri;
  named.GetType = [](PDActionHandler) { return atoms::Named; };

  PDRegisterActionHandler(&uri);
  PDRegisterActionHandler(&named);
  PDRegisterActionHandler(&uri);
  EXPECT_EQ(destroyed, "U");
  EXPECT_EQ(PDActionLookupHandler(atoms::URI), &uri);
  ThreadSlots().Clear(Layer::kInteractive);
  // The second registration of `uri` destroyed the first, which gave "U". Clearing the slots
  // destroys the rest from the newest, `uri` and then `named`, which adds "UN".
  EXPECT_EQ(destroyed, "UUN");
}

}  // namespace
}  // namespace zolf::test
