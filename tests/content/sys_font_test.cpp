/*
 * Checks how system fonts are looked up by name, alias, writing mode and design vector, and what
 * their records then report: attributes, widths, scripts, descriptors and platform data. Most
 * tests get a record from the set through Find and read it back through AttrsOf, with atoms turned
 * into strings so that tables can hold plain text. Others build a record outside the set with
 * CreateSysFontFromGXFont, so that they can shape its file or metrics without touching the shared
 * ones. Records found in the set are borrowed, while created ones carry a reference that Ref or
 * PDERelease gives back. The thread and short-memory tests start libraries of their own, and
 * installing a font context drops the records found before it.
 */
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "content/fixtures.h"
#include "content/fonts/sys_font.h"
#include "content/model/containers.h"
#include "runtime/atoms.h"
#include "runtime/format_names.h"
#include "support/failing_allocator.h"
#include "support/files.h"
#include "support/font_folder.h"
#include "support/library.h"
#include "support/multiple_master.h"
#include "zolf/file_sys.h"
#include "zolf/host_text.h"
#include "zolf/memory.h"

// These need the fonts of fonts-urw-base35, fonts-dejavu-core, fonts-noto-cjk and
// fonts-ipafont-gothic.
namespace zolf::test {
namespace {

// The null atom reads as an empty string, so "" in a table stands for an attribute that is absent.
std::string Name(KSAtom atom) { return atom ? std::string(AtomName(atom)) : std::string(); }

// Type and writing mode only fill the attributes; whether the search heeds them is up to the
// flags, so a test that means to search by type passes kPDSysFontFindByType as well. The result
// belongs to the set and is not released by the callers here.
PDSysFont Find(const char* name, uint32_t flags = 0, const char* type = nullptr,
               uint16_t w_mode = 0) {
  PDEFontAttrs attrs{};
  attrs.name = Intern(name);
  attrs.type = type ? Intern(type) : KSAtomNull;
  attrs.wMode = w_mode;
  return PDFindSysFont(&attrs, sizeof attrs, flags);
}

// Asks for the whole record. SysFontRecordsCopyToTheCallersSize covers a caller whose size
// differs.
PDEFontAttrs AttrsOf(PDSysFont font) {
  PDEFontAttrs attrs{};
  PDSysFontGetAttrs(font, &attrs, sizeof attrs);
  return attrs;
}

// Spaces and a leading "@" leave the name, a regular style adds nothing in either case of its
// first letter, and Oblique becomes Italic. "Bold" and "bold" keep their own spelling, so they
// give different keys. A style that is not recognised, such as "Black", gives no key at all rather
// than the key of the plain face.
TEST(SysFontNameKey, NormalisesNameAndStyle) {
  const struct {
    const char* name;
    const char* style;
    const char* key;  // null for KSAtomNull
  } cases[] = {
      {"Arial", "Bold", "Arial,Bold"},
      {"Times New Roman", "Regular", "TimesNewRoman"},
      {"Arial", "regular", "Arial"},
      {"Sans", "Oblique", "Sans,Italic"},
      {"Sans", "Bold Oblique", "Sans,BoldItalic"},
      {"Sans", "bold", "Sans,bold"},
      {"Sans", "Black", nullptr},
      {"@MS Mincho", "", "MSMincho"},
      {"", "", nullptr},
  };
  for (const auto& c : cases) {
    const KSAtom key = SysFontNameKey(c.name, c.style);
    EXPECT_EQ(Name(key), c.key ? c.key : "") << c.name << " " << c.style;
  }
}

// A subset tag and a CMap suffix are both dropped before the match:
// "ABCDEF+NotoSansCJKjp-Regular-90ms-RKSJ-H" finds NotoSansCJKjp-Regular. The suffix does not
// choose the writing mode, as "-Identity-V" still gives the horizontal record; a leading "@" does,
// and on the Latin DejaVuSans it finds nothing.
TEST_F(ContentTest, SysFontsFoundByTheirNames) {
  const struct {
    const char* requested;
    uint32_t flags;
    const char* type;
    const char* found;  // the record's name; null for none
    uint16_t vertical;
  } cases[] = {
      {"Helvetica", 0, nullptr, "NimbusSans-Regular", 0},
      {"Arial,Bold", 0, nullptr, "NimbusSans-Bold", 0},
      {"Times-Roman", 0, nullptr, "NimbusRoman-Regular", 0},
      {"Courier", 0, nullptr, "NimbusMonoPS-Regular", 0},
      {"Symbol", 0, nullptr, "StandardSymbolsPS", 0},
      {"ZapfDingbats", 0, nullptr, "D050000L", 0},
      // Aliases are registered as Type 1 whatever the face.
      {"Helvetica", kPDSysFontFindByType, "Type1", "NimbusSans-Regular", 0},
      {"Helvetica", kPDSysFontFindByType, "TrueType", nullptr, 0},
      {"DejaVuSans", kPDSysFontFindByType, "TrueType", "DejaVuSans", 0},
      {"DejaVuSans", kPDSysFontFindByType, "Type1", nullptr, 0},
      {"DejaVu Sans,Bold", 0, nullptr, "DejaVuSans-Bold", 0},
      {"ABCDEF+DejaVuSans", 0, nullptr, "DejaVuSans", 0},
      {"@NotoSansCJKjp-Regular", 0, nullptr, "NotoSansCJKjp-Regular", 1},
      {"NotoSansCJKjp-Regular", 0, nullptr, "NotoSansCJKjp-Regular", 0},
      {"ABCDEF+NotoSansCJKjp-Regular-90ms-RKSJ-H", 0, nullptr, "NotoSansCJKjp-Regular", 0},
      {"NotoSansCJKjp-Regular-Identity-V", 0, nullptr, "NotoSansCJKjp-Regular", 0},
      {"NoSuchFont", 0, nullptr, nullptr, 0},
      {"@DejaVuSans", 0, nullptr, nullptr, 0},
  };
  for (const auto& c : cases) {
    const PDSysFont font = Find(c.requested, c.flags, c.type);
    // Rows that expect nothing stop here, since the attributes below need a record.
    if (!c.found) {
      EXPECT_EQ(font, nullptr) << c.requested;
      continue;
    }
    ASSERT_NE(font, nullptr) << c.requested;
    const PDEFontAttrs attrs = AttrsOf(font);
    EXPECT_EQ(Name(attrs.psName), c.found) << c.requested;
    EXPECT_EQ(attrs.wMode, c.vertical) << c.requested;
  }
  // With the flag, the attributes choose the writing mode.
  const PDSysFont vertical =
      Find("NotoSansCJKjp-Regular", kPDSysFontFindByWMode, nullptr, /*w_mode=*/1);
  ASSERT_NE(vertical, nullptr);
  EXPECT_EQ(AttrsOf(vertical).wMode, 1);
}

// A folder of the variable TrueType face and the multiple-master Type 1 one, in force for a scope.
class DesignAxesFolder {
 public:
  // The files are written before the folder is put in force, so that they are there for whatever
  // reads it from then on. That is why fonts_ is filled in the body and not in an initialiser.
  DesignAxesFolder() {
    WriteFile(folder_ / "variable.ttf", ReadFile(ZOLF_FONT_DATA "/variable.ttf"));
    WriteFile(folder_ / "mm.pfa", MultipleMasterType1());
    fonts_.emplace(folder_.path());
  }

