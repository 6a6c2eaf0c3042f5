#include "document/catalog.h"
#include "interactive/annotated_pdf.h"
#include "interactive/forms/default_appearance.h"
#include "interactive/forms/fields.h"
#include "interactive/forms/form_dict.h"
#include "interactive/forms/form_fonts.h"
#include "runtime/format_names.h"
#include "values/encoding/unicode.h"
#include "zolf/trees.h"

namespace zolf::test {
namespace {

// The names of fields, with "w" for a widget and the kids in brackets. Checks the parents too.
std::string Outline(CosArray fields, CosDict parent = {}) {
  std::string text;
  for (const CosDict field : fields) {
    EXPECT_EQ(field.Get(atoms::Parent), parent);
    if (!text.empty()) text += ' ';
    text += Utf16ToUtf8(PartialName(field).value_or(u"w")).c_str();
    if (field.Has(atoms::Kids)) text += '[' + Outline(field.Get(atoms::Kids), field) + ']';
  }
  return text;
}

class FormTest : public DocumentTest {
 protected:
  // The widgets are the objects from 4 on, and `fields` follow them. The form is direct.
  PDDoc OpenForm(Strings widgets, const std::string& form, const Strings& fields = {},
                 const std::string& catalog = "") {
    for (std::string& widget : widgets) widget += "/Subtype/Widget";
    const std::string key = format_names::kFormKey;
    return Open(AnnotatedPdf(widgets, '/' + key + "<<" + form + ">>" + catalog, fields));
  }

  std::string Append(PDDoc doc, PDDoc source) {
    InsertPages(doc, PDDocGetNumPages(doc) - 1, source);
    form_ = FindFormDict(doc);
    fields_ = form_.FindArray(atoms::Fields);
    return Outline(fields_);
  }

  static int32_t AnnotsOnPage(PDDoc doc, int32_t number) {
    return PDPageGetNumAnnots(SmartPDPage(doc, number));
  }

