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
