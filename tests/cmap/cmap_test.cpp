/*
 * Checks character maps from their text to their results: parsing, looking up codes, loading by
 * name, and the encoders and converters that run on them. Most tests parse a small map from a
 * literal and compare bytes written as hex, which FromHex turns into codes and expected values.
 * Random ranges are compared with a simple model, installed files are loaded by the names they
 * state, and conversions are held against iconv. Tests that add a resource folder put it at the
 * front of the thread's list and then call KSCMapNameCacheFree before they look up a name.
 */
#include "cmap/cmap.h"

#include <iconv.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "cmap/builder.h"
#include "cmap/cmap_files.h"
#include "cmap/collections.h"
#include "cmap/converter.h"
#include "cmap/named_cmaps.h"
#include "cmap/parser.h"
#include "cmap/run_encoder.h"
#include "cmap/text_encoder.h"
#include "runtime/setup.h"
#include "support/files.h"
#include "support/library.h"

namespace zolf {
namespace {

// Two digits make one byte, so the string should have an even length; a digit left over at the end
// would become a byte of its own. std::stoi throws on a pair that does not start with a hex digit.
Bytes FromHex(std::string_view hex) {
  Bytes bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// Malformed text raises kErrCorruptCMap here instead of giving a null map.
Ref<PDCMap> Parse(std::string_view text) { return PDCMapParse(AsBytes(text)); }

// Both members are hex strings. CIDs are written as two bytes, so CID 100 appears as 0064. The
// pointers are not owned and must outlive the check.
struct Mapping {
  const char* codes;
  const char* values;
};

// The codes of a mapping go through the encoder in one call, so this tests how the text is split
// as well as what the codes map to. An unmapped code adds nothing to the output, which is why some
// expected values are empty.
void ExpectMappings(const PDCMap& cmap, std::initializer_list<Mapping> mappings) {
  for (const Mapping& mapping : mappings) {
    EXPECT_EQ(PDEncodeRunEncoder(cmap, FromHex(mapping.codes)), FromHex(mapping.values))
        << mapping.codes;
  }
}

constexpr char kMixedLengths[] =
    "2 begincodespacerange <00> <80> <8140> <FCFC> endcodespacerange "
    "2 begincidrange <20> <7E> 1 <8140> <827E> 100 endcidrange "
    "1 beginnotdefrange <9040> <92FC> 7 endnotdefrange ";

TEST(CMap, NumbersTheRowsOfARangeInOrder) {
  // The last byte runs from 40 to 7E in each row, which makes 63 codes. Row 81 thus takes CIDs 100
  // to 162, 8240 goes on at 163 (00A3), and 827E ends at 225 (00E1). 817F lies past the end of its
  // row and has no CID, although its codespace holds it.
  ExpectMappings(
      *Parse(kMixedLengths),
      {{"208140", "00010064"}, {"817E8240", "00A200A3"}, {"817F", ""}, {"827E", "00E1"}});
}

TEST(CMap, UnmappedCodesTakeTheLengthOfTheirCodespace) {
  const Ref<PDCMap> cmap = Parse(kMixedLengths);
  // 81 begins a two-byte codespace, so 8120 takes two bytes although 20 is no valid second byte.
  // 7F belongs to the one-byte codespace, FF to none, and the last 81 has no byte after it; these
  // take one byte.
  for (const auto& [codes, length] : {std::pair("8120", 2), {"7F41", 1}, {"FF41", 1}, {"81", 1}}) {
    const CMapCode code = cmap->Lookup(FromHex(codes));
    EXPECT_EQ(code.length, length) << codes;
    EXPECT_EQ(code.kind, CMapValueKind::kNotdef) << codes;
  }
  // A notdef range gives one CID to all its codes: 9041 is the second code and still gets 7, not
  // 8.
  EXPECT_EQ(cmap->Lookup(FromHex("9041")).value, 7u);
}

// Codespaces whose first bytes overlap are told apart by the bytes after the first, when only the
// length of a code is asked for too.
TEST(CMap, CodeLengthsWeighEveryByteOfTheCodespaces) {
  const Ref<PDCMap> cmap = Parse(
      "3 begincodespacerange <00> <7F> <8140> <FEFE> <81308130> <FE39FE39> "
      "endcodespacerange 1 beginnotdefrange <82308130> <82308139> 5 endnotdefrange");
  // After 81, a second byte of 40 fits the two-byte range and 30 only the four-byte one. 8130
  // alone is a four-byte code cut short and takes the two bytes there are, while FF starts no
  // range and takes one.
  for (const auto& [codes, length] : {std::pair("81308130", 4),
                                      {"81408130", 2},
                                      {"41", 1},
                                      {"82308135", 4},
                                      {"8130", 2},
                                      {"FF41", 1}}) {
    const Bytes text = FromHex(codes);
    // CodeLength and Lookup must agree, or text would be split differently depending on which of
    // them steps through it.
    EXPECT_EQ(cmap->CodeLength(text), length) << codes;
    EXPECT_EQ(cmap->Lookup(text).length, length) << codes;
  }
}

// A mapping longer than every codespace range never matches; without codespaces, any may.
TEST(CMap, CodesAreNoLongerThanTheLongestCodespace) {
  constexpr char kRanges[] = "2 begincidrange <20> <7E> 1 <8140> <8142> 34 endcidrange";
  const Ref<PDCMap> one_byte =
      Parse(std::string("1 begincodespacerange <00> <FF> endcodespacerange ") + kRanges);
  // 81 is an unmapped code of one byte here and writes nothing, and 41 is then read by itself: 1 +
  // 0x21 is 34, or 0022. In the map without codespaces, 8141 is one code with CID 35, or 0023.
  ExpectMappings(*one_byte, {{"488141", "00290022"}});
  const CMapCode code = one_byte->Lookup(FromHex("8141"));
  EXPECT_EQ(code.length, 1);
  EXPECT_EQ(code.kind, CMapValueKind::kNotdef);
  ExpectMappings(*Parse(kRanges), {{"488141", "00290023"}});
}

// Only a CMap whose every range is one byte long decodes a text as its bytes one by one.
TEST(CMap, TellsWhetherEveryCodeIsOneByte) {
  // A codespace of one byte is not enough for true: a longer mapping or notdef range makes the
  // answer false even where the codespaces rule out a match. A map without codespaces is judged by
  // its mappings.
  const std::pair<const char*, bool> cases[] = {
      {"1 begincodespacerange <00> <FF> endcodespacerange "
       "2 beginbfchar <41> <0041> <42> <00420043> endbfchar",
       true},
      {"1 beginbfrange <20> <7E> <0020> endbfrange", true},
      {"1 begincodespacerange <00> <FF> endcodespacerange "
       "1 beginbfchar <4142> <0041> endbfchar",
       false},
      {"1 begincodespacerange <00> <FF> endcodespacerange "
       "1 beginnotdefrange <0000> <00FF> 1 endnotdefrange",
       false},
      {kMixedLengths, false},
  };
  for (const auto& [text, one_byte] : cases) {
    EXPECT_EQ(Parse(text)->HasOnlyOneByteCodes(), one_byte) << text;
  }
  EXPECT_FALSE(PDCMapNewIdentity()->HasOnlyOneByteCodes());
  // A map with no mappings at all still counts as one-byte when it was made as a single-byte map.
  EXPECT_TRUE(PDCMapNewSingleByte({})->HasOnlyOneByteCodes());
}

// A code that lies between single mappings is unmapped, so a notdef range that holds it gives its
// CID (ISO 32000-1, 9.7.6.3); without one it is CID 0.
TEST(CMap, ACodeBetweenSingleMappingsTakesItsNotdefRange) {
  const Ref<PDCMap> cmap = Parse(
      "1 begincodespacerange <00> <FF> endcodespacerange "
      "1 beginnotdefrange <22> <22> 5 endnotdefrange "
      "5 begincidchar <20> 1 <21> 2 <23> 3 <24> 4 <28> 6 endcidchar");
  for (const auto& [code, kind, value] : {std::tuple("22", CMapValueKind::kNotdef, 5u),
                                          {"25", CMapValueKind::kNotdef, 0u},
                                          {"23", CMapValueKind::kCID, 3u},
                                          {"28", CMapValueKind::kCID, 6u}}) {
    const CMapCode found = cmap->Lookup(FromHex(code));
    EXPECT_EQ(found.kind, kind) << code;
    EXPECT_EQ(found.value, value) << code;
    EXPECT_EQ(found.length, 1) << code;
  }
}

TEST(CMap, LaterEntriesHoldOverEarlierOnes) {
  // The array [9 8] covers only 0008 and 0009 of its range, so 000A keeps the value from
  // Identity-H. The single mapping of 0015 does not disturb the numbering around it: 0014 is 500 +
  // 4 (01F8) and 0016 is 500 + 6 (01FA).
  ExpectMappings(*Parse("/Identity-H usecmap 2 begincidrange <0010> <0020> 500 <0008> <0011> [9 8] "
                        "endcidrange 1 begincidchar <0015> 1 endcidchar"),
                 {{"0007", "0007"},
                  {"0009000A", "0008000A"},
                  {"001400150016", "01F8000101FA"},
                  {"FFFF", "FFFF"}});
}

TEST(CMap, AgreesWithPaintingRandomRangesInTurn) {
  // The seed is fixed, so a failing round comes up again when the test is repeated.
  std::mt19937 random(1);
  for (int round = 0; round < 200; ++round) {
    CMapBuilder builder;
    // The model holds one entry per code, and later ranges simply overwrite earlier ones.
    std::map<uint32_t, uint32_t> painted;
    for (int entry = 0; entry < 12; ++entry) {
      const uint32_t first = random() % 8 << 8 | random() % 8;
      // The low bytes add up to at most 7 + 7, so nothing carries into the row, and the last code
      // is never below the first in either byte.
      const uint32_t last = first + (random() % 4 << 8 | random() % 8);
      uint32_t cid = random() % 1000;
      builder.AddCIDs({first, last, 2}, cid);
      // CIDs are handed out along the low bytes of a row and go on in the next row. Counting
      // straight from first to last would also number the codes outside the rectangle.
      for (uint32_t row = first >> 8; row <= last >> 8; ++row) {
        for (uint32_t low = first & 0xFF; low <= (last & 0xFF); ++low)
          painted[row << 8 | low] = cid++;
      }
    }
    // Compile is called on an rvalue and may use the builder up, so each round has a builder of
    // its own.
    const Ref<PDCMap> cmap = std::move(builder).Compile();
    // Painted rows reach 7 + 3 and low bytes 7 + 7, so 12 rows of 16 codes also cover unpainted
    // ones at the edges. For those, operator[] adds a 0 to the model, the value an unmapped code
    // has. The 192 steps fit in a uint8_t.
    for (uint8_t code = 0; code < 12 * 16; ++code) {
      const uint8_t text[] = {static_cast<uint8_t>(code / 16), static_cast<uint8_t>(code % 16)};
      ASSERT_EQ(cmap->Lookup(text).value, painted[ReadBigEndianCode(text)]) << round;
    }
  }
}

TEST(CMap, KeepsAHugeRangeWhole) {
  // The range has 2^24 rows of ten codes, far too many to list one by one. 00000101 is in row 1
  // and gets 10 + 1 (000B), replacing the earlier 9; 00010000 starts row 256 and gets 2560 (0A00).
  // 0000010A lies beyond the last byte 09 and has no CID.
  ExpectMappings(
      *Parse("1 begincidchar <00000101> 9 endcidchar "
             "1 begincidrange <00000000> <FFFFFF09> 0 endcidrange "
             "1 begincidchar <00000102> 9 endcidchar"),
      {{"00000101", "000B"}, {"00000102", "0009"}, {"00010000", "0A00"}, {"0000010A", ""}});
}

TEST(CMap, EveryCodeOfAStringRangeGetsItsWholeString) {
  const std::string long_string(600, '7');
  const Ref<PDCMap> cmap = Parse(
      "1 beginbfrange <01> <04> <006600660069> endbfrange "
      "3 beginbfchar <02> <0041> <05> <D835DC00> <06> <" +
      long_string + "> endbfchar");
  // Only the end of the string counts up along the range: 03 is two codes after 01, so 0069
  // becomes 006B while both 0066 stay. 02 has its own later mapping, and 06 shows that a string of
  // 300 bytes comes back whole.
  ExpectMappings(
      *cmap, {{"01", "006600660069"}, {"0203", "004100660066006B"}, {"06", long_string.c_str()}});
  // The surrogate pair D835 DC00 is joined into one character.
  EXPECT_EQ(cmap->Lookup(FromHex("05")).FirstCharacter(), U'\U0001D400');
}

// A range gives the sample its first destination alone, and only when that is whole UTF-16.
TEST(CMap, SamplesEachCharAndTheFirstDestinationOfARange) {
  const auto sample = [](std::string_view text) {
    Bytes bytes;
    PDCMapParse(AsBytes(text), &bytes);
    return bytes;
  };
  EXPECT_EQ(sample("1 beginbfrange <01> <03> [<0100> <0041> <0300>] endbfrange"), FromHex("0100"));
  // A range's first destination counts even within ASCII; a single one only beyond it.
  EXPECT_EQ(sample("2 beginbfrange <20> <7E> <0020> <A0> <A1> <00A0> endbfrange 1 beginbfchar "
                   "<01> <0041> endbfchar"),
            FromHex("002000A0"));
  EXPECT_EQ(sample("1 beginbfrange <01> <02> <00012345> endbfrange"), FromHex(""));
  EXPECT_EQ(sample("1 beginbfrange <01> <02> <D835DC00> endbfrange"), FromHex("D835DC00"));
  // The four bytes that gave nothing as the start of a range are taken from a single mapping,
  // while 0041 is within ASCII and left out.
  EXPECT_EQ(sample("2 beginbfchar <01> <00012345> <02> <0041> endbfchar"), FromHex("00012345"));
}

TEST(CMap, RefusesMalformedText) {
  // Ranges fail when the last byte runs backwards (50 to 40) or the two ends differ in length. An
  // array may not hold more values than its range has codes, here three for two, though a shorter
  // one was accepted for CIDs above. Codes of five bytes, a block closed by the wrong operator, a
  // huge count with no entries and a map that cannot be found are refused too.
  for (const char* text : {
           "1 begincidrange <8150> <8240> 1 endcidrange",
           "1 begincidrange <00> <0001> 1 endcidrange",
           "1 beginbfrange <20> <21> [<01> <02> <03>] endbfrange",
           "1 beginbfchar <20> /space endbfchar",
           "1 begincidchar <20> 1 endcidrange",
           "1 begincidchar <0000000000> 1 endcidchar",
           "2147483647 begincidchar",
           "256 usefont",
           "/No-Such-CMap usecmap",
       }) {
    EXPECT_RAISES(kErrCorruptCMap, Parse(text)) << text;
  }
}

TEST(RunEncoder, WritesOnlyWholeValuesAndTellsWhatIsNeeded) {
  const Ref<PDCMap> cmap = PDCMapByName("identity-h");
  const Bytes text = FromHex("1234567890");
  uint8_t out[3] = {};
  // An empty output asks for the size: 1234 and 5678 need four bytes, and the odd byte 90 adds
  // none. With an output that is too small, the same size comes back negative.
  EXPECT_EQ(PDEncodeRunEncoder(*cmap, text, {}), 4);
  EXPECT_EQ(PDEncodeRunEncoder(*cmap, text, out), -4);
  // The second value would need bytes 3 and 4, so the third byte keeps its zero instead of taking
  // half a value.
  EXPECT_EQ(Bytes(ByteSpan(out)), FromHex("123400"));
}

TEST(RunEncoder, GlyphCodesStopWhereTheFontChanges) {
  const Ref<PDCMap> cmap = Parse(
      "1 begincidrange <00> <7F> 1 endcidrange 1 usefont "
      "1 begincidchar <80> 5 endcidchar");
  const Bytes bytes = FromHex("000180");
  const KSFloatPoint steps[] = {{1, 0}, {2, 0}, {3, 0}};
  // Both spans are passed on by name because the call moves them past what it has used; the second
  // call goes on where the first stopped.
  ByteSpan text = bytes;
  std::span<const KSFloatPoint> displacements = steps;
  // 00 and 01 are CIDs 1 and 2 in the first font. 80 was mapped after "1 usefont", so it ends this
  // run and begins the next.
  EXPECT_EQ(PDEncodeToGlyphCodes(*cmap, text, displacements, 99, false)->codes,
            FromHex("00010002"));
  const auto second = PDEncodeToGlyphCodes(*cmap, text, displacements, 99, false);
  EXPECT_EQ(second->font, 1);
  // The displacements move on with the text: two were used with the first run, which leaves the
  // third.
  EXPECT_EQ(second->displacements.at(0).x, 3);
}

TEST(TextEncoder, FindsSpacesByClassAndByCode) {
  const auto encoder = PDEncodeNewCIDEncoder(PDCMapByName("90ms-RKSJ-H"), CollectionName("Japan1"));
  const Bytes bytes = FromHex("82A0814041204288A1");  // The second code is the ideographic space.
  // The codes are 82A0, 8140, 41, 20, 42 and 88A1. A space is found by class at the second code, a
  // word space only at the single byte 20 after three codes, and a tab nowhere, so all six are
  // counted.
  for (const auto& [mode, before] :
       {std::pair(BreakMode::kSpace, 1u), {BreakMode::kWordSpace, 3u}, {BreakMode::kTab, 6u}}) {
    ByteSpan text = bytes;
    EXPECT_EQ(encoder->FindBreak(text, mode).codes_before, before);
  }
  EXPECT_EQ(encoder->LastCodeOffset(bytes), 7u);
}

// Spaces are sought code by code as the codespaces split the text, tabs and word spaces as the
// mappings do; without codespaces, the mappings alone split it.
TEST(TextEncoder, StepsBySpacesAsTheCodespacesSplitTheText) {
  const Ref<PDTextEncoder> split_by_codespace =
      PDEncodeNewUnicodeEncoder(Parse("1 begincodespacerange <8140> <FCFC> endcodespacerange "
                                      "2 beginbfchar <81> <0041> <8141> <0020> endbfchar"));
  const Ref<PDTextEncoder> split_by_mappings =
      PDEncodeNewUnicodeEncoder(Parse("2 beginbfchar <0041> <0041> <0020> <0020> endbfchar"));
  // The encoder pointer is borrowed from the Refs above, which outlive the cases.
  struct Case {
    const PDTextEncoder* encoder;
    const char* text;
    BreakMode mode;
    size_t before;
    ptrdiff_t at;  // Of the break; -1 when there is none.
    size_t last_code;
  };
  // The same 8120 is one code when spaces are sought, since its codespace takes two bytes, and two
  // when word spaces are, since 81 has a one-byte mapping. The last code is found by codespace: it
  // starts at 0 in 8120 and at 2 in 8120FF.
  const Case cases[] = {
      {split_by_codespace.get(), "81208141", BreakMode::kSpace, 1, 2, 2},
      {split_by_codespace.get(), "8120", BreakMode::kWordSpace, 1, 1, 0},
      {split_by_codespace.get(), "8120FF", BreakMode::kSpace, 2, -1, 2},
      {split_by_mappings.get(), "00410020", BreakMode::kSpace, 1, 2, 2},
  };
  for (const Case& test : cases) {
    const Bytes bytes = FromHex(test.text);
    ByteSpan text = bytes;
    const TextBreak found = test.encoder->FindBreak(text, test.mode);
    EXPECT_EQ(found.codes_before, test.before) << test.text;
    // The position points into the text itself and is null when there is no break, so it is turned
    // into an offset before it is compared.
    EXPECT_EQ(found.position ? found.position - bytes.data() : -1, test.at) << test.text;
    EXPECT_EQ(test.encoder->LastCodeOffset(bytes), test.last_code) << test.text;
  }
}

// The name comes from the text of the file, not from its path. The count at the end keeps the test
// from passing on a folder that holds few files or none.
TEST(NamedCMaps, EveryInstalledFileLoadsByItsName) {
  size_t count = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator("/usr/share/poppler/cMap")) {
    if (!entry.is_regular_file()) continue;
    const std::string text = test::ReadFile(entry.path());
    EXPECT_TRUE(PDCMapFindByName(KSCMapReadCMapName(text))) << entry.path();
    ++count;
  }
  EXPECT_GT(count, 100u);
}

TEST(NamedCMaps, OnlyThePredefinedHalfWidthCMapsAreListed) {
  for (const char* name : {"90ms-RKSJ-H", "RKSJ-V", "KSC-Johab-V", "GB-EUC-H", "CNS-EUC-V"})
    EXPECT_FALSE(PDCMapIsUnlistedName(name)) << name;
  // The writing mode is part of a listed name: RKSJ-V is listed but RKSJ is not. The empty name
  // counts as unlisted.
  for (const char* name : {"90msp-RKSJ-H", "RKSJ", "GB-EUC", "UniJIS-UCS2-H", "ETen-B5-X", ""})
    EXPECT_TRUE(PDCMapIsUnlistedName(name)) << name;
}

TEST(NamedCMaps, HostFoldersComeFirstAndCannotBeLeft) {
  const test::TempFolder folder;
  test::WriteFile(folder / "a", "/CMapName/GB-EUC-H\n1 begincidchar <41> 9 endcidchar");
  test::WriteFile(folder / "b", "/CMapName /Loop def /Loop usecmap");
  auto& folders = ThreadSlot<ThreadSetup>().resource_folders;
  folders.insert(folders.begin(), ResourceFolder{String(folder.path())});
  // The names known so far must be dropped after the list of folders changes, or a lookup could be
  // answered without the new folder.
  KSCMapNameCacheFree();
  ExpectMappings(*PDCMapByName("GB-EUC-H"), {{"41", "0009"}});
  // A map that uses itself must end in an error and not in endless loading.
  EXPECT_RAISES(kErrMissingCMap, PDCMapByName("Loop"));
  EXPECT_RAISES(kErrMissingCMap, PDCMapByName("../Identity-H"));
}

TEST(NamedCMaps, ADamagedFileIsLoggedAndThenMissing) {
  const test::TempFolder folder;
  // The mapping lacks its CID, so the file is found by name but cannot be parsed.
  test::WriteFile(folder / "a", "/CMapName /Damaged-H def 1 begincidchar <41> endcidchar");
  auto& folders = ThreadSlot<ThreadSetup>().resource_folders;
  folders.insert(folders.begin(), ResourceFolder{String(folder.path())});
  KSCMapNameCacheFree();
  // The capture spans both lookups, so a second report would show up in the same text.
  testing::internal::CaptureStderr();
  EXPECT_RAISES(kErrMissingCMap, PDCMapByName("Damaged-H"));
  EXPECT_RAISES(kErrMissingCMap, PDCMapByName("Damaged-H"));
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_EQ(logged.find("HANDLER "), 0u) << logged;
  EXPECT_NE(logged.find("(err 0x2003003c)\n"), logged.npos) << logged;
  // Once on the missing list, the file is not read again.
  EXPECT_EQ(logged.find("HANDLER ", 1), logged.npos) << logged;
  PDCMapCacheFree(false);
}

// A chain of "usecmap" too long to follow from its head may be short enough from further down.
TEST(NamedCMaps, AChainCutShortLeavesItsLinksToBeHad) {
  const test::TempFolder folder;
  constexpr int kLinks = 10;
  // Files 0 to 8 each use the next one, and only file 9 holds a mapping. C0 is therefore nine
  // steps from it and C5 four.
  for (int i = 0; i + 1 < kLinks; ++i) {
    test::WriteFile(folder / std::to_string(i), "/CMapName /C" + std::to_string(i) + " def /C" +
                                                    std::to_string(i + 1) + " usecmap");
  }
  test::WriteFile(folder / std::to_string(kLinks - 1), "/CMapName /C" + std::to_string(kLinks - 1) +
                                                           " def 1 begincidchar <41> 9 endcidchar");
  auto& folders = ThreadSlot<ThreadSetup>().resource_folders;
  folders.insert(folders.begin(), ResourceFolder{String(folder.path())});
  KSCMapNameCacheFree();
  EXPECT_RAISES(kErrMissingCMap, PDCMapByName("C0"));
  // The failure of C0 must not put the maps further down on the missing list. Loading C5 does not
  // make C0 available afterwards either, so the result does not depend on the order of the
  // lookups.
  ExpectMappings(*PDCMapByName("C5"), {{"41", "0009"}});
  EXPECT_RAISES(kErrMissingCMap, PDCMapByName("C0"));
  PDCMapCacheFree(false);
}

TEST(NamedCMaps, AFileIsReadAgainOnceEveryUserHasReleasedIt) {
  const test::TempFolder folder;
  test::WriteFile(folder / "a", "/CMapName/Mine-H\n1 begincidchar <41> 34 endcidchar");
  auto& folders = ThreadSlot<ThreadSetup>().resource_folders;
  folders.insert(folders.begin(), ResourceFolder{String(folder.path())});
  KSCMapNameCacheFree();
  {
    const Ref<PDCMap> first = PDCMapByName("Mine-H");
    test::WriteFile(folder / "a", "/CMapName/Mine-H\n1 begincidchar <41> 35 endcidchar");
    // While a reference is held, the name gives the same object and the rewritten file is not
    // looked at: 41 still maps to 34 (0022). The block ends that reference, and the next lookup
    // reads 35 (0023).
    EXPECT_EQ(PDCMapByName("Mine-H"), first);
    ExpectMappings(*first, {{"41", "0022"}});
  }
  ExpectMappings(*PDCMapByName("Mine-H"), {{"41", "0023"}});
}

TEST(NamedCMaps, ACollectionFindsItsCMapsInTheHostFolders) {
  const test::TempFolder folder;
  const std::string long_name(70, 'L');
  test::WriteFile(folder / "a", "/CMapName/Mine-Identity-UCS2\n1 begincidchar <41> 7 endcidchar");
  test::WriteFile(folder / "b", "/CMapName/Unknown-UCS2\n1 begincidchar <41> 8 endcidchar");
  // A collection's map is sought under its name with -UCS2 added. The name is cut to 64 characters
  // first, so the collection of 70 letters finds this file.
  test::WriteFile(folder / "c", "/CMapName/" + long_name.substr(0, 64) +
                                    "-UCS2\n1 begincidchar <41> 9 endcidchar");
  auto& folders = ThreadSlot<ThreadSetup>().resource_folders;
  folders.insert(folders.begin(), ResourceFolder{String(folder.path())});
  KSCMapNameCacheFree();
  const std::pair<std::string, std::string> found[] = {
      {"Mine-Identity", "0007"}, {"Unknown", "0008"}, {long_name, "0009"}};
  for (const auto& [collection, cid] : found) {
    const Ref<PDCMap> cmap = PDCMapNewForOrdering(collection, true);
    ASSERT_TRUE(cmap) << collection;
    ExpectMappings(*cmap, {{"41", cid.c_str()}});
  }
  // A collection without a map of its own gives null here and raises nothing.
  EXPECT_FALSE(PDCMapNewForOrdering("Other-Identity", true));
}

TEST(Converter, RunsOneCMapOverTheOutputOfAnother) {
  EncCMapConverter converter;
  EXPECT_FALSE(EncCMapConverterOpen(converter, "90ms-RKSJ-H", "No-Such-CMap"));
  ASSERT_TRUE(EncCMapConverterOpen(converter, "90ms-RKSJ-H", CollectionName("Japan1-UCS2")));
  uint8_t out[2];
  // 93FA goes to a CID in the first map and from there to 65E5 in the second. The temporary bytes
  // live until the whole call has ended, so the pointer to them stays valid.
  EXPECT_EQ(EncCMapConverterConvert(&converter, FromHex("93FA").data(), 2, out, 2, nullptr), 2);
  EXPECT_EQ(Bytes(ByteSpan(out)), FromHex("65E5"));
}

// The text is taken by value because iconv reads through a pointer that is not const. The result
// starts at four times the input's size and is cut to what was written.
std::string Iconv(const char* from, const char* to, std::string text) {
  std::string result(4 * text.size(), '\0');
  char* in = text.data();
  char* out = result.data();
  size_t in_left = text.size();
  size_t out_left = result.size();
  const iconv_t converter = iconv_open(to, from);
  iconv(converter, &in, &in_left, &out, &out_left);
  iconv_close(converter);
  return result.substr(0, result.size() - out_left);
}

TEST(Converter, AgreesWithIconvInBothDirections) {
  // The texts mix ASCII with two-byte characters, so codes of both lengths occur in one string.
  for (const auto& [code_page, text] : {std::pair(932u, "PDF 日本語のテキスト"),
                                        {936u, "PDF 简体中文"},
                                        {949u, "PDF 한국어 漢字"},
                                        {950u, "PDF 繁體中文"}}) {
    const std::string host = Iconv("UTF-8", ("CP" + std::to_string(code_page)).c_str(), text);
    const std::string ucs = Iconv("UTF-8", "UTF-16BE", text);
    EXPECT_EQ(ConvertThroughCMap(code_page, true, host), String(ucs)) << code_page;
    EXPECT_EQ(ConvertThroughCMap(code_page, false, ucs), String(host)) << code_page;
  }
}

TEST(Converter, RefusesWhatIsNotHostTextAndMarksWhatTheCodePageLacks) {
  // A lead byte with no trail byte, and a row of the code page that holds no characters.
  EXPECT_EQ(ConvertThroughCMap(932, true, "A\x82"), std::nullopt);
  EXPECT_EQ(ConvertThroughCMap(932, true, "\x85\x40"), std::nullopt);
  // Thai has no place in the Japanese code page.
  EXPECT_EQ(ConvertThroughCMap(932, false, std::string_view("\0A\x0E\x01\0B", 6)), String("A.B"));
}

}  // namespace
}  // namespace zolf
