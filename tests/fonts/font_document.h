// A fixture that opens a document written as text, and looks at its fonts.
#pragma once

#include <string>
#include <vector>

#include "cos/objects/document_access.h"
#include "document/document.h"
#include "fonts/font_table.h"
#include "fonts/server/bound_font.h"
#include "glyphs/sample_fonts.h"
#include "runtime/format_names.h"
#include "support/files.h"
#include "support/library.h"
#include "zolf/file_sys.h"

namespace zolf::test {

// The length counts just the data, not the line breaks around it. The extra entries go into the
// stream's dictionary as they are and must bring their own leading slash.
inline std::string StreamObject(ByteSpan data, const std::string& entries = "") {
  return "<<" + entries + "/Length " + std::to_string(data.size()) + ">>stream\n" +
         std::string(AsChars(data)) + "\nendstream";
}

// Gives a key and its value, not an object of its own, to be put inside a font's dictionary before
// that is closed.
inline std::string Descriptor(int flags, const std::string& entries = "") {
  return "/FontDescriptor<</Flags " + std::to_string(flags) + "/FontBBox[0 -200 1000 800]" +
         entries + ">>";
}

// `descendant` has the entries of the CIDFont besides its collection.
inline std::string Type0Font(const std::string& encoding, const std::string& ordering,
                             const std::string& descendant, const std::string& entries = "") {
  // The encoding is written as given, so it can be a name such as "/Identity-H" or a reference
  // such as "5 0 R".
  return "<</Subtype/Type0/BaseFont/Whole/Encoding " + encoding + entries +
         "/DescendantFonts[<</CIDSystemInfo<</Registry(" + format_names::kRegistry + ")/Ordering(" +
         ordering + ")/Supplement 0>>" + descendant + ">>]>>";
}

// Open writes a new file for each call and points doc at the document opened last, so Font and
// Logged answer for that one.
class FontDocument : public ::testing::Test {
 protected:
  // The objects are numbered from 1; `pages` has the entries of each page, `catalog` the catalog's.
  void Open(std::vector<std::string> objects, const std::vector<std::string>& pages = {""},
            const std::string& catalog = "") {
    const std::string path = folder_ / std::to_string(++files_);
    WriteFile(path, FileOf(std::move(objects), pages, catalog));
    const KSPathName name = KSPathFromPlatformPath(path.c_str());
    doc = PDDocOpen(name, nullptr, nullptr, false);
    KSFileSysReleasePathName(nullptr, name);
  }

  // The text of a file with these objects, a page tree and a catalog after them.
  static std::string FileOf(std::vector<std::string> objects,
                            const std::vector<std::string>& pages = {""},
                            const std::string& catalog = "") {
    // The leading space lets a reference follow a key or another reference directly.
    const auto reference = [](size_t number) { return " " + std::to_string(number) + " 0 R"; };
    // Each page names its parent before the tree is written, so the tree's number is worked out
    // first. With three objects and one page the page is 4, the tree 5 and the catalog 6.
    const size_t tree = objects.size() + pages.size() + 1;
    std::string kids;
    for (const std::string& page : pages) {
      objects.push_back("<</Type/Page/MediaBox[0 0 9 9]/Parent" + reference(tree) + page + ">>");
      kids += reference(objects.size());
    }
    objects.push_back("<</Type/Pages/Count " + std::to_string(pages.size()) + "/Kids[" + kids +
                      "]>>");
    objects.push_back("<</Type/Catalog/Pages" + reference(tree) + catalog + ">>");

    // One more than the objects, for the free entry 0 that heads the table.
    const std::string size = std::to_string(objects.size() + 1);
    std::string file = "%PDF-1.2\n";
    std::string table = "xref\n0 " + size + "\n0000000000 65535 f \n";
    for (size_t i = 0; i < objects.size(); ++i) {
      // Adding ten to the tenth and dropping the first digit pads the offset to the ten digits
      // that an entry needs: 9 becomes 0000000009. The offset must be read before the object is
      // appended.
      table += std::to_string(10000000000 + file.size()).substr(1) + " 00000 n \n";
      file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // The cross-reference table starts where the objects end, so startxref is the length of the
    // file text so far.
    return file + table + "trailer<</Size " + size + "/Root" + reference(tree + 1) +
           ">>\nstartxref\n" + std::to_string(file.size()) + "\n%%EOF\n";
  }

  PDFont Font(uint32_t number) {
    return PDFontFromCosObj(CosDocGetObjByIDInTable(doc->cos, number));
  }

  // Opens a document whose first object is a font.
  PDFont OpenFont(std::vector<std::string> objects) {
    Open(std::move(objects));
    return Font(1);
  }

  std::vector<KSErrorCode> Logged() const {
    std::vector<KSErrorCode> codes;
    for (const auto& entry : doc->errors.entries) codes.push_back(entry.code);
    return codes;
  }

  // Reads the first character of the code string by the font's own encoding, so one character may
  // take two bytes. Anything after it is ignored.
  static PDFontChar CharOf(PDFont font, std::string_view code) {
    ByteSpan text = AsBytes(code);
    return PDFontGetFontWidths(font)->Next(text);
  }

  static float WidthOf(PDFont font, std::string_view code) {
    return PDFontGetFontWidths(font)->Width(CharOf(font, code));
  }

  static GlyphID GlyphOf(PDFont font, std::string_view code) {
    return PDFontGetBinding(font)->Glyph(CharOf(font, code));
  }

  static const GlyphOutline& OutlineOf(PDFont font, std::string_view code) {
    return PDFontGetBinding(font)->font()->Outline(GlyphOf(font, code));
  }

  static String GlyphNameOf(PDFont font, std::string_view code) {
    return PDFontGetBinding(font)->font()->face()->GlyphName(GlyphOf(font, code));
  }

  PDDoc doc = nullptr;

 private:
  TempFolder folder_;
  int files_ = 0;
};

}  // namespace zolf::test
