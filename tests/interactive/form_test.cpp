#include "document/catalog.h"
#include "document/trees/tree.h"
#include "interactive/annotated_pdf.h"
#include "interactive/forms/default_appearance.h"
#include "interactive/forms/field_table.h"
#include "interactive/forms/fields.h"
#include "interactive/forms/form_dict.h"
#include "interactive/forms/form_fonts.h"
#include "interactive/show_object.h"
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

  // The annotations of the first page, as they were loaded.
  static std::vector<CosDict> Widgets(PDDoc doc) {
    const CosArray annots = SmartPDPage(doc, 0)->dict.FindArray(atoms::Annots);
    return {annots.begin(), annots.end()};
  }

  // The names of the table's nodes as it walks them, "w" for a widget without a name.
  static std::string Walk(PDDoc doc, bool skip_with_kids, bool first_of_name_only) {
    std::string text;
    FormFieldEnumNodes(doc->cos, skip_with_kids, first_of_name_only, [&](FormFieldNode& node) {
      if (!text.empty()) text += ' ';
      text += Utf16ToUtf8(PartialName(node.dict).value_or(u"w")).c_str();
      return true;
    });
    return text;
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

// Script names are texts: a name the target has in either encoding keeps the target's script,
// and a new one is filed under its PDFDocEncoding form where that holds it.
TEST_F(FormTest, ScriptNamesAreComparedAsText) {
  const auto with_scripts = [&](const std::string& entries) {
    return OpenForm({"/T(x)/FT/Tx"}, "/Fields[4 0 R]", {},
                    "/Names<</JavaScript<</Names[" + entries + "]>>>>");
  };
  struct Case {
    std::string target, source, names;
  };
  for (const Case& c : std::vector<Case>{
           {"(a)<</JS(mine)>>", "<FEFF0061><</JS(theirs)>>", "<61> mine"},
           {"<FEFF0061><</JS(mine)>>", "(a)<</JS(theirs)>>", "<FEFF0061> mine"},
           {"<FEFF00E9><</JS(mine)>>", "(\\351)<</JS(theirs)>>", "<FEFF00E9> mine"},
           {"(a)<</JS(mine)>>", "<FEFF00E9><</JS(new)>><FEFF4E2D><</JS(wide)>>",
            "<61> mine <E9> new <FEFF4E2D> wide"},
       }) {
    SCOPED_TRACE(c.source);
    const PDDoc doc = with_scripts(c.target);
    Append(doc, with_scripts(c.source));
    std::string names;
    PDNTreeEnum(PDDocGetNameTree(doc, atoms::JavaScript), [&](CosValue key, CosValue script) {
      if (!names.empty()) names += ' ';
      names += '<';
      const auto bytes = key.AsString();
      for (const unsigned char byte : *bytes)
        names += "0123456789ABCDEF"[byte >> 4], names += "0123456789ABCDEF"[byte & 15];
      names += "> " + StringAt(script, atoms::JS);
      return true;
    });
    EXPECT_EQ(names, c.names);
  }
}

TEST_F(FormTest, AFormWithoutACalculationOrderTakesTheOneOfTheFieldsItMeets) {
  const std::string sum = "/FT/Tx/AA<</C<</S/JavaScript>>>>";
  // The target has no form, or a field z that it calculates, looked up before or not.
  enum class Target { kNone, kZ, kMetZ };
  struct Case {
    Target target;
    Strings source;
    std::string order;
    std::optional<std::string> written;  // none when no /CO is written
  };
  const Case cases[] = {
      // A field that the target calculates keeps its place before the new ones, met or not.
      {Target::kZ,
       {"/T(a)" + sum, "/T(b)" + sum, "/T(c)" + sum},
       "/CO[5 0 R 4 0 R 6 0 R]",
       "z b a c"},
      // A field that it meets takes the place that the source gives it.
      {Target::kZ, {"/T(z)" + sum, "/T(a)" + sum}, "/CO[5 0 R 4 0 R]", "a z[w w]"},
      // A source without /CO calculates its fields in the order of their walk.
      {Target::kZ, {"/T(a)" + sum, "/T(b)" + sum}, "", "z a b"},
      {Target::kNone, {"/T(f)" + sum}, "", "f"},
      {Target::kNone, {"/T(a)" + sum, "/T(b)" + sum}, "/CO[5 0 R 4 0 R]", "b a"},
      // A new field that the source's order leaves out is not calculated after the insertion
      // either.
      {Target::kZ, {"/T(x)" + sum, "/T(y)" + sum}, "/CO[5 0 R]", "z y"},
      {Target::kNone, {"/T(x)" + sum, "/T(y)" + sum}, "/CO[5 0 R]", "y"},
      // The field that takes over from a widget it joins is the one listed.
      {Target::kMetZ, {"/T(z)/FT/Tx", "/T(a)" + sum}, "", "z[w w] a"},
      {Target::kZ, {"/T(a)/FT/Tx"}, "/CO[4 0 R]", std::nullopt},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.written.value_or("none"));
    const PDDoc doc = test.target == Target::kNone ? Open(FlatPdf(1))
                                                   : OpenForm({"/T(z)" + sum}, "/Fields[4 0 R]");
    if (test.target == Target::kMetZ) {
      ASSERT_TRUE(FormFieldLookup(Widgets(doc)[0]));
    }
    std::string fields = "/Fields[";
    for (size_t i = 0; i < test.source.size(); ++i) fields += std::to_string(4 + i) + " 0 R ";
    Append(doc, OpenForm(test.source, fields + "]" + test.order));
    ASSERT_EQ(form_.Has(atoms::CO), test.written.has_value());
    if (test.written) {
      EXPECT_EQ(Outline(form_.FindArray(atoms::CO)), *test.written);
    }
  }
}

