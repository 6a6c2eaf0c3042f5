/*
 * Checks how form fields and their scripts are read: first the classification of script text
 * alone, then fields inside small PDFs built for each test. FormFieldTest keeps the open document
 * in doc_, which must be set before Field or Described is called, and makes a new field object for
 * each question. Names, button states, text appearance, kids and field types are compared with
 * exact values or with fragments of the description's text. Malformed input such as parent rings,
 * self-listed kids and oversized numbers is mixed in with ordinary fields.
 */
#include <string>

#include "cos/objects/views.h"
#include "description/cos_text.h"
#include "description/forms/form_field.h"
#include "description/forms/form_script.h"
#include "document/fixtures.h"
#include "zolf/cos_doc.h"
#include "zolf/document.h"
#include "zolf/errors.h"

namespace zolf::test {
namespace {

using description::CPDFKestFormField;

TEST(FormScriptTest, ClassifiesTheCallAtTheHead) {
  // The two oversized numbers are chosen so that wrapping would show: 4294967299 is 2^32 + 3 and
  // -4294967293 is 3 - 2^32, so both would turn into 3 and be taken for special:ssn. In +-3 the
  // second sign ends the number before any digit, which gives 0 and therefore special:zip.
  const struct {
    const char* word;  // "Format", "Keystroke", "Validate" or "Calculate"
    const char* script;
    const char* kind;
  } cases[] = {
      {"Format", "KFNumber_Format(2, 0, 0, 0, \"\", true);", "number"},
      {"Format", "KFNumber_Format();", "custom"},
      {"Format", "x = KFNumber_Format(2);", "custom"},
      {"Format", "\nKFNumber_Format(2);", "custom"},
      {"Format", "KFPercent_Format(2, 0);", "percent"},
      {"Format", "KFDate_FormatEx(\"dd/mm/yy\");", "date"},
      {"Keystroke", "KFTime_KeystrokeEx(\"HH:MM\");", "time"},
      {"Format", "KFNumber_FormatEx(2);", "custom"},
      {"Keystroke", "KFSpecial_KeystrokeEx(\"999\");", "mask"},
      {"Format", "KFSpecial_FormatEx(\"999\");", "custom"},
      {"Format", "KFSpecial_Format(3);", "special:ssn"},
      {"Format", "KFSpecial_Format( 3);", "special:ssn"},
      {"Format", "KFSpecial_Format(0);", "special:zip"},
      {"Format", "KFSpecial_Format(4);", "custom"},
      // The argument is read as atoi reads it, but a number beyond 32 bits is none of the four.
      {"Format", "KFSpecial_Format(+1);", "special:zipp4"},
      {"Keystroke", "KFSpecial_Keystroke(\t2 );", "special:phone"},
      {"Format", "KFSpecial_Format(3x);", "special:ssn"},
      {"Format", "KFSpecial_Format(+-3);", "special:zip"},
      {"Format", "KFSpecial_Format(4294967299);", "custom"},
      {"Format", "KFSpecial_Format(-4294967293);", "custom"},
      {"Format", "a) KFNumber_Format(2);", "custom"},
      {"Validate", "KFRange_Validate(true, 0, true, 10);", "number"},
      {"Validate", "KFRange_Validate();", "custom"},
      {"Calculate", "/** BVCALC a+b EVCALC **/ KFSimple_Calculate(\"SUM\", \"a\");",
       "field_notation"},
      {"Calculate", "/** BVCALC", "custom"},
      {"Calculate", "KFSimple_Calculate(\"SUM\", \"a, b\");", "built_in"},
      {"Calculate", "event.value = 1;", "custom"},
  };
  for (const auto& c : cases) {
    const std::string word = c.word;
    // Format and Keystroke share one function, which also gets the word, since the same suffix can
    // count for one and not for the other: KFSpecial_KeystrokeEx is a mask while
    // KFSpecial_FormatEx is custom.
    const std::string kind = word == "Validate"    ? description::GetValidateKind(c.script)
                             : word == "Calculate" ? description::GetCalculateKind(c.script)
                                                   : description::GetFormatKind(word, c.script);
    EXPECT_EQ(kind, c.kind) << c.word << ": " << c.script;
  }
  // The closing bracket comes before the opening one. The name still runs up to the opening
  // bracket, and as nothing closes after it there are no arguments, rather than a range of
  // negative length.
  const description::CPDFKestFormJS reversed("a) b(c");
  EXPECT_EQ(reversed.GetFunctionName(), "a) b");
  EXPECT_TRUE(reversed.Arguments().empty());
}

class FormFieldTest : public DocumentTest {
 protected:
  CosObj Object(uint32_t number) { return CosDocGetObjByID(PDDocGetCosDoc(doc_), number); }
  CPDFKestFormField Field(uint32_t number) { return CPDFKestFormField(Object(number)); }
  // With from_annot set the description leaves out annot_type, as the button test shows.
  std::string Described(uint32_t number, bool from_annot = false) {
    const description::CCosObj out = Field(number).Describe(from_annot);
    std::string text;
    description::CosObjToText(out.GetCosObj(), text, 6, false, false, false, false);
    CosObjDestroy(out.GetCosObj());
    return text;
  }

