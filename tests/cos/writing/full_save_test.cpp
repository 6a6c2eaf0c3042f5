/*
 * Writes small documents with a full save and checks the exact bytes, what a second open reads
 * back from them, and the state of the document left in memory. A save with the copy flag, as in
 * SavedCopy, leaves the document on its source, while one without it moves the document onto the
 * new file, so that later reads and updates go there. The encryption tests hand the writer a toy
 * cipher through next_crypt and give the reader the same kind through Backing().crypt.
 */
#include <vector>

#include "codecs/jpeg/encode_filter.h"
#include "cos/objects/document.h"
#include "cos/objects/object_services.h"
#include "cos/reading/file_context.h"
#include "cos/streams/stream_access.h"
#include "cos/writing/saving.h"
#include "io/files/file_entries.h"
#include "io/streams/memory_streams.h"

namespace zolf::test {
namespace {

TEST(FullSave, WritesTheExactSyntax) {
  PdfText text;
  // The catalog loses /Version, which the header carries, and /Gone, whose target does not exist.
  // The same reference inside the array becomes null instead, because dropping an element would
  // shift those after it.
  text.Object(1, "<</Version/1.7/A[1 2.50 true null/N#20(s\\()3 0 R 9 0 R]/Gone 9 0 R>>");
  // The indirect /Length is written as a direct 3, which leaves object 4 without a referrer;
  // object 5 never had one. Numbers are not closed up, so 2, 4 and 5 appear as free entries and
  // /Size is 6.
  text.Object(3, "<</Length 4 0 R>>stream\nabc\nendstream").Object(4, "3").Object(5, "(unused)");
  const OpenPdf pdf(text.Table("/ID[(a)(b)]").text());
  // The header takes 16 bytes, object 1 takes 59 and object 3 takes 51, which gives the offsets 16
  // and 75 and a startxref of 126.
  EXPECT_EQ(SavedCopy(pdf.doc),
            "%PDF-1.7\r%\xE2\xE3\xCF\xD3\r\n"
            "1 0 obj\r<</A[1 2.5 true null/N#20(s\\()3 0 R null]>>\rendobj\r"
            "3 0 obj\r<</Length 3>>stream\r\nabc\r\nendstream\rendobj\r"
            "xref\r\n0 6\r\n"
            "0000000002 65535 f\r\n0000000016 00000 n\r\n0000000000 00000 f\r\n"
            "0000000075 00000 n\r\n0000000000 00000 f\r\n0000000000 00000 f\r\n"
            "trailer\r\n<</Size 6/Root 1 0 R/ID[<61><62>]>>\r\nstartxref\r\n126\r\n%%EOF\r\n");
}

// A reference that the file never answered is written as what it reads as: null, which a
// dictionary leaves out.
TEST(FullSave, WritesAReferenceToAFreeEntryAsNull) {
  PdfText text;
  // Object 6 is free, and 3 1 R asks for generation 1 of an object whose generation is 0, so both
  // references read as null.
  text.Object(1, "<</Type/Catalog/Pages 2 0 R/Gone 6 0 R/List[6 0 R 3 1 R]>>")
      .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
      .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>")
      .Free(6, 1);
  const OpenPdf pdf(text.Table().text());
  const std::string saved = SavedCopy(pdf.doc);
  // /List follows /Pages at once, which shows that /Gone, between them in the source, was left
  // out.
  EXPECT_NE(saved.find("/Pages 2 0 R/List[null null]>>"), std::string::npos) << saved;
  ExpectSound(saved);
}

TEST(FullSave, ShortensTheFileThatRamFilesSpilledTo) {
  const KSFileSys ram = KSGetRamFileSys();
  // The limit is 32 KB and the data below is 16 * 8192 = 131072 bytes, or 128 KB, so it cannot all
  // stay in memory.
  KSRamFileSysSetLimitKB(32);
  const KSPathName path =
      KSFileSysCreatePathName(nullptr, KSAtomFromString("Cstring"), "spilled", nullptr);
  KSFile file = nullptr;
  ASSERT_EQ(KSFileSysOpenFile(ram, path, kKSFileRead | kKSFileWrite | kKSFileCreate, &file), 0);
  const std::string data(16 * 8192, 'x');
  EXPECT_EQ(KSFileWrite(file, data.data(), static_cast<int32_t>(data.size())), data.size());
  KSFileClose(file);
  EXPECT_EQ(KSFileSysRemove(ram, path), 0);
  KSFileSysReleasePathName(nullptr, path);
  // The removed file's blocks leave gaps that only a trim closes.
  EXPECT_GT(KSRamFileSysSpillFileBlocks(), 0u);
  // An empty document holds none of the spilled data, so the drop to 0 blocks comes from the trim
  // that goes with a full save.
  CosDoc doc = CosDocCreate(0);
  SavedCopy(doc);
  EXPECT_EQ(KSRamFileSysSpillFileBlocks(), 0u);
  CosDocClose(doc);
  KSGetRamFileSys();
}

TEST(FullSave, WritesStringsInTheirForms) {
  CosDoc doc = CosDocCreate(0);
  const CosDict root = CosDocGetRoot(doc);
  // A literal string is broken after 255 characters by a backslash and a carriage return, which a
  // reader skips; the remaining 45 of the 300 follow.
  const std::string plain(300, 'a');
  root.Put("L", CosValue::NewString(doc, plain));
  root.Put("E", CosValue::NewString(doc, "\n(\\"));
  const CosValue hex = CosValue::NewString(doc, "\n(\\");
  // The flag alone picks the form: the same three bytes, 0A 28 5C, give an escaped literal under
  // /E and <0A285C> under /H.
  CosStringSetHexFlag(hex, true);
  root.Put("H", hex);
  root.Put("Z", CosValue::NewString(doc, ""));
  // An empty string still needs its delimiters, () or <> according to the flag, or its key would
  // be left without a value.
  const CosValue empty_hex = CosValue::NewString(doc, "");
  CosStringSetHexFlag(empty_hex, true);
  root.Put("Y", empty_hex);
  const std::string saved = SavedCopy(doc);
  EXPECT_NE(saved.find("/L(" + plain.substr(0, 255) + "\\\r" + plain.substr(255) + ")"),
            std::string::npos);
  EXPECT_NE(saved.find("/E(\\n\\(\\\\)"), std::string::npos);
  EXPECT_NE(saved.find("/H<0A285C>"), std::string::npos);
  EXPECT_NE(saved.find("/Z()"), std::string::npos);
  EXPECT_NE(saved.find("/Y<>"), std::string::npos);
  CosDocClose(doc);
}

// A string read from a file is written in the form of its bytes, whatever form it was read in;
// only a signature's value stays in the hexadecimal form that ISO 32000-1 (12.8.1) asks of it.
TEST(FullSave, WritesAStringReadInHexadecimalByItsBytes) {
  PdfText text;
  // 4a6B is Jk, and both <28> and \050 are a lone opening parenthesis, so strings read in
  // different forms have to come out alike.
  text.Object(1, "<</Type/Catalog/H<4a6B>/L(Jk)/A[<28> (\\050) 2 0 R]/S 3 0 R>>")
      .Object(2, "<00ff>")
      .Object(3, "<</Type/Sig/ByteRange[0 1 2 3]/Contents<00ff>/Name<4a6B>>>");
  const OpenPdf pdf(text.Table().text());
  const std::string saved = SavedCopy(pdf.doc);
  EXPECT_NE(saved.find("/H(Jk)/L(Jk)/A[(\\()(\\()2 0 R]"), std::string::npos) << saved;
  // Object 2 is an indirect string, so the search includes the endobj that would follow it. The
  // signature's <00FF> is followed by /Name and does not match.
  EXPECT_EQ(saved.find("<00FF>\rendobj"), std::string::npos) << saved;
  EXPECT_NE(saved.find("/Contents<00FF>/Name(Jk)"), std::string::npos) << saved;
  const CosDict root = CosDocGetRoot(pdf.doc);
  // After the save the flags agree with the written forms: /H came in as hexadecimal yet reports
  // false, while the signature's /Contents reports true.
  EXPECT_FALSE(CosStringGetHexFlag(root.Get("H")));
  EXPECT_TRUE(CosStringGetHexFlag(CosDict(root.Get("S")).Get("Contents")));
}

TEST(FullSave, CanLeaveOutTheCrossReferences) {
  CosDoc doc = CosDocCreate(0);
  const File file = ScratchFile();
  const CosDocSaveParams params = {sizeof params, "%FDF-1.2", nullptr, 0, nullptr, nullptr, 0};
  // With these flags CosDocSaveToFile writes only a header, the objects and a trailer. The trailer
  // has no /Size, and no startxref follows it.
  CosDocSaveToFile(doc, file.get(), kCosSaveFullSave, &params);
  EXPECT_EQ(BytesOf(file),
            "%FDF-1.2\r%\xE2\xE3\xCF\xD3\r\n1 0 obj\r<</Type/Catalog>>\rendobj\r"
            "trailer\r\n<</Root 1 0 R>>\r\n%%EOF\r\n");
  // A full save of this kind does not make an update possible: the document still asks for another
  // full save.
  EXPECT_RAISES(kErrNeedsFullSave, Save(doc, file.get(), 0));
  // An automatic save keeps its tables even where the trailer alone was asked for.
  const File automatic = ScratchFile();
  CosDocSaveToFile(doc, automatic.get(), kCosSaveFullSave | kCosSaveCopy | kCosSaveAutomatic,
                   &params);
  const std::string kept = BytesOf(automatic);
  EXPECT_NE(kept.find("\rxref\r\n0 2\r\n"), std::string::npos) << kept;
  // /Size 2 counts entry 0 and the catalog.
  EXPECT_NE(kept.find("trailer\r\n<</Size 2/Root 1 0 R>>\r\nstartxref\r\n"), std::string::npos)
      << kept;
  CosDocClose(doc);
}

// Both refusals carry the bare number of their error, as callers of the save have always seen it.
TEST(FullSave, RefusesKeysLongerThanTheirVersionAllows) {
  const OpenPdf pdf(PdfText::OnePage().Table().text());
  const File file = ScratchFile();
  // 20 bytes are 160 bits, past the 128 that ISO 32000-1 allows with /V 2.
  const char key[20] = {};
  const CosDocSaveParams long_key = {sizeof long_key, nullptr, key, sizeof key,
                                     nullptr,         nullptr, 2};
  EXPECT_RAISES(kErrBadParameter & 0xFFFF,
                CosDocSaveWithParams(pdf.doc, file.get(), kCosSaveFullSave, &long_key));
  // An update that cannot be made is refused as such before its key is looked at.
  CosDoc fresh = CosDocCreate(0);
  EXPECT_RAISES(kErrNeedsFullSave, CosDocSaveWithParams(fresh, file.get(), 0, &long_key));
  CosDocClose(fresh);

  // The dictionary claims 256 bits under /V 2, again past 128. It waits in next_crypt, so its
  // length is checked even when Save passes no key. Together the calls in this test fix the order
  // of the checks: the stated length, whether an update is possible, then the length of the key.
  const CosDict encrypt = CosDict::New(pdf.doc, CosKind::kIndirect);
  encrypt.PutInt("V", 2);
  encrypt.PutInt("Length", 256);
  pdf.doc->next_crypt.encrypt_dict = encrypt;
  EXPECT_RAISES(kErrInternal & 0xFFFF, Save(pdf.doc, file.get(), kCosSaveFullSave));
  // The stated length comes before whether an update can be made.
  EXPECT_RAISES(kErrInternal & 0xFFFF, CosDocSaveWithParams(pdf.doc, file.get(), 0, &long_key));
}

TEST(FullSave, MovesTheDocumentOntoTheNewFile) {
  for (const CosDocSaveFlags collect : {0u, uint32_t{kCosSaveGarbageCollect}}) {
    PdfText text = PdfText::OnePage();
    // Nothing in the file refers to object 5 or 6, and object 7 is reached only through 6.
    text.Object(5, StreamText("", "unused")).Object(6, "[7 0 R]").Object(7, StreamText("", "held"));
    const File file = ScratchFile();
    const OpenPdf pdf(text.Table().text());
    // A CosRef counts as a use when garbage is collected, so object 6 and the stream it leads to
    // survive; object 5 does not.
    const CosRef held(pdf[6]);
    const CosDict attributes = pdf[4].AsStream().Attributes();
    pdf.Root().PutInt("New", 1);

    Save(pdf.doc, file.get(), kCosSaveFullSave | collect);
    // Emptying the old file proves that the document no longer depends on it: stream data still to
    // be fetched from there would now be lost.
    KSFileSetEOF(pdf.file.get(), 0);
    EXPECT_EQ(CosDocGetFile(pdf.doc), file.get());
    EXPECT_FALSE(CosDocIsDirty(pdf.doc));
    EXPECT_EQ(DataOf(pdf[4]), "0 0 5 5 re f");
    // The handle was taken before the save and must still name a live dictionary after it.
    EXPECT_TRUE(attributes.IsDict());
    EXPECT_EQ(DataOf(held.get().AsArray()[0]), "held");
    EXPECT_EQ(pdf[5].IsNull() ? "" : DataOf(pdf[5]), collect ? "" : "unused");
    // Held objects stay with the document, but the file gets just what its trailer leads to.
    EXPECT_EQ(Occurrences(BytesOf(file), "held"), 0u);

    // What was left out can still join the file.
    pdf.Root().Put("Held", held.get());
    Save(pdf.doc, file.get(), 0);
    ExpectSound(BytesOf(file));
    EXPECT_EQ(DataOf(OpenPdf(BytesOf(file)).Root().FindArray("Held")[0]), "held");
  }
}

TEST(FullSave, CanOverwriteItsOwnFile) {
  PdfText text = PdfText::OnePage();
  // The string has no referrer, so the rewrite drops its 5000 bytes. A result under 1000 bytes
  // shows that the tail of the old file was cut off too.
  const OpenPdf pdf(text.Object(5, "(" + std::string(5000, 'x') + ")").Table().text());
  // A null file means the document's own, which is source and target at once, so no stream may be
  // lost when its old bytes are replaced.
  Save(pdf.doc, nullptr, kCosSaveFullSave);
  EXPECT_EQ(DataOf(pdf[4]), "0 0 5 5 re f");
  EXPECT_LT(pdf.file.GetEOF64(), 1000u);
  ExpectSound(BytesOf(pdf.file));
}

TEST(FullSave, DropsWeakReferencesToWhatNothingElseKeeps) {
  const OpenPdf pdf(PdfText::OnePage().Object(5, "(weak)").Table().text());
  // Element 0 leads to a string that only weak references reach. Element 1 is the page, which
  // /Kids keeps strongly, so its weak mark has no effect.
  const CosArray array = CosArray::New(pdf.doc, {pdf[5], pdf[3]});
  array.SetWeak(0, true);
  array.SetWeak(1, true);
  pdf.Root().Put("Array", array);
  pdf.Root().Put("Weak", pdf[5]);
  pdf.Root().SetWeak("Weak", true);
  const std::string saved = SavedCopy(pdf.doc);
  // The array keeps its length by taking a null, while the /Weak entry disappears from the
  // catalog, as the >> right after the array shows.
  EXPECT_EQ(Occurrences(saved, "/Array[null 3 0 R]>>"), 1u);
  EXPECT_EQ(Occurrences(saved, "(weak)"), 0u);
}

TEST(FullSave, PacksCollectionsTwoHundredToAStream) {
  const OpenPdf pdf(PdfText::OnePage().Table().text());
  const CosObjCollection collection = CosNewObjCollection(pdf.doc);
  for (int i = 0; i < 450; ++i) {
    // The true argument makes the integers indirect, because an object stream can only hold
    // numbered objects. 450 members at 200 to a stream make 200, 200 and 50, and each stream after
    // the first extends another, hence two /Extends.
    const CosObj number = CosNewInteger(pdf.doc, true, i);
    ASSERT_TRUE(CosObjAddToCollection(collection, number));
    pdf.Root().EnsureArray("Numbers").Append(number);
  }
  CosDocSetTrailerChecksum(pdf.doc, true);

  // A hybrid file keeps a plain table beside the cross-reference stream for its packed objects, so
  // it counts as partly compressed. Without the flag it counts as fully compressed.
  for (const CosDocSaveFlags hybrid : {0u, uint32_t{kCosSaveHybrid}}) {
    const std::string saved = SavedCopy(pdf.doc, hybrid);
    ExpectSound(saved);
    EXPECT_EQ(Occurrences(saved, "/ObjStm"), 3u);
    EXPECT_EQ(Occurrences(saved, "/Extends"), 2u);
    const OpenPdf reread(saved);
    EXPECT_EQ(reread.Root().FindArray("Numbers")[449].AsInt(), 449);
    EXPECT_EQ(CosDocHasPartialCompression(reread.doc), hybrid != 0);
    EXPECT_EQ(CosDocHasFullCompression(reread.doc), hybrid == 0);
    EXPECT_TRUE(CosDocGetChecksumStates(reread.doc, 0, nullptr, nullptr));
  }
}

TEST(FullSave, PacksManyCollectionsInTheirOrder) {
  const OpenPdf pdf(PdfText::OnePage().Table().text());
  // More streams than are compressed at once, twice over, and one collection that needs three.
  constexpr int kCollections = 40;
  // 39 collections of three members take one stream each and the large one takes three, 42 in all,
  // or kCollections + 2.
  constexpr int kLarge = 20;
  std::vector<int> values;
  for (int c = 0; c < kCollections; ++c) {
    const CosObjCollection collection = CosNewObjCollection(pdf.doc);
    for (int i = 0; i < (c == kLarge ? 450 : 3); ++i) {
      // emplace_back returns the new element, so the value is recorded and used in one step. As i
      // stays below 450, c * 1000 + i differs for each member, and one in the wrong place would
      // show.
      const CosObj number = CosNewInteger(pdf.doc, true, values.emplace_back(c * 1000 + i));
      ASSERT_TRUE(CosObjAddToCollection(collection, number));
      pdf.Root().EnsureArray("Numbers").Append(number);
    }
  }
  const std::string saved = SavedCopy(pdf.doc);
  ExpectSound(saved);
  EXPECT_EQ(Occurrences(saved, "/ObjStm"), size_t{kCollections + 2});
  EXPECT_EQ(Occurrences(saved, "/Extends"), 2u);
  const OpenPdf reread(saved);
  const CosArray numbers = reread.Root().FindArray("Numbers");
  ASSERT_EQ(static_cast<size_t>(numbers.size()), values.size());
  for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(numbers[i].AsInt(), values[i]) << i;
}

// Neither the order in which the object streams were read nor that in which their members were
// first referred to shows in the file: the streams follow the numbers of their members.
TEST(FullSave, PacksObjectStreamsAlikeWhateverWasReadBefore) {
  const std::string original = TwoObjectStreams().text();
  for (const CosDocSaveFlags hybrid : {0u, uint32_t{kCosSaveHybrid}}) {
    // A document in which the test read nothing beforehand gives the bytes to compare with.
    const std::string saved = SavedCopy(OpenPdf(original).doc, hybrid);
    for (const std::vector<uint32_t>& read : {std::vector<uint32_t>{9, 7}, {7, 5}, {8}}) {
      const OpenPdf pdf(original);
      // Asking for the type makes the document read the object, which is packed in an object
      // stream.
      for (const uint32_t number : read) CosObjGetType(pdf[number]);
      EXPECT_EQ(SavedCopy(pdf.doc, hybrid), saved) << hybrid << " " << read.front();
    }

    ExpectSound(saved);
    const OpenPdf reread(saved);
    CosFileContext& context = CosFileContext::Of(reread.doc);
    const auto place = [&](uint32_t number) {
      const InfoForObjInFile& record = *context.FindRecord(number);
      EXPECT_EQ(record.state, InfoForObjInFile::State::kCompressed) << number;
      return std::pair(record.link, record.index);
    };
    // For a packed object, link is the number of its object stream and index its place in there.
    // Members 5, 6 and 7 share one stream, so 6 is at index 1 and 7 at index 2, and that stream
    // has the lower number because 5 is below 8.
    const uint32_t first = place(5).first;
    const uint32_t second = place(8).first;
    EXPECT_LT(first, second);
    EXPECT_EQ(place(6), std::pair(first, 1u));
    EXPECT_EQ(place(7), std::pair(first, 2u));
    EXPECT_EQ(place(9), std::pair(second, 1u));
  }
}

TEST(FullSave, AChecksumShowsAChangedTable) {
  const OpenPdf pdf(PdfText::OnePage().Table().text());
  EXPECT_EQ(CosDocGetChecksumState(pdf.doc), kCosChecksumAbsent);
  CosDocSetTrailerChecksum(pdf.doc, true);
  const std::string saved = SavedCopy(pdf.doc);
  EXPECT_TRUE(CosDocCheckTrailerChecksum(OpenPdf(saved).doc));
  // The replacement has the same three bytes in length, so the entries stay at 20 bytes, the
  // offsets stay right and the file still opens; only the checksum gives the change away.
  EXPECT_EQ(CosDocGetChecksumState(OpenPdf(Replaced(saved, "n\r\n", "n \n")).doc),
            kCosChecksumDiffers);
}

TEST(FullSave, AChecksumThatCannotBeComparedIsLogged) {
  // An integer cannot be compared as a checksum, which is a state of its own beside absent and
  // differing. The trailer comes after the objects and the table, so the insertion moves no
  // offset.
  const OpenPdf pdf(Replaced(PdfText::OnePage().Table().text(), "/Size", "/CheckSum 5 /Size"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(CosDocGetChecksumState(pdf.doc), kCosChecksumUnknown);
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(logged.starts_with("HANDLER checksums.cpp line ")) << logged;
}

TEST(FullSave, RenumbersAFileWhoseNumbersAreAbsurd) {
  PdfText text = PdfText::OnePage();
  // 2147483647 is the largest signed 32-bit integer. A table that ran from 0 up to it would need
  // 2^31 entries of 20 bytes, about 43 GB, so a file under 1000 bytes shows that the object got a
  // new number.
  text.Object(1, "<</Type/Catalog/Pages 2 0 R/Far 2147483647 0 R>>").Object(2147483647, "(far)");
  const OpenPdf pdf(text.Table().text());
  const std::string saved = SavedCopy(pdf.doc);
  EXPECT_LT(saved.size(), 1000u);
  EXPECT_EQ(OpenPdf(saved).Root().FindString("Far"), "far");
}

TEST(FullSave, ConvertsStreamsAsTheFlagsAsk) {
  // Filters stand in the order in which a reader applies them, so the first is the outermost
  // layer.
  struct Case {
    std::vector<const char*> filters;
    CosDocSaveFlags flags;
    const char* written;
    size_t size = 1000;
  };
  // Unless a flag keeps them, outer ASCII layers come off and LZW is undone. Flate then takes the
  // place of LZW, unless another filter such as RunLengthDecode is left, which stays as it is.
  // Data of 19 bytes is left plain under kCosSaveAddFlate; the entry /Filter/FlateDecode is itself
  // 19 characters long. kCosSaveKeepASCII85 does not save an ASCII85 layer that lies around an LZW
  // one, since undoing LZW means decoding through it.
  const Case kCases[] = {
      {{}, kCosSaveAddFlate, "/Filter/FlateDecode"},
      {{}, kCosSaveAddFlate, "<</Length 19>>", 19},
      {{"ASCII85Decode", "FlateDecode"}, 0, "/Filter/FlateDecode"},
      {{"ASCII85Decode", "FlateDecode"}, kCosSaveKeepASCII85, "[/ASCII85Decode/FlateDecode]"},
      {{"ASCIIHexDecode", "LZWDecode"}, 0, "/Filter/FlateDecode"},
      {{"ASCIIHexDecode", "LZWDecode", "RunLengthDecode"}, 0, "/Filter/RunLengthDecode"},
      {{"LZWDecode", "RunLengthDecode"}, 0, "/Filter/RunLengthDecode"},
      {{"ASCII85Decode", "LZWDecode", "RunLengthDecode"}, 0, "/Filter/RunLengthDecode"},
      {{"ASCII85Decode", "LZWDecode", "RunLengthDecode"},
       kCosSaveKeepASCII85,
       "/Filter/RunLengthDecode"},
      {{"ASCII85Decode", "LZWDecode"}, 0, "/Filter/FlateDecode"},
      {{"LZWDecode"}, kCosSaveKeepLZW, "[/LZWDecode]"},
  };
  for (const Case& test : kCases) {
    const File file = ScratchFile();
    CosDoc doc = CosDocCreate(0);
    const CosDict dict = CosDict::New(doc);
    for (const char* filter : test.filters) {
      dict.EnsureArray(atoms::Filter).Append(CosValue::Name(KSAtomFromString(filter)));
    }
    const std::string data(test.size, 'a');
    // New takes plain data and encodes it by the filters in the dictionary, whereas NewEncoded,
    // used further down, takes bytes that are encoded already.
    const CosStream stream = CosStream::New(doc, data, dict);
    CosDict(CosDocGetRoot(doc)).Put("Data", stream);

    Save(doc, file.get(), kCosSaveFullSave | test.flags);
    EXPECT_EQ(Occurrences(BytesOf(file), test.written), 1u) << BytesOf(file);
    // The save moved the document, so the stream in memory now stands for the converted data. It
    // and the reopened copy must both still give the plain bytes.
    EXPECT_EQ(DataOf(stream), data);
    EXPECT_EQ(DataOf(OpenPdf(BytesOf(file)).Root().Get("Data")), data);
    CosDocClose(doc);
  }
}

TEST(FullSave, DecodesAChainWhoseLzwLayerComesAfterAnImageFilterWhole) {
  // Blocks of one shade come back from the DCT layer unchanged: 64 LZW codes 0, then the end code.
  Bytes pixels(80, 0);
  // 72 zero bytes are 576 bits, or 64 codes of 9 bits. The next two bytes, 0x80 0x80, begin with
  // the bits 1 0000 0001, which is 257, the LZW end code. The runs fill nine blocks and one block
  // of 8 pixels, so no block mixes two shades. 64 codes are too few to widen the code beyond 9
  // bits.
  std::fill(pixels.begin() + 72, pixels.end(), 0x80);
  Bytes jpeg;
  {
    StmPtr writer =
        DCTEncodeStmOpen(OpenMemoryWriter(jpeg), {.columns = 80, .rows = 1, .colors = 1});
    writer->Write(pixels);
    // Closing the writer finishes the image, so it has to come before jpeg is used.
    ASSERT_EQ(writer.Close(), kNoError);
  }
  const File file = ScratchFile();
  CosDoc doc = CosDocCreate(0);
  const CosDict dict = CosDict::New(doc);
  for (const KSAtom filter : {atoms::DCTDecode, atoms::LZWDecode}) {
    dict.EnsureArray(atoms::Filter).Append(CosValue::Name(filter));
  }
  const CosStream stream = CosStream::NewEncoded(doc, jpeg, dict);
  CosDict(CosDocGetRoot(doc)).Put("Data", stream);
  const std::string data = DataOf(stream);
  ASSERT_EQ(data, std::string(64, '\0'));

  Save(doc, file.get(), kCosSaveFullSave);
  // LZW is the inner layer here, so getting rid of it means decoding the image layer as well, and
  // Flate replaces both.
  EXPECT_EQ(Occurrences(BytesOf(file), "/Filter/FlateDecode"), 1u) << BytesOf(file);
  EXPECT_EQ(Occurrences(BytesOf(file), "LZWDecode"), 0u);
  EXPECT_EQ(DataOf(OpenPdf(BytesOf(file)).Root().Get("Data")), data);
  CosDocClose(doc);
}

// The image layer after an LZW one keeps its bytes as they are.
TEST(FullSave, DecodesNoLzwChainThroughAnImageLayer) {
  for (const KSAtom image :
       {atoms::JPXDecode, atoms::DCTDecode, atoms::CCITTFaxDecode, atoms::JBIG2Decode}) {
    SCOPED_TRACE(KSAtomGetString(image));
    const File file = ScratchFile();
    CosDoc doc = CosDocCreate(0);
    const CosDict dict = CosDict::New(doc);
    for (const KSAtom filter : {atoms::ASCIIHexDecode, atoms::LZWDecode}) {
      dict.EnsureArray(atoms::Filter).Append(CosValue::Name(filter));
    }
    const std::string image_data = "an image's own encoded bytes";
    const CosStream stream = CosStream::New(doc, image_data, dict);
    // The image filter joins the list only after New has encoded the data for the two outer
    // layers, so the image layer's bytes are the plain text above. That text is no valid image and
    // can arrive unchanged only if the save stops decoding at this layer.
    stream.Get(atoms::Filter).AsArray().Append(CosValue::Name(image));
    CosDict(CosDocGetRoot(doc)).Put("Data", stream);

    Save(doc, file.get(), kCosSaveFullSave);
    const std::string saved = BytesOf(file);
    EXPECT_EQ(Occurrences(saved, "/Filter/" + std::string(KSAtomGetString(image))), 1u) << saved;
    EXPECT_EQ(Occurrences(saved, "stream\r\n" + image_data + "\r\n"), 1u);
    CosDocClose(doc);
  }
}

TEST(FullSave, NeverCompressesMetadataOrWhatMayNotBe) {
  const File file = ScratchFile();
  CosDoc doc = CosDocCreate(0);
  const std::string data(1000, 'a');
  const CosDict root = CosDocGetRoot(doc);
  // 1000 equal bytes in an ordinary stream would get Flate under this flag, as
  // ConvertsStreamsAsTheFlagsAsk shows, so it is the type alone that keeps this one plain.
  root.Put("M",
           CosStream::New(doc, data,
                          CosDict::New(doc, {{atoms::Type, CosValue::Name(atoms::Metadata)}})));
  const CosStream kept = CosStream::New(doc, data, CosDict::New(doc));
  // This call, with false, is what exempts the stream from compression.
  CosStreamSetNoCompress(kept, false);
  root.Put("K", kept);
  Save(doc, file.get(), kCosSaveFullSave | kCosSaveAddFlate);
  EXPECT_EQ(Occurrences(BytesOf(file), "FlateDecode"), 0u);
  EXPECT_EQ(Occurrences(BytesOf(file), data), 2u);
  CosDocClose(doc);
}

TEST(FullSave, KeepsDataThatCannotBeDecodedOrWhoseLengthIsShort) {
  PdfText text;
  // The brace is outside the ASCII85 alphabet, so the layer cannot be taken off, and the 7 bytes
  // stay as they are under their filter.
  text.Object(1, "<</A 2 0 R/B 3 0 R>>").Object(2, StreamText("/Filter/ASCII85Decode", "ab{cd~>"));
  // The stated length of 2 ends in the middle of the data. The data then runs up to endstream,
  // line feed included, which makes 7 bytes.
  const OpenPdf pdf(text.Object(3, "<</Length 2>>stream\nabcdef\nendstream").Table().text());
  const std::string saved = SavedCopy(pdf.doc);
  EXPECT_EQ(Occurrences(saved, "/ASCII85Decode/Length 7>>stream\r\nab{cd~>"), 1u);
  EXPECT_EQ(Occurrences(saved, "/Length 7>>stream\r\nabcdef\n"), 1u);
}

// A layer taken off comes off both lists, which keep the form that they had.
TEST(FullSave, TakesALayerOffTheFiltersAndTheirParametersAlike) {
  // With two filters left, both lists stay arrays, null parameters included. A single one left is
  // written as a bare name with a bare dictionary, and without /DecodeParms if its parameters are
  // null. With none left, both entries go.
  const std::pair<const char*, const char*> kCases[] = {
      {"/Filter[/ASCII85Decode/FlateDecode/AHx]/DecodeParms[null<</A 1>>null]",
       "<</Filter[/FlateDecode/AHx]/DecodeParms[<</A 1>>null]/Length 9>>"},
      {"/Filter[/ASCII85Decode/FlateDecode/AHx]/DecodeParms[null null null]",
       "<</Filter[/FlateDecode/AHx]/DecodeParms[null null]/Length 9>>"},
      {"/Filter[/ASCII85Decode/FlateDecode/AHx]", "<</Filter[/FlateDecode/AHx]/Length 9>>"},
      {"/Filter[/ASCII85Decode/FlateDecode]/DecodeParms[null<</A 1>>]",
       "<</Filter/FlateDecode/DecodeParms<</A 1>>/Length 9>>"},
      {"/Filter[/ASCII85Decode/FlateDecode]/DecodeParms[null null]",
       "<</Filter/FlateDecode/Length 9>>"},
      {"/Filter[/ASCII85Decode]/DecodeParms[null]", "<</Length 9>>"},
  };
  for (const auto& [dict, written] : kCases) {
    PdfText text;
    // The encoded text is two groups of five characters and one of two, which decode to 4 + 4 + 1
    // = 9 bytes, hence /Length 9. Those bytes are plain text and no Flate data, so the layers that
    // remain must not be decoded.
    text.Object(1, "<</Data 2 0 R>>").Object(2, StreamText(dict, "F)Po,+Cno&@/~>"));
    const OpenPdf pdf(text.Table().text());
    const File file = ScratchFile();
    Save(pdf.doc, file.get(), kCosSaveFullSave | kCosSaveCopy);
    EXPECT_EQ(Occurrences(BytesOf(file), std::string(written) + "stream\r\nsome data\r\n"), 1u)
        << BytesOf(file);
  }
}

TEST(FullSave, RefusesParametersThatDoNotFitTheFiltersItConverts) {
  struct Case {
    const char* dict;
    CosDocSaveFlags flags;
    KSErrorCode raised;
  };
  // Parameters are checked only where the save changes a layer that depends on them. Taking
  // ASCII85 off a list of two needs two parameters, so one null or a lone dictionary is out of
  // bounds, yet the same list passes when the layer is kept. Undoing LZW reads the parameters
  // themselves: a number is no dictionary, a lone dictionary will do for one filter but not for
  // two, and a list that is too short ends early.
  const Case kCases[] = {
      {"/Filter[/ASCII85Decode/FlateDecode]/DecodeParms[null]", 0, kErrArrayBounds},
      {"/Filter[/ASCII85Decode/FlateDecode]/DecodeParms<<>>", 0, kErrArrayBounds},
      {"/Filter[/ASCII85Decode/FlateDecode]/DecodeParms[null]", kCosSaveKeepASCII85, kNoError},
      {"/Filter[/ASCII85Decode/FlateDecode]/DecodeParms[null null]", 0, kNoError},
      {"/Filter/ASCII85Decode/DecodeParms 5", 0, kNoError},
      {"/Filter/LZWDecode/DecodeParms 5", 0, kErrSyntaxExpectedDict},
      {"/Filter/LZWDecode/DecodeParms 5", kCosSaveKeepLZW, kNoError},
      {"/Filter[/LZWDecode/DCTDecode]/DecodeParms<</EarlyChange 1>>", 0, kErrSyntaxExpectedArray},
      {"/Filter[/LZWDecode/DCTDecode]/DecodeParms[null]", 0, kErrUnexpectedArrayEnd},
      {"/Filter[/LZWDecode/DCTDecode]/DecodeParms[5 null]", 0, kErrSyntaxExpectedDict},
      {"/Filter[/DCTDecode/LZWDecode]/DecodeParms[null]", 0, kErrUnexpectedArrayEnd},
      {"/Filter[/LZWDecode]/DecodeParms<<>>", 0, kNoError},
      {"/Filter/LZWDecode", 0, kNoError},
  };
  for (const Case& test : kCases) {
    PdfText text;
    text.Object(1, "<</Data 2 0 R>>").Object(2, StreamText(test.dict, "data"));
    const OpenPdf pdf(text.Table().text());
    const File file = ScratchFile();
    // Try turns a raised error into a value, so accepted and refused cases fit the same
    // comparison.
    EXPECT_EQ(Try([&] { Save(pdf.doc, file.get(), kCosSaveFullSave | kCosSaveCopy | test.flags); }),
              test.raised)
        << test.dict;
  }
}

TEST(FullSave, WritesInTheOrderAskedAndReportsMarkedObjects) {
  const OpenPdf pdf(PdfText::OnePage().Table().text());
  pdf.Root().PutString("Contents", "signature");
  // One marked object is a direct string inside the catalog and the other a whole indirect object,
  // so the reports cover both kinds.
  CosObjSetSaveMark(pdf.Root().Get("Contents"), true);
  CosObjSetSaveMark(pdf[2], true);

  const File file = ScratchFile();
  std::vector<std::pair<uint64_t, uint64_t>> places;
  CosSaveRequest request{.flags = kCosSaveFullSave | kCosSaveCopy};
  request.report_offset = [&](CosObj, uint64_t at, uint64_t size) {
    places.emplace_back(at, size);
  };
  request.write_order = [&](const ObjWriteFunction& write) {
    write(pdf[2]);
    // The second call for the same object writes nothing. What was not asked for, here the catalog
    // among others, still follows afterwards.
    write(pdf[2]);
  };
  CosDocSaveWorker(pdf.doc, file.get(), request);

  const std::string saved = BytesOf(file);
  ASSERT_EQ(places.size(), 2u);
  // Reports come in the order of writing. The place of an indirect object runs from its number to
  // the start of the next object, endobj included, while that of a direct string is just its text
  // with the parentheses.
  EXPECT_EQ(places[0].first, saved.find("2 0 obj"));
  EXPECT_EQ(places[0].first + places[0].second, saved.find("1 0 obj"));
  EXPECT_EQ(saved.substr(places[1].first, places[1].second), "(signature)");
}

// Flips bits by the object's number, which shows whether both sides use the same one.
class ToyCipher : public CosCipher {
 public:
  String EncryptString(FileObjNumAndGen id, std::string_view bytes) override {
    String flipped(bytes);
    for (char& c : flipped) c = static_cast<char>(c ^ id.number);
    return flipped;
  }
  String DecryptString(FileObjNumAndGen id, std::string_view bytes) override {
    // XOR with the same number undoes itself, so decrypting is encrypting again. A different
    // number on the reading side would give other bytes.
    return EncryptString(id, bytes);
  }
  StmPtr OpenDecrypter(FileObjNumAndGen, CosObj, StmPtr source, uint64_t) override {
    return source;
  }
  // Stream data passes through unchanged in both directions, which leaves only strings to the
  // cipher.
  StmPtr OpenEncrypter(FileObjNumAndGen, CosObj, StmPtr sink) override { return sink; }
};

TEST(FullSave, EncryptsAllButTheEncryptionDictionaryAndPackedObjects) {
  const OpenPdf pdf(PdfText::OnePage().Object(5, "(loose)").Table().text());
  pdf.Root().Put("Loose", pdf[5]);
  pdf.Root().PutString("Packed", "packed");
  const CosDict encrypt = CosDict::New(pdf.doc, CosKind::kIndirect);
  encrypt.PutString("O", "owner");
  const CosObjCollection collection = CosNewObjCollection(pdf.doc);
  // Both are put into a collection, which would pack them into an object stream. The encryption
  // dictionary must stay outside and unencrypted, since a reader needs it before it can decrypt
  // anything.
  CosObjAddToCollection(collection, pdf.Root());
  CosObjAddToCollection(collection, encrypt);
  pdf.doc->next_crypt.encrypt_dict = encrypt;
  pdf.doc->next_crypt.cipher = MakeRef<ToyCipher>();
  // A pending change of encryption cannot go into an update, because the objects already in the
  // file would keep their old form.
  EXPECT_RAISES(kErrNeedsFullSave, Save(pdf.doc, nullptr, 0));

  const std::string saved = SavedCopy(pdf.doc);
  EXPECT_EQ(Occurrences(saved, "(owner)"), 1u);
  EXPECT_EQ(Occurrences(saved, "(loose)"), 0u);
  // The catalog is in an object stream, which even a repair can read only once it has the key.
  for (const std::string& bytes : {saved, Replaced(saved, "%%EOF", "")}) {
    const OpenPdf reread(bytes, kCosDocOpenDoRepair);
    // The dictionary holds nothing but /O, from which no toy cipher can be set up, so it is
    // installed by hand before the catalog is asked for.
    reread.doc->Backing().crypt.cipher = MakeRef<ToyCipher>();
    EXPECT_EQ(reread.Root().FindString("Loose"), "loose");
    EXPECT_EQ(reread.Root().FindString("Packed"), "packed");
  }
}

// Flips the bytes of stream data as well, which shows which bytes each stream was given.
class ToyDataCipher : public ToyCipher {
 public:
  std::optional<Bytes> EncryptData(FileObjNumAndGen id, CosObj, ByteSpan data) override {
    Bytes flipped(data);
    for (uint8_t& byte : flipped) byte ^= static_cast<uint8_t>(id.number);
    return flipped;
  }
};

std::string Flipped(std::string text, int number) {
  for (char& c : text) c = static_cast<char>(c ^ number);
  return text;
}

// Data taken from the file behind junk before its header, one stream with a /Length that is short.
TEST(FullSave, EncryptsStreamDataAsTheFileHoldsIt) {
  PdfText text = PdfText::OnePage();
  text.Object(5, "<</Length 2>>stream\nabcdef\nendstream");
  // Five bytes of junk shift each object by five from where the table puts it, so data copied from
  // unshifted offsets would come out wrong.
  const OpenPdf pdf("junk\n" + text.Table().text());
  pdf.Root().Put("Extra", pdf[5]);
  pdf.doc->next_crypt.encrypt_dict = CosDict::New(pdf.doc, CosKind::kIndirect);
  pdf.doc->next_crypt.cipher = MakeRef<ToyDataCipher>();

  const std::string saved = SavedCopy(pdf.doc);
  // Each stream is flipped by its own object number, 4 or 5. The second /Length is 7, for abcdef
  // and its line feed, and not the 2 that the source states.
  EXPECT_EQ(Occurrences(saved, "/Length 12>>stream\r\n" + Flipped("0 0 5 5 re f", 4) + "\r\n"), 1u);
  EXPECT_EQ(Occurrences(saved, "/Length 7>>stream\r\n" + Flipped("abcdef\n", 5) + "\r\n"), 1u);
}

}  // namespace
}  // namespace zolf::test