 private:
  TempFolder folder_;
  // Declared after folder_, so it is destroyed first: the folder stops being in force before it is
  // removed.
  std::optional<FontFolderInForce> fonts_;
};

// A face with design axes is found only for a caller who takes its design vector, and only by a
// name that the font context knows: the face's own gives its default vector, an instance's name
// the values it spells.
TEST_F(ContentTest, SysFontsWithDesignAxesNeedANameTheContextKnows) {
  const DesignAxesFolder fonts;
  const struct {
    const char* requested;
    const char* found;  // null for none
    // The vector expected, in plain units; its size is also the axis count expected. For ZolfMM
    // the weight comes first and then the width.
    Vector<float> design;
    uint32_t flags = 0;
    const char* type = nullptr;
  } cases[] = {
      {"ZolfVariable-Regular", "ZolfVariable-Regular", {400}},
      {"ABCDEF+ZolfVariable-Regular", nullptr, {}},       // the name asked for, tag and all
      {"ZolfVariable-Regular_700_BD_600_", nullptr, {}},  // an instance of two axes, of one
      {"ZolfMM", "ZolfMM", {300, 500}},
      {"ZolfMM_400_600_", "ZolfMM", {400, 600}},
      {"ZolfMM_250_LT_650_CN_", "ZolfMM", {250, 650}},
      {"ZolfMM", nullptr, {}, kPDSysFontFindByType, "Type1"},
      {"ZolfMM_250_LT_650_CN_", "ZolfMM", {250, 650}, kPDSysFontFindByType, "MMType1"},
      {"ABCDEF+ZolfMM_250_LT_650_CN_", nullptr, {}},
      {"ZolfMM_0_600_", nullptr, {}},        // a weight of 0 is no instance's
      {"ZolfMM_400_", nullptr, {}},          // nor a name without a width
      {"ZolfMM_400_600_700_", nullptr, {}},  // the set's face, but no instance the context has
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested);
    PDEFontAttrs attrs{};
    attrs.name = Intern(c.requested);
    attrs.type = c.type ? Intern(c.type) : KSAtomNull;
    // This call and the two below must fail for every row, even those that name a face: the plain
    // function has nowhere to put a design vector, and the extended one needs both the array and
    // the count.
    EXPECT_EQ(PDFindSysFont(&attrs, sizeof attrs, c.flags), nullptr);
    KSFixed design[32] = {};
    // No row expects 99 axes, so a successful call that leaves the count unwritten fails the size
    // check.
    uint32_t count = 99;
    EXPECT_EQ(PDFindSysFontEx(&attrs, sizeof attrs, c.flags, design, nullptr), nullptr);
    EXPECT_EQ(PDFindSysFontEx(&attrs, sizeof attrs, c.flags, nullptr, &count), nullptr);
    const PDSysFont font = PDFindSysFontEx(&attrs, sizeof attrs, c.flags, design, &count);
    EXPECT_EQ(font != nullptr, c.found != nullptr);
    if (!font) continue;
    EXPECT_EQ(Name(AttrsOf(font).psName), c.found);
    // Ends the test on a mismatch, because the loop below indexes the expected vector by this
    // count.
    ASSERT_EQ(count, c.design.size());
    // The vector comes back in 16.16 fixed point: a weight of 400 is 400 * 65536 = 26214400.
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(design[i], FloatToKSFixed(c.design[i])) << i;
  }
}

// A Type 1 face with design axes is kept as a multiple master, and a variable TrueType face as
// TrueType, in the set and outside it.
TEST_F(ContentTest, SysFontsOfMultipleMasterFaces) {
  const DesignAxesFolder fonts;
  std::vector<PDSysFont> seen;
  // Enumeration reaches the records with design axes, which PDFindSysFont does not return.
  PDEnumSysFonts(
      [](PDSysFont font, void* data) -> KSBool {
        static_cast<std::vector<PDSysFont>*>(data)->push_back(font);
        return true;
      },
      &seen);
  std::map<std::string, _t_PDSysFont*> by_name;
  for (const PDSysFont font : seen) by_name[Name(font->name)] = font;
  // Indexing the map with a name that was not seen gives null, which the assertion then reports.
  _t_PDSysFont* master = by_name["ZolfMM"];
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(master->technology, kMMType1Technology);
  EXPECT_EQ(master->DesignVector(), (Vector<float>{300, 500}));
  const PDEFontAttrs attrs = AttrsOf(master);
  EXPECT_EQ(Name(attrs.type), "MMType1");
  EXPECT_EQ(Name(attrs.cidFontType), "");
  EXPECT_EQ(attrs.fontType, 1u);  // a Type 1 program
  EXPECT_EQ(Name(attrs.encoding), "WinAnsiEncoding");
  // The widths are the default instance's.
  int16_t widths[256];
  PDSysFontGetWidths(master, widths);
  EXPECT_EQ(widths[size_t{'A'}], 675);
  EXPECT_EQ(widths[size_t{'B'}], 600);
  // Its family and full name find it too.
  PDEFontAttrs wanted{};
  wanted.name = Intern("ZolfMM");
  KSFixed design[32];
  uint32_t count = 0;
  EXPECT_EQ(PDFindSysFontEx(&wanted, sizeof wanted, 0, design, &count), master);
  // A font that already belongs to the set leads back to its own record. The null atom asks for no
  // particular name.
  EXPECT_EQ(SysFontFromGXFont(master->font.get(), KSAtomNull), master);

  // Both names come from the one variable file, so a single file can put more than one record into
  // the set.
  for (const char* name : {"ZolfVariable-Regular", "ZolfVariable-Bold"}) {
    ASSERT_NE(by_name[name], nullptr) << name;
    EXPECT_EQ(by_name[name]->technology, 1u) << name;
    EXPECT_TRUE(by_name[name]->HasDesignAxes()) << name;
  }

  // So is a face outside the set, as an embedded program would be.
  const std::string program = MultipleMasterType1();
  const Ref<Face> face = Face::FromBytes(Bytes(AsBytes(program)));
  // With a null atom the record takes the name given to NewFont. SysFontMetricsSaturate passes an
  // atom instead, and there the atom wins.
  const Ref<_t_PDSysFont> outside = CreateSysFontFromGXFont(NewFont(face, "Other"), KSAtomNull);
  ASSERT_NE(outside, nullptr);
  EXPECT_EQ(outside->technology, kMMType1Technology);
  EXPECT_EQ(outside->DesignVector(), (Vector<float>{300, 500}));
  EXPECT_EQ(Name(outside->name), "Other");
}

// Three kinds of face are told apart: Latin text faces with a simple encoding, a symbol face with
// none, and CJK faces that become composite fonts with a CMap and a CID system. The CMap follows
// both language and writing mode: the same Japanese face has 90msp-RKSJ-H when horizontal and
// 90msp-RKSJ-V when found with "@".
TEST_F(ContentTest, SysFontAttributesByKind) {
  const struct {
    const char* requested;
    const char* subtype;
    const char* cid_subtype;
    const char* encoding;
    const char* registry;
    int32_t script;
  } cases[] = {
      {"DejaVuSans", "TrueType", "", "WinAnsiEncoding", "", 0},
      {"NimbusSans-Regular", "Type1", "", "WinAnsiEncoding", "", 0},
      {"StandardSymbolsPS", "Type1", "", "", "", 0},
      {"NotoSansCJKjp-Regular", "Type0", "CIDFontType0", "90msp-RKSJ-H",
       zolf::format_names::kRegistry, 1},
      {"@NotoSansCJKjp-Regular", "Type0", "CIDFontType0", "90msp-RKSJ-V",
       zolf::format_names::kRegistry, 1},
      // Faces for every CJK code page are told apart by the language of their names.
      {"NotoSansCJKkr-Regular", "Type0", "CIDFontType0", "KSCms-UHC-H",
       zolf::format_names::kRegistry, 3},
      {"NotoSansCJKsc-Regular", "Type0", "CIDFontType0", "GBK-EUC-H", zolf::format_names::kRegistry,
       25},
      {"NotoSerifCJKtc-Regular", "Type0", "CIDFontType0", "ETenms-B5-H",
       zolf::format_names::kRegistry, 2},
  };
  for (const auto& c : cases) {
    const PDSysFont font = Find(c.requested);
    ASSERT_NE(font, nullptr) << c.requested;
    const PDEFontAttrs attrs = AttrsOf(font);
    EXPECT_EQ(Name(attrs.type), c.subtype) << c.requested;
    EXPECT_EQ(Name(attrs.cidFontType), c.cid_subtype) << c.requested;
    EXPECT_EQ(Name(attrs.encoding), c.encoding) << c.requested;
    EXPECT_EQ(Name(attrs.registry), c.registry) << c.requested;
    EXPECT_LT(attrs.fontBBox.left, attrs.fontBBox.right) << c.requested;
    EXPECT_GT(attrs.ascent, 0) << c.requested;
    // Descent is measured downwards from the baseline as a negative number; 0 is allowed for a
    // face that does not reach below it.
    EXPECT_LE(attrs.descent, 0) << c.requested;
    EXPECT_EQ(PDSysFontGetScript(font), c.script) << c.requested;
    // Starts as a non-null atom, so that a call which leaves it alone does not pass for "no
    // encoding".
    KSAtom encoding = 1;
    PDSysFontGetEncoding(font, &encoding);
    // An encoding is reported exactly when the bit of value 32 is set in the flags.
    EXPECT_EQ(encoding != KSAtomNull, (attrs.flags & 32) != 0) << c.requested;
  }
}

TEST_F(ContentTest, SysFontRecordsCopyToTheCallersSize) {
  const PDSysFont font = Find("DejaVuSans");
  ASSERT_NE(font, nullptr);
  unsigned char buffer[200];
  // Filled with a byte other than 0, so that zeros found past the record prove that the call wrote
  // them. With a 108-byte record in a 200-byte buffer, the last 92 bytes must be cleared.
  std::memset(buffer, 0xAB, sizeof buffer);
  PDSysFontGetAttrs(font, reinterpret_cast<PDEFontAttrs*>(buffer), sizeof buffer);
  const PDEFontAttrs attrs = AttrsOf(font);
  EXPECT_EQ(std::memcmp(buffer, &attrs, sizeof attrs), 0);
  for (size_t i = sizeof attrs; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0) << i;
  // Pins the layout: callers pass the size of the record they were built with, so a field added or
  // resized has to show up here.
  EXPECT_EQ(sizeof attrs, 108u);

  PDSysFontInfo info{};
  PDSysFontGetInfo(font, &info, sizeof info);
  EXPECT_EQ(Name(info.name), "DejaVuSans");
  EXPECT_EQ(Name(info.charSet), "Roman");
  EXPECT_EQ(Name(PDSysFontGetName(font)), "DejaVuSans");
}

TEST_F(ContentTest, SysFontWidths) {
  const PDSysFont font = Find("Helvetica");
  ASSERT_NE(font, nullptr);
  int16_t widths[256];
  int16_t with_encoding[256];
  PDSysFontGetWidths(font, widths);
  int placeholder = 0;
  // Only the widths are compared; what the call leaves in the third argument is not looked at.
  PDSysFontGetWidthsEx(font, with_encoding, &placeholder);
  EXPECT_EQ(std::memcmp(widths, with_encoding, sizeof widths), 0);
  // The metrics of the standard font: space 278, "A" 667, "i" 222, and the Euro sign at 0x80.
  EXPECT_EQ(widths[0x20], 278);
  EXPECT_EQ(widths[0x41], 667);
  EXPECT_EQ(widths[0x69], 222);
  EXPECT_EQ(widths[0x80], 556);

  int16_t cjk[256];
  // A composite font has no table of 256 single-byte widths, so the call raises instead of filling
  // the array.
  EXPECT_RAISES(kErrPDEFontWidths, PDSysFontGetWidths(Find("NotoSansCJKjp-Regular"), cjk));
}

TEST_F(ContentTest, SysFontChecksItsArguments) {
  // Adopt takes over the reference that PDEContentCreate returns, so the content is released when
  // the test ends.
  const Ref<_t_PDEContent> content = Ref<_t_PDEContent>::Adopt(PDEContentCreate());
  // A live object of another kind behind a font handle: the call has to find the mismatch from the
  // object itself, since the cast hides it from the compiler.
  auto* other = reinterpret_cast<PDSysFont>(content.get());
  EXPECT_RAISES(kErrPDEWrongType, PDSysFontGetName(other));
  const PDSysFont font = Find("DejaVuSans");
  KSAtom registry, ordering;
  // One missing output is enough to refuse the call, even with the other two given.
  EXPECT_RAISES(kErrBadParameter, PDSysFontGetCIDSystemInfo(font, &registry, &ordering, nullptr));
  EXPECT_RAISES(kErrBadParameter, PDFindSysFont(nullptr, 0, 0));
}

TEST_F(ContentTest, SysFontEnumerationVisitsEachFaceOnce) {
  std::vector<PDSysFont> seen;
  PDEnumSysFonts(
      [](PDSysFont font, void* data) -> KSBool {
        static_cast<std::vector<PDSysFont>*>(data)->push_back(font);
        return false;  // not consulted
      },
      &seen);
  ASSERT_GT(seen.size(), 10u);
  std::set<std::string> names;
  for (const PDSysFont font : seen) {
    const PDEFontAttrs attrs = AttrsOf(font);
    // Enumeration hands out horizontal records; the vertical ones are reached by name or by
    // writing mode.
    EXPECT_EQ(attrs.wMode, 0);
    // insert reports false for a name that is already there, which is how a face visited twice
    // shows.
    EXPECT_TRUE(names.insert(Name(attrs.psName)).second) << Name(attrs.psName);
  }
  EXPECT_TRUE(names.contains("DejaVuSans"));
  EXPECT_TRUE(names.contains("NotoSansCJKjp-Regular"));
  // A context change from inside an enumeration is refused.
  int32_t refused = -1;
  // The context passed is the one in force, so the refusal comes from the moment of the call and
  // not from a bad argument. The result starts at -1, which is neither success (0) nor refusal
  // (1), so a callback that never ran would show too.
  PDEnumSysFonts(
      [](PDSysFont, void* data) -> KSBool {
        *static_cast<int32_t*>(data) = PDSysFontSetFontContext(PDSysFontGetFontContext());
        return true;
      },
      &refused);
  EXPECT_EQ(refused, 1);
}

TEST_F(ContentTest, SysFontPlatformDataNamesTheFontFile) {
  const PDSysFont font = Find("DejaVuSans");
  ASSERT_NE(font, nullptr);
  PDSysFontPlatformData* data = PDSysFontAcquirePlatformData(font);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->size, 192u);
  EXPECT_EQ(sizeof *data, 192u);
  ASSERT_NE(data->fontPath, nullptr);
  char* shown = KSFileSysDisplayStringFromPath(KSGetDefaultFileSys(), data->fontPath);
  const std::string path = shown ? shown : "";
  // The display string is the caller's to free, so it is copied into path first.
  KSfree(shown);
  EXPECT_TRUE(path.ends_with("/DejaVuSans.ttf")) << path;
  ASSERT_NE(data->wideLogFont, nullptr);
  // Both pointers lead into the same record. A copy of the structure would still point at the
  // original, and would dangle once that is released.
  EXPECT_EQ(data->wideLogFont, &data->wideRecord);
  EXPECT_EQ(data->narrowLogFont, &data->narrowRecord);
  // The records sit where hosts look for them, with their fields at the desktop's offsets.
  EXPECT_EQ(offsetof(PDSysFontPlatformData, narrowRecord), 40u);
  // The offsets add up: the narrow record takes 60 bytes from 40, a 28-byte head and a face name
  // of 32 bytes. The wide one starts at 100 with the same head and 32 units of two bytes, which
  // ends at 100 + 28 + 64 = 192, the size checked above.
  EXPECT_EQ(offsetof(PDSysFontPlatformData, wideRecord), 100u);
  EXPECT_EQ(offsetof(PDSysFontLogFont, faceName), 28u);
  EXPECT_EQ(offsetof(PDSysFontLogFontHead, charSet), 23u);
  // The name is read up to its terminating zero in 16-bit units, whatever type the field is
  // declared with.
  const std::u16string face_name(reinterpret_cast<const char16_t*>(data->wideRecord.faceName));
  EXPECT_EQ(face_name, u"DejaVu Sans");
  EXPECT_STREQ(data->narrowRecord.faceName, "DejaVu Sans");
  EXPECT_EQ(data->wideRecord.head.weight, 400);
  EXPECT_EQ(data->narrowRecord.head.weight, 400);
  EXPECT_EQ(data->wideRecord.head.italic, 0);
  EXPECT_EQ(data->wideRecord.head.charSet, 1);
  EXPECT_EQ(data->narrowRecord.head.charSet, 1);
  PDSysFontReleasePlatformData(data);
}