TEST_F(FormTest, FieldsMetBeforeKeepTheirPlaceInTheCalculationOrder) {
  const std::string sum = "/FT/Tx/AA<</C<</S/JavaScript>>>>";
  const PDDoc doc = OpenForm({"/T(z)" + sum}, "/Fields[4 0 R]");
  // The field that takes over from the old one is listed, though the new widget calculates nothing.
  Append(doc, OpenForm({"/T(z)/FT/Tx"}, "/Fields[4 0 R]"));
  ASSERT_EQ(Outline(form_.FindArray(atoms::CO)), "z[w w]");
  form_.Remove(atoms::CO);
  // The new field comes before the old one in the table's walk, and is still added after it.
  Append(doc, OpenForm({"/T(a)" + sum}, "/Fields[4 0 R]/CO[4 0 R]"));
  EXPECT_EQ(Outline(form_.FindArray(atoms::CO)), "z[w w] a");
}

TEST_F(FormTest, TheFieldTableWalksItsBucketsFromTheLastAndEachFromItsNewestName) {
  EXPECT_EQ(FormFieldTable::BucketOf(""), 0);
  EXPECT_EQ(FormFieldTable::BucketOf("a"), (97 * 8 + 1) % 23);
  EXPECT_EQ(FormFieldTable::BucketOf("ab"), 0);
  EXPECT_EQ(FormFieldTable::BucketOf("ba"), 7);
  EXPECT_EQ(FormFieldTable::BucketOf("\xE9\xE9"), static_cast<uint32_t>(-23 * 31 - 23) % 23);

  // "a" and "x" share bucket 18, "f" is in 12.
  const PDDoc doc =
      OpenForm({"/T(a)", "/T(ab)", "/T(x)", "/T(ba)", "/Parent 10 0 R", "/Parent 10 0 R"},
               "/Fields[4 0 R 5 0 R 6 0 R 7 0 R 10 0 R]", {"<</T(f)/FT/Tx/Kids[8 0 R 9 0 R]>>"});
  EXPECT_EQ(Walk(doc, false, false), "");
  // Meeting one widget of a field meets the field and its other widgets.
  for (const CosDict widget : Widgets(doc)) {
    if (widget.Has(atoms::T) || widget == Widgets(doc)[4]) {
      ASSERT_TRUE(FormFieldLookup(widget));
    }
  }
  EXPECT_EQ(Walk(doc, false, false), "x a f w w ba ab");
  EXPECT_EQ(Walk(doc, false, true), "x a f ba ab");
  EXPECT_EQ(Walk(doc, true, false), "x a w w ba ab");
  EXPECT_EQ(FormFieldLookupByName(doc->cos, u"f")->dict, Widgets(doc)[4].FindDict(atoms::Parent));

  FormFieldDropDocument(doc->cos, false);
  EXPECT_EQ(Walk(doc, false, false), "");
  EXPECT_FALSE(FormFieldLookupByName(doc->cos, u"f"));
  ASSERT_TRUE(FormFieldLookup(Widgets(doc)[3]));
  EXPECT_EQ(Walk(doc, false, false), "ba");
}

