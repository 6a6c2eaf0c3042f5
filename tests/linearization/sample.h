// A document with something for every part of a linearized file.
#pragma once

#include "document/fixtures.h"
#include "io/files/path_name.h"
#include "runtime/format_names.h"
#include "zolf/save.h"

namespace zolf::test {

// Builds a four-page PDF in memory and saves documents in linearized form for tests to inspect.
// The sample's text comes from numbered objects whose references are written by hand, with filler
// content streams that make the pages large. The fixture writes each save to a file of its own and
// hands back the path, so a test can read the bytes or reopen them.
inline constexpr int kSamplePages = 4;

// Fills the page's left half with a grey, and is padded with numbers that hardly compress.
inline std::string SampleContent(int page, size_t length) {
  std::string content = "BT /F 9 Tf ET 0." + std::to_string(2 * page) + " g 0 0 5 10 re f\n";
  // The seed wraps modulo 2^32 and starts from the page number, so pages differ but every run
  // gives the same bytes. The length is a minimum: the last line is never cut short.
  for (uint32_t seed = page + 1; content.size() < length; seed = seed * 1664525 + 1013904223) {
    content += std::to_string(seed >> 8) + " 0 m n\n";
  }
  return content;
}

// The catalog text goes unescaped into the catalog dictionary, so it must be whole entries such as
// "/PageMode/UseOutlines".
inline std::string SamplePdf(const std::string& catalog = "", size_t content_length = 9000) {
  const auto page = [](int number, const std::string& entries) {
    return "<</Type/Page/Parent 2 0 R/Tag(p" + std::to_string(number) + ")/Contents " +
           std::to_string(7 + number) + " 0 R" + entries + ">>";
  };
  // An object's number is its place in this list plus one, so inserting one shifts every later
  // reference. Page 1 is object 4 and its content object 8.
  Strings objects = {
      "<</Type/Catalog/Pages 2 0 R/Outlines 13 0 R/StructTreeRoot 16 0 R/" +
          std::string(format_names::kFormKey) +
          "<</Fields[20 0 R]>>/Names<</EmbeddedFiles<</Names[(a)21 0 R]>>>>" + catalog + ">>",
      "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R 6 0 R]/Count 4/MediaBox[0 0 10 10]/Rotate 0.0"
      "/Resources<</Font<</F 11 0 R>>>>>>",
      page(0, ""),
      page(1, "/Annots[18 0 R 20 0 R]/Thumb 23 0 R"),
      page(2, "/Annots[19 0 R]/Resources<</Font<</F 12 0 R>>>>"),
      page(3, "/Resources<</Font<</F 12 0 R>>>>")};
  for (int i = 0; i < kSamplePages; ++i) {
    objects.push_back(StreamObject("", SampleContent(i, content_length)));
  }
  // These start at object 11, after 2 + 4 + 4 others. The last, 24, is a page missing from Kids,
  // which the "dead" outline item and the structure element point to.
  objects.insert(
      objects.end(),
      {"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
       "<</Type/Font/Subtype/Type1/BaseFont/Courier>>",
       "<</Type/Outlines/First 14 0 R/Last 15 0 R/Count 2>>",
       "<</Title(live)/Parent 13 0 R/Next 15 0 R/Dest[4 0 R/Fit]>>",
       "<</Title(dead)/Parent 13 0 R/Prev 14 0 R/Dest[24 0 R/Fit]>>",
       "<</Type/StructTreeRoot/K 17 0 R>>",
       "<</S/Link/P 16 0 R/Pg 24 0 R/K[<</Type/OBJR/Obj 18 0 R>><</Type/OBJR/Obj 19 0 R>>]>>",
       "<</Subtype/Link/Rect[0 0 1 1]/Dest[3 0 R/Fit]>>", "<</Subtype/Link/Rect[0 0 1 1]>>",
       "<</Subtype/Widget/FT/Tx/T(t)/Rect[0 0 1 1]/P 4 0 R>>",
       "<</Type/Filespec/F(a)/EF<</F 22 0 R/UF 22 0 R>>>>", StreamObject("", "attached"),
       StreamObject("/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8", "x"),
       "<</Type/Page/Tag(outside)>>"});
  // Eight bytes replace eight, so no byte offset in the file moves.
  return MakePdf(objects).replace(0, 8, "%PDF-1.7");
}

class LinearizedTest : public DocumentTest {
 protected:
  // Returns the new file's path.
  std::string Linearize(PDDoc doc, PDDocSaveParams params = {}) {
    const std::string path = folder_ / ("linearized" + std::to_string(++files_));
    const PathName target = PathName::FromString(path.c_str());
    // The size, flags and target path given by the caller are overwritten; other fields, such as
    // flags2, pass through.
    params.size = sizeof params;
    params.flags = kPDSaveFull | kPDSaveLinearized;
    params.targetPath = target.GetKSPathName();
    PDDocSaveWithParams(doc, &params);
    return path;
  }
};

}  // namespace zolf::test
