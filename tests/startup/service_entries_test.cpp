// Procedures that plug-ins reach only through the function tables, called through their slots.

#include <string>
#include <utility>
#include <vector>

#include "color/profile.h"
#include "cos/new_document.h"
#include "cos/objects/object_services.h"
#include "document/color_preferences.h"
#include "document/document.h"
#include "document/flags.h"
#include "io/files/file.h"
#include "io/streams/memory_streams.h"
#include "runtime/atoms.h"
#include "runtime/hft.h"
#include "runtime/thread.h"
#include "support/library.h"
#include "zolf/color.h"
#include "zolf/document.h"
#include "zolf/file.h"
#include "zolf/file_sys.h"
#include "zolf/font.h"
#include "zolf/memory.h"
#include "zolf/page.h"
#include "zolf/page_edit.h"
#include "zolf/permissions.h"
#include "zolf/text.h"
#include "zolf/trees.h"

namespace zolf {
namespace {

HFT Table(const char* name, uint32_t version) {
  return KSGetHFTByNameAndVersion(KSAtomFromString(name), version);
}

HFT Tools() { return Table("RaroRudu", 0x800D0000); }

template <class Signature>
Signature* At(HFT table, int32_t selector) {
  return reinterpret_cast<Signature*>(table[selector]);
}

TEST(ServiceEntries, FileSystemsAndRanges) {
  const HFT support = Table("KestSupport", 0xA0000);
  const auto is_default = At<KSBool(KSFileSys)>(support, 124);
  EXPECT_EQ(At<KSFileSys()>(support, 120)(), KSGetSecondaryFileSys());
  EXPECT_TRUE(is_default(nullptr));
  EXPECT_TRUE(is_default(KSGetDefaultFileSys()));
  EXPECT_FALSE(is_default(KSGetRamFileSys()));

  File file = File::Temporary(nullptr);
  ASSERT_EQ(KSFileWrite(file.get(), "0123456789", 10), 10);
  const auto open_range = At<KSErrorCode(KSFile, uint64_t, KSFile*)>(support, 130);
  KSFile range = nullptr;
  EXPECT_NE(open_range(file.get(), 11, &range), kNoError);
  EXPECT_EQ(range, nullptr);
  ASSERT_EQ(open_range(file.get(), 4, &range), kNoError);
  EXPECT_EQ(KSFileGetEOF(range), 4);
  EXPECT_EQ(KSFileClose(range), kNoError);

  // A value class: none outside 2 to 14, one for 6, all bits for the rest.
  const auto value_class = At<int64_t(int32_t)>(support, 39);
  for (const auto& [value, expected] :
       {std::pair{1, int64_t{0}}, {2, -1}, {6, 1}, {14, -1}, {15, 0}, {INT32_MIN, 0}}) {
    EXPECT_EQ(value_class(value), expected) << value;
  }
}

// The units of these strings are big-endian.
TEST(ServiceEntries, UpperCaseInPlace) {
  const auto big_endian = [](std::u16string text) {
    for (char16_t& unit : text) unit = static_cast<char16_t>(unit << 8 | unit >> 8);
    return text;
  };
  std::u16string text = big_endian(u"abc\u00e9z1");
  const auto upper = At<char16_t*(char16_t*)>(Tools(), 11);
  EXPECT_EQ(upper(text.data()), text.data());
  EXPECT_EQ(text, big_endian(u"ABC\u00c9Z1"));
}

// Upper-casing one big-endian unit: the Latin-1 and fullwidth ranges by rule, the rest by table.
TEST(ServiceEntries, UpperCaseOfOneUnit) {
  const auto upper = At<char16_t(char16_t)>(Tools(), 10);
  const auto swap = [](char16_t unit) { return static_cast<char16_t>(unit << 8 | unit >> 8); };
  const std::pair<char16_t, char16_t> cases[] = {
      {u'a', u'A'},     {0x00E0, 0x00C0}, {0x00FE, 0x00DE}, {0x00F7, 0x00F7}, {0x00B5, 0x00B5},
      {0x00FF, 0x0178}, {0x03C2, 0x03C2}, {0x03B1, 0x0391}, {0x24D0, 0x24B6}, {0x2D00, 0x2D00},
      {0xFF5A, 0xFF3A}, {0xFF5B, 0xFF5B}, {0x01C4, 0x01C4}, {0x1F80, 0x1F88}, {u'1', u'1'}};
  for (const auto& [lower, expected] : cases) {
    SCOPED_TRACE(static_cast<int>(lower));
    EXPECT_EQ(upper(swap(lower)), swap(expected));
  }
}

TEST(ServiceEntries, SearchInBigEndianText) {
  const auto find = At<const char16_t*(const char16_t*, const char16_t*)>(Tools(), 9);
  const std::u16string text = u"\u0100b\u0100c";
  EXPECT_EQ(find(text.c_str(), u""), text.c_str());
  EXPECT_EQ(find(text.c_str(), u"\u0100c"), text.c_str() + 2);
  EXPECT_EQ(find(text.c_str(), u"\u0100cd"), nullptr);
  EXPECT_EQ(find(text.c_str(), u"\u0001"), nullptr);
}

TEST(ServiceEntries, IsZeroLooksOnlyAtTheValue) {
  const auto is_zero = At<KSBool(void*, int32_t)>(Tools(), 516);
  int anything = 0;
  EXPECT_TRUE(is_zero(nullptr, 0));
  EXPECT_TRUE(is_zero(&anything, 0));
  EXPECT_FALSE(is_zero(nullptr, -1));
  EXPECT_FALSE(is_zero(&anything, 1));
}

TEST(ServiceEntries, PreparedPasswords) {
  const auto prepare = At<void(const char16_t*, char**, int16_t)>(Table("KSExtra", 0x90000), 148);
  const auto prepared = [&](const char16_t* password, int16_t mode) {
    char* result = nullptr;
    prepare(password, &result, mode);
    std::string bytes = result ? result : "(none)";
    KSfree(result);
    return bytes;
  };
  EXPECT_EQ(prepared(u"I\u00ADX\u2168", 1), "IXIX");
  EXPECT_EQ(prepared(u"\u00E9", 1), "\xC3\xA9");
  EXPECT_EQ(prepared(nullptr, 1), "");
  prepare(u"x", nullptr, 1);
  EXPECT_EQ(prepared(u"\u00E9t\u00E9", 0), "\xE9t\xE9");
  EXPECT_EQ(prepared(std::u16string(300, u'a').c_str(), 0), std::string(254, 'a'));
}

// Entries that only tell the assert hook that they were called.
TEST(ServiceEntries, EntriesWithoutBehaviourTellTheAssertHook) {
  static std::vector<std::string> heard;
  heard.clear();
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  const HFT tools = Tools();
  EXPECT_EQ(At<uint64_t()>(tools, 343)(), 0u);
  for (const int32_t selector : {139, 344, 345, 346}) At<void()>(tools, selector)();
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(heard, std::vector<std::string>(5, "false"));
}

TEST(ServiceEntries, PreferencesStoredForClients) {
  const HFT tools = Tools();
  const HFT alternates = Table("PDAlternatesPrivate", 0x800D0000);
  struct Pair {
    HFT table;
    int32_t set, get;
  };
  for (const Pair pair :
       {Pair{tools, 26, 37}, {tools, 28, 36}, {tools, 31, 41}, {alternates, 48, 49}}) {
    SCOPED_TRACE(pair.set);
    EXPECT_EQ(At<int16_t()>(pair.table, pair.get)(), 0);
    At<void(int16_t)>(pair.table, pair.set)(7);
    EXPECT_EQ(At<int16_t()>(pair.table, pair.get)(), 7);
  }
  // Each pair has a value of its own.
  EXPECT_EQ(At<int16_t()>(tools, 37)(), 7);
  At<void(int16_t)>(tools, 26)(3);
  EXPECT_EQ(At<int16_t()>(tools, 36)(), 7);
  EXPECT_EQ(At<int16_t()>(tools, 129)(), 0);
}

TEST(ServiceEntries, SettingTheCalibrationRebuildsAndReadsZero) {
  const HFT tools = Tools();
  EXPECT_EQ(At<int16_t()>(tools, 35)(), 1);
  const uint32_t generation = ColorPrefs().generation;
  At<void(int16_t)>(tools, 25)(5);
  EXPECT_NE(ColorPrefs().generation, generation);
  EXPECT_EQ(At<int16_t()>(tools, 35)(), 0);
}

TEST(ServiceEntries, TheSecondAnswerTableAndTheWholeFlagWord) {
  const HFT tools = Tools();
  const PDDoc doc = PDDocCreate();
  using SetPermission = PDPermAnswer(PDDoc, PDPermObject, PDPermOperation);
  EXPECT_EQ(At<SetPermission>(tools, 320)(doc, kPDPermObjDoc, kPDPermOpModify), kPDPermDenied);
  EXPECT_EQ(PDDocPermRequestNoUB(doc, kPDPermObjDoc, kPDPermOpModify, nullptr), kPDPermDenied);
  EXPECT_EQ(PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpModify, nullptr), kPDPermGranted);
  EXPECT_EQ(At<SetPermission>(tools, 319)(doc, kPDPermObjDoc, kPDPermOpModify), kPDPermGranted);
  EXPECT_EQ(PDDocPermRequestNoUB(doc, kPDPermObjDoc, kPDPermOpModify, nullptr), kPDPermGranted);
  EXPECT_EQ(At<SetPermission>(tools, 320)(nullptr, kPDPermObjDoc, kPDPermOpModify), kPDPermDenied);