TEST_F(FormTest, FieldNodesAnswerInheritedValues) {
  const PDDoc doc = OpenForm(
      {"/T(c)/FT/Btn", "/T(p)/FT/Btn/Ff 65536", "/T(t)/FT/Tx/VT(rich)/NeedAppearances true",
       "/Parent 9 0 R", "/Parent 9 0 R/FT/Btn"},
      "/Fields[4 0 R 5 0 R 6 0 R 9 0 R]/DA(/Cour 0 Tf 0 g )",
      {"<</T(f)/FT/Tx/V(old)/DA(/Helv 9 Tf 0 g )/Kids[7 0 R 8 0 R]>>"});
  const std::vector<CosDict> widgets = Widgets(doc);
  std::vector<FormFieldNode*> nodes;
  for (const CosDict widget : widgets) nodes.push_back(FormFieldLookup(widget));
  for (const FormFieldNode* node : nodes) ASSERT_TRUE(node);

  // A check box or radio button without a value is off; a push button has none.
  EXPECT_TRUE(FormFieldGetValue(nodes[0], kFormFieldV).IsName(atoms::Off));
  EXPECT_TRUE(FormFieldGetValue(nodes[0], kFormFieldDV).IsName(atoms::Off));
  EXPECT_TRUE(FormFieldGetValue(nodes[1], kFormFieldV).IsNull());
  // A widget has its field's value, and the nearest appearance or the form's.
  EXPECT_EQ(FormFieldGetValue(nodes[3], kFormFieldV).AsString(), "old");
  EXPECT_EQ(FormFieldGetValue(nodes[3], kFormFieldDA).AsString(), "/Helv 9 Tf 0 g ");
  EXPECT_EQ(FormFieldGetValue(nodes[2], kFormFieldDA).AsString(), "/Cour 0 Tf 0 g ");
  EXPECT_TRUE(FormFieldGetValue(nodes[2], kFormFieldVT).IsNull());
  EXPECT_TRUE(FormFieldGetValue(nodes[2], kFormFieldQ).IsNull());
  // The widget's appearance is to be made again.
  EXPECT_EQ(nodes[2]->state & kFormFieldNeedsAppearance, kFormFieldNeedsAppearance);
  EXPECT_EQ(widgets[2].FindBool(atoms::NeedAppearances), false);

  // A field whose kids are only its widgets stands for one value; one name, one type.
  FormFieldNode* const field = nodes[3]->parent;
  ASSERT_TRUE(field);
  EXPECT_TRUE(FormFieldIsTerminal(field));
  EXPECT_FALSE(FormFieldIsValid(field));
  EXPECT_FALSE(FormFieldIsValid(nodes[4]));
  EXPECT_TRUE(FormFieldIsValid(nodes[2]));
  EXPECT_EQ(nodes[3]->state & kFormFieldSharedName, kFormFieldSharedName);
}

TEST_F(FormTest, NamesThatTheFieldTableCannotHold) {
  const std::string top(300, 'n'), longest(253, 'n');
  const PDDoc doc =
      OpenForm({"/T(" + top + ")", "/T(a.b)/Parent 8 0 R", "/T(x)/Parent 9 0 R", "/T(a.b)"},
               "/Fields[4 0 R 7 0 R 8 0 R 9 0 R]",
               {"<</T(f)/Kids[5 0 R]>>", "<</T(" + longest + ")/Kids[6 0 R]>>"});
  const std::vector<CosDict> widgets = Widgets(doc);
  // A top-level name is cut to leave room for the names under it.
  EXPECT_EQ(FormFieldFullName(widgets[0]), U16String(longest.begin(), longest.end()));
  EXPECT_RAISES(kErrBadObject, FormFieldFullName(widgets[1]));
  EXPECT_FALSE(FormFieldLookup(widgets[1]));
  EXPECT_EQ(FormFieldFullName(widgets[2]), std::nullopt);
  EXPECT_FALSE(FormFieldLookup(widgets[2]));
  EXPECT_EQ(FormFieldFullName(widgets[3]), u"a.b");
}

// Resources that are not dictionaries stay as they are; the widget joins the form all the same.
TEST_F(FormTest, ResourcesThatAreNoDictionariesAreLeftAlone) {
  const std::string old =
      std::string("/Fields[]/NeedAppearances true/") + format_names::kFormKey + " 0.5/Q 1/DR";
  for (const char* resources : {" 5", "<</Font 5/XObject<<>>>>", "<</Font[]>>"}) {
    const PDDoc doc = OpenForm({}, old + resources);
    const std::string before = ShowObject(FindFormDict(doc).Get(atoms::DR));
    EXPECT_EQ(Append(doc, OpenForm({"/T(f)/FT/Tx"}, "/Fields[4 0 R]")), "f") << resources;
    EXPECT_EQ(ShowObject(form_.Get(atoms::DR)), before) << resources;
    EXPECT_FALSE(form_.Has(atoms::DA)) << resources;
    EXPECT_FALSE(form_.Has(format_names::kFormKey)) << resources;
    EXPECT_EQ(form_.FindBool(atoms::NeedAppearances), true) << resources;
    // The new default appearance asks for no quadding before it meets the resources.
    EXPECT_EQ(form_.FindInt(atoms::Q), 0) << resources;
    EXPECT_RAISES(kErrBadObject, FormAddFont(form_, FormGetFont(form_, "Helvetica"))) << resources;
    EXPECT_EQ(ShowObject(form_.Get(atoms::DR)), before) << resources;
  }
}

