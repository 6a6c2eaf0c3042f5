#include "document/pages/page.h"
#include "interactive/navigation/threads.h"
#include "interactive/show_object.h"
#include "io/files/path_name.h"
#include "values/text/text_ptr.h"
#include "zolf/errors.h"
#include "zolf/file_sys_record.h"

namespace zolf::test {
namespace {

using ThreadTest = DocumentTest;

// The disk, whose reads end with the user's stop once `stopped` is set.
KSFileSysRec disk;
bool stopped = false;

size_t ReadUnlessStopped(void* buffer, size_t size, size_t count, KSMDFile file,
                         KSErrorCode* error) {
  if (!stopped) return disk.read(buffer, size, count, file, error);
  *error = kErrUserStop;
  return 0;
}

TEST_F(ThreadTest, BeadsKeepTheirRingAndTheirPages) {
  const PDDoc doc = Open(FlatPdf(2));
  const SmartPDPage first_page(doc, 0), second_page(doc, 1);
  const PDThread thread = PDThreadNew(doc), other = PDThreadNew(doc);
  PDDocAddThread(doc, kPDLastThread, thread);
  PDDocAddThread(doc, kPDBeforeFirstThread, other);
  EXPECT_EQ(PDDocGetThreadIndex(doc, thread), 1);
  PDThreadSetInfoKSText(thread, TextFromUtf8("Title").get(), TextFromUtf8("abc").get());
  EXPECT_EQ(PDThreadGetInfo(thread, "Title", nullptr, 0), 3);

  const KSFixedRect rect = Rect(1, 2, 3, 4);
  PDBead beads[4];
  for (PDBead& bead : beads) bead = PDBeadNew(first_page, &rect);
  for (int i = 1; i < 4; ++i) PDBeadInsert(beads[i - 1], beads[i]);
  PDThreadSetFirstBead(thread, beads[0]);
  PDBeadSetPage(beads[3], second_page);
  EXPECT_EQ(first_page->dict.FindArray(atoms::B).size(), 3);
  EXPECT_EQ(SmartPDPage(PDBeadAcquirePage(beads[3], doc)).get(), second_page.get());
  EXPECT_EQ(PDBeadGetIndex(beads[3]), 3);

  PDDocThreadsSetBeadThreads(doc);
  PDBeadDestroy(beads[2]);
  EXPECT_EQ(PDThreadGetFirstBead(thread), beads[0]);
  PDBeadDestroy(beads[0]);
  EXPECT_EQ(PDThreadGetFirstBead(thread), beads[1]);
  EXPECT_EQ(PDBeadGetPrev(beads[1]), beads[3]);

  EXPECT_RAISES(kErrBadParameter, PDDocRemoveThread(doc, 2));
  EXPECT_RAISES(kErrBadThread, PDDocAddThread(doc, 0, CosValue::Int(1)));
  PDDocRemoveThread(doc, 1);
  PDDocRemoveThread(doc, 0);
  EXPECT_TRUE(second_page->dict.FindArray(atoms::B).empty());
  EXPECT_FALSE(doc->catalog.Has(atoms::Threads));
}

// A place before the first, and what is no thread, are refused after the addition is announced,
// and leave the document without a list of threads.
TEST_F(ThreadTest, AnAdditionThatFailsIsAnnouncedAndChangesNothing) {
  const PDDoc doc = Open(FlatPdf(1));
  int announced = 0;
  const Listener added(
      kPDDocDidAddThread, [](PDDoc, CosObj, void* count) { ++*static_cast<int*>(count); },
      &announced);
  EXPECT_RAISES(kErrArrayBoundsClass4, PDDocAddThread(doc, -3, PDThreadNew(doc)));
  EXPECT_EQ(announced, 1);
  EXPECT_RAISES(kErrBadThread, PDDocAddThread(doc, kPDLastThread, CosValue::Int(1)));
  EXPECT_EQ(announced, 2);
  EXPECT_FALSE(doc->catalog.Has(atoms::Threads));
}

// Keys that the Roman script cannot hold are kept apart, each with its own value, and stand as
// their UTF-8 bytes, so a host finds them by those.
TEST_F(ThreadTest, InfoKeysInAnotherScriptStayApart) {
  const PDThread thread = PDThreadNew(Open(FlatPdf(1)));
  const char* const keys[] = {"Заг", "Зав", "Заг 1", "Заг 2", "Title"};
  for (const char* key : keys)
    PDThreadSetInfoKSText(thread, TextFromUtf8(key).get(), TextFromUtf8(key).get());
  EXPECT_EQ(CosDict(thread).FindDict(atoms::I).Count(), 5);
  for (const char* key : keys) {
    const TextPtr value = TextFromUtf8("");
    PDThreadGetInfoKSText(thread, TextFromUtf8(key).get(), value.get());
    EXPECT_EQ(Utf8Of(value.get()), std::string_view(key));
    EXPECT_EQ(PDThreadGetInfo(thread, key, nullptr, 0), std::ssize(PdfStringOf(value.get())))
        << key;
  }
}

// A new bead's entries are written in the order they are made: page, rectangle, then its ring.
TEST_F(ThreadTest, ANewBeadIsWrittenPageFirst) {
  const SmartPDPage page(Open(FlatPdf(1)), 0);
  const KSFixedRect rect = Rect(1, 2, 3, 4);
  std::string keys;
  CosObjEnum(
      PDBeadNew(page, &rect),
      [](CosObj key, CosObj, void* keys) {
        *static_cast<std::string*>(keys) += KSAtomGetString(CosNameValue(key));
        return KSBool{true};
      },
      &keys);
  EXPECT_EQ(keys, "PRVN");
}

TEST_F(ThreadTest, ARingThatMissesItsStartEnds) {
  const PDDoc doc = Open(FlatPdf(
      1, "p", "/Threads[4 0 R]",
      {"<</F 5 0 R>>", "<</N 6 0 R/P 3 0 R/R[0 0 1 1]>>", "<</N 6 0 R/P 3 0 R/R[0 0 1 1]>>"}));
  EXPECT_FALSE(PDThreadIsValid(PDBeadGetThread(ObjectOf(doc, 5))));
  EXPECT_TRUE(PDDocThreadsNeedPageBeads(doc));
  for (int i = 0; i < 2; ++i) PDDocThreadsAddPageBeads(doc);
  EXPECT_EQ(ObjectOf(doc, 3).FindArray(atoms::B).size(), 2);
  PDDocRemoveThread(doc, 0);
  EXPECT_EQ(PDDocGetNumThreads(doc), 0);
}

// Whether the pages lack their beads is read from the first thread: a thread that cannot be read
// needs them, but the user's stop is passed on.
TEST_F(ThreadTest, AStopWhileAskingWhetherPagesNeedTheirBeadsIsPassedOn) {
  disk = *KSGetDefaultFileSys();
  static KSFileSysRec files = disk;
  files.read = ReadUnlessStopped;
  // The thread lies far from what the opening reads.
  const std::string padding = "(" + std::string(1 << 20, 'x') + ")";
  const std::string path = Write(FlatPdf(
      1, "p", "/Threads[5 0 R]",
      {padding, "<</F 6 0 R>>", "<</T 5 0 R/N 6 0 R/V 6 0 R/P 3 0 R/R[0 0 1 1]>>", padding}));
  stopped = false;
  const PDDoc doc =
      PDDocOpen(PathName::FromString(path.c_str()).GetKSPathName(), &files, nullptr, false);
  stopped = true;
  const ScopeExit resume([] { stopped = false; });
  EXPECT_RAISES(kErrUserStop, PDDocThreadsNeedPageBeads(doc));
  stopped = false;
  EXPECT_TRUE(PDDocThreadsNeedPageBeads(doc));
  PDDocClose(doc);
}

TEST_F(ThreadTest, DamagedEntriesAreReported) {
  const PDDoc doc = Open(FlatPdf(1, "p", "/Threads[4 0 R 5 0 R]",
                                 {"<</F 6 0 R>>", "7", "<</N 6 0 R/V 6 0 R/P 3 0 R/R[0 0 1]>>"}));
  EXPECT_EQ(PDDocGetNumThreads(doc), 2);
  EXPECT_TRUE(CosObjEqual(PDDocGetThread(doc, 1), kCosNullObj));
  EXPECT_EQ(PDDocGetThreadIndex(doc, ObjectOf(doc, 4)), 0);
  EXPECT_RAISES(kErrBadThread, PDDocGetThreadIndex(doc, PDThreadNew(doc)));
  EXPECT_RAISES(kErrBadThread, PDThreadGetFirstBead(CosValue::Int(3)));
  EXPECT_RAISES(kErrBadBead, PDBeadFromCosObj(CosValue::Int(3)));
  KSFixedRect rect;
  EXPECT_RAISES(kErrInvalidObject, PDBeadGetRect(ObjectOf(doc, 6), &rect));
}

// What the thread functions pass over stays in the document's log, with where it was met.
TEST_F(ThreadTest, WhatIsPassedOverIsLogged) {
  const PDDoc doc = Open(FlatPdf(1, "p", "/Threads[4 0 R 5 0 R]",
                                 {"<</F 6 0 R>>", "7", "<</N 6 0 R/V 6 0 R/P 3 0 R/R[0 0 1 1]>>"}));
  EXPECT_TRUE(CosObjEqual(PDDocGetThread(doc, 0), ObjectOf(doc, 4)));
  EXPECT_EQ(PDDocErrLogCount(doc), 0);
  EXPECT_TRUE(CosObjEqual(PDDocGetThread(doc, 1), kCosNullObj));
  EXPECT_TRUE(CosObjEqual(PDDocGetThread(doc, 2), kCosNullObj));
  // A bead whose page is in no page tree has no page, which is no failure.
  const CosDict stray = ObjectOf(doc, 6);
  stray.Put(atoms::P, CosDict::New(doc->cos, CosKind::kIndirect));
  EXPECT_EQ(PDBeadAcquirePage(stray, doc), nullptr);
  ASSERT_EQ(PDDocErrLogCount(doc), 2);
  for (const int32_t index : {0, 1}) {
    const LoggedError logged = LoggedAt(doc, index);
    EXPECT_EQ(logged.code, kErrBadThread);
    EXPECT_EQ(logged.text.rfind("HANDLER threads.cpp line ", 0), 0u) << logged.text;
  }
}

}  // namespace
}  // namespace zolf::test
