/*
 * Makes, replaces, looks up and reads back files embedded in PDF documents, and checks the names,
 * sizes, dates, checksums and filters that result. A test writes its document as PDF text, picks a
 * file specification out of it by object number or makes a new one, and follows that through
 * attachments::DataOf to the stream that holds the bytes. Failures arrive as raised codes, which
 * EXPECT_RAISES and Try catch, whereas PDDocAttachFile returns its code. The callbacks for
 * progress and change notifications are plain function pointers without captures, so what they
 * hear is gathered in static or namespace variables.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "attachments/collection.h"
#include "attachments/embedded_file.h"
#include "crypto/md5.h"
#include "document/fixtures.h"
#include "document/flags.h"
#include "io/files/file.h"
#include "runtime/atoms.h"
#include "runtime/notifications.h"
#include "support/ready_reader.h"
#include "zolf/attachments.h"
#include "zolf/memory.h"
#include "zolf/stream.h"
#include "zolf/trees.h"

namespace zolf::test {
namespace {

using attachments::K;

// Tests address objects by number, so the order of the strings given to OpenWith matters: the
// first is object 4, the next 5, and so on. References written inside those strings, such as "5 0
// R", rely on the same count.
class EmbeddedFileTest : public DocumentTest {
 protected:
  // A document of one page whose objects from 4 on are `more`.
  PDDoc OpenWith(const Strings& more) { return Open(FlatPdf(1, "p", "", more)); }
  static CosObj Object(PDDoc doc, int number) {
    return CosDocGetObjByID(PDDocGetCosDoc(doc), number);
  }
  // Takes ownership of `text` and destroys it, so it must be given a text that the caller owns and
  // does not use again. A null text reads as "(none)", which keeps it apart from an empty one.
  static std::string Utf8(KSText text) {
    if (!text) return "(none)";
    char* bytes = static_cast<char*>(KSTextGetUnicodeCopy(text, kKSUTF8));
    std::string utf8(bytes);
    KSfree(bytes);
    KSTextDestroy(text);
    return utf8;
  }
  // Frees `bytes` after copying them, so it is for strings that the call hands over to its caller.
  // Null gives "(none)", not an empty string.
  static std::string Taken(char* bytes) {
    if (!bytes) return "(none)";
    std::string copy(bytes);
    KSfree(bytes);
    return copy;
  }
};

TEST_F(EmbeddedFileTest, TellsEmbeddedFilesAndTheirSafeNames) {
  const PDDoc doc = OpenWith({
      "<</Type/FileSpec/UF(a/b:c?.pdf)>>",                      // 4
      "<</Type/Annot/F(x.pdf)/EF<<>>>>",                        // 5
      "<</Type/Filespec/Desc(no name)>>",                       // 6
      "<</F(..)>>",                                             // 7
      "<</UF(dir/)>>",                                          // 8
      "<</F(archive.tar.gz)>>",                                 // 9
      "<</F(noext)/EF<</F 11 0 R>>>>",                          // 10
      "<</Subtype/image#2Fjpeg/Length 0>>stream\n\nendstream",  // 11
      "<</Type 5/F(a)>>",                                       // 12
  });
  // Object 4 passes with the spelling FileSpec and with UF alone. Object 5 has a name and an EF
  // but is typed as an annotation, object 6 has the right type but no name, and the Type of object
  // 12 is a number where a name is needed.
  EXPECT_TRUE(PDFileAttachmentIsFileSpecDict(Object(doc, 4)));
  EXPECT_FALSE(PDFileAttachmentIsFileSpecDict(Object(doc, 5)));
  EXPECT_FALSE(PDFileAttachmentIsFileSpecDict(Object(doc, 6)));
  EXPECT_FALSE(PDFileAttachmentIsFileSpecDict(Object(doc, 12)));
  EXPECT_RAISES(kErrBadFileSpec, PDFileAttachmentGetSafeFileName(Object(doc, 6)));
  EXPECT_TRUE(CosObjGetType(PDFileAttachmentGetCosObj(Object(doc, 5))) == kCosNull);

  // Of "a/b:c?.pdf" the part up to the colon is dropped, as it would be for a slash, and the
  // question mark becomes an underscore.
  EXPECT_EQ(Utf8(PDFileAttachmentGetSafeFileName(Object(doc, 4))), "c_.pdf");
  // A name from the file never steps out of the folder that it is saved in.
  EXPECT_EQ(Utf8(PDFileAttachmentGetSafeFileName(Object(doc, 7))), "_");
  // The base name of "dir/" keeps its slash, which is then replaced like any other unfit
  // character: "dir/" gives "dir_", not an empty name.
  EXPECT_EQ(Utf8(PDFileAttachmentGetSafeFileName(Object(doc, 8))), "dir_");

  // Starts at a value that is neither 0 nor 1, so that the 0 expected after the first call must
  // have been written by it.
  uint16_t flag = 9;
  // The flag tells where the answer came from. Object 9 has a name but no data, so its extension
  // is read straight from the name (0) and its MIME type is worked out from that extension (1).
  // Object 10 is the reverse: its stream states image/jpeg (0), and the extension that its name
  // lacks is worked out from that type (1).
  EXPECT_EQ(Taken(PDFileAttachmentGetExtension(Object(doc, 9), &flag)), ".gz");
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(Taken(PDFileAttachmentGetMIMEType(Object(doc, 9), &flag)), "application/x-gzip");
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(Taken(PDFileAttachmentGetExtension(Object(doc, 10), &flag)), "JPG");
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(Taken(PDFileAttachmentGetMIMEType(Object(doc, 10), &flag)), "image/jpeg");
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(Taken(PDFileAttachmentCopyFString(Object(doc, 10))), "noext");
  // CopyFString reads the F entry and does not fall back to UF, which is the one name that object
  // 4 has.
  EXPECT_EQ(Taken(PDFileAttachmentCopyFString(Object(doc, 4))), "(none)");
}

TEST(BaseName, KeepsASeparatorAtTheEnd) {
  // A separator in last place does not end the search: "a/b/" gives "b/", the last component with
  // its slash, and not an empty name. SafeName depends on this to give a folder-like name some
  // text.
  EXPECT_EQ(attachments::BaseName(u"a/b/"), u"b/");
  EXPECT_EQ(attachments::BaseName(u"C:\\x\\y.txt"), u"y.txt");
  EXPECT_EQ(attachments::BaseName(u"plain"), u"plain");
  // The length of 3 is given because a constructor that looks for a terminator would stop at the
  // zero and see just "a". The zero in the middle is replaced by an underscore.
  EXPECT_EQ(attachments::SafeName(std::u16string(u"a\0b", 3)), u"a_b");
}

TEST_F(EmbeddedFileTest, AttachingKeepsTheFilesOwnBytesAndFacts) {
  std::string data;
  // Runs of digits and commas vary along the file and still compress well, which the comparison of
  // the stored length with 40000 needs. The loop may overshoot by a few bytes, so the size is then
  // cut to exactly 40000.
  for (int i = 0; data.size() < 40000; ++i) data += std::to_string(i * 7919 % 10007) + ",";
  data.resize(40000);
  const std::string path = folder_ / "Notes.TEXT";
  WriteFile(path, data);
  const PDDoc doc = Open(FlatPdf(1));
  const PathName name = PathName::FromString(path.c_str());
  char* key = nullptr;
  int32_t length = 0;
  ASSERT_EQ(PDDocAttachFile(doc, nullptr, name.GetKSPathName(), nullptr, nullptr, nullptr, nullptr,
                            &key, &length),
            kNoError);
  // The key is binary and holds zero bytes, so it is copied by its length before the returned
  // buffer is freed.
  const std::string key_bytes(key, static_cast<size_t>(length));
  KSfree(key);
  // The key is the file's name in UTF-16BE behind a byte order mark: 2 bytes for the mark and 2
  // for each of the 10 characters of "Notes.TEXT" make 22.
  EXPECT_EQ(key_bytes, std::string("\xFE\xFF\0N\0o\0t\0e\0s\0.\0T\0E\0X\0T", 22));

  // The checks below run on a saved and reopened copy, so they cover what was written to the file
  // and not just the objects in memory.
  const PDDoc again = OpenPath(SaveCopy(doc));
  const CosDict spec(
      PDNameTreeLookup(PDDocGetNameTree(again, K().embedded_files), key_bytes.data(), length));
  ASSERT_TRUE(PDFileAttachmentIsFileSpecDict(spec));
  const CosStream stream = attachments::DataOf(spec);
  EXPECT_EQ(PDFileAttachmentGetSize(spec), 40000u);
  // DL holds the decoded length and Length the stored one, so with Flate applied the first must be
  // 40000 and the second less.
  EXPECT_EQ(stream.FindInt(K().dl), 40000);
  EXPECT_TRUE(stream.HasName(K().filter, K().flate));
  EXPECT_LT(stream.FindInt(K().length).value_or(0), 40000);
  // The type follows from the extension without regard to case: the file is called "Notes.TEXT".
  EXPECT_EQ(stream.Get(K().subtype).AsCosName()->Text(), "text/plain");
  const auto sum = Md5::Of({reinterpret_cast<const uint8_t*>(data.data()), data.size()});
  // The checksum is stored as the 16 raw digest bytes, not as hexadecimal text, hence the view
  // over the digest's memory.
  EXPECT_EQ(stream.FindDict(K().params).FindString(K().checksum),
            std::string_view(reinterpret_cast<const char*>(sum.data()), sum.size()));
  KSTimeRec modified = {};
  EXPECT_TRUE(PDFileAttachmentGetModDate(spec, &modified));
  // Attaching writes an empty description. An absent one would not compare equal to an empty
  // string.
  EXPECT_EQ(spec.FindString(K().desc), "");
  EXPECT_EQ(Utf8(PDFileAttachmentGetName(spec, nullptr)), "Notes.TEXT");

  const std::string out = folder_ / "out";
  {
    // The block ends the File before the result is read back, so that nothing it still holds is
    // missing from `out`.
    const File file(PathName::FromString(out.c_str()), kCreateReadWrite);
    PDFileAttachmentSaveToFile(spec, file.get());
  }
  EXPECT_EQ(ReadFile(out), data);
}

// Every block of a file of many must be in the checksum.
TEST_F(EmbeddedFileTest, AFileOfManyBlocksIsDigestedWhole) {
  std::string data;
  uint32_t state = 1;
  // A linear congruential sequence whose unsigned arithmetic wraps by definition, so the bytes are
  // the same in each run. The top eight bits are used because the low bits of such a sequence
  // repeat after short periods. 300001 bytes are 73 blocks of 4096 and a rest of 993, so the last
  // block is a partial one.
  for (; data.size() < 300001; state = state * 1103515245 + 12345) data += char(state >> 24);
  data.resize(300001);
  const std::string path = folder_ / "many.bin";
  WriteFile(path, data);
  const PDDoc doc = Open(FlatPdf(1));
  const PathName name = PathName::FromString(path.c_str());
  ASSERT_EQ(PDDocAttachFile(doc, nullptr, name.GetKSPathName(), nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr),
            kNoError);
  // The length counts the byte order mark and two bytes for each of the 8 characters of
  // "many.bin": 2 + 16 = 18. It has to be passed, because the key has a zero as its third byte.
  const CosDict spec(PDNameTreeLookup(PDDocGetNameTree(doc, K().embedded_files),
                                      "\xFE\xFF\0m\0a\0n\0y\0.\0b\0i\0n", 18));
  ASSERT_TRUE(PDFileAttachmentIsFileSpecDict(spec));
  const CosStream stream = attachments::DataOf(spec);
  EXPECT_EQ(stream.FindInt(K().dl), 300001);
  const auto sum = Md5::Of({reinterpret_cast<const uint8_t*>(data.data()), data.size()});
  EXPECT_EQ(stream.FindDict(K().params).FindString(K().checksum),
            std::string_view(reinterpret_cast<const char*>(sum.data()), sum.size()));
  const std::string out = folder_ / "out";
  {
    const File file(PathName::FromString(out.c_str()), kCreateReadWrite);
    PDFileAttachmentSaveToFile(spec, file.get());
  }
  EXPECT_EQ(ReadFile(out), data);
}

// The checksum and size are those of the data as they decode, whatever encodes them.
TEST_F(EmbeddedFileTest, EveryEncodingOfAFileHasTheChecksumOfItsBytes) {
  std::string data;
  uint32_t state = 7;
  for (; data.size() < 70000; state = state * 1103515245 + 12345) {
    // Positions 0, 3, 6 and so on hold 'a' and the others a pseudo-random byte, so the data are
    // neither uniform nor pure noise. 70000 bytes are 17 blocks of 4096 and a rest of 368.
    data += data.size() % 3 ? char(state >> 24) : 'a';
  }
  const std::string path = folder_ / "mixed.bin";
  WriteFile(path, data);
  const auto sum = Md5::Of({reinterpret_cast<const uint8_t*>(data.data()), data.size()});
  // A view into `sum`, which therefore has to live as long as the loop below.
  const std::string_view expected(reinterpret_cast<const char*>(sum.data()), sum.size());
  const KSAtom flate = K().flate, hex = Intern("ASCIIHexDecode");
  const std::vector<std::vector<KSAtom>> encodings = {{}, {flate}, {hex}, {hex, flate}};
  const PDDoc doc = Open(FlatPdf(1));
  for (const std::vector<KSAtom>& filters : encodings) {
    SCOPED_TRACE(filters.size());
    // Opened anew in each round, so that the reading starts at the beginning of the file whatever
    // the round before left behind.
    const File file(PathName::FromString(path.c_str()), kKSFileRead);
    // An empty list goes in as a null pointer with a count of 0. A pointer to filters together
    // with a count of 0 is refused, as RefusesFiltersThatDoNotFitTheirParameters shows.
    const CosDict spec = attachments::NewFromFile(
        PDDocGetCosDoc(doc), file.get(), filters.empty() ? nullptr : filters.data(),
        static_cast<int32_t>(filters.size()), {}, nullptr, nullptr, nullptr);
    const CosStream stream = attachments::DataOf(spec);
    EXPECT_EQ(stream.FindDict(K().params).FindString(K().checksum), expected);
    EXPECT_EQ(stream.FindDict(K().params).FindInt(K().size), 70000);
    EXPECT_EQ(stream.FindInt(K().dl), 70000);
  }
}

TEST_F(EmbeddedFileTest, AttachingReportsProgressOverBothPasses) {
  const std::string path = folder_ / "data.bin";
  WriteFile(path, std::string(40000, 'x'));
  // Static because the lambdas below must convert to plain function pointers and so cannot
  // capture. Both are reset next, since statics keep their values when the test is run again in
  // one process.
  static std::vector<int32_t> calls;  // durations as negatives, values as they are
  static int32_t current;
  calls.clear();
  current = 0;
  KSProgressProcs procs = {.size = sizeof procs};
  procs.setDuration = [](int32_t duration, void*) { calls.push_back(-duration); };
  // Stores the value as well as recording it, so that getCurrValue answers with what was set last,
  // as a real monitor would.
  procs.setCurrValue = [](int32_t value, void*) { calls.push_back(current = value); };
  procs.getCurrValue = [](void*) { return current; };
  const PDDoc doc = Open(FlatPdf(1));
  const PathName name = PathName::FromString(path.c_str());
  ASSERT_EQ(PDDocAttachFile(doc, nullptr, name.GetKSPathName(), nullptr, &procs, nullptr, nullptr,
                            nullptr, nullptr),
            kNoError);
  // Twice the file's size. Reading it, every 16384 bytes; then digesting the stored data in
  // blocks of 4096 from there, every fourth block before it counts.
  ASSERT_GE(calls.size(), 3u);
  // The calls end below the full duration. 40000 bytes make 10 blocks of 4096, of which the fourth
  // and the eighth report, each with the blocks before it: 40000 + 3 * 4096 = 52288 and 40000 + 7
  // * 4096 = 68672, out of 80000.
  EXPECT_EQ(calls[0], -80000);
  EXPECT_EQ(calls[calls.size() - 2], 40000 + 4 * 4096 - 4096);
  EXPECT_EQ(calls.back(), 40000 + 8 * 4096 - 4096);
  // The sort check skips the first entry, the negated duration, and requires that the values never
  // go back, also where reading passes over into digesting.
  EXPECT_TRUE(std::is_sorted(calls.begin() + 1, calls.end()));
}

TEST_F(EmbeddedFileTest, MakesAFileFromAStreamWithShortDates) {
  const PDDoc doc = Open(FlatPdf(1));
  const std::string data(5000, 'z');
  KSStm source = KSMemStmRdOpen(data.data(), static_cast<uint32_t>(data.size()));
  // The written date ends with the seconds: 2024, 1, 2, 3, 4, 5 become "D:20240102030405", and
  // nothing of the last three fields appears in it.
  const KSTimeRec when = {2024, 1, 2, 3, 4, 5, 0, 2, 4};
  const KSAtom flate = K().flate;
  // The name is in a single-byte encoding, where 0xE9 and 0xE0 are é and à, and comes back below
  // as Unicode. The escapes end where they should because neither 'j' nor '.' is a hexadecimal
  // digit.
  const CosDict spec(PDFileAttachmentNewFromStream(PDDocGetCosDoc(doc), source, "d\xe9j\xe0.txt",
                                                   "text/plain", &when, nullptr, &flate, 1,
                                                   CosNewNull(), nullptr, nullptr, nullptr));
  KSStmClose(source);
  EXPECT_EQ(Utf8(PDFileAttachmentGetName(spec, nullptr)), "déjà.txt");
  const CosStream stream = attachments::DataOf(spec);
  EXPECT_EQ(stream.FindDict(K().params).FindString(K().creation_date), "D:20240102030405");
  // The modification time was passed as null, and a date that is not given leaves no entry behind.
  EXPECT_FALSE(stream.FindDict(K().params).Has(K().mod_date));
  EXPECT_EQ(PDFileAttachmentGetSize(spec), 5000u);
  EXPECT_EQ(stream.Get(K().subtype).AsCosName()->Text(), "text/plain");
  EXPECT_RAISES(kErrBadParameter, PDFileAttachmentNewFromStream(
                                      PDDocGetCosDoc(doc), nullptr, "a", nullptr, nullptr, nullptr,
                                      nullptr, 0, CosNewNull(), nullptr, nullptr, nullptr));

  // A stream's length is not known: the monitor hears a duration of all bits set.
  static std::vector<int32_t> durations;
  static int ends;
  KSProgressProcs procs = {.size = sizeof procs};
  procs.setDuration = [](int32_t duration, void*) { durations.push_back(duration); };
  procs.endOperation = [](void*) { ++ends; };
  source = KSMemStmRdOpen(data.data(), static_cast<uint32_t>(data.size()));
  const CosObj named =
      PDFileAttachmentNewFromStream(PDDocGetCosDoc(doc), source, "docs/a.txt", nullptr, nullptr,
                                    nullptr, nullptr, 0, CosNewNull(), &procs, nullptr, nullptr);
  KSStmClose(source);
  // The comparison also fixes the number of calls: the duration is announced once. As a signed
  // 32-bit value, all bits set is -1.
  EXPECT_EQ(durations, std::vector<int32_t>{static_cast<int32_t>(0xFFFFFFFFu)});
  EXPECT_EQ(ends, 1);
  // The name is stored as the caller gives it, its folders included.
  EXPECT_EQ(Utf8(PDFileAttachmentGetName(named, nullptr)), "docs/a.txt");
  EXPECT_EQ(Taken(PDFileAttachmentCopyFString(named)), "docs/a.txt");
}

TEST_F(EmbeddedFileTest, RefusesFiltersThatDoNotFitTheirParameters) {
  const PDDoc doc = Open(FlatPdf(1));
  const CosDoc cos = PDDocGetCosDoc(doc);
  const TextPtr name = TextFromUtf8("a.txt");
  const KSAtom two[] = {K().flate, K().flate};
  // One dictionary of parameters cannot be matched to two filters, so the call is refused instead
  // of applying it to either.
  EXPECT_RAISES(kErrBadParameter,
                attachments::NewFileSpec(cos, two, 2, CosDict::New(cos), name.get()));
  // A list of filters with a count of 0 contradicts itself and is refused too. With no parameters
  // at all, the same two filters are accepted below.
  EXPECT_RAISES(kErrBadParameter, attachments::NewFileSpec(cos, two, 0, {}, name.get()));
  const CosDict made = attachments::NewFileSpec(cos, two, 2, {}, name.get());
  EXPECT_EQ(attachments::DataOf(made).FindArray(K().filter).size(), 2);
}

TEST_F(EmbeddedFileTest, ReplacingDataDropsCryptFiltersAndThumbnail) {
  const std::string path = folder_ / "new.bin";
  WriteFile(path, "fresh bytes");
  // Three objects: the specification is 4, its stream 5 and the thumbnail 6. The two literals in
  // the middle join into the one string of object 5.
  const PDDoc doc = OpenWith({
      "<</Type/Filespec/F(old.bin)/EF<</F 5 0 R>>/Thumb 6 0 R>>",
      "<</Filter[/Crypt/FlateDecode]/DecodeParms[<</Name/Identity>> null]/Length 0>>stream\n"
      "\nendstream",
      "<<>>",
  });
  const File file(PathName::FromString(path.c_str()), kKSFileRead);
  // The flag must be clear before the update, or finding it set afterwards would show nothing.
  EXPECT_FALSE(PDDocGetAllFlags(doc) & kPDDocContentWasRemoved);
  PDFileAttachmentUpdateFromFile(Object(doc, 4), file.get(), nullptr, nullptr, nullptr);
  // The old data count as removed content.
  EXPECT_TRUE(PDDocGetAllFlags(doc) & kPDDocContentWasRemoved);
  const CosDict spec(Object(doc, 4));
  const CosStream stream = attachments::DataOf(spec);
  EXPECT_FALSE(spec.Has(K().thumb));
  // The list stays an array though one filter is left in it. DecodeParms goes altogether, since
  // what remains for Flate was null.
  ASSERT_EQ(stream.FindArray(K().filter).size(), 1);
  EXPECT_TRUE(stream.FindArray(K().filter).Get(0).IsName(K().flate));
  EXPECT_FALSE(stream.Has(K().decode_parms));
  EXPECT_EQ(PDFileAttachmentGetSize(spec), 11u);
}

TEST_F(EmbeddedFileTest, FindsAFileByKeyOrByAnnotation) {
  // The tree leads "a.txt" to a real specification, object 4, and "bad" to object 6, a bare
  // annotation. Object 3 is the page, to which objects 5 and 6 are added as annotations 0 and 1.
  const PDDoc doc = Open(
      FlatPdf(1, "p", "/Names<</EmbeddedFiles<</Names[(a.txt) 4 0 R (bad) 6 0 R]>>>>",
              {"<</F(a.txt)>>", "<</Type/Annot/Subtype/FileAttachment/Rect[0 0 9 9]/FS 4 0 R>>",
               "<</Type/Annot>>"}));
  CosDict(Object(doc, 3)).EnsureArray(Intern("Annots")).Append(CosValue(Object(doc, 5)));
  CosDict(Object(doc, 3)).EnsureArray(Intern("Annots")).Append(CosValue(Object(doc, 6)));
  PDFileAttachmentOpenParamsRec params = {sizeof params, "a.txt", 5, -1, -1};
  EXPECT_EQ(PDDocFindFileAttachment(doc, &params), Object(doc, 4));
  // The key is in the tree, but what it leads to is no file specification, so the answer is null
  // as for a key that is not there.
  params.name = "bad", params.nameLength = 3;
  EXPECT_EQ(CosObjGetType(PDDocFindFileAttachment(doc, &params)), kCosNull);
  params.name = nullptr, params.nameLength = 0;
  EXPECT_EQ(CosObjGetType(PDDocFindFileAttachment(doc, &params)), kCosNull);
  params.page = 0;
  params.annotIndex = 0;
  EXPECT_EQ(PDDocFindFileAttachment(doc, &params), Object(doc, 4));
  // Annotation 1 has no file, 5 lies past the end of the two, and -1 stands for no index at all.
  for (int32_t index : {1, 5, -1}) {
    params.annotIndex = index;
    EXPECT_EQ(CosObjGetType(PDDocFindFileAttachment(doc, &params)), kCosNull) << index;
  }
}

// The full form of the open parameters also finds a file by its annotation's name, on a page that
// a named destination may give; the public form never reads those two.
TEST_F(EmbeddedFileTest, FindsAFileByAnnotationNameOnlyInTheFullForm) {
  // With two pages the numbering shifts: the pages are objects 3 and 4, and the added ones begin
  // at 5. The destination "there" leads to object 4, which is page index 1.
  const PDDoc doc = Open(
      FlatPdf(2, "p", "/Names<</Dests<</Names[(there)[4 0 R/Fit]]>>>>",
              {"<</F(a.txt)>>", "<</Type/Annot/Subtype/Text/NM(note)/Rect[0 0 9 9]/FS 5 0 R>>"}));
  CosDict(Object(doc, 4)).EnsureArray(Intern("Annots")).Append(CosValue(Object(doc, 6)));
  const CosObj file = Object(doc, 5);
  // Passes the full form where the public record is expected. The `size` field is what tells the
  // two apart, so the annotation name and the destination are read only when it holds the size of
  // the full form.
  const auto find = [&](const attachments::OpenParams& params) {
    return PDDocFindFileAttachment(doc, &params);
  };
  attachments::OpenParams params;
  EXPECT_EQ(params.size, sizeof params);
  EXPECT_EQ(params.page, -1);
  EXPECT_EQ(params.annotIndex, -1);
  // An annotation's name is looked for on one page; without a page or a destination there is
  // nowhere to look.
  params.annot_name = "note";
  EXPECT_EQ(CosObjGetType(find(params)), kCosNull);
  params.page = 1;
  EXPECT_EQ(find(params), file);
  params.page = 0;
  EXPECT_EQ(CosObjGetType(find(params)), kCosNull);
  // A destination that exists wins over the page number, which at this point still gives page 0,
  // where no such annotation is.
  params.named_dest = "there";
  EXPECT_EQ(find(params), file);
  params.page = -1;
  EXPECT_EQ(find(params), file);
  params.named_dest = "nowhere";
  EXPECT_EQ(CosObjGetType(find(params)), kCosNull);
  params.page = 1;
  params.annot_name = "other";
  EXPECT_EQ(CosObjGetType(find(params)), kCosNull);
  // Leaves page 1 together with the destination "nowhere" for the assignment at the end. That copy
  // finds the file, so a destination that leads nowhere falls back on the page number. The earlier
  // search for "nowhere" found nothing because the page was -1.
  params.annot_name = "note";

  // Filled from a public record: the public form, whose strings stay unread; the index on that
  // page reaches only FileAttachment annotations.
  attachments::OpenParams filled;
  filled.annot_name = "note";
  filled.Assign(
      PDFileAttachmentOpenParamsRec{sizeof(PDFileAttachmentOpenParamsRec), nullptr, 0, 1, 0});
  // Assign takes over the size of the public form, so the "note" set before it stays in the record
  // but is not read. The search then goes by index, and annotation 0 of that page is of the
  // subtype Text.
  EXPECT_EQ(filled.size, sizeof(PDFileAttachmentOpenParamsRec));
  EXPECT_EQ(CosObjGetType(find(filled)), kCosNull);
  attachments::OpenParams copy(filled);
  // Copying gives the size of the full form again. The "note" that was carried along now counts,
  // and the file is found.
  EXPECT_EQ(copy.size, sizeof copy);
  EXPECT_EQ(find(copy), file);
  copy = params;
  EXPECT_EQ(find(copy), file);
}

TEST_F(EmbeddedFileTest, OpenParametersOwnTheirNameAndCompareByItOrByPlace) {
  std::string key = "a.txt";
  attachments::OpenParams named(
      PDFileAttachmentOpenParamsRec{sizeof(PDFileAttachmentOpenParamsRec), key.data(), 5, 2, 3});
  // Overwrites the string that the record was built from. A record that had kept the caller's
  // pointer would now read "b.txt" or freed memory.
  key = "b.txt";
  ASSERT_NE(named.name, key.data());
  EXPECT_EQ(std::string(named.name, named.nameLength), "a.txt");
  attachments::OpenParams assigned;
  assigned = named;
  EXPECT_NE(assigned.name, named.name);
  EXPECT_EQ(std::string(assigned.name, assigned.nameLength), "a.txt");

  const PDFileAttachmentOpenParamsRec other_place = {sizeof other_place, "a.txt", 5, 0, 0};
  const PDFileAttachmentOpenParamsRec other_name = {sizeof other_name, "b.txt", 5, 2, 3};
  const PDFileAttachmentOpenParamsRec unnamed = {sizeof unnamed, nullptr, 0, 2, 3};
  const PDFileAttachmentOpenParamsRec elsewhere = {sizeof elsewhere, nullptr, 0, 2, 4};
  // When both have a name, the name alone decides: page 0, index 0 against page 2, index 3 is
  // still the same file.
  EXPECT_TRUE(attachments::SameFile(named, other_place));
  EXPECT_FALSE(attachments::SameFile(named, other_name));
  // A named record never matches an unnamed one, even at the same place. The place is compared
  // when neither has a name, and then the index has to agree as well as the page.
  EXPECT_FALSE(attachments::SameFile(named, unnamed));
  EXPECT_TRUE(attachments::SameFile(unnamed, unnamed));
  EXPECT_FALSE(attachments::SameFile(unnamed, elsewhere));
}

// A reader of a file that is still arriving, which keeps the streams it is asked to fetch and
// fails each fetch when told to.
class Fetches final : public ReadyReader {
 public:
  std::vector<CosObj> asked;
  bool fail = false;

  // Records the stream before it raises, so that failed fetches are counted too.
  void ReadAheadEmbeddedFile(CosValue stream) override {
    asked.push_back(stream.handle());
    if (fail) Raise(kErrBytesNotReady);
  }
};

// A file that is still arriving is asked for a file's data before its size or dates are read; a
// fetch that fails leaves the answers as the stream stands.
TEST_F(EmbeddedFileTest, SizeAndDatesFetchTheDataFirst) {
  const PDDoc doc = OpenWith({
      "<</Type/Filespec/F(a.txt)/EF<</F 5 0 R>>>>",
      "<</Params<</Size 7/ModDate(D:20200102030405Z)>>/Length 0>>stream\n\nendstream",
  });
  const Ref<Fetches> reader = MakeRef<Fetches>();
  doc->reader = reader;
  const CosObj spec = Object(doc, 4);
  KSTimeRec date = {};
  EXPECT_EQ(PDFileAttachmentGetSize(spec), 7u);
  EXPECT_TRUE(PDFileAttachmentGetModDate(spec, &date));
  EXPECT_EQ(date.day, 2);
  EXPECT_FALSE(PDFileAttachmentGetCreationDate(spec, &date));
  // Three questions, three fetches of the data stream, object 5: the missing creation date costs
  // one as well. The size of 7 comes from Params, as the stream itself is empty.
  EXPECT_EQ(reader->asked, std::vector<CosObj>(3, Object(doc, 5)));
  reader->fail = true;
  EXPECT_EQ(PDFileAttachmentGetSize(spec), 7u);
  EXPECT_TRUE(PDFileAttachmentGetModDate(spec, &date));
  EXPECT_EQ(reader->asked.size(), 5u);
  doc->reader = nullptr;
}

// The data of a file that is still arriving are asked for before they are read, by a stream or
// into a file; a fetch that fails leaves the data to read as they stand.
TEST_F(EmbeddedFileTest, DataAreFetchedBeforeTheyAreRead) {
  const PDDoc doc = OpenWith({
      "<</Type/Filespec/F(a.txt)/EF<</F 5 0 R>>>>",
      "<</Length 5>>stream\nhello\nendstream",
  });
  const Ref<Fetches> reader = MakeRef<Fetches>();
  doc->reader = reader;
  const CosObj spec = Object(doc, 4);
  const auto read_stream = [&] {
    const KSStm stream = PDFileAttachmentOpenStream(spec);
    char bytes[16] = {};
    const int32_t count = KSStmRead(bytes, 1, sizeof bytes, stream);
    KSStmClose(stream);
    // A read that fails may give a negative count, which would turn into a huge length when cast
    // to size_t, so it is taken as 0.
    return std::string(bytes, static_cast<size_t>(std::max(count, 0)));
  };
  const auto save = [&] {
    const std::string out = folder_ / "out.txt";
    {
      const File file(PathName::FromString(out.c_str()), kCreateReadWrite);
      PDFileAttachmentSaveToFile(spec, file.get());
    }
    return ReadFile(out);
  };
  EXPECT_EQ(read_stream(), "hello");
  EXPECT_EQ(save(), "hello");
  // One fetch for the stream and one for the save. The two that fail later bring the count to 4,
  // and both still deliver "hello".
  EXPECT_EQ(reader->asked, std::vector<CosObj>(2, Object(doc, 5)));
  reader->fail = true;
  EXPECT_EQ(read_stream(), "hello");
  EXPECT_EQ(save(), "hello");
  EXPECT_EQ(reader->asked.size(), 4u);
  doc->reader = nullptr;
}

// A change is written as "<key" when it begins and "key>" when it has succeeded, or "key!" when it
// failed, so the order and the outcome can be read from one string.
std::string heard;
void WillChange(CosObj, KSAtom key, void*) { heard += "<" + std::string(AtomName(key)); }
void DidChange(CosObj, KSAtom key, int32_t error, void*) {
  heard += std::string(AtomName(key)) + (error ? "!" : ">");
}

TEST_F(EmbeddedFileTest, ChangesComeBetweenTheirNotifications) {
  const PDDoc doc = OpenWith({"<</F(a.txt)/RichDesc(r)>>"});
  heard.clear();
  Subscribe(Notification(kPDFileAttachmentWillChange), WillChange);
  Subscribe(Notification(kPDFileAttachmentDidChange), DidChange);
  PDFileAttachmentSetDesc(Object(doc, 4), TextFromUtf8("über").get());
  const PathName missing = PathName::FromString((folder_ / "missing").c_str());
  // The file does not exist, so attaching fails before anything in the document changes. No
  // notification may come from it, which is why `heard` holds the description's pair alone.
  EXPECT_NE(PDDocAttachFile(doc, nullptr, missing.GetKSPathName(), nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr),
            kNoError);
  Unsubscribe(Notification(kPDFileAttachmentWillChange), WillChange);
  Unsubscribe(Notification(kPDFileAttachmentDidChange), DidChange);
  EXPECT_EQ(heard, "<DescDesc>");
  const CosDict spec(Object(doc, 4));
  // Setting the plain description removes the rich one, which would otherwise go on describing the
  // file in the old words.
  EXPECT_FALSE(spec.Has(K().rich_desc));
  const TextPtr desc(KSTextFromSizedPDText(
      spec.FindString(K().desc)->data(), static_cast<int32_t>(spec.FindString(K().desc)->size())));
  EXPECT_EQ(Utf16Of(desc.get()), u"über");
}

// A replacement that fails is reported with its code and raised, and leaves the monitor open.
TEST_F(EmbeddedFileTest, AFailedReplacementIsReportedAndRaised) {
  const std::string path = folder_ / "new.bin";
  WriteFile(path, "fresh bytes");
  // No filter of this name exists, so the new data cannot be stored.
  const PDDoc doc = OpenWith({
      "<</Type/Filespec/F(old.bin)/EF<</F 5 0 R>>>>",
      "<</Filter/NoSuchFilter/Length 0>>stream\n\nendstream",
      "<</Type/Filespec/F(ok.bin)/EF<</F 7 0 R>>>>",
      "<</Length 0>>stream\n\nendstream",
  });
  static std::string calls;
  calls.clear();
  KSProgressProcs procs = {.size = sizeof procs};
  procs.beginOperation = [](void*) { calls += "begin "; };
  procs.endOperation = [](void*) { calls += "end "; };
  heard.clear();
  Subscribe(Notification(kPDFileAttachmentWillChange), WillChange);
  Subscribe(Notification(kPDFileAttachmentDidChange), DidChange);
  const File file(PathName::FromString(path.c_str()), kKSFileRead);
  // Try turns the raised error into a code, so that the test goes on and removes its subscriptions
  // before it checks anything.
  const KSErrorCode code = Try([&] {
    PDFileAttachmentUpdateFromFile(Object(doc, 4), file.get(), &procs, nullptr, nullptr);
  });
  Unsubscribe(Notification(kPDFileAttachmentWillChange), WillChange);
  Unsubscribe(Notification(kPDFileAttachmentDidChange), DidChange);
  EXPECT_NE(code, kNoError);
  EXPECT_EQ(heard, "<EFEF!");
  // Only a replacement that succeeds ends the monitor.
  EXPECT_EQ(calls, "begin ");
  // The same open File serves again after the failure. The subscriptions have gone by now, so
  // `heard` stays as it was checked.
  PDFileAttachmentUpdateFromFile(Object(doc, 6), file.get(), &procs, nullptr, nullptr);
  EXPECT_EQ(calls, "begin begin end ");
}

// The host's end report may fail each way of storing a file's data: the caller hears its error,
// and a failure that comes first is still the one reported.
TEST_F(EmbeddedFileTest, AnErrorOfTheHostsEndReportReachesTheCaller) {
  const std::string path = folder_ / "data.bin";
  WriteFile(path, "some bytes");
  const PDDoc doc = OpenWith(
      {"<</Type/Filespec/F(old.bin)/EF<</F 5 0 R>>>>", "<</Length 0>>stream\n\nendstream"});
  const CosDoc cos = PDDocGetCosDoc(doc);
  const File file(PathName::FromString(path.c_str()), kKSFileRead);
  static int ends;
  KSProgressProcs procs = {.size = sizeof procs};
  procs.endOperation = [](void*) {
    ++ends;
    Raise(kErrTooComplex);
  };
  const std::string bytes = "streamed";
  // One way of storing data: a label for failure messages, the call itself with the monitor left
  // open, and the error that its caller should get.
  struct Way {
    const char* name;
    std::function<void(KSProgressMonitor)> store;
    KSErrorCode expected;
  };
  const Way ways[] = {
      {"new from a file",
       [&](KSProgressMonitor monitor) {
         PDFileAttachmentNewFromFile(cos, file.get(), nullptr, 0, CosNewNull(), monitor, nullptr,
                                     nullptr);
       },
       kErrTooComplex},
      {"new from a stream",
       [&](KSProgressMonitor monitor) {
         const KSStm source = KSMemStmRdOpen(bytes.data(), static_cast<uint32_t>(bytes.size()));
         // The call leaves by an error, so the stream is closed by a scope guard and not by a
         // statement after the call.
         const ScopeExit close([&] { KSStmClose(source); });
         PDFileAttachmentNewFromStream(cos, source, "a.txt", nullptr, nullptr, nullptr, nullptr, 0,
                                       CosNewNull(), monitor, nullptr, nullptr);
       },
       kErrTooComplex},
      {"replaced from a file",
       [&](KSProgressMonitor monitor) {
         PDFileAttachmentUpdateFromFile(Object(doc, 4), file.get(), monitor, nullptr, nullptr);
       },
       kErrTooComplex},
      {"new from no stream",
       [&](KSProgressMonitor monitor) {
         // The missing source is refused first. The monitor is still ended once, and the error
         // raised from that end must not take the place of kErrBadParameter.
         PDFileAttachmentNewFromStream(cos, nullptr, "a.txt", nullptr, nullptr, nullptr, nullptr, 0,
                                       CosNewNull(), monitor, nullptr, nullptr);
       },
       kErrBadParameter},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    ends = 0;
    EXPECT_EQ(Try([&] { way.store(&procs); }), way.expected);
    EXPECT_EQ(ends, 1);
  }
}

}  // namespace
}  // namespace zolf::test
