// Saving documents into scratch files, and having a referee judge the result.
#pragma once

#include "cos/reading/pdf_text.h"
#include "cos/writing/save.h"

namespace zolf::test {

inline void Save(CosDoc doc, KSFile file, CosDocSaveFlags flags, const char* header = nullptr) {
  const CosDocSaveParams params = {sizeof params, header, nullptr, 0, nullptr, nullptr, 0};
  CosDocSaveWithParams(doc, file, flags, &params);
}

// The bytes of a full save that leaves the document as it is.
inline std::string SavedCopy(CosDoc doc, CosDocSaveFlags flags = 0) {
  const File file = ScratchFile();
  Save(doc, file.get(), kCosSaveFullSave | kCosSaveCopy | flags);
  return BytesOf(file);
}

// A file whose objects 5 to 7 and 8 and 9 are packed in two object streams, which the catalog
// refers to through 5 and 8.
inline PdfText TwoObjectStreams() {
  PdfText text;
  text.Object(1, "<</Type/Catalog/Pages 2 0 R/A 5 0 R/B 8 0 R>>")
      .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
      .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Resources<<>>/Contents 4 0 R>>")
      .Object(4, StreamText("", "0 0 5 5 re f"));
  text.ObjectStream(10, {{5, "[6 0 R 7 0 R]"}, {6, "(six)"}, {7, "(seven)"}});
  text.ObjectStream(11, {{8, "[9 0 R]"}, {9, "(nine)"}}).XrefStream(12);
  return text;
}

inline void ExpectSound(const std::string& bytes) {
  const TempFolder folder;
  WriteFile(folder / "saved.pdf", bytes);
  const CommandResult verdict = RunCommand("qpdf --check " + folder / "saved.pdf" + " 2>&1");
  EXPECT_EQ(verdict.status, 0) << verdict.output;
}

inline size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace zolf::test