  CosDict form_;
  CosArray fields_;
};

TEST_F(FormTest, MakesAFormForTheFirstWidget) {
  const PDDoc doc = Open(FlatPdf(1));
  EXPECT_EQ(Append(doc, OpenForm({"/T(a.b)/FT/Tx", "/T(c)/FT/Tx"}, "/Fields[4 0 R 5 0 R]")),
            "c a[b]");
  EXPECT_EQ(StringAt(form_, atoms::DA), "/Helv 0 Tf 0 g ");
  const CosDict fonts = form_.FindDict(atoms::DR).FindDict(atoms::Font);
  EXPECT_FALSE(fonts.FindDict("ZaDb").Has(atoms::Encoding));
  const CosArray differences =
      fonts.FindDict("Helv").FindDict(atoms::Encoding).FindArray(atoms::Differences);
  EXPECT_EQ(differences.size(), 138);
  int undefined = 0;
  for (const CosValue glyph : differences) undefined += glyph.IsName(Intern(".notdef"));
  EXPECT_EQ(undefined, 1);
  EXPECT_FALSE(form_.Has(atoms::NeedAppearances));
}

TEST_F(FormTest, FieldsOfOneNameShareOneValue) {
  const std::string shared_actions = "<</C<</S/JavaScript>>/E<</S/Hide>>>>";
  const PDDoc doc = OpenForm({"/T(f)/FT/Tx/V(old)/AA 6 0 R", "/T(g)/FT/Tx/AA 6 0 R"},
                             "/Fields[4 0 R 5 0 R]/CO[4 0 R]", {shared_actions});
  const PDDoc source = OpenForm({"/T<FEFF0066>/FT/Tx/V(new)"}, "/Fields[4 0 R]");
  EXPECT_EQ(Append(doc, source), "g f[w w]");
  EXPECT_EQ(Append(doc, source), "g f[w w w]");

  const CosDict field = fields_[1];
  for (const CosDict widget : field.FindArray(atoms::Kids)) {
    EXPECT_EQ(InheritedEntry(widget, atoms::V).AsString(), "old");
    EXPECT_FALSE(widget.FindDict(atoms::AA).Has(atoms::C));
  }
  EXPECT_EQ(field.FindDict(atoms::AA).Count(), 1);
  EXPECT_EQ(CosDict(fields_[0]).FindDict(atoms::AA).Count(), 2);
  EXPECT_EQ(form_.FindArray(atoms::CO)[0], field);
}

TEST_F(FormTest, CollidingTreesAreJoinedByFullName) {
  const std::string long_name(300, 'n');
  const PDDoc doc = OpenForm({"/T(x.y)/FT/Tx/Parent 5 0 R"}, "/Fields[5 0 R]",
                             {"<</T(" + long_name + ")/Kids[4 0 R]>>"});
  const PDDoc source =
      OpenForm({"/T(x.y)/Parent 7 0 R", "/Parent 8 0 R", "/Parent 8 0 R"}, "/Fields[7 0 R]",
               {"<</T(" + long_name + ")/FT/Tx/Kids[4 0 R 8 0 R]>>",
                "<</T(r)/FT/Btn/Ff 32768/V/On/Parent 7 0 R/Kids[5 0 R 6 0 R]>>"});
  EXPECT_EQ(Append(doc, source), long_name + "[r[w w] x.y[w w]]");
  EXPECT_EQ(AnnotsOnPage(doc, 1), 3);
  const CosDict radio = CosDict(fields_[0]).FindArray(atoms::Kids)[0];
  EXPECT_EQ(radio.FindInt(atoms::Ff), 32768);
  EXPECT_TRUE(radio.HasName(atoms::V, atoms::On));
}

TEST_F(FormTest, WidgetsThatCannotBeJoinedAreRemoved) {
  const PDDoc doc = OpenForm({"/T(f)/FT/Tx"}, "/Fields[4 0 R]");
  const PDDoc source = OpenForm({"/T(f)/FT/Btn", "/T(f.g)/FT/Tx", "/T(h)/Parent 6 0 R", "/T(i)"},
                                "/Fields[4 0 R 5 0 R 7 0 R]");
  EXPECT_EQ(Append(doc, source), "f i");
  EXPECT_EQ(AnnotsOnPage(doc, 1), 1);
  EXPECT_EQ(form_.FindBool("$Wa"), true);
}

TEST_F(FormTest, AWidgetThatLacksItsParentStaysOnThePage) {
  const PDDoc doc = Open(FlatPdf(1));
  Append(doc, OpenForm({""}, "/Fields[5 0 R]", {"<</T(f)/FT/Btn/Kids[4 0 R]>>"}));
  EXPECT_EQ(AnnotsOnPage(doc, 1), 1);
}

TEST_F(FormTest, AFieldWithWidgetsAndNamedKidsTakesMoreOfBoth) {
  const auto open = [&] {
    return OpenForm({"/T(a)/Parent 6 0 R", "/Parent 6 0 R"}, "/Fields[6 0 R]",
                    {"<</T(f)/FT/Btn/Kids[4 0 R 5 0 R]>>"});
  };
  EXPECT_EQ(Append(open(), open()), "f[w w a[w w]]");
}

TEST_F(FormTest, BringsCalculationsAndScriptsAlong) {
  const std::string sum = "/FT/Tx/AA<</C<</S/JavaScript>>>>";
  const auto scripts = [](const std::string& entries) {
    return "/Names<</JavaScript<</Names[" + entries + "]>>>>";
  };
  const PDDoc doc =
      OpenForm({"/T(z)" + sum}, "/Fields[4 0 R]/CO[4 0 R]", {}, scripts("(a)<</JS(mine)>>"));
  Append(doc, OpenForm({"/T(a)" + sum, "/T(b)" + sum, "/T(c)" + sum, "/T(z)" + sum},
                       "/Fields[4 0 R 5 0 R 6 0 R 7 0 R]/CO[5 0 R 7 0 R 4 0 R 6 0 R]", {},
                       scripts("(b)<</JS(new)>><FEFF0061><</JS(theirs)>>")));
  EXPECT_EQ(Outline(form_.FindArray(atoms::CO)), "z[w w] b a c");
  const CosDict tree = PDDocGetNameTree(doc, atoms::JavaScript);
  EXPECT_EQ(StringAt(PDNameTreeLookup(tree, "a", 1), atoms::JS), "mine");
  EXPECT_EQ(StringAt(PDNameTreeLookup(tree, "b", 1), atoms::JS), "new");
  EXPECT_EQ(tree.FindArray(atoms::Names).size(), 4);
}

TEST_F(FormTest, AReducedStartLeavesFormsAlone) {
  RestartLibrary(InitData(kZolfInitReduced));
  EXPECT_EQ(Append(Open(FlatPdf(1)), OpenForm({"/T(f)"}, "/Fields[4 0 R]")), "");
}

TEST_F(FormTest, DefaultAppearancesReadBackAsWritten) {
  for (const char* text : {"/Helv 9.5 Tf 0.5 g ", "/F1 0 Tf 2 Tc 90 Tz 1 Tr 1 0 0 RG ",
                           "/F1 12 Tf -1 Ts 2 Tr 0 G 0 0.25 0 1 k "})
    EXPECT_EQ(FormFormatDA(FormParseDA(text)), text);
  for (const char* text : {"0 g", "/Helv 9 Tf 0 1 g"})
    EXPECT_RAISES(kErrNoStartXref, FormParseDA(text));

  const CosDict form = FormMakeDict(Open(FlatPdf(1)));
  FormWriteDA(form, {.base_font = "HeiseiMin-W3-UniJIS-UCS2-H", .quadding = 1});
  EXPECT_EQ(StringAt(form, atoms::DA), "/KaMi 0 Tf 0 g ");
  EXPECT_EQ(FormReadDA(form).base_font, "HeiseiMin-W3-UniJIS-UCS2-H");
  EXPECT_FALSE(FormGetFont(form, "Unknown"));

  // Colours that the render mode does not paint are written as black.
  const PDColorValue red = {kPDDeviceRGB, {kKSFixedOne}}, gray = {kPDDeviceGray, {kKSFixedHalf}};
  const std::pair<int32_t, const char*> modes[] = {{1, "/Helv 0 Tf 1 Tr 1 0 0 RG "},
                                                   {2, "/Helv 0 Tf 2 Tr 1 0 0 RG 0.5 g "},
                                                   {3, "/Helv 0 Tf 3 Tr 0 G 0 g "}};
  for (const auto& [mode, written] : modes) {
    FormWriteDA(form, {.stroke = red, .fill = gray, .render_mode = mode});
    EXPECT_EQ(StringAt(form, atoms::DA), written);
  }
}

}  // namespace
}  // namespace zolf::test