  PDDoc doc_ = nullptr;
};

TEST_F(FormFieldTest, NamesFieldsAsUtf8AndBoundsTheClimb) {
  // Objects are numbered from 4 in the order listed. 5, 7 and 9 hang below 4, 6 and 8, while 10
  // and 11 name each other as parent and so have no root.
  doc_ = Open(FlatPdf(1, "p", "",
                      {
                          "<</T(a)/Kids[5 0 R]/FT/Tx>>",                     // 4
                          "<</Parent 4 0 R/Subtype/Widget/Rect[0 0 1 1]>>",  // 5
                          "<</Kids[7 0 R]>>",                                // 6
                          "<</Parent 6 0 R/T(b)>>",                          // 7
                          "<</T(x.y)/Kids[9 0 R]>>",                         // 8
                          "<</Parent 8 0 R/T(c.d)/FT/Btn/MK<<>>>>",          // 9
                          "<</Parent 11 0 R/T(e)>>",                         // 10
                          "<</Parent 10 0 R/T(f)>>",                         // 11
                          "<</T<FEFF00E9>/Parent 13 0 R>>",                  // 12
                          "<</T<FEFF0101>>>",                                // 13
                      }));
  // The widget has no T of its own, so it adds neither a part nor a full stop to its parent's
  // name.
  EXPECT_EQ(Field(5).GetName(true), "a");
  // Here the nameless one is the root, and its empty part still gets the separator.
  EXPECT_EQ(Field(7).GetName(true), ".b");
  // A partial name with a full stop leaves no name, and a line in the document's log each time.
  ASSERT_EQ(PDDocErrLogCount(doc_), 0);
  EXPECT_EQ(Field(9).GetName(true), "");
  EXPECT_EQ(Field(9).GetLabel(), "");
  // One line comes from GetName and one from GetLabel. This must hold before the loop reads
  // entries 0 and 1.
  ASSERT_EQ(PDDocErrLogCount(doc_), 2);
  for (const int32_t index : {0, 1}) {
    const LoggedError logged = LoggedAt(doc_, index);
    EXPECT_EQ(logged.code, kErrBadObject);
    EXPECT_EQ(logged.text.rfind("HANDLER form_field.cpp line ", 0), 0u) << logged.text;
  }
  EXPECT_EQ(Field(8).GetName(true), "x.y");  // a root's name is not scanned
  EXPECT_EQ(Field(10).GetName(true), "");    // a ring of parents ends
  // The parts are UTF-16 with a byte order mark: U+0101 from the parent becomes C4 81 and U+00E9
  // from the field becomes C3 A9, root first. Passing false, as below, gives the field's own part
  // alone.
  EXPECT_EQ(Field(12).GetName(true), "\xc4\x81.\xc3\xa9");
  EXPECT_EQ(Field(12).GetName(false), "\xc3\xa9");
}

TEST_F(FormFieldTest, ReadsButtonStatesFromTheNormalAppearances) {
  doc_ = Open(
      FlatPdf(1, "p", "",
              {
                  "<</FT/Btn/T(c)/V/Yes/Subtype/Widget/Rect[0 0 1 1]/AP<</N<</Off 9 0 R/Yes 9 0 "
                  "R>>>>>>",  // 4
                  "<</FT/Btn/T(d)/V/On/Subtype/Widget/Rect[0 0 1 1]/AP<</N<</Off 9 0 R>>/D<</On 9 "
                  "0 R>>>>>>",
                  "<</FT/Btn/T(e)/V/Yes/Kids[7 0 R]>>",  // 6
                  "<</Parent 6 0 R/Subtype/Widget/Rect[0 0 1 1]/AP<</N<</Yes 9 0 R/Off 9 0 R>>>>>>",
                  "<</FT/Btn/Ff 65536/T(s)/Subtype/Widget/Rect[0 0 1 1]/A<</S/SubmitForm/Flags "
                  "36>>>>",                            // 8
                  StreamObject("/BBox[0 0 1 1]", ""),  // 9
              }));
  EXPECT_EQ(Field(4).GetButtonOnState(), "Yes");
  EXPECT_TRUE(Field(4).IsChecked());
  // The name On stands in the field's D appearances and in V.
  EXPECT_EQ(Field(5).GetButtonOnState(), "On");  // N names no state but Off
  EXPECT_TRUE(Field(5).IsChecked());
  EXPECT_EQ(Field(6).GetButtonOnState(), "");  // its appearances sit on its kid
  // V is Yes, but with no on state of its own the field does not count as checked.
  EXPECT_FALSE(Field(6).IsChecked());
  // Flags 36 is 32 + 4, so two bits are set, and the format described is HTML.
  const std::string submit = Described(8);
  EXPECT_NE(submit.find("/export_format (HTML) /action (submit)"), std::string::npos) << submit;
  EXPECT_NE(submit.find("/type (Push Button)"), std::string::npos) << submit;
  EXPECT_NE(submit.find("/annot_type /Widget"), std::string::npos) << submit;
  EXPECT_EQ(Described(8, true).find("annot_type"), std::string::npos);
}

TEST_F(FormFieldTest, DescribesTextAppearanceScriptsAndKids) {
  doc_ = Open(
      FlatPdf(1, "p", "",
              {
                  "<</FT/Tx/T(t)/DA(/Helv 12 Tf 0 g)/Q 2/V(v)/BS<<>>"
                  "/AA<</F<</S/JavaScript/JS(KFNumber_Format(2);)>>/K<</S/Named/N/Next>>>>>>",  // 4
                  "<</FT/Tx/T(u)/DA(0 0 1 rg /Cour 9 Tf)/Kids[6 0 R 7 0 R]>>",                  // 5
                  "<</Parent 5 0 R/T(k)/Q 1>>",                                                 // 6
                  "<</Parent 5 0 R/Subtype/Widget/Rect[0 0 1 1]>>",                             // 7
                  "<</FT/Tx/T(w)/DA(1 rg /Xyz 7 Tf)/AA<</K<</S/Named/N/Next>>>>>>",             // 8
                  "<</FT/Tx/T(x)/DA(12 Tf)>>",                                                  // 9
                  "<</FT/Tx/T(y)/DA(/Helv 4294967308 Tf)>>",  // 10
              }));
  // An empty BS gives border width 0, whereas object 9, with no BS at all, gives 1 below. Of the
  // two additional actions only the JavaScript one is described; the Named action under K leaves
  // no entry.
  EXPECT_EQ(Described(4),
            "<</type (Text) /name (t) /short_name (t) /read_only false /required false "
            "/rotation 0 /background_color () /border_color () /border_width 0 /multi_line false "
            "/password false /text_font (Arial) /text_size 12 /text_color (#000000) "
            "/text_alignment (right) /value (v) /additional_actions <</format (number) \t>> "
            "/is_terminal true /is_merged_with_annot false /has_kids false >>");
  // Both variables are reused by the calls below, so an empty font or a zero size also proves that
  // the call overwrote the earlier result.
  std::string font;
  int32_t size = 0;
  Field(5).GetTextFontAndSize(font, size);
  EXPECT_EQ(font + ' ' + std::to_string(size), "Courier New 9");
  EXPECT_EQ(Field(5).GetTextColor(), "#0000FF");
  EXPECT_EQ(Field(5).GetTextAlignment(), "");  // two kids: none is the field's own
  // An unknown font name gives an empty font but keeps the size.
  Field(8).GetTextFontAndSize(font, size);
  EXPECT_EQ(font + ' ' + std::to_string(size), " 7");
  // The rg operator takes three operands and finds one here, so no colour is given.
  EXPECT_EQ(Field(8).GetTextColor(), "");
  // With no font name before the 12, the size is dropped as well and becomes 0.
  Field(9).GetTextFontAndSize(font, size);
  EXPECT_EQ(font + ' ' + std::to_string(size), " 0");
  EXPECT_EQ(Field(9).GetBorderWidth(), 1);
  // A size beyond 32 bits is held at the end of the range, not wrapped round to 12.
  Field(10).GetTextFontAndSize(font, size);
  EXPECT_EQ(font + ' ' + std::to_string(size), "Arial 2147483647");
  // The kids are described inside the parent, so these fragments come from them: the name and the
  // centred alignment from object 6, the annotation type from object 7.
  const std::string parent = Described(5);
  EXPECT_NE(parent.find("/is_terminal false"), std::string::npos) << parent;
  EXPECT_NE(parent.find("/name (u.k)"), std::string::npos) << parent;
  EXPECT_NE(parent.find("/text_alignment (center)"), std::string::npos) << parent;
  EXPECT_NE(parent.find("/annot_type /Widget"), std::string::npos) << parent;
  // Its only action is the Named one, so the whole entry is left out rather than written empty.
  EXPECT_EQ(Described(8).find("additional_actions"), std::string::npos);
}

TEST_F(FormFieldTest, DescribesAFieldListedBelowOrBesideItselfOnce) {
  doc_ = Open(FlatPdf(1, "p", "",
                      {
                          "<</T(a)/Kids[4 0 R 4 0 R 5 0 R 5 0 R]>>",   // 4: itself, twice
                          "<</Parent 4 0 R/T(b)/Kids[4 0 R 5 0 R]>>",  // 5
                      }));
  const std::string described = Described(4);
  // Each field once, at its first place: without the check the descent doubles at each level.
  EXPECT_NE(described.find("/has_kids true /kids [<</type (UNKNOWN) /name (a.b) "),
            std::string::npos)
      << described;
  // Object 5 lists only fields already described, so its list is empty while has_kids stays true.
  EXPECT_NE(described.find("/has_kids true /kids [] "), std::string::npos) << described;
  // The first and last places found are the same, so the name occurs exactly once.
  EXPECT_EQ(described.find("(a.b)"), described.rfind("(a.b)")) << described;
}

TEST_F(FormFieldTest, KindsFollowTypeAndFlags) {
  // In the flags, 98304 is 65536 + 32768, and the push button bit wins over the radio bit.
  // 2147516416 is 2^31 + 32768, which does not fit a signed 32-bit integer, yet the radio bit must
  // still be seen.
  const struct {
    const char* entries;
    const char* name;
  } cases[] = {
      {"/FT/Tx", "Text"},
      {"/FT/Tx/PMD<<>>", "Barcode"},
      {"/FT/Btn/Ff 65536", "Push Button"},
      {"/FT/Btn/Ff 98304", "Push Button"},
      {"/FT/Btn/Ff 32768", "Radio Button"},
      {"/FT/Btn/Ff 2147516416", "Radio Button"},  // bits 16 and 32, written unsigned
      {"/FT/Btn", "Checkbox"},
      {"/FT/Ch", "Listbox"},
      {"/FT/Ch/Ff 131072", "Combobox"},
      {"/FT/Sig", "Signature"},
      {"/FT/Xx", "UNKNOWN"},
      {"/Parent 4 0 R", "Combobox"},  // inherited from object 4
  };
  // This parent takes number 4, so case i becomes object 5 + i. Putting another object before the
  // cases would shift the numbers used below.
  Strings objects = {"<</FT/Ch/Ff 393216>>"};
  for (const auto& c : cases) objects.push_back(std::string("<<") + c.entries + ">>");
  doc_ = Open(FlatPdf(1, "p", "", objects));
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Field(5 + i).GetFieldTypeName(), cases[i].name) << cases[i].entries;
  }
  // 393216 is 262144 + 131072. Object 13 is the case with 131072 alone, so the two combo boxes
  // differ only in the 262144 bit, and that bit makes the field editable.
  EXPECT_TRUE(Field(4).IsEditable());
  EXPECT_FALSE(Field(13).IsEditable());
}

}  // namespace
}  // namespace zolf::test
