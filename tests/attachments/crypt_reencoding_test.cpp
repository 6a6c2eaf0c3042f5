// Embedded files encoded again under the embedded-file filter of a save's encryption.
#include <string>

#include "attachments/crypt_reencoding.h"
#include "attachments/embedded_file.h"
#include "cos/encryption/encryption.h"
#include "cos/streams/stream_access.h"
#include "document/fixtures.h"
#include "runtime/atoms.h"
#include "zolf/stream.h"

namespace zolf::test {
namespace {

using attachments::K;

// Reads through the stream's filters, so the result is the decoded content whatever the encoding.
// Blocks of 256 bytes are appended until a read returns zero.
std::string Data(CosObj stream) {
  const StmPtr stm = CosStreamOpenInternal(stream, kCosOpenFiltered);
  std::string bytes;
  char block[256];
  while (const int32_t got = KSStmRead(block, 1, sizeof block, stm.get())) bytes.append(block, got);
  return bytes;
}

class CryptReencodingTest : public DocumentTest {
 protected:
  static CosDict Object(PDDoc doc, int number) {
    return CosDict(CosDocGetObjByID(PDDocGetCosDoc(doc), number));
  }
  // Takes the number of the file specification, not of the stream. The stream is looked up afresh,
  // so after encoding again this returns the replacement.
  static CosStream DataOf(PDDoc doc, int number) {
    return attachments::DataOf(Object(doc, number));
  }
};

TEST_F(CryptReencodingTest, FilesLoseACryptFilterThatTheNextSaveDoesNotHave) {
  const PDDoc doc = Open(FlatPdf(
      1, "p", "/Names<</EmbeddedFiles<</Names[(a)4 0 R(b)6 0 R(c)8 0 R]>>>>",
      {
          "<</Type/Filespec/F(a.txt)/EF<</F 5 0 R>>/Thumb 9 0 R>>",                      // 4
          StreamObject("/Filter[/Crypt]/DecodeParms[<</Name/Mine>>]/Params<</Size 5>>",  // 5
                       "hello"),
          "<</F(b.txt)/EF<</F 7 0 R>>>>",         // 6
          StreamObject("/Filter/Crypt", "keep"),  // 7
          "<</F(c.txt)/EF<</F 10 0 R>>>>",        // 8
          "<<>>",                                 // 9
          StreamObject("", "plain"),              // 10
      }));
  // The three files cover the three answers: a named filter, Identity for a crypt filter without a
  // name, and the null atom where there is no crypt filter.
  EXPECT_EQ(attachments::DataCryptFilter(Object(doc, 4)), Intern("Mine"));
  EXPECT_EQ(attachments::DataCryptFilter(Object(doc, 6)), atoms::Identity);
  EXPECT_EQ(attachments::DataCryptFilter(Object(doc, 8)), KSAtomNull);
  // Kept from before the update, to show later that these two streams are still the same objects.
  const CosObj b = DataOf(doc, 6), c = DataOf(doc, 8);
  attachments::UpdateEmbeddedFileFilters(doc, CosDict());

  const CosStream a = DataOf(doc, 4);
  // The data went into a new stream object and the file specification now refers to it; object 5
  // was not rewritten in place.
  EXPECT_NE(CosObj(a), CosDocGetObjByID(PDDocGetCosDoc(doc), 5));
  // The new stream is deflated, and with the crypt filter gone no decode parameters remain.
  EXPECT_TRUE(a.HasName(K().filter, K().flate));
  EXPECT_FALSE(a.Has(K().decode_parms));
  EXPECT_EQ(a.FindInt(K().dl), 5);
  EXPECT_EQ(a.FindDict(K().params).FindInt(K().size), 5);
  EXPECT_EQ(Data(a), "hello");
  EXPECT_TRUE(Object(doc, 4).Has(K().thumb));
  // An explicit identity filter, and a file already as wanted, stay as they are.
  EXPECT_EQ(CosObj(DataOf(doc, 6)), b);
  EXPECT_EQ(CosObj(DataOf(doc, 8)), c);

  // Encoding under a filter needs the next save to have it.
  EXPECT_RAISES(kErrNotPermitted, attachments::SetDataCryptFilter(Object(doc, 4), Intern("Mine")));
  // Adding the filter to the next save's set is what lets the same call succeed. Its method is
  // none, so the data stay readable below.
  CryptFiltersOf(PDDocGetCosDoc(doc), CryptSide::kNextSave)[Intern("Mine")] = {kCryptMethodNone};
  attachments::SetDataCryptFilter(Object(doc, 4), Intern("Mine"));
  const CosStream named = DataOf(doc, 4);
  EXPECT_EQ(attachments::DataCryptFilter(Object(doc, 4)), Intern("Mine"));
  // The crypt filter stands at index 0 and the deflate filter at 1. The two arrays run in
  // parallel, so the deflate filter gets a null to keep its place.
  EXPECT_TRUE(named.FindArray(K().filter).Get(1).IsName(K().flate));
  EXPECT_TRUE(named.FindArray(K().decode_parms).Get(1).IsNull());
  // Setting a filter by name drops the thumbnail, which the update above had kept.
  EXPECT_FALSE(Object(doc, 4).Has(K().thumb));
  EXPECT_EQ(Data(named), "hello");
}

// The decoded length of a file without parameters stays with the encoded-again data.
TEST_F(CryptReencodingTest, TheDecodedLengthStaysWithoutParams) {
  const PDDoc doc =
      Open(FlatPdf(1, "p", "/Names<</EmbeddedFiles<</Names[(a)4 0 R]>>>>",
                   {"<</Type/Filespec/F(a.txt)/EF<</F 5 0 R>>>>",
                    StreamObject("/Filter[/Crypt]/DecodeParms[<</Name/Mine>>]/DL 5", "hello")}));
  // The null atom asks for no crypt filter at all, leaving only the deflate filter.
  attachments::SetDataCryptFilter(Object(doc, 4), KSAtomNull);
  const CosStream data = DataOf(doc, 4);
  EXPECT_TRUE(data.HasName(K().filter, K().flate));
  // There is no /Params here to take a size from, so the 5 comes over from the old stream's /DL.
  EXPECT_EQ(data.FindInt(K().dl), 5);
  EXPECT_EQ(Data(data), "hello");
}

// A file specification string names a file but holds none, and junk holds nothing either.
TEST_F(CryptReencodingTest, EntriesWithoutDataOfTheirOwnAreLeftAlone) {
  const PDDoc doc =
      Open(FlatPdf(1, "p", "/Names<</EmbeddedFiles<</Names[(a)4 0 R(b)(x.txt)]>>>>", {"<<>>"}));
  attachments::UpdateEmbeddedFileFilters(doc, CosDict());
  // The empty dictionary must not gain an /EF or any other entry.
  EXPECT_EQ(Object(doc, 4).Count(), 0);
}

}  // namespace
}  // namespace zolf::test
