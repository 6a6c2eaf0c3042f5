/*
 * Checks the trailer checksum from writing to reading: it is switched on for a document, saved,
 * and judged again in a fresh open, for a table and for a cross-reference stream. States are held
 * per section, newest first, while the yes-or-no check can succeed although an older section has
 * no checksum.
 */
#include "cos/new_document.h"
#include "cos/objects/document_access.h"
#include "cos/objects/version.h"
#include "cos/reading/document_file.h"
#include "cos/writing/saving.h"

namespace zolf::test {
namespace {

// Offers room for four states and trims the list to the count reported, so a document with more
// sections would show four at most.
std::vector<int32_t> StatesOf(CosDoc doc, bool* all_match = nullptr) {
  std::vector<int32_t> states(4);
  uint32_t count = 0;
  const bool matched = CosDocGetChecksumStates(doc, uint32_t(states.size()), states.data(), &count);
  if (all_match) *all_match = matched;
  states.resize(count);
  return states;
}

// What a save writes with the trailer checksum reads back as matching, in either form of section.
TEST(TrailerChecksums, WhatASaveWritesReadsBackAsMatching) {
  const OpenPdf table(PdfText::OnePage().Table().text());
  // Asking for the checksum raises this 1.6 document to 2.0.
  CosDocSetTrailerChecksum(table.doc, true);
  EXPECT_EQ(CosDocGetVersionPacked(table.doc), 0x20000u);
  const std::string saved = SavedCopy(table.doc, kCosSaveUpdateVersion);
  const OpenPdf full(saved);
  EXPECT_EQ(CosDocGetChecksumState(full.doc), kCosChecksumMatches);
  EXPECT_TRUE(CosDocCheckTrailerChecksum(full.doc));

  // A digest that does not match: the trailer's own value changed after writing.
  std::string changed = saved;
  // Adding the length of the key and its "<" lands on the first hex digit of the digest.
  const size_t digest = changed.find("/CheckSum") + std::string_view("/CheckSum<").size();
  ASSERT_EQ(changed[digest - 1], '<') << saved;
  // Swapping one digit for a different one keeps the file's length, so its offsets still hold and
  // just the comparison fails.
  changed[digest] = changed[digest] == '0' ? '1' : '0';
  const OpenPdf tampered(changed);
  EXPECT_EQ(CosDocGetChecksumState(tampered.doc), kCosChecksumDiffers);
  EXPECT_FALSE(CosDocCheckTrailerChecksum(tampered.doc));

  const OpenPdf streams(PdfText::OnePage().XrefStream(5).text());
  CosDocSetTrailerChecksum(streams.doc, true);
  // This save adds a section to the document's own file, which is why two states are read back
  // below.
  Save(streams.doc, nullptr, kCosSaveUpdateVersion);
  const OpenPdf updated(BytesOf(streams.file));
  ASSERT_TRUE(CosDocHasFullCompression(updated.doc));
  bool all_match = true;
  // The newest section has the checksum and the original one has none.
  EXPECT_EQ(StatesOf(updated.doc, &all_match),
            (std::vector<int32_t>{kCosChecksumMatches, kCosChecksumAbsent}));
  EXPECT_FALSE(all_match);
  EXPECT_TRUE(CosDocCheckTrailerChecksum(updated.doc));
}

TEST(TrailerChecksums, AreOnlyClaimedForAFileOfVersion20ThatHasThem) {
  const OpenPdf plain(PdfText::OnePage().Table().text());
  EXPECT_EQ(StatesOf(plain.doc), std::vector<int32_t>{kCosChecksumAbsent});
  EXPECT_FALSE(CosDocCheckTrailerChecksum(plain.doc));

  CosDoc made = CosDocCreate(0);
  bool all_match = true;
  EXPECT_EQ(StatesOf(made, &all_match), std::vector<int32_t>{});
  // With no sections there is nothing to match, and the answer is false rather than vacuously
  // true.
  EXPECT_FALSE(all_match);
  EXPECT_EQ(CosDocGetChecksumState(made), kCosChecksumUnknown);
  EXPECT_FALSE(CosDocCheckTrailerChecksum(made));
  CosDocRaiseVersion(made, 0x20000);
  // Below 2.0 the check answered false for this document without a file; at 2.0 it needs one and
  // raises.
  EXPECT_RAISES(kErrInternal, CosDocCheckTrailerChecksum(made));
  CosDocClose(made);
}

}  // namespace
}  // namespace zolf::test
