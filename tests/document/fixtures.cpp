/*
 * Builds small PDF files as text and inspects the documents opened from them. The page builders
 * assemble object strings and hand them to MakePdf, which numbers them by position and derives the
 * cross-reference table from the growing file. DocumentTest writes such bytes into its own folder
 * and opens them by path, so a test goes from text to file to PDDoc. The remaining helpers read a
 * document back: its page tags, error log, indirect objects and page tree.
 */
#include "document/fixtures.h"

#include <cstdio>

#include "document/globals.h"
#include "io/files/file.h"
#include "values/geometry/fixed_geometry.h"
#include "zolf/cos_file.h"

bool operator==(const KSFixedRect& a, const KSFixedRect& b) { return zolf::KSFixedRectEqual(a, b); }

namespace zolf::test {
namespace {

// Walks the subtree depth first and returns its number of pages. `first` is the page number that
// its leftmost page must have; a node without /Kids counts as one page.
int32_t CheckNode(CosDict node, int32_t first) {
  if (!node.Has(atoms::Kids)) {
    EXPECT_EQ(PDPageNumFromCosObj(node), first);
    return 1;
  }
  int32_t count = 0;
  for (const CosDict kid : node.FindArray(atoms::Kids)) {
    EXPECT_EQ(kid.Get(atoms::Parent).handle(), node.handle());
    // The pages counted so far shift the start of the next kid: with `first` 0 and kids of 2 and 3
    // pages, the second is checked from page 2, and /Count must be 5.
    count += CheckNode(kid, first + count);
  }
  EXPECT_EQ(node.FindInt(atoms::Count), count);
  return count;
}

}  // namespace

std::string MakePdf(const Strings& objects, const std::string& trailer) {
  const std::string size = std::to_string(objects.size() + 1);
  std::string file = "%PDF-1.4\n";
  std::string table = "xref\n0 " + size + "\n0000000000 65535 f \n";
  for (size_t i = 0; i < objects.size(); ++i) {
    char entry[40];
    // The offset is taken before the object is appended, so it points at its "N 0 obj". Each entry
    // must stay 20 bytes long, hence the space before the newline.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", file.size());
    table += entry;
    file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  // `file` itself still ends after the last object here, so its size is the offset of "xref".
  return file + table + "trailer\n<</Size " + size + "/Root 1 0 R" + trailer + ">>\nstartxref\n" +
         std::to_string(file.size()) + "\n%%EOF\n";
}

std::string StreamObject(const std::string& entries, const std::string& data) {
  // /Length counts `data` alone, not the newline before "endstream".
  return "<<" + entries + "/Length " + std::to_string(data.size()) + ">>\nstream\n" + data +
         "\nendstream";
}

std::string OnePagePdf(const std::string& page_entries, const std::string& content,
                       const Strings& more) {
  Strings objects = {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                     "<</Type/Page/Parent 2 0 R" + page_entries + "/Contents 4 0 R>>",
                     StreamObject("", content)};
  objects.insert(objects.end(), more.begin(), more.end());
  return MakePdf(objects);
}

std::string FlatPdf(int count, const std::string& tag, const std::string& catalog,
                    const Strings& more) {
  Strings objects = {
      "<</Type/Catalog/Pages 2 0 R" + catalog + ">>",
      "<</Type/Pages/MediaBox[0 0 612 792]/Count " + std::to_string(count) + "/Kids["};
  for (int i = 0; i < count; ++i) {
    objects[1] += std::to_string(3 + i) + " 0 R ";
    objects.push_back("<</Type/Page/Parent 2 0 R/Tag(" + tag + std::to_string(i) + ")>>");
  }
  objects[1] += "]>>";
  objects.insert(objects.end(), more.begin(), more.end());
  return MakePdf(objects);
}

LoggedError LoggedAt(PDDoc doc, int32_t index) {
  LoggedError entry;
  char text[256] = {};
  PDDocErrLogGet(doc, index, &entry.code, text, sizeof text);
  entry.text = text;
  return entry;
}

int32_t IndirectObjectCount(CosDoc doc) {
  int32_t count = 0;
  CosDocEnumIndirect(
      doc, [](CosObj, CosObj, void* n) -> KSBool { return ++*static_cast<int32_t*>(n) > 0; },
      &count);
  return count;
}

Strings Tags(PDDoc doc) {
  Strings tags;
  for (int32_t i = 0; i < PDDocGetNumPages(doc); ++i) {
    tags.emplace_back(CosDict(PDDocGetPageObjByNum(doc, i)).FindString("Tag").value_or("?"));
  }
  return tags;
}

void ExpectSoundTree(PDDoc doc) { EXPECT_EQ(CheckNode(doc->pages, 0), PDDocGetNumPages(doc)); }

void InsertPages(PDDoc doc, int32_t after, PDDoc source, int32_t first, int32_t count,
                 uint16_t flags) {
  PDDocInsertPages(doc, after, source, first, count, flags, nullptr, nullptr, nullptr, nullptr);
}

// The body runs before `folder_` is destroyed, while the files still exist.
DocumentTest::~DocumentTest() { PDCloseAllDocs(); }

std::string DocumentTest::Write(const std::string& bytes) {
  // Counting up first gives 1.pdf, 2.pdf and so on, so no call overwrites an earlier file of the
  // test.
  const std::string path = folder_ / (std::to_string(++files_) + ".pdf");
  WriteFile(path, bytes);
  return path;
}

PDDoc DocumentTest::OpenPath(const std::string& path, bool repair) {
  return PDDocOpen(PathName::FromString(path.c_str()).GetKSPathName(), nullptr, nullptr, repair);
}

std::string DocumentTest::SaveCopy(PDDoc doc) {
  // Writing nothing claims a fresh path for the copy.
  const std::string path = Write("");
  const File file(PathName::FromString(path.c_str()), kCreateReadWrite);
  const CosDocSaveParams params = {.size = sizeof params};
  CosDocSaveWithParams(doc->cos, file.get(), kCosSaveFullSave | kCosSaveCopy, &params);
  return path;
}

}  // namespace zolf::test
