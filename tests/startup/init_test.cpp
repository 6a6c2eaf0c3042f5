#include <pthread.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "color/catalog.h"
#include "crypto/random.h"
#include "runtime/atoms.h"
#include "runtime/format_names.h"
#include "runtime/hft.h"
#include "runtime/notifications.h"
#include "runtime/setup.h"
#include "runtime/thread.h"
#include "startup/optional_modules.h"
#include "support/failing_allocator.h"
#include "support/files.h"
#include "support/library.h"
#include "zolf/security.h"

namespace zolf {
namespace {

TEST(Init, ChecksTheRecordOnEveryCall) {
  ZolfInitData data = test::InitData();
  for (const bool started : {true, false}) {
    if (!started) test::StopLibrary();
    data.size = 80;
    EXPECT_EQ(ZolfInit(&data), kErrBadParameter);
    EXPECT_EQ(ZolfInit(nullptr), kErrBadParameter);
  }
  data.size = 137;
  EXPECT_EQ(ZolfInit(&data), kErrBadParameter);
  EXPECT_EQ(ZolfGetInitCount(), 0u);
  EXPECT_EQ(ZolfGetCoreHFT(), nullptr);

  data.size = 81;
  data.fontLibraryPathB = reinterpret_cast<const KSUTF16*>(1);  // not covered whole, so not read
  EXPECT_EQ(ZolfInit(&data), kNoError);
  EXPECT_NE(data.resourceModule, nullptr);
}

// A host that started the rest with ZolfInitFriends still gives the companions a record that this
// library knows; later starts may come from newer hosts.
TEST(Init, ChecksTheRecordThatStartsTheCompanions) {
  test::StopLibrary();
  ZolfInitData data = test::InitData();
  const ZolfBaseClient base{};
  ASSERT_EQ(ZolfInitFriends(&data, &base), kNoError);
  data.size = sizeof data + 1;
  EXPECT_EQ(ZolfInit(&data), kErrBadParameter);
  EXPECT_EQ(ZolfGetInitCount(), 1u);

  data.size = sizeof data;
  ASSERT_EQ(ZolfInit(&data), kNoError);
  data.size = sizeof data + 1;
  EXPECT_EQ(ZolfInit(&data), kNoError);
  ZolfTerm();
  ZolfTerm();
  ZolfTermFriends();
  EXPECT_EQ(ZolfGetInitCount(), 0u);
}

// A module that a host names for resources serves until the last stop; a later start that names
// none is told of the library's own.
TEST(Init, AHostsResourceModuleLastsUntilTheLastStop) {
  ZolfInitData own = test::InitData();
  test::StopLibrary();
  ASSERT_EQ(ZolfInit(&own), kNoError);
  static int host_module;
  ZolfInitData host = test::InitData();
  host.resourceModule = &host_module;
  test::RestartLibrary(host);
  ZolfInitData nested = test::InitData();
  ASSERT_EQ(ZolfInit(&nested), kNoError);
  ZolfTerm();
  EXPECT_EQ(nested.resourceModule, nullptr) << "only the first start is told";
  ZolfInitData later = test::InitData();
  test::StopLibrary();
  ASSERT_EQ(ZolfInit(&later), kNoError);
  EXPECT_EQ(later.resourceModule, own.resourceModule);
}

TEST(Init, NestsAndIgnoresAStopOnAThreadThatHasNotStarted) {
  static int quits;
  quits = 0;
  Subscribe(
      kKVAppWillQuit, +[](void*) { ++quits; });
  const KSAtom atom = Intern("kept until the last shut-down");
  {
    const test::StartedLibrary nested;
    EXPECT_EQ(ZolfGetInitCount(), 2u);
    std::thread(ZolfTerm).join();
    std::thread([] { const test::StartedLibrary other; }).join();
  }
  EXPECT_EQ(AtomName(atom), "kept until the last shut-down");
  EXPECT_EQ(quits, 0);
  test::RestartLibrary(test::InitData());
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(FindAtom("kept until the last shut-down"));
}

// Every stop, nested or on another thread, lets the next draw come from a fresh seed, and from the
// procedure that the host registered by then.
TEST(Init, EveryStopLetsTheNextDrawBeSeededAnew) {
  static std::string seeds;
  const auto draw = [] { RandomBytes<16>(); };
  ZolfLibraryRegisterRNG([](uint32_t size, uint8_t* bytes) {
    seeds += 'a';
    std::fill_n(bytes, size, 1);
  });
  draw();
  draw();
  EXPECT_EQ(seeds, "a");
  { const test::StartedLibrary nested; }
  draw();
  EXPECT_EQ(seeds, "aa");
  ZolfLibraryRegisterRNG([](uint32_t size, uint8_t* bytes) {
    seeds += 'b';
    std::fill_n(bytes, size, 2);
  });
  draw();
  EXPECT_EQ(seeds, "aa") << "a generator that exists is kept";
  std::thread([] { const test::StartedLibrary other; }).join();
  draw();
  EXPECT_EQ(seeds, "aab");
  ZolfLibraryRegisterRNG(nullptr);
  KSCryptTerm();
}

TEST(Init, CopiesTheHostsFoldersInFrontOfTheSystems) {
  const KSUTF16* const folders[] = {u"/fonts/\u00e9"};
  ZolfInitData data = test::InitData(kZolfInitNoDefaultFolders);
  data.resourceFolders = folders;
  data.resourceFolderCount = 1;
  test::RestartLibrary(data);
  ASSERT_EQ(CurrentSetup().resource_folders.size(), 1u);
  EXPECT_EQ(CurrentSetup().resource_folders[0].path, "/fonts/\xC3\xA9");
}

// The colour engine is the process's, so a later thread's record neither adds folders nor takes
// them away.
TEST(Init, EveryThreadFindsTheProfilesOfTheFirstRecordsFolders) {
  const test::TempFolder folder, other;
  const auto press = kce::Profile::Press();
  test::WriteFile(folder / "press.icc", AsChars(press->Data()));
  const auto from_host_file = [&] {
    return !kce::ProfileFromDescription(press->description())->is_press();
  };
  const std::u16string path = std::filesystem::path(folder.path()).u16string();
  const std::u16string other_path = std::filesystem::path(other.path()).u16string();
  const KSUTF16* const folders[] = {path.c_str()};
  const KSUTF16* const other_folders[] = {other_path.c_str()};
  ZolfInitData data = test::InitData();
  data.colorProfileFolderCount = 1;
  data.colorProfileFolders = folders;
  test::RestartLibrary(data);
  EXPECT_TRUE(from_host_file());

  data.colorProfileFolders = other_folders;
  for (const ZolfInitData& later : {test::InitData(), data}) {
    std::thread([&] {
      const test::StartedLibrary library(later);
      EXPECT_TRUE(from_host_file());
    }).join();
  }
  test::RestartLibrary(test::InitData());
  EXPECT_FALSE(from_host_file());
}

TEST(Init, EightThreadsShareAtomsClientsAndTheHostsAllocator) {
  test::StopLibrary();
  test::FailingAllocator allocator;
  const ZolfMemProcs procs = allocator.procs();
  ZolfInitData data = test::InitDataWithMemory(procs);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([data] {
      const test::StartedLibrary library(data);
      std::atomic<int> heard = 0;
      const auto count = +[](void* counter) { ++*static_cast<std::atomic<int>*>(counter); };
      Subscribe(kPDPageDirectDrawToPlatform, count, &heard);
      for (int n = 0; n < 2000; ++n) {
        const std::string name = "name " + std::to_string(n);
        EXPECT_EQ(AtomName(Intern(name)), name);
        if (n % 100 == 0) Broadcast(kPDPageDirectDrawToPlatform);
      }
      EXPECT_NE(KSGetHFTByNameAndVersion(atoms::PDModel, 0), nullptr);
      Unsubscribe(kPDPageDirectDrawToPlatform, count, &heard);
      EXPECT_GE(heard, 20);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_GT(allocator.requests(), 0);
  EXPECT_EQ(allocator.live_blocks(), 0);
}

uint32_t SerialOfANewThread() {
  uint32_t serial = 0;
  std::thread([&] {
    const test::StartedLibrary library;
    serial = KSGetThreadSerialNumber();
  }).join();
  return serial;
}

TEST(Init, AWorkerGetsTheGlobalsButNotTheFrames) {
  const uint32_t before = SerialOfANewThread();
  uint32_t key = 0;
  void* block = ZolfInitThreadLocalData(&key, 16);
  EXPECT_EQ(ZolfInitThreadLocalData(&key, 64), block);
  KSSetConfiguration(atoms::Subproduct, block);
  const KSScopedFrame frame;
  const uint32_t serial = KSGetThreadSerialNumber();
  std::thread([&, context = KSThreadContextCapture()] {
    KSThreadContextApply(context);
    EXPECT_EQ(KSGetThreadSerialNumber(), serial);
    EXPECT_EQ(KSGetConfiguration(atoms::Subproduct), block);
    EXPECT_EQ(pthread_getspecific(key), block);
    EXPECT_THROW(KSRaise(kErrInternal), _miExceptionInfo);
    KSThreadContextFree(context);
  }).join();
  EXPECT_EQ(KSGetConfiguration(atoms::Subproduct), block);
  // The worker was not counted among the threads.
  EXPECT_EQ(SerialOfANewThread(), before + 1);
}

// A worker that makes a record of its own while it holds another thread's globals is counted as
// the threads that start are, and once only.
TEST(Init, AWorkerIsCountedOnlyWhenItMakesItsOwnRecord) {
  const uint32_t before = SerialOfANewThread();
  std::thread([context = KSThreadContextCapture()] {
    KSThreadContextApply(context);
    EXPECT_EQ(KSThreadDataInit(), kNoError);
    KSThreadDataTerm();
    KSThreadContextFree(context);
  }).join();
  EXPECT_EQ(SerialOfANewThread(), before + 2);
}

// Subsetting and shaping load HarfBuzz when they first run; a started library that has done
// neither has not mapped it, nor GLib under it.
TEST(Init, LeavesTheShapingLibraryUnloaded) {
  std::ifstream maps("/proc/self/maps");
  ASSERT_TRUE(maps);
  std::string line;
  while (std::getline(maps, line)) EXPECT_EQ(line.find("libharfbuzz"), std::string::npos) << line;
}

// Form plug-ins look these names up before anything has made them: the keys, field types, states
// and font names of forms, and the catalog's key for the form.
constexpr std::string_view kFormNames =
    "_Off A AA AC IX Annotation Annots AP APRef AI AS Ascent ASCII85Decode AskForm AskFormURL BG "
    "BaseFont BBox B Border BC BS Button Btn CO C CanEdit CapHeight CA CC CheckBox Kids Ch "
    "CIDFontType0 CIDSystemInfo CL CoBO CoBo ComboBox Contents CoOb Courier-BoldOblique "
    "Courier-Bold Courier-Oblique Courier Cour CR CropBox Custom D Date DV DR DescendantFonts "
    "Descent Dest NeedAppearances DOS Dur DW Encoding EwhFileSys N R ID FDF Fields F Filter FP "
    "Flags ClrF SetF ClrFf Ff SetFf FlateDecode Font FontBBox FontDescriptor FontName Form "
    "FormType FRM FS FT General H Hand HeBO HeBo Helvetica-BoldOblique Helvetica-Bold "
    "Helvetica-Oblique Helvetica Helv HeOb Hid Hide I IF ImportData ItalicAngle JavaScript JS "
    "KaGo KaMi HeiseiKakuGo-W5-UniJIS-UCS2-H HeiseiMin-W3-UniJIS-UCS2-H HeiseiKakuGo-W5 "
    "HeiseiMin-W3 K LP LC Length Limits ListBox LL LR LZWDecode Mac MK Matrix MaxLen MediaBox E X "
    "U Multiple Name Names Next NP nKids Number Off On O Opt Ordering OH Page Pages Panose P "
    "Parent PDF Percent TP PP ProcSet Q RadioButton Rect Registry Rename ResetForm Resources RC "
    "RI Rotate SW S SetState Special Status StemV Style SubmitForm Subtype Supplement Symbol Symb "
    "DA T Template Templates $On Thumb Text TiBI TiBo TiIt Time Times-BoldItalic Times-Bold "
    "Times-Italic Times-Roman TiRo TI Trans TRef Tx Type0 Type1 Type UC TU UniJIS-UCS2-H UL Unix "
    "UR URL V $Vo VT W $Wa Widget XHeight XObject ZaDb ZapfDingbats";

// All of them are predefined, so a full start-up makes no atom and a host's first one is the first
// run-time number.
TEST(Init, MakesTheNamesOfFormsAtStart) {
  EXPECT_EQ(KSAtomGetCount(), kFirstRunTimeAtom);
  EXPECT_TRUE(KSAtomExistsForString(format_names::kFormKey, nullptr));
  std::istringstream names{std::string(kFormNames)};
  int count = 0;
  for (std::string name; names >> name; ++count) {
    EXPECT_TRUE(KSAtomExistsForString(name.c_str(), nullptr)) << name;
  }
  EXPECT_EQ(count, 213);
}

// Ostrel is stopped only when it started.
TEST(Init, StopsOstrelOnlyWhenItStarted) {
  struct StandInClient {
    int32_t refuses;
    int32_t stops;
  };
  for (const bool refuses : {true, false}) {
    StandInClient client{refuses, 0};
    EXPECT_EQ(startup::ZolfLoadOstrelFrom(ZOLF_STAND_IN_OSTREL, &client),
              refuses ? kErrInternal : kNoError);
    startup::ZolfUnloadOstrel();
    EXPECT_EQ(client.stops, refuses ? 0 : 1) << refuses;
  }
  StandInClient absent{false, 0};
  EXPECT_EQ(startup::ZolfLoadOstrelFrom(ZOLF_STAND_IN_OSTREL "/absent", &absent), kNoError);
  startup::ZolfUnloadOstrel();
  EXPECT_EQ(absent.stops, 0);
}

TEST(BuiltInTables, ServeTheirVersions) {
  const struct {
    const char* name;
    uint32_t asked;
    uint32_t served;
  } cases[] = {{"PDModel", 0xC0000, 0x800D0000},
               {"PDModel", 0x800C0000, 0x800D0000},
               {"PDModel", 0xE0000, kHFTNoVersion},
               {"PDModel", 0x800E0000, kHFTNoVersion},
               {"PDAlternatesPrivate", 0x800C0000, kHFTNoVersion},
               {"ZEZOvodPrivate", 5, kHFTNoVersion},
               {"ZEZOvodPrivate", 6, 0x80000},
               {"ExtPrint", 0x60000, 0x50000},
               {"Core", 0x80000000, kHFTNoVersion},
               {"Cos", 0, 0x90000},
               {"Cos", 0x90000, 0x90000},
               {"Cos", 0x90001, kHFTNoVersion}};
  for (const auto& [name, asked, served] : cases) {
    EXPECT_EQ(HFTGetVersion(KSGetHFTByNameAndVersion(Intern(name), asked)), served) << name;
  }
  EXPECT_RAISES(kErrUnfilledSelector, KSGetHFTByNameAndVersion(Intern("KestColorHFT"), 0)[12]());
  EXPECT_RAISES(kErrNotReplaceable, HFTReplaceEntry(ZolfGetCoreHFT(), 1, nullptr, 0));
}

// The cipher of the "Cos" table works the same both ways, so both ways are one procedure.
TEST(BuiltInTables, CosEncryptionAndDecryptionAreOneProcedure) {
  const HFT cos = KSGetHFTByNameAndVersion(Intern("Cos"), 0x90000);
  EXPECT_EQ(cos[36], cos[37]);
  EXPECT_EQ(cos[55], cos[56]);
  EXPECT_EQ(reinterpret_cast<void*>(&CosDecryptData), reinterpret_cast<void*>(&CosEncryptData));
  EXPECT_EQ(reinterpret_cast<void*>(&CosDecryptGetMaxKeyBytes),
            reinterpret_cast<void*>(&CosEncryptGetMaxKeyBytes));
}

}  // namespace
}  // namespace zolf
