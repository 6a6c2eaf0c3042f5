/*
 * Checks the property record that the library fills for installed fonts and for fonts of a PDF.
 * Installed fonts are looked up by name and asked twice, by direct call and through the slots of a
 * function table, and both must agree. The `size` field that the caller puts into the record
 * decides how much of it is written. For PDF fonts the tests tell apart what comes from the name,
 * from the descriptor and from the installed face, and what is left when the descriptor cannot be
 * read.
 */
#include <string>

#include "content/fixtures.h"
#include "content/fonts/sys_font_properties.h"
#include "runtime/atoms.h"
#include "runtime/hft.h"
#include "support/failing_allocator.h"
#include "values/text/text_ptr.h"
#include "zolf/sys_font.h"

// These need the fonts of fonts-urw-base35 and fonts-dejavu-core.
namespace zolf::test {
namespace {

// The record is zeroed, so the name is the one field that carries a request.
PDSysFont Find(const char* name) {
  PDEFontAttrs attrs{};
  attrs.name = Intern(name);
  return PDFindSysFont(&attrs, sizeof attrs, 0);
}

// A null atom and an empty one give the same text here, so a check for null compares with
// KSAtomNull itself.
std::string Text(KSAtom atom) { return atom == KSAtomNull ? "" : std::string(AtomName(atom)); }

class SysFontPropertiesTest : public ContentTest {};

TEST_F(SysFontPropertiesTest, SystemFontsByNameAndFace) {
  // In these rows the style code is 1 for italic plus 2 for a weight of 700, so
  // DejaVuSans-BoldOblique has 3.
  const struct {
    const char* font;
    int32_t weight;
    uint16_t italic;
    const char* generic;
    const char* family;
    int32_t style;
  } cases[] = {
      {"NimbusSans-Bold", 700, 0, "sans-serif", "Nimbus Sans", 2},
      {"NimbusRoman-Italic", 400, 1, "serif", "Nimbus Roman", 1},
      {"DejaVuSans-BoldOblique", 700, 1, "sans-serif", "DejaVu Sans", 3},
      {"DejaVuSansMono", 400, 0, "monospace", "DejaVu Sans Mono", 0},
  };
  for (const auto& c : cases) {
    const PDSysFont font = Find(c.font);
    ASSERT_NE(font, nullptr) << c.font;
    OSFontProperties properties{};
    PDSysFontGetOSFontProperties(font, &properties);
    // The record went in with size 0 and comes back filled, with its full size set.
    EXPECT_EQ(properties.size, sizeof properties);
    EXPECT_EQ(properties.weight, c.weight) << c.font;
    EXPECT_EQ(properties.italic, c.italic) << c.font;
    EXPECT_EQ(properties.pitch, OSFontProperties::kFixedPitch);
    EXPECT_EQ(properties.script, kKSScriptUnknown);
    EXPECT_EQ(Text(properties.generic_family), c.generic) << c.font;
    EXPECT_EQ(Text(properties.face_name), c.family) << c.font;
    EXPECT_EQ(PDSysFontGetStyleCode(font), c.style) << c.font;
    EXPECT_EQ(Text(PDSysFontGetDisplayNameAtom(font)), c.family) << c.font;
    const TextPtr menu = TextFromUtf8("");
    PDSysFontGetMenuName(font, menu.get());
    EXPECT_EQ(Utf8Of(menu.get()), c.family) << c.font;

    // The same through the slots that plug-ins call.
    const HFT tools = KSGetHFTByNameAndVersion(Intern("RaroRudu"), 0x800D0000);
    ASSERT_NE(tools, nullptr);
    // Slots carry no type, so each is cast to its signature by hand. The compiler cannot tell when
    // index and signature disagree.
    EXPECT_EQ(reinterpret_cast<int32_t (*)(PDSysFont)>(tools[302])(font), c.style) << c.font;
    EXPECT_EQ(Text(reinterpret_cast<KSAtom (*)(PDSysFont)>(tools[248])(font)), c.family);
    // A fresh text, so that the comparison cannot pass on what the direct call wrote.
    const TextPtr slot_menu = TextFromUtf8("");
    reinterpret_cast<void (*)(PDSysFont, KSText)>(tools[295])(font, slot_menu.get());
    EXPECT_EQ(Utf8Of(slot_menu.get()), c.family) << c.font;
    OSFontProperties slot_properties{};
    slot_properties.size = sizeof slot_properties;
    reinterpret_cast<void (*)(PDSysFont, OSFontProperties*)>(tools[223])(font, &slot_properties);
    EXPECT_EQ(slot_properties.weight, c.weight) << c.font;
  }
}

TEST_F(SysFontPropertiesTest, CallersRecordsGetWhatFits) {
  const PDSysFont font = Find("NimbusSans-Bold");
  ASSERT_NE(font, nullptr);
  uint8_t small[32];
  // The pattern 0xAB makes bytes that the call leaves alone recognisable afterwards.
  std::memset(small, 0xAB, sizeof small);
  // The weight lies within the first 24 bytes and is still filled in; byte 24 is the first that
  // must stay untouched.
  reinterpret_cast<OSFontProperties*>(small)->size = 24;
  PDSysFontGetOSFontProperties(font, reinterpret_cast<OSFontProperties*>(small));
  EXPECT_EQ(reinterpret_cast<OSFontProperties*>(small)->size, 24u);
  EXPECT_EQ(reinterpret_cast<OSFontProperties*>(small)->weight, 700);
  EXPECT_EQ(small[24], 0xAB);  // past the record's size

  // A record shorter than its size field gets only its size back.
  std::memset(small, 0xAB, sizeof small);
  reinterpret_cast<OSFontProperties*>(small)->size = 4;
  PDSysFontGetOSFontProperties(font, reinterpret_cast<OSFontProperties*>(small));
  EXPECT_EQ(reinterpret_cast<OSFontProperties*>(small)->size, 4u);

  uint8_t large[64];
  std::memset(large, 0xAB, sizeof large);
  reinterpret_cast<OSFontProperties*>(large)->size = sizeof large;
  PDSysFontGetOSFontProperties(font, reinterpret_cast<OSFontProperties*>(large));
  EXPECT_EQ(reinterpret_cast<OSFontProperties*>(large)->size, sizeof large);
  // The caller's size of 64 is kept, and the tail is cleared to its end: bytes 48 and 63 are 0 and
  // no longer 0xAB.
  EXPECT_EQ(large[48], 0);
  EXPECT_EQ(large[63], 0);
}

TEST_F(SysFontPropertiesTest, ElementFontsByNameDescriptorAndInstalledFace) {
  const PDDoc doc = OpenObjects(
      {"<</Type/Font/Subtype/Type1/BaseFont/Courier-BoldOblique>>",
       "<</Type/Font/Subtype/TrueType/BaseFont/ABCDEF+Foo-Bold/FontDescriptor 6 0 R>>",
       "<</Type/FontDescriptor/FontName/Foo-Bold/Flags 32/FontBBox[0 0 1 1]/ItalicAngle 0"
       "/Ascent 1/Descent 0/CapHeight 1/StemV 1/FontWeight 1000/FontStretch/Wide"
       "/FontFamily(Foo Family)>>",
       "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"});
  const Ref<_t_PDEFont> courier = PDEFontFromCosObj(Object(doc, 4).handle());
  OSFontProperties properties{};
  // This font has no descriptor, so "Courier", the weight 700 and the italic mark all come from
  // the name Courier-BoldOblique.
  PDEFontGetOSFontProperties(courier.get(), &properties);
  EXPECT_EQ(Text(properties.face_name), "Courier");
  EXPECT_EQ(Text(properties.family), "Courier");
  EXPECT_EQ(properties.weight, 700);
  EXPECT_EQ(properties.italic, 1);
  EXPECT_EQ(properties.script, kKSScriptRoman);
  EXPECT_EQ(Text(properties.subtype), "Type1");

  const Ref<_t_PDEFont> foo = PDEFontFromCosObj(Object(doc, 5).handle());
  // Cleared between fonts, so that no value of the previous one can satisfy a check.
  properties = {};
  PDEFontGetOSFontProperties(foo.get(), &properties);
  // FontWeight 1000 is brought down to 900 and wins over the "Bold" in the name.
  EXPECT_EQ(properties.weight, 900);
  EXPECT_EQ(properties.stretch, KSAtomNull);  // not a stretch name
  // Both names come from the descriptor's FontFamily, not from the "Foo" in BaseFont.
  EXPECT_EQ(Text(properties.family), "Foo Family");
  EXPECT_EQ(Text(properties.face_name), "Foo Family");

  // The installed face of a standard name describes it too.
  const Ref<_t_PDEFont> helvetica = PDEFontFromCosObj(Object(doc, 7).handle());
  properties = {};
  PDEFontGetOSFontPropertiesEx(helvetica.get(), &properties, false);
  EXPECT_EQ(Text(properties.face_name), "Helvetica");
  EXPECT_EQ(properties.pitch, OSFontProperties::kVariablePitch);
  properties = {};
  // With `true` the installed face answers in place of the name: Helvetica becomes Nimbus Sans,
  // and the pitch changes with it.
  PDEFontGetOSFontPropertiesEx(helvetica.get(), &properties, true);
  EXPECT_EQ(Text(properties.face_name), "Nimbus Sans");
  EXPECT_EQ(properties.pitch, OSFontProperties::kFixedPitch);
}

// The descriptor's weight in hundreds from 100 to 900, a real one too, and a negative one
// refused; a tag of six capitals and
// "+" or "-" is not part of the name, other prefixes are.
TEST_F(SysFontPropertiesTest, DescriptorWeightsAndSubsetTags) {
  // Weights are cut down to a hundred, not rounded: 650.7 gives 600. 50 is raised to 100 and 1000
  // lowered to 900. A string is no weight, so "Bold" gives 700. An expected weight of -1 stands
  // for the raise.
  const struct {
    const char* base_font;
    const char* weight;
    int32_t expected_weight;
    bool tagged;
  } cases[] = {
      {"ABCDEF+Helvetica-Bold", "1000", 900, true},    {"ABCDEF-Helvetica-Bold", "50", 100, true},
      {"Helvetica-Bold", "450", 400, false},           {"Helvetica-Bold", "650.7", 600, false},
      {"ABCDE+Helvetica-Bold", "(heavy)", 700, false}, {"ABcDEF+Helvetica-Bold", "700", 700, false},
      {"Helvetica-Bold", "-300", -1, false},
  };
  for (const auto& c : cases) {
    const PDDoc doc = OpenObjects(
        {std::string("<</Type/Font/Subtype/TrueType/BaseFont/") + c.base_font +
             "/FontDescriptor 5 0 R>>",
         std::string("<</Type/FontDescriptor/FontName/X/Flags 32/FontBBox[0 0 1 1]/ItalicAngle 0"
                     "/Ascent 1/Descent 0/CapHeight 1/StemV 1/FontWeight ") +
             c.weight + ">>"});
    const Ref<_t_PDEFont> font = PDEFontFromCosObj(Object(doc, 4).handle());
    OSFontProperties properties{};
    if (c.expected_weight < 0) {
      EXPECT_RAISES(kErrCosNumberOutOfRange, PDEFontGetOSFontProperties(font.get(), &properties));
      continue;
    }
    PDEFontGetOSFontProperties(font.get(), &properties);
    EXPECT_EQ(properties.weight, c.expected_weight) << c.base_font << " " << c.weight;
    // The name's parts are the parser's; only a tag leaves "Helvetica" alone.
    const bool prefixed = std::string(c.base_font).find('+') != std::string::npos && !c.tagged;
    // ABCDE+ has five letters and ABcDEF+ a small one, so neither is a tag and the face name must
    // differ from "Helvetica". In the other rows it must be equal.
    EXPECT_EQ(Text(properties.face_name) == "Helvetica", !prefixed) << c.base_font;
  }
}

// A descriptor whose family name cannot be held in memory leaves the record with the name's
// properties, and the cause goes to the log instead of the caller.
TEST_F(SysFontPropertiesTest, ADescriptorThatCannotBeReadIsLoggedAndSkipped) {
  static RefusingSizes memory;
  memory.Restart();
  constexpr size_t kFamilySize = 256 * 1024;
  const PDDoc doc = OpenObjects(
      {"<</Type/Font/Subtype/TrueType/BaseFont/Foo-Bold/FontDescriptor 5 0 R>>",
       "<</Type/FontDescriptor/FontName/Foo-Bold/Flags 32/FontBBox[0 0 1 1]/FontFamily(" +
           std::string(kFamilySize, 'F') + ")>>"});
  const Ref<_t_PDEFont> font = PDEFontFromCosObj(Object(doc, 4).handle());
  OSFontProperties properties{};
  // The first call runs without a limit and shows that the family name is readable, so the later
  // "Foo" can be put down to the refused memory.
  PDEFontGetOSFontProperties(font.get(), &properties);
  EXPECT_EQ(Text(properties.family).size(), kFamilySize);

  properties = {};
  // Requests from 131,072 bytes up are refused. That catches the family name of 262,144 bytes and
  // lets small requests through.
  memory.refused_from = kFamilySize / 2;
  testing::internal::CaptureStderr();
  const KSErrorCode code = Try([&] { PDEFontGetOSFontProperties(font.get(), &properties); });
  const std::string logged = testing::internal::GetCapturedStderr();
  // Lifted before the checks, which allocate strings of their own.
  memory.refused_from = SIZE_MAX;
  EXPECT_EQ(code, kNoError);
  // With the descriptor skipped, the name Foo-Bold supplies both the family and the weight.
  EXPECT_EQ(Text(properties.family), "Foo");
  EXPECT_EQ(properties.weight, 700);
  // The search stops before the line number, so edits to that source do not break the test.
  EXPECT_NE(logged.find("HANDLER sys_font_properties.cpp line "), std::string::npos) << logged;
}

}  // namespace
}  // namespace zolf::test