// Each thread builds a set of its own.
TEST(SysFontThreads, TwoThreadsFindFonts) {
  const auto find = [] {
    // Started inside the thread, so the lookups below use this thread's own library. A failed
    // ASSERT returns from the lambda alone, and the destructor still runs.
    const StartedLibrary library;
    // The first round has to build the set; the later ones must get the same answers from the set
    // already built.
    for (int round = 0; round < 3; ++round) {
      const PDSysFont font = Find("Helvetica");
      ASSERT_NE(font, nullptr);
      EXPECT_EQ(Name(AttrsOf(font).psName), "NimbusSans-Regular");
      int16_t widths[256];
      PDSysFontGetWidths(font, widths);
      EXPECT_EQ(widths[0x41], 667);
    }
  };
  // Both threads start before either is joined, so that their work can overlap.
  std::thread first(find);
  std::thread second(find);
  first.join();
  second.join();
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// DejaVuSans with 16 units to the em, so that its box spans hundreds of ems.
std::string WriteHugeBoxFont() {
  // Copies the installed face with one field changed and returns the path of the copy, which the
  // caller removes. The glyph coordinates stay as they are, so measured against a smaller em they
  // come out many times larger.
  const std::string source = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::FILE* in = std::fopen(source.c_str(), "rb");
  EXPECT_NE(in, nullptr);
  std::vector<unsigned char> bytes;
  for (int c; in && (c = std::fgetc(in)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
  if (in) std::fclose(in);
  // Font files store their numbers with the high byte first, whatever the order of the host.
  const auto u16 = [&](size_t at) { return static_cast<size_t>(bytes[at] << 8 | bytes[at + 1]); };
  const auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  // A file that could not be read, or is no longer than the 12-byte header, counts as having no
  // tables, so nothing is indexed. The table count is at offset 4.
  for (size_t i = 0, count = bytes.size() > 12 ? u16(4) : 0; i < count; ++i) {
    // Table records are 16 bytes each and follow the header, so the third (i = 2) starts at 12 +
    // 32 = 44. Its tag comes first and the offset of the table 8 bytes in.
    const size_t record = 12 + 16 * i;
    if (std::memcmp(&bytes[record], "head", 4) != 0) continue;
    const size_t head = u32(record + 8);
    bytes[head + 18] = 0;  // unitsPerEm
    bytes[head + 19] = 16;
  }
  const std::string path = ::testing::TempDir() + "huge_box.ttf";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  return path;
}

// A box beyond the range of KSFixed saturates instead of wrapping round.
TEST_F(ContentTest, SysFontMetricsSaturate) {
  // Box values are in thousandths of an em and held in 16.16, which ends just below 32768. With 16
  // units to the em, a coordinate of 2048 is 128 ems or 128000 thousandths, well past that limit.
  const std::string path = WriteHugeBoxFont();
  FontFile file;
  file.names.postscript = "DejaVuSans";
  file.technology = FontTechnology::kTrueType;
  file.path = path;
  const Ref<_t_PDSysFont> record = CreateSysFontFromGXFont(NewFont(file), Intern("Huge"));
  ASSERT_TRUE(record);
  // Read before the file is removed, because the record knows its face by path and may open it
  // only when the metrics are asked for.
  const PDEFontAttrs attrs = record->Attrs();
  std::remove(path.c_str());
  EXPECT_EQ(Name(attrs.psName), "Huge");
  EXPECT_EQ(attrs.fontBBox.right, INT32_MAX);
  EXPECT_EQ(attrs.fontBBox.top, INT32_MAX);
  // Accepts either of the two lowest values, so the test does not depend on whether the negative
  // limit is INT32_MIN or its neighbour.
  EXPECT_LE(attrs.fontBBox.left, -INT32_MAX);
  EXPECT_LE(attrs.fontBBox.bottom, -INT32_MAX);
  // Ascent and descent are 16-bit and saturate at their own limits, not at those of the box.
  EXPECT_EQ(attrs.ascent, INT16_MAX);
  EXPECT_EQ(attrs.descent, INT16_MIN);
}

// Memory that the host cannot give for the record makes it null, not a raise.
TEST(SysFontPlatformData, IsNullWhenMemoryIsShort) {
  // The requests up to the record's, then whether a run that fails the next one raised.
  const auto acquire = [](long fail_at, long& requests_before, bool& made) {
    // Position 0 fails no request, as the first run shows; any other value names the request that
    // is refused.
    FailingAllocator allocator(fail_at);
    const ZolfMemProcs procs = allocator.procs();
    ZolfInitData data = InitDataWithMemory(procs);
    const StartedLibrary library(data);
    PDSysFont first = nullptr;
    // The callback's result is not consulted, so each face overwrites the one before and the last
    // one visited is kept. Which face it is does not matter, as long as both runs settle on the
    // same one.
    PDEnumSysFonts(
        [](PDSysFont font, void* found) -> KSBool {
          *static_cast<PDSysFont*>(found) = font;
          return false;
        },
        &first);
    if (!first) return KSErrorCode{kErrInternal};
    // Once first, so that the face is read before the requests are counted.
    PDSysFontReleasePlatformData(PDSysFontAcquirePlatformData(first));
    requests_before = allocator.requests();
    PDSysFontPlatformData* record = nullptr;
    // Try turns a raise into its code, so that a null record with no error can be told from a call
    // that raised.
    const KSErrorCode code = Try([&] { record = PDSysFontAcquirePlatformData(first); });
    made = record != nullptr;
    if (record) PDSysFontReleasePlatformData(record);
    return code;
  };
  // Stops any library already running, so that each run starts one on its own allocator.
  StopLibrary();
  long before = 0, again = 0;
  bool made = false;
  ASSERT_EQ(acquire(0, before, made), kNoError);
  ASSERT_TRUE(made);
  // The first run learned how many requests come before the record's. If that was 500, this run
  // refuses request 501, the first one that the second acquisition makes.
  EXPECT_EQ(acquire(before + 1, again, made), kNoError);
  // The same count in both runs shows that the refusal hit the request it was aimed at and not an
  // earlier one.
  EXPECT_EQ(again, before);
  EXPECT_FALSE(made);
}

// The narrow record's face name is in the host encoding: code page 1252 unless the host chose
// another, and at most 31 bytes.
TEST_F(ContentTest, SysFontPlatformDataNamesTheFaceInTheHostEncoding) {
  const struct {
    const char* family;
    KSHostEncoding encoding;
    // Empty where only the length of the shortened name is checked.
    std::string narrow;
    // Length of the wide name in 16-bit units. The limit of the narrow name does not apply to it:
    // the 16-character family is kept whole.
    size_t wide_units;
  } cases[] = {
      {"Cr\u00E8me Sans", kKSEncodingWestern, "Cr\xE8me Sans", 10},
      {"\u30B4\u30B7\u30C3\u30AF\u4F53", kKSEncodingJapanese,
       "\x83\x53\x83\x56\x83\x62\x83\x4E\x91\xCC", 5},
      {"\u30B4\u30B7\u30C3\u30AF\u4F53\u30B4\u30B7\u30C3\u30AF\u4F53\u30B4\u30B7\u30C3\u30AF\u4F53"
       "\u30B4",
       kKSEncodingJapanese, "", 16},
  };
  for (const auto& c : cases) {
    FontFile file;
    file.names.postscript = "DejaVuSans";
    file.names.family = c.family;
    file.technology = FontTechnology::kTrueType;
    file.path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const Ref<_t_PDSysFont> record = CreateSysFontFromGXFont(NewFont(file), Intern("Named"));
    ASSERT_TRUE(record);
    // The record is given its file, family name included, before the platform data that draws on
    // it is asked for.
    record->file = file;
    PDSetHostEncoding(c.encoding, nullptr);
    PDSysFontPlatformData* data = PDSysFontAcquirePlatformData(record.get());
    // Put back before the first check that can leave the test, so a failure does not carry the
    // encoding over into other tests.
    PDSetHostEncoding(kKSEncodingWestern, nullptr);
    ASSERT_NE(data, nullptr);
    const std::string narrow = data->narrowRecord.faceName;
    if (c.narrow.empty()) {
      EXPECT_EQ(narrow.size(), 31u) << c.family;  // 16 characters need 32 bytes
    } else {
      EXPECT_EQ(narrow, c.narrow) << c.family;
    }
    EXPECT_EQ(std::char_traits<char16_t>::length(
                  reinterpret_cast<const char16_t*>(data->wideRecord.faceName)),
              c.wide_units);
    PDSysFontReleasePlatformData(data);
  }
}

// Through the exported names, as a host holding the font library's objects calls them.
TEST_F(ContentTest, SysFontOfAFaceAndTheFontContext) {
  _t_PDSysFont* member = Find("DejaVuSans");
  ASSERT_NE(member, nullptr);
  const auto face = reinterpret_cast<::GXFontDict>(member->font.get());
  EXPECT_EQ(::PDSysFontGetGXFont(member), face);
  // The lookup returns a member only if the name agrees too: a null atom accepts the member's own,
  // while "Other" finds nothing and creates nothing.
  EXPECT_EQ(PDSysFontFromGXFont(face, KSAtomNull), member);
  EXPECT_EQ(PDSysFontFromGXFont(face, Intern("Other")), nullptr);
  const int32_t held = member->ref_count();
  // Creating from a font already in the set returns the member itself with one more reference,
  // which the caller must give back.
  const PDSysFont owned = PDSysFontCreateFromGXFont(face, KSAtomNull);
  EXPECT_EQ(owned, member);
  EXPECT_EQ(member->ref_count(), held + 1);
  PDERelease(owned);
  EXPECT_RAISES(kErrBadParameter, PDSysFontCreateFromGXFont(nullptr, KSAtomNull));

  // Installing a context drops the records; the next use builds them from it.
  const ::GXFontSet context = PDSysFontGetFontContext();
  ASSERT_NE(context, nullptr);
  // Even installing the same context again drops the records, so member and face must not be used
  // after this line.
  EXPECT_EQ(PDSysFontSetFontContext(context), 0);
  EXPECT_EQ(PDSysFontGetFontContext(), context);
  // Looked up afresh and not compared with member, whose memory may already have been reused.
  const PDSysFont rebuilt = Find("DejaVuSans");
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(PDSysFontFromGXFont(reinterpret_cast<::GXFontDict>(rebuilt->font.get()), KSAtomNull),
            rebuilt);
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// Joins the keys in the order in which the dictionary lists them, so comparing the string checks
// the order as well as the set of keys.
std::string Keys(CosObj dict) {
  std::string keys;
  CosObjEnum(
      dict,
      [](CosObj key, CosObj, void* data) -> KSBool {
        *static_cast<std::string*>(data) += "/" + Name(CosNameValue(key));
        return true;
      },
      &keys);
  return keys;
}

std::vector<int32_t> Integers(CosObj array) {
  std::vector<int32_t> values;
  for (int32_t i = 0; i < CosArrayLength(array); ++i) {
    values.push_back(CosIntegerValue(CosArrayGet(array, i)));
  }
  return values;
}

TEST_F(ContentTest, SysFontDescriptor) {
  const PDDoc doc = PDDocCreate();
  _t_PDSysFont* font = Find("DejaVuSans");
  ASSERT_NE(font, nullptr);
  const CosObj descriptor = font->MakeDescriptor(doc->cos, Intern("ABCDEF+DejaVuSans"));
  EXPECT_TRUE(CosObjIsIndirect(descriptor));
  const PDEFontAttrs attrs = AttrsOf(font);
  // The values that are 0 are left out.
  EXPECT_EQ(
      Keys(descriptor),
      std::string("/Type/Ascent/CapHeight/Descent/Flags/FontBBox/FontName/ItalicAngle/StemV") +
          (attrs.xHeight ? "/XHeight" : ""));
  EXPECT_EQ(Name(CosNameValue(CosDictGet(descriptor, Intern("FontName")))), "ABCDEF+DejaVuSans");
  EXPECT_EQ(CosIntegerValue(CosDictGet(descriptor, Intern("Ascent"))), attrs.ascent);
  const std::vector<int32_t> box = Integers(CosDictGet(descriptor, Intern("FontBBox")));
  ASSERT_EQ(box.size(), 4u);
  // Adding half a unit before the shift rounds to the nearest integer, with halves going up: 1.5
  // becomes 2 and -1.5 becomes -1.
  EXPECT_EQ(box[0], (attrs.fontBBox.left + 0x8000) >> 16);
  EXPECT_EQ(box[3], (attrs.fontBBox.top + 0x8000) >> 16);

  // An empty box becomes the default one, for later attributes too.
  for (const uint16_t vertical : {0, 1}) {
    // The new name makes a separate record on the same font; a null atom would return the set's
    // own member, and the metrics cleared below would then be lost to later lookups.
    const Ref<_t_PDSysFont> record = CreateSysFontFromGXFont(font->font, Intern("Empty"));
    record->vertical = vertical;
    SysFontMetrics& metrics = record->MutableMetrics();
    metrics.bbox = {};
    metrics.ascent = metrics.descent = 0;
    // Has to come before the attributes are read below: making the descriptor is what writes the
    // defaults into the record's metrics.
    const CosObj empty = record->MakeDescriptor(doc->cos, Intern("Empty"));
    // The default box depends on the writing mode, while the default ascent and descent are the
    // same for both.
    const std::vector<int32_t> expected = vertical ? std::vector<int32_t>{-600, -1200, 600, 100}
                                                   : std::vector<int32_t>{0, -500, 1000, 1000};
    EXPECT_EQ(Integers(CosDictGet(empty, Intern("FontBBox"))), expected);
    EXPECT_EQ(record->Attrs().ascent, 1000);
    EXPECT_EQ(record->Attrs().descent, -800);
  }
  PDDocClose(doc);
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// "IPAゴシック" in Shift-JIS, the name that Japanese systems give the face.
constexpr char kNativeIPAGothic[] =
    "IPA\x83S\x83V\x83"
    "b\x83N";

// The literal above is split before its "b" because a hex escape takes in every hex digit that
// follows, and "\x83b" would be read as one oversized character.
TEST_F(ContentTest, SysFontNativeNames) {
  const PDSysFont font = Find("IPAGothic");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(Name(AttrsOf(font).platformName), kNativeIPAGothic);
  // The native name leads to the very record that the PostScript name finds, and "@" in front of
  // it selects the vertical one just as well.
  EXPECT_EQ(Find(kNativeIPAGothic), font);
  const PDSysFont vertical = Find((std::string("@") + kNativeIPAGothic).c_str());
  ASSERT_NE(vertical, nullptr);
  EXPECT_EQ(AttrsOf(vertical).wMode, 1);
  EXPECT_EQ(Name(AttrsOf(Find("DejaVuSans")).platformName), "");

  // A record of the same face made outside the set is named the same way; a Latin face is not.
  for (const char* name : {"IPAGothic", "DejaVuSans"}) {
    const _t_PDSysFont& listed = *Find(name);
    // Checked before it is dereferenced, since a record need not have a file.
    ASSERT_TRUE(listed.file) << name;
    const Ref<_t_PDSysFont> record = CreateSysFontFromGXFont(NewFont(*listed.file), Intern("X"));
    ASSERT_TRUE(record) << name;
    EXPECT_EQ(Name(record->native_name), Name(listed.native_name)) << name;
  }
  // The comparison in the loop would also hold if neither record had a native name, so the
  // Japanese face is checked to have one.
  EXPECT_NE(Find("IPAGothic")->native_name, KSAtomNull);
}

}  // namespace
}  // namespace zolf::test
