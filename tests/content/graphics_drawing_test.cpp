// Shadings and their functions, written back in place of the originals, draw as before.

#include <set>

#include "content/graphics/shading_bridge.h"
#include "content/graphics_fixture.h"
#include "render/resources/resources.h"

namespace zolf::test {
namespace {

using GraphicsDrawing = GraphicsObjectTest;

// Takes ints so that bytes above 127 can be listed without a narrowing error, and appends them one
// by one because the data holds zeros, at which a string built from a literal would end.
std::string Bytes8(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

// The page depends on this count: its width of 90 is nine cells of 10, and the shadings must fill
// objects 10 to 18 with the functions right after them.
constexpr int kShadings = 9;

// Shadings 10 to 18 in cells of 10 by 10, functions 19 to 22.
Strings ShadedPage() {
  std::string content, names;
  for (int i = 0; i < kShadings; ++i) {
    // The clip keeps a shading that extends past its ends from painting over its neighbours, and q
    // and Q undo both clip and shift. Cell 3 covers x from 30 to 40 and paints /S3, object 13.
    content += "q 1 0 0 1 " + std::to_string(i * 10) + " 0 cm 0 0 10 10 re W n /S" +
               std::to_string(i) + " sh Q\n";
    names += "/S" + std::to_string(i) + " " + std::to_string(10 + i) + " 0 R";
  }
  const std::string mesh = "/BitsPerCoordinate 8/BitsPerComponent 8";
  // Objects are numbered from 1 here, and the five nulls fill 5 to 9 so that the first shading is
  // 10. Mesh coordinates are single bytes which Decode maps onto the cell, 0 to 0 and 255 to 10.
  // The last function takes x and y and leaves y/10, x/10 and their product: at x 5, y 10 the
  // colour is 1 .5 .5.
  return {"<</Type/Catalog/Pages 2 0 R>>",
          "<</Type/Pages/Kids[3 0 R]/Count 1>>",
          "<</Type/Page/Parent 2 0 R/MediaBox[0 0 90 10]/Contents 4 0 R/Resources<</Shading<<" +
              names + ">>>>>>",
          StreamObject("", content),
          "null",
          "null",
          "null",
          "null",
          "null",
          "<</ShadingType 1/ColorSpace/DeviceRGB/Domain[0 10 0 10]/Function 22 0 R>>",
          "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 10 0]/Extend[true true]"
          "/Function 19 0 R>>",
          "<</ShadingType 3/ColorSpace/DeviceRGB/Coords[5 5 0 5 5 5]/Extend[false true]"
          "/Function 20 0 R/Background[0 0 1]>>",
          "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 0 10]/Extend[true true]"
          "/Function 21 0 R>>",
          StreamObject("/ShadingType 4/ColorSpace/DeviceRGB" + mesh +
                           "/BitsPerFlag 8/Decode[0 10 0 10 0 1 0 1 0 1]",
                       Bytes8({0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255})),
          StreamObject("/ShadingType 5/ColorSpace/DeviceRGB" + mesh +
                           "/VerticesPerRow 2/Decode[0 10 0 10 0 1]/Function 19 0 R",
                       Bytes8({0, 0, 0, 255, 0, 255, 0, 255, 0, 255, 255, 255})),
          StreamObject("/ShadingType 6/ColorSpace/DeviceRGB" + mesh +
                           "/BitsPerFlag 8/Decode[0 10 0 10 0 1]/Function 20 0 R",
                       Bytes8({0,   0,   0,   0,  85,  0, 170, 0, 255, 85, 255, 170, 255, 255,
                               255, 170, 255, 85, 255, 0, 170, 0, 85,  0,  0,   85,  170, 255})),
          StreamObject("/ShadingType 7/ColorSpace/DeviceGray" + mesh +
                           "/BitsPerFlag 8/Decode[0 10 0 10 0 1]",
                       Bytes8({0,   0,   0,   0,   85,  0,   170, 0,  255, 85,  255, 170,
                               255, 255, 255, 170, 255, 85,  255, 0,  170, 0,   85,  0,
                               85,  85,  85,  170, 170, 170, 170, 85, 0,   255, 128, 64})),
          "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 10 10]/Function 20 0 R>>",
          "<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 .5 1]/N 1.5>>",
          StreamObject("/FunctionType 0/Domain[0 1]/Range[0 1 0 1 0 1]/Size[3]/BitsPerSample 8",
                       Bytes8({255, 0, 0, 0, 255, 0, 0, 0, 255})),
          "<</FunctionType 3/Domain[0 1]/Functions[19 0 R 20 0 R]/Bounds[.4]/Encode[0 1 1 0]>>",
          StreamObject("/FunctionType 4/Domain[0 10 0 10]/Range[0 1 0 1 0 1]",
                       "{10 div exch 10 div 2 copy mul }")};
}

// At 72 dots per inch one unit is one pixel, so the page is 90 by 10 pixels. Without an output
// name pdftoppm writes the image to standard output, which becomes the result.
std::string Draw(const std::string& path) {
  const CommandResult result = RunCommand("pdftoppm -r 72 " + path);
  EXPECT_EQ(result.status, 0);
  return result.output;
}

TEST_F(GraphicsDrawing, WrittenShadingsDrawLikeTheOriginals) {
  const std::string original = Write(MakePdf(ShadedPage()));
  const PDDoc doc = OpenPath(original);
  const CosDict shadings = CosDict(CosDocGetObjByIDInTable(PDDocGetCosDoc(doc), 3))
                               .FindDict(atoms::Resources)
                               .FindDict(atoms::Shading);
  const Ref<ColorSetupObject> colors =
      MakeRef<ColorSetupObject>(CosDict::New(PDDocGetCosDoc(doc)), CosDict(),
                                ColorSetupFlags{.do_not_substitute_working_spaces = true});
  // Each shading is put back under its own key, so the page's content, which paints /S0 to /S8 by
  // name, needs no change.
  for (const CosEntry& entry : shadings.Entries()) {
    const Ref<const vexel::Shading> shading =
        AcquireShading({doc, CosDict(), *colors}, entry.value);
    shadings.Put(entry.key, gro::CosShadingFromVexel(PDDocGetCosDoc(doc), shading.get()));
  }
  // The copy must be saved before the document closes, as the new shadings exist only in it.
  const std::string written = SaveCopy(doc);
  PDDocClose(doc);
  EXPECT_EQ(RunCommand("qpdf --check " + written).status, 0);
  const std::string before = Draw(original), after = Draw(written);
  // The loop below indexes `after` by the length of `before`, so different sizes have to end the
  // test here.
  ASSERT_EQ(before.size(), after.size());
  ASSERT_FALSE(before.empty());
  // Smooth shades, not a blank page.
  EXPECT_GT(std::set<char>(before.begin(), before.end()).size(), 100u);
  int worst = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    // The bytes are compared as unsigned: where char is signed, 255 would read as -1 and seem only
    // 1 away from 0. The largest difference is kept, and up to 2 levels of 255 are accepted.
    worst =
        std::max(worst, std::abs(static_cast<uint8_t>(before[i]) - static_cast<uint8_t>(after[i])));
  }
  EXPECT_LE(worst, 2);
}

}  // namespace
}  // namespace zolf::test