  At<void(PDDoc, uint32_t)>(tools, 325)(doc, kPDDocContentWasRemoved);
  EXPECT_TRUE(At<uint32_t(PDDoc)>(tools, 326)(doc) & kPDDocContentWasRemoved);
  EXPECT_FALSE(PDDocGetFlags(doc) & kPDDocContentWasRemoved);
  At<void(PDDoc, uint32_t)>(tools, 327)(doc, kPDDocContentWasRemoved);
  EXPECT_FALSE(At<uint32_t(PDDoc)>(tools, 326)(doc) & kPDDocContentWasRemoved);
  PDDocClose(doc);
  EXPECT_RAISES(kErrBadParameter, At<uint32_t(PDDoc)>(tools, 326)(doc));
}

TEST(ServiceEntries, PageAttributes) {
  const HFT tools = Tools();
  const PDDoc doc = PDDocCreate();
  const PDPage page = PDDocCreatePage(doc, kPDBeforeFirstPage, {0, 792 << 16, 612 << 16, 0});
  for (const int32_t selector : {446, 447}) {
    EXPECT_EQ(At<uint16_t(PDPage)>(tools, selector)(nullptr), 0);
    EXPECT_EQ(At<uint16_t(PDPage)>(tools, selector)(page), 0);
  }
  PDPageRelease(page);
  PDDocClose(doc);
}

TEST(ServiceEntries, NoFontHasTheRomanScript) {
  EXPECT_EQ(At<KSScript(PDFont)>(Tools(), 280)(nullptr), kKSScriptRoman);
}

TEST(ServiceEntries, NameTreeIterator) {
  const HFT tools = Tools();
  const PDDoc doc = PDDocCreate();
  const CosDoc cos = PDDocGetCosDoc(doc);
  const PDNameTree tree = PDNameTreeNew(doc);
  for (const char* key : {"b", "a", "c"}) {
    PDNameTreePut(tree, CosNewString(cos, false, key, 1), CosNewInteger(cos, false, *key));
  }
  void* walker = At<void*(CosObj)>(tools, 367)(tree);
  const auto has_current = At<KSBool(void*)>(tools, 369);
  std::string keys;
  for (; has_current(walker); At<void(void*)>(tools, 371)(walker)) {
    CosObj key, value;
    At<void(void*, CosObj*, CosObj*)>(tools, 370)(walker, &key, &value);
    int32_t length = 0;
    keys += std::string(CosStringValue(key, &length), 1);
    EXPECT_EQ(CosIntegerValue(value), keys.back());
    At<void(void*, CosObj*, CosObj*)>(tools, 370)(walker, nullptr, nullptr);
  }
  At<void(void*)>(tools, 368)(walker);
  EXPECT_EQ(keys, "abc");
  PDDocClose(doc);
}

class XmlEntries : public test::NewDocument {};

TEST_F(XmlEntries, WriterHandlersComeFirstAndCanReplaceTheOutput) {
  const HFT tools = Tools();
  using Handler = KSBool(CosObj, KSBool, KSStm, void*);
  using AddHandler = void(void*, Handler*, void*);
  static int begins, scalars, starts, finishes, ends, data;
  begins = scalars = starts = finishes = ends = data = 0;
  void* writer = At<void*()>(tools, 52)();
  Bytes text;
  StmPtr out = OpenMemoryWriter(text);
  At<void(void*, KSStm)>(tools, 54)(writer, out.get());
  const auto counting = +[](CosObj, KSBool, KSStm, void* counter) -> KSBool {
    ++*static_cast<int*>(counter);
    return false;
  };
  const auto swallowing = +[](CosObj, KSBool, KSStm, void* counter) -> KSBool {
    ++*static_cast<int*>(counter);
    return true;
  };
  At<AddHandler>(tools, 55)(writer, counting, &begins);
  At<AddHandler>(tools, 56)(writer, counting, &ends);
  At<AddHandler>(tools, 57)(writer, counting, &data);
  At<AddHandler>(tools, 58)(writer, swallowing, &scalars);
  At<AddHandler>(tools, 60)(writer, counting, &starts);
  At<AddHandler>(tools, 61)(writer, counting, &finishes);

  const CosDict dict = IndirectDict({{atoms::S, CosStream::New(doc, "q Q")}});
  dict.Put(atoms::Type, Name(atoms::Catalog));
  At<void(void*, CosObj)>(tools, 50)(writer, dict);
  EXPECT_EQ(finishes, 0);
  At<void(void*)>(tools, 53)(writer);
  out.Close();
  EXPECT_EQ(begins, 2);  // the dictionary and the stream
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(data, 1);
  EXPECT_EQ(scalars, 2);  // the name and the stream's Length
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(finishes, 1);
  const std::string written(AsChars(text));
  EXPECT_NE(written.find("<STREAM"), std::string::npos);
  EXPECT_EQ(written.find("<NAME"), std::string::npos);
  EXPECT_EQ(written.find("<INT"), std::string::npos);
}

TEST_F(XmlEntries, ReaderHandlersSeeTheOpenElementsAndTheContextStack) {
  const HFT tools = Tools();
  struct Seen {
    HFT tools;
    void* reader;
    std::vector<std::string> elements;
    int documents = 0, destroyed = 0;
  };
  static Seen seen;
  seen = {tools, At<void*()>(tools, 62)()};
  void* reader = seen.reader;
  At<void(void*, KSBool (*)(const char*, const char**, void*), void*)>(tools, 66)(
      reader,
      +[](const char* name, const char**, void* data) -> KSBool {
        Seen& seen = *static_cast<Seen*>(data);
        const int32_t depth = At<int32_t(void*)>(seen.tools, 71)(seen.reader);
        std::string path;
        for (int32_t at = 0; at <= depth; ++at) {
          const KSText element = At<KSText(void*, int32_t)>(seen.tools, 73)(seen.reader, at);
          const std::u16string units = KSTextGetUnicode(element);
          path += std::string(units.begin(), units.end()) + "/";
        }
        seen.elements.push_back(path + name);
        return false;
      },
      &seen);
  At<void(void*, KSBool (*)(KSStm, CosDoc, void*), void*)>(tools, 69)(
      reader,
      +[](KSStm, CosDoc, void* data) -> KSBool {
        return ++static_cast<Seen*>(data)->documents < 0;
      },
      &seen);
  At<void(void*, KSBool (*)(void*), void*)>(tools, 70)(
      reader, +[](void* data) -> KSBool { return ++static_cast<Seen*>(data)->destroyed < 0; },
      &seen);

  const CosDoc target = CosDocCreate(0);
  const std::string text =
      R"(<PDF><DICT KEY="Root" DEFINE="1/0"><NAME KEY="Type" VAL="Catalog"/></DICT></PDF>)";
  EXPECT_EQ(At<KSErrorCode(void*, KSStm, CosDoc)>(tools, 65)(
                reader, OpenMemoryReader(AsBytes(text)).get(), target),
            kNoError);
  EXPECT_EQ(seen.documents, 1);
  EXPECT_EQ(seen.elements, (std::vector<std::string>{"PDF", "PDF/DICT", "PDF/DICT/NAME"}));

  // The stack is the handlers' own.
  const auto depth = At<int32_t(void*)>(tools, 74);
  EXPECT_EQ(depth(reader), -1);
  At<void(void*, CosObj, int32_t)>(tools, 78)(reader, CosNewInteger(doc, false, 4), 9);
  EXPECT_EQ(depth(reader), 0);
  EXPECT_EQ(At<int32_t(void*, int32_t)>(tools, 76)(reader, 0), 9);
  EXPECT_EQ(CosIntegerValue(At<CosObj(void*, int32_t)>(tools, 77)(reader, 0)), 4);
  At<void(void*)>(tools, 79)(reader);
  EXPECT_EQ(depth(reader), -1);
  for (const int32_t selector : {72, 75}) {
    EXPECT_EQ(At<int32_t(void*, int32_t)>(tools, selector)(reader, 3), 2);
    EXPECT_EQ(At<int32_t(void*, int32_t)>(tools, selector)(reader, 0), 0);
  }
  At<void(void*)>(tools, 63)(reader);
  EXPECT_EQ(seen.destroyed, 1);
  EXPECT_TRUE(At<KSBool()>(tools, 494)());
}

// Both entries are the export: each numbers an object made in memory to answer its generation.
TEST(ServiceEntries, TheGenerationEntriesAnswerAsTheExport) {
  const CosDoc doc = CosDocCreate(0);
  const HFT cos = Table("Cos", 0x90000);
  for (const auto& [table, selector] : {std::pair{Tools(), 271}, {cos, 44}}) {
    SCOPED_TRACE(selector);
    const CosObj object = CosNewInteger(doc, true, 1);
    EXPECT_EQ(At<uint16_t(CosObj)>(table, selector)(object), 0);
    EXPECT_NE(CosObjGetFileObjNum(object), 0u);
    EXPECT_EQ(CosObjGetGeneration(object), 0);
  }
  CosDocClose(doc);
}

// The profile that a document's output intent names reaches clients only through its slot, with a
// reference that they drop through the colour interface.
TEST(ServiceEntries, TheOutputProfileOfADocument) {
  const auto profile_of = [](PDDoc doc, KSBool* has_data) {
    return At<KCEProfile(PDDoc, KSBool*)>(Tools(), 541)(doc, has_data);
  };
  const auto space_of = [](KCEProfile profile) {
    uint32_t space = 0;
    EXPECT_EQ(KCProfileColorSpace(profile, &space), kKCNoError);
    EXPECT_EQ(KCUnReferenceProfile(profile), kKCNoError);
    return space;
  };
  const PDDoc doc = PDDocCreate();
  const auto intend = [&](std::initializer_list<CosEntry> entries) {
    doc->catalog.Put(atoms::OutputIntents,
                     CosArray::New(doc->cos, {CosDict::New(doc->cos, entries)}));
  };
  KSBool has_data = true;
  EXPECT_EQ(profile_of(doc, &has_data), nullptr);
  EXPECT_FALSE(has_data);

  const auto press = [&] { return CosValue::NewString(doc->cos, "CGATS TR 001"); };
  intend({{Intern("OutputConditionIdentifier"), press()}});
  EXPECT_EQ(space_of(profile_of(doc, &has_data)), kKCSpaceCMYK);
  EXPECT_FALSE(has_data);

  const CosStream srgb = CosStream::New(doc->cos, kce::Profile::Srgb()->Data(),
                                        CosDict::New(doc->cos, {{Intern("N"), CosValue::Int(3)}}));
  intend({{Intern("OutputConditionIdentifier"), press()}, {Intern("DestOutputProfile"), srgb}});
  EXPECT_EQ(space_of(profile_of(doc, &has_data)), kKCSpaceRGB);
  EXPECT_TRUE(has_data);
  EXPECT_EQ(space_of(profile_of(doc, nullptr)), kKCSpaceRGB);

  EXPECT_RAISES(kErrBadParameter, profile_of(reinterpret_cast<PDDoc>(&has_data), nullptr));
  PDDocClose(doc);
}

// A host reads all 16 bits of a boolean that a slot answers: a document that claims nothing gets
// exactly 0 from each slot that tests it, and exactly 1 when asked whether it is open.
TEST(ServiceEntries, BooleanAnswersAreTheLibrarysBoolean) {
  const PDDoc doc = PDDocCreate();
  for (const int32_t selector : {414, 505, 518, 519, 523, 536, 542, 543, 547})
    EXPECT_EQ(At<KSBool(PDDoc)>(Tools(), selector)(doc), 0) << selector;
  EXPECT_EQ(At<KSBool(PDDoc)>(Table("ZolfPriv", 0xB0000), 48)(doc), 1);
  PDDocClose(doc);
}

// The page-editing tables have these entries without behaviour.
TEST(ServiceEntries, PageEditingEntriesWithoutBehaviour) {
  const HFT read = Table("ZEZOvodRead", 0xC0000);
  const HFT write = Table("ZEZOvodWrite", 0xA0000);
  At<void(void*)>(read, 38)(nullptr);
  EXPECT_EQ(At<int32_t(void*)>(read, 39)(nullptr), 0);
  EXPECT_EQ(At<void*(void*)>(read, 40)(nullptr), nullptr);
  At<void(void*)>(write, 30)(nullptr);
  At<void(void*)>(write, 31)(nullptr);
  EXPECT_EQ(At<void*(void*)>(write, 32)(nullptr), nullptr);
}

}  // namespace
}  // namespace zolf