// A default appearance that cannot be read is not written over; one that is no text is.
TEST_F(FormTest, ADefaultAppearanceThatCannotBeReadStays) {
  const std::string old = std::string("/Fields[]/") + format_names::kFormKey + " 0.5/DA ";
  const std::pair<const char*, const char*> cases[] = {{"(/Helv 9 Tf 0 1 g)", "/Helv 9 Tf 0 1 g"},
                                                       {"5", "/Helv 0 Tf 0 g "}};
  for (const auto& [case_text, written] : cases) {
    const char* const appearance = case_text;
    const PDDoc doc = OpenForm({}, old + appearance);
    EXPECT_EQ(Append(doc, OpenForm({"/T(f)/FT/Tx"}, "/Fields[4 0 R]")), "f") << appearance;
    EXPECT_EQ(StringAt(form_, atoms::DA), written) << appearance;
    EXPECT_TRUE(form_.FindDict(atoms::DR).FindDict(atoms::Font).FindDict("Helv")) << appearance;
    EXPECT_FALSE(form_.Has(format_names::kFormKey)) << appearance;
  }
  const CosDict form = FormMakeDict(OpenForm({}, old + "(/Helv 9 Tf 0 1 g)"));
  EXPECT_RAISES(kErrNoStartXref, FormWriteDA(form, {.font_size = 9 * kKSFixedOne}));
  EXPECT_EQ(StringAt(form, atoms::DA), "/Helv 9 Tf 0 1 g");
}

TEST_F(FormTest, AReducedStartLeavesFormsAlone) {
  RestartLibrary(InitData(kZolfInitReduced));
  EXPECT_EQ(Append(Open(FlatPdf(1)), OpenForm({"/T(f)"}, "/Fields[4 0 R]")), "");
}

// The widths of the Japanese form fonts: runs of one width as ranges, other widths alone.
TEST_F(FormTest, JapaneseFormFontsListTheirWidthsInRuns) {
  const CosDict form = FormMakeDict(Open(FlatPdf(1)));
  const std::pair<const char*, std::pair<const char*, const char*>> fonts[] = {
      {"HeiseiKakuGo-W5-UniJIS-UCS2-H", {"[1 2 278 3 [355] 4 5 556 6 [889] ", " 231 632 500]"}},
      {"HeiseiMin-W3-UniJIS-UCS2-H", {"[1 [250] 2 [333] 3 [408] 4 5 500 ", " 230 632 500]"}}};
  for (const auto& [base_name, ends] : fonts) {
    const CosDict font = FormGetFont(form, base_name);
    const std::string widths =
        ShowObject(font.FindArray(atoms::DescendantFonts)[0].AsDict().Get(atoms::W));
    EXPECT_EQ(widths.rfind(ends.first, 0), 0u) << widths;
    EXPECT_TRUE(widths.ends_with(ends.second)) << widths;
  }
}

TEST_F(FormTest, DefaultAppearancesReadBackAsWritten) {
  for (const char* text : {"/Helv 9.5 Tf 0.5 g ", "/F1 0 Tf 2 Tc 90 Tz 1 Tr 1 0 0 RG ",
                           "/F1 12 Tf -1 Ts 2 Tr 0 G 0 0.25 0 1 k "})
    EXPECT_EQ(FormFormatDA(FormParseDA(text)), text);
  for (const char* text : {"0 g", "/Helv 9 Tf 0 1 g"})
    EXPECT_RAISES(kErrNoStartXref, FormParseDA(text));

  // Only tokens that start with ".", "0" or "1" are colour components, at most four at a time.
  const std::pair<const char*, const char*> read[] = {{"/Helv 9 Tf 2 0.5 g", "/Helv 9 Tf 0.5 g "},
                                                      {"/Helv 9 Tf 1.5 g", "/Helv 9 Tf 1 g "},
                                                      {"12 Tf .25 g", "/Helv 12 Tf 0.25 g "},
                                                      {"/Helv 9 Tf -0.5 g", nullptr},
                                                      {"/F1 9 Tf 0 0 0 0 0 1 Tr", nullptr}};
  for (const auto& [case_text, written] : read) {
    const char* const text = case_text;
    if (written)
      EXPECT_EQ(FormFormatDA(FormParseDA(text)), written) << text;
    else
      EXPECT_RAISES(kErrNoStartXref, FormParseDA(text)) << text;
  }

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
