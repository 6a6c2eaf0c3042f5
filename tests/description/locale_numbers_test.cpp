// Numbers read and written with a point whatever decimal separator the host's locale has.
#include <clocale>
#include <string>

#include "content/svg/svg_output.h"
#include "cos/objects/views.h"
#include "description/forms/form_field.h"
#include "document/fixtures.h"
#include "geospatial/geo_info.h"
#include "geospatial/wkt_text.h"
#include "graphics/print/ppd_file.h"
#include "print/flattener.h"
#include "threed/dict_helpers.h"
#include "zolf/cos_doc.h"
#include "zolf/document.h"
#include "zolf/text.h"

namespace zolf::test {
namespace {

// Switches LC_NUMERIC to a locale whose decimal separator is a comma, as hosts that call
// setlocale(LC_ALL, "") do in Germany or France; scripts/setup generates one.
class CommaLocale {
 public:
  CommaLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
      if (std::setlocale(LC_NUMERIC, name)) break;
    }
  }
  ~CommaLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  static bool Active() { return std::localeconv()->decimal_point == std::string(","); }

 private:
  std::string saved_;
};

class LocaleNumbersTest : public DocumentTest {};

TEST_F(LocaleNumbersTest, KeepThePointUnderACommaLocale) {
  const PDDoc doc = Open(FlatPdf(1, "p", "", {"<</FT/Tx/T(t)/DA(0.5 0.25 1 rg /Helv 9 Tf)>>"}));
  const CommaLocale locale;
  ASSERT_TRUE(CommaLocale::Active()) << "no locale with a decimal comma: run scripts/setup test";

  // Read: a form field's colour operands and a printer's paper size.
  EXPECT_EQ(description::CPDFKestFormField(CosDocGetObjByID(PDDocGetCosDoc(doc), 4)).GetTextColor(),
            "#7F3FFF");
  const vexel::PpdFile ppd = vexel::PpdFile::Parse("*PaperDimension A5/A5: \"419.5 595.25\"\n");
  const Ref<vexel::ValueArray> media = ppd.MediaList();
  ASSERT_EQ(media->items.size(), 1u);
  const auto& a5 = *std::get<Ref<const vexel::ValueDict>>(media->items[0]);
  EXPECT_EQ(*vexel::PrintGetNumber(a5, "Width"), 419.5);
  EXPECT_EQ(*vexel::PrintGetNumber(a5, "Height"), 595.25);

  // Written: a number of a 3D text, WKT texts, a PostScript comment and SVG.
  const KSText text = KSTextFromSizedUnicode("d = ", kKSUTF8, 4);
  threed::PD3DTextAppendNumber(text, 2.5);
  EXPECT_EQ(std::u16string_view(KSTextGetUnicode(text)), u"d = 2.50");
  KSTextDestroy(text);
  geo::DatumShift shift{1, -2, 3};
  shift[6] = 0.25;
  EXPECT_NE(
      geo::GeoCustomGeogTranText("G1", "G2", shift).find(",PARAMETER[Scale_Difference,0.25000]]"),
      std::string::npos);
  FlattenerParams params{};
  params.exResolution = 300;
  params.inResolution = 150.5f;
  EXPECT_NE(
      print::FlattenerComment(params, 75, false).find("Level: 75, ex: 300.00, in: 150.50, tx"),
      std::string::npos);
  EXPECT_NE(geo::GeoBuiltInKey().text.find(",6378137.000000,298.257224]]"), std::string::npos);
  std::string svg;
  svg::AppendFormat(svg, "M %g %g L %.1f", 0.25, -1.5, 2.0);
  EXPECT_EQ(svg, "M 0.25 -1.5 L 2.0");
}

}  // namespace
}  // namespace zolf::test
