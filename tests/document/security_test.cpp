/*
 * Builds small PDFs in memory, encrypts them through the library, saves them, opens the results
 * again and compares what is read with what was put in. Most of the tests share one fixture, whose
 * helpers make a sample document, prepare security data for it, save it and reopen it with a
 * password. Settings made for the next save act on the file only when it is saved, so tests set
 * the handler first, then its data, then save. Other tests register handlers of a host's own, edit
 * saved bytes or write Encrypt dictionaries by hand to reach refusals. qpdf and mutool serve as
 * second readers and writers, and must be on the path.
 */
#include "zolf/security.h"

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "cos/encryption/encryption.h"
#include "cos/objects/cipher.h"
#include "document/fixtures.h"
#include "document/info.h"
#include "document/preferences.h"
#include "document/security/access.h"
#include "document/security/crypt_filters.h"
#include "document/security/handler_streams.h"
#include "document/security/handlers.h"
#include "document/security/next_save.h"
#include "document/security/passwords.h"
#include "document/security/perm_handlers.h"
#include "document/security/permissions.h"
#include "document/security/standard_data.h"
#include "document/security/standard_handler.h"
#include "document/security/standard_rules.h"
#include "document/trust/decisions.h"
#include "document/trust/features.h"
#include "io/files/path_name.h"
#include "io/streams/memory_streams.h"
#include "runtime/notifications.h"
#include "support/standard_names.h"
#include "zolf/cabinet.h"
#include "zolf/cos_doc.h"
#include "zolf/save.h"

namespace zolf::test {
namespace {

// The sizes lie around AES's 16-byte block and around 4096: 15 leaves one byte of padding, 16
// needs a whole further block of it, and 4080 with a 16-byte IV in front comes to exactly 4096.
// Zero covers the empty stream, and 70000 does not fit in 16 bits.
constexpr size_t kStreamSizes[] = {0, 15, 16, 4080, 4095, 4096, 70000};

// Saves write the metadata again, so the sample's is XMP and recognised by its one property.
constexpr char kPacketMark[] = "dc:format";
const std::string kPacket = WithStandardNames(
    "<x:xmpmeta xmlns:x='{x}'><rdf:RDF"
    " xmlns:rdf='{rdf}'><rdf:Description"
    " xmlns:dc='{dc}'><dc:format>text/x-sample</dc:format>"
    "</rdf:Description></rdf:RDF></x:xmpmeta>");

// The round trip that the tests share: Sample gives the plain file, NewData the security for its
// next save, Save a path, OpenWith a document read from that path, and ExpectSample the
// comparison. Encrypted runs the writing half in one call with the passwords "user" and "owner".
class Encryption : public DocumentTest {
 protected:
  // Streams of each awkward size, a string, a signature, metadata and an attachment.
  static std::string Sample() {
    // The page file that FlatPdf makes for one page takes objects 1 to 3, so these become 4, 5 and
    // 6, the numbers that the catalog entries below refer to. Putting another object in front of
    // them means renumbering those references.
    Strings objects = {StreamObject("/Type/Metadata/Subtype/XML", kPacket),
                       "<</ByteRange[0 0 0 0]/Contents(signature)/Reason(secret)>>",
                       StreamObject("/Type/EmbeddedFile", "attachment")};
    std::string streams;
    // Object numbers are the position in the list plus 3: the first of these streams is the fourth
    // entry, hence object 7, and the seventh is object 13. The number is taken after the push, so
    // that size() already counts the stream.
    for (const size_t size : kStreamSizes) {
      objects.push_back(StreamObject("", std::string(size, 'x')));
      streams += std::to_string(objects.size() + 3) + " 0 R ";
    }
    return FlatPdf(1, "p", "/Metadata 4 0 R/Sig 5 0 R/Attached 6 0 R/Streams[" + streams + "]",
                   objects);
  }

  // Fails if a string, the signature, the metadata or a stream was lost, left enciphered or
  // deciphered twice. The metadata is searched rather than compared, because a save writes its
  // packet anew.
  static void ExpectSample(PDDoc doc) {
    EXPECT_EQ(doc->catalog.FindDict("Sig").FindString("Reason"), "secret");
    EXPECT_EQ(doc->catalog.FindDict("Sig").FindString("Contents"), "signature");
    EXPECT_NE(AsChars(doc->catalog.FindStream("Metadata").ReadAll()).find(kPacketMark),
              std::string_view::npos);
    EXPECT_EQ(AsChars(doc->catalog.FindStream("Attached").ReadAll()), "attachment");
    // Relies on Sample having listed the streams in the order of kStreamSizes. The damaged flag is
    // checked besides the bytes, since a stream can give the right data and still be reported as
    // broken.
    for (size_t i = 0; i < std::size(kStreamSizes); ++i) {
      bool damaged = false;
      EXPECT_EQ(doc->catalog.FindArray("Streams")[i].AsStream().ReadAll(kCosOpenFiltered, &damaged),
                Bytes(kStreamSizes[i], 'x'));
      EXPECT_FALSE(damaged);
    }
  }

  // Works on a copy, so that the same file can be opened again.
  PDDoc OpenWith(const std::string& path, const char* password) {
    // Without captures the lambda converts to the plain procedure that the open call takes, so the
    // password reaches it through the void pointer. It returns true whatever the request answered;
    // a wrong password therefore shows as an error raised by PDDocOpenEx, and not as a cancelled
    // open.
    const PDAuthProcEx offer = [](PDDoc doc, void* text) -> KSBool {
      PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpOpen, text);
      return true;  // which must not open it without a key
    };
    return PDDocOpenEx(PathName::FromString(Write(ReadFile(path)).c_str()).GetKSPathName(), nullptr,
                       offer, const_cast<char*>(password), false);
  }

  // Gives back data that is not in force yet: callers change fields first and then pass it to
  // PDDocSetNewSecurityData. With UINT32_MAX for the permissions nothing is denied.
  static StdSecurityData* NewData(PDDoc doc, int32_t revision, uint32_t permissions) {
    // The handler comes first because the data is made for the handler of the next save; the cast
    // below holds only if that is the standard one.
    PDDocSetNewCryptHandler(doc, atoms::Standard);
    auto* data = static_cast<StdSecurityData*>(PDDocNewSecurityData(doc));
    data->revision = revision;
    data->permissions = permissions;
    // The new flags say that a password is being set, the has flags that there is one. Tests clear
    // one of them to keep an old password or to set none.
    data->newUserPW = data->hasUserPW = data->newOwnerPW = data->hasOwnerPW = true;
    std::strcpy(data->userPW, "user");
    std::strcpy(data->ownerPW, "owner");
    return data;
  }

  // Writing an empty file first yields a path that the save then fills. The document stays open,
  // so a caller can go on to check it or save it once more.
  std::string Save(PDDoc doc, PDSaveFlags flags = kPDSaveFull) {
    const std::string path = Write("");
    PDDocSave(doc, flags, PathName::FromString(path.c_str()).GetKSPathName(), nullptr, nullptr,
              nullptr);
    return path;
  }

  std::string Encrypted(int32_t revision, uint32_t permissions = UINT32_MAX) {
    PDDoc doc = Open(Sample());
    PDDocSetNewSecurityData(doc, NewData(doc, revision, permissions));
    const std::string path = Save(doc);
    // The check after the save is on the document still open, not on the saved file: saving with
    // encryption must leave it readable.
    ExpectSample(doc);
    PDDocClose(doc);
    return path;
  }
};

// The revision that a host asks for is made one that the standard handler writes.
TEST_F(Encryption, ARequestedRevisionBecomesAWrittenOne) {
  struct Case {
    int32_t asked;
    uint32_t permissions;
    int32_t revision, version;
    uint32_t method;
    int32_t key_length;
  };
  // Unknown revisions, here 0 and 9, fall back to 4 with AES-128. Revision 1 is written as 2 with
  // a 5-byte key, although new data starts at 16 bytes. Revision 2 that denies high-quality
  // printing becomes 3 and keeps version 1, because revision 2 has no means to express that
  // denial. Key lengths are in bytes.
  const Case cases[] = {
      {0, UINT32_MAX, 4, 4, kCryptMethodAESV2, 16},
      {1, UINT32_MAX, 2, 1, kCryptMethodV2, 5},
      {2, UINT32_MAX, 2, 1, kCryptMethodV2, 5},
      {2, ~uint32_t{kStdPermHighQualityPrint}, 3, 1, kCryptMethodV2, 5},
      {3, UINT32_MAX, 3, 2, kCryptMethodV2, 16},
      {4, UINT32_MAX, 4, 4, kCryptMethodAESV2, 16},
      {5, UINT32_MAX, 5, 5, kCryptMethodAESV3, 32},
      {6, UINT32_MAX, 6, 5, kCryptMethodAESV3, 32},
      {9, UINT32_MAX, 4, 4, kCryptMethodAESV2, 16},
  };
  for (const Case& test : cases) {
    PDDoc doc = Open(Sample());
    StdSecurityData* data = NewData(doc, test.asked, test.permissions);
    // Five bytes are the 40 bits of revision 2. New data starts with 16, so the length has to be
    // asked for here.
    if (test.asked == 2) data->keyLength = 5;
    PDDocSetNewSecurityData(doc, data);
    // The adjusted values can be read before anything is saved, so this test writes no encrypted
    // file.
    const StdSecurityData& next = *NextStdData(doc);
    EXPECT_EQ(next.revision, test.revision) << test.asked;
    EXPECT_EQ(next.version, test.version) << test.asked;
    EXPECT_EQ(next.cryptMethod, test.method) << test.asked;
    EXPECT_EQ(next.keyLength, test.key_length) << test.asked;
    // The two lowest bits of /P are reserved and must be zero, even though UINT32_MAX asked for
    // them.
    EXPECT_EQ(next.P & 3, 0u);
    PDDocClose(doc);
  }
}

// Each revision is written with editing and copying denied, then read with a wrong password, by
// qpdf, as the user and as the owner. Revision 1 is asked for too and goes through the mapping
// tested above.
TEST_F(Encryption, EveryRevisionIsReadByUsAndByQpdfWithTheRightsThatWereSet) {
  for (int32_t revision = 1; revision <= 6; ++revision) {
    SCOPED_TRACE(revision);
    const std::string path = Encrypted(revision, ~uint32_t{kPDPermEdit | kPDPermCopy});
    EXPECT_EQ(ReadFile(path).find("secret"), std::string::npos);
    // A signature's /Contents stays in the clear, as it is filled in after the rest of the file is
    // written; /Reason in the same dictionary is enciphered.
    EXPECT_NE(ReadFile(path).find("signature"), std::string::npos);
    EXPECT_RAISES(kErrNeedsPassword, OpenWith(path, "wrong"));
    // The checks below look for qpdf's own wording, so a qpdf that phrases its report differently
    // fails here with the whole report printed.
    const std::string report = RunCommand("qpdf --password=user --check " + path).output;
    for (const char* line : {"extract for any purpose: not allowed", "modify other: not allowed",
                             "print high resolution: allowed", "No syntax or stream"}) {
      EXPECT_NE(report.find(line), std::string::npos) << report;
    }

    PDDoc as_user = OpenWith(path, "user");
    ExpectSample(as_user);
    // The mask limits the comparison to the four rights of interest, since the answer may hold
    // further bits.
    EXPECT_EQ(
        PDDocGetPermissions(as_user) & (kPDPermOpen | kPDPermPrint | kPDPermEdit | kPDPermCopy),
        kPDPermOpen | kPDPermPrint);
    // Opened as the user, the document may not have its encryption taken off. The next line shows
    // that the owner password lifts the same open document to more rights without reopening it.
    EXPECT_RAISES(kErrNotPermitted, PDDocSetNewCryptHandler(as_user, KSAtomNull));
    EXPECT_EQ(PDDocAuthorize(as_user, kPDPermEdit, const_cast<char*>("owner")), kPDPermEdit);
    ExpectSample(PDDocSync(OpenWith(path, "owner")));
  }
}

// Files written by other programs must be answered by the rights they carry. qpdf covers three
// schemes with limited rights and object streams; mutool adds 40-bit RC4 and is used for the
// reading of a string alone.
TEST_F(Encryption, RightsThatOthersWroteAreAnswered) {
  const std::string plain = Write(Sample()), locked = folder_ / "locked.pdf";
  // Each entry is the key length followed by the options that belong to it; the rights are
  // appended later and the lone double dash ends the group. The second entry leaves the metadata
  // unencrypted, and the packet must be found there as well.
  for (const std::string scheme :
       {"128 --use-aes=n", "128 --use-aes=y --cleartext-metadata", "256"}) {
    SCOPED_TRACE(scheme);
    // An assertion, because a failed command would leave no file, or that of the scheme before,
    // and the checks after it would mean nothing.
    ASSERT_EQ(
        RunCommand("qpdf --allow-weak-crypto --object-streams=generate --encrypt user owner " +
                   scheme + " --print=low --modify=none --extract=y -- " + plain + " " + locked)
            .status,
        0);
    PDDoc doc = OpenWith(locked, "user");
    EXPECT_NE(AsChars(doc->catalog.FindStream("Metadata").ReadAll()).find(kPacketMark),
              std::string_view::npos);
    // These answers follow from the options given to qpdf: low printing and extraction are
    // allowed, while high-quality printing, rotating pages and filling in fields are not.
    EXPECT_TRUE(IsPermitted(doc, kPDPermObjDoc, kPDPermOpPrintLow));
    EXPECT_TRUE(IsPermitted(doc, kPDPermObjDoc, kPDPermOpCopy));
    EXPECT_FALSE(IsPermitted(doc, kPDPermObjDoc, kPDPermOpPrintHigh));
    EXPECT_FALSE(IsPermitted(doc, kPDPermObjPage, kPDPermOpRotate));
    EXPECT_FALSE(IsPermitted(doc, kPDPermObjForm, kPDPermOpFillIn));
  }
  for (const std::string scheme : {"rc4-40", "rc4-128", "aes-128", "aes-256"}) {
    ASSERT_EQ(RunCommand("mutool clean -E " + scheme + " -U user -O owner " + plain + " " + locked)
                  .status,
              0);
    EXPECT_EQ(OpenWith(locked, "user")->catalog.FindDict("Sig").FindString("Reason"), "secret")
        << scheme;
  }
}

// Runs three revisions with two kinds of save. Nobody sets new security in this test, so the
// second file can open with "user" only if the save carried the first file's encryption over.
TEST_F(Encryption, LaterSavesKeepTheEncryptionEvenAfterAWrongPassword) {
  for (const int32_t revision : {3, 4, 6}) {
    for (const PDSaveFlags flags : {kPDSaveFull, kPDSaveForceIncremental}) {
      const std::string first = Encrypted(revision);
      PDDoc doc = OpenWith(first, "owner");
      // The owner password has already opened the document. A wrong one offered afterwards must
      // not displace it, or the save that follows would write a file that its passwords no longer
      // open.
      PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpOpen, const_cast<char*>("wrong"));
      SetInfo(doc, "Title", "changed");
      const std::string second = Save(doc, flags);
      // An incremental save appends to the old bytes, so the new file begins with the whole of the
      // first; a full save writes everything anew and must not.
      EXPECT_EQ(ReadFile(second).starts_with(ReadFile(first)), flags != kPDSaveFull);
      PDDoc saved = OpenWith(second, "user");
      ExpectSample(saved);
      EXPECT_EQ(GetInfo(saved, "Title"), "changed");
    }
  }
}

// A host that asks for new passwords and fills in only the owner's leaves the user's field as the
// new data gave it: empty, so the file opens without a password.
TEST_F(Encryption, NewDataHoldsEmptyPasswordsThatAHostMayLeaveAlone) {
  for (const int32_t revision : {3, 4, 6}) {
    SCOPED_TRACE(revision);
    PDDoc doc = Open(Sample());
    PDDocSetNewCryptHandler(doc, atoms::Standard);
    auto* data = static_cast<StdSecurityData*>(PDDocNewSecurityData(doc));
    // The whole field is checked, not just its first byte, so that nothing left in the memory can
    // be taken for part of a password.
    EXPECT_TRUE(std::ranges::all_of(data->userPW, [](char byte) { return byte == 0; }));
    EXPECT_TRUE(std::ranges::all_of(data->ownerPW, [](char byte) { return byte == 0; }));
    data->revision = revision;
    // A new user password is set and there is none: together with hasUserPW false this means an
    // empty one, which differs from leaving newUserPW false to keep the old one.
    data->newUserPW = data->newOwnerPW = data->hasOwnerPW = true;
    data->hasUserPW = false;
    std::strcpy(data->ownerPW, "owner");
    PDDocSetNewSecurityData(doc, data);
    const std::string path = Save(doc);
    PDDocClose(doc);
    ExpectSample(OpenWith(path, nullptr));
    // Opening without a password must not bring the owner's rights along; the right to change
    // security is granted once the owner password is given.
    EXPECT_EQ(PDDocAuthorize(OpenWith(path, nullptr), kPDPermSecure, const_cast<char*>("owner")),
              kPDPermSecure);
  }
}

// Opened with the owner password, the document does not know the user's. The test first tries to
// keep it while changing the revision, then while staying at revision 6, and last takes the
// encryption off.
TEST_F(Encryption, AnOwnerWhoDoesNotKnowTheUserPasswordKeepsItOrIsRefused) {
  PDDoc doc = OpenWith(Encrypted(6), "owner");
  StdSecurityData* data = NewData(doc, 4, UINT32_MAX);
  data->newUserPW = false;
  // Going from revision 6 to 4 would need the user entry made again from a password that is
  // unknown, so the data is refused. The refusal leaves the data usable, and it is corrected and
  // passed again below.
  EXPECT_RAISES(kErrNeedsPasswordClass2, PDDocSetNewSecurityData(doc, data));
  // At the file's own revision the user entry can be carried over as it stands, so "user" goes on
  // working while the owner password changes to "another".
  data->revision = 6;
  std::strcpy(data->ownerPW, "another");
  PDDocSetNewSecurityData(doc, data);
  const std::string path = Save(doc);
  ExpectSample(OpenWith(path, "user"));
  ExpectSample(OpenWith(path, "another"));

  // A null handler asks for a save without encryption. An incremental save would keep the
  // enciphered bytes of the old file, so it is refused and the full save goes through.
  PDDocSetNewCryptHandler(doc, KSAtomNull);
  EXPECT_RAISES(kErrBadParameter, Save(doc, kPDSaveIncremental));
  ExpectSample(OpenWith(Save(doc), nullptr));
}

// Two rounds at revision 4, whose crypt filters make such exceptions possible: one leaves only the
// metadata in the clear, the other everything except attachments.
TEST_F(Encryption, MetadataOrAllButAttachmentsCanStayInTheClear) {
  for (const bool attachments_only : {false, true}) {
    PDDoc doc = Open(Sample());
    StdSecurityData* data = NewData(doc, 4, UINT32_MAX);
    data->encryptMetadata = false;
    data->attachmentsOnly = attachments_only;
    PDDocSetNewSecurityData(doc, data);
    const std::string path = Save(doc);
    EXPECT_NE(ReadFile(path).find(kPacketMark), std::string::npos);
    // The string shows in the file exactly when only attachments are enciphered; the attachment
    // itself may show in neither round.
    EXPECT_EQ(ReadFile(path).find("secret") != std::string::npos, attachments_only);
    EXPECT_EQ(ReadFile(path).find("attachment"), std::string::npos);

    PDDoc saved = OpenWith(path, "user");
    // A stream kept in the clear must say so itself, by a filter array whose single entry is
    // Crypt. Otherwise a reader would apply the file's default filter and garble it.
    const CosValue filter = saved->catalog.FindStream("Metadata").Get(atoms::Filter);
    EXPECT_TRUE(filter.IsArray() && CosArray(filter).size() == 1 &&
                CosArray(filter).Get(0).AsName() == atoms::Crypt);
    if (attachments_only) {
      // When only attachments are enciphered, opening the document does not unlock them, even with
      // the right password. They need a request of their own for embedded files, and the read is
      // refused until that is made.
      EXPECT_RAISES(kErrNotPermitted, saved->catalog.FindStream("Attached").ReadAll());
      PDDocPermRequest(saved, kPDPermObjEmbeddedFile, kPDPermOpAll, const_cast<char*>("user"));
    }
    ExpectSample(saved);
  }
}

// An attachment that names its crypt filter is encrypted with its own object's key, like every
// other stream, so that other readers open it (ISO 32000-1, 7.6.5: a filter's V2 or AESV2 method
// works as Algorithm 1 does).
TEST_F(Encryption, AttachmentsThatNameTheirCryptFilterAreReadByOthers) {
  for (const int32_t revision : {3, 4, 6}) {
    SCOPED_TRACE(revision);
    // Object 4 is the file specification and object 5 the stream that it embeds, listed under the
    // name a.txt that qpdf is asked for below.
    PDDoc doc = Open(FlatPdf(1, "p", "/Names<</EmbeddedFiles<</Names[(a.txt) 4 0 R]>>>>",
                             {"<</Type/Filespec/F(a.txt)/UF(a.txt)/EF<</F 5 0 R>>>>",
                              StreamObject("/Type/EmbeddedFile", "attachment")}));
    StdSecurityData* data = NewData(doc, revision, UINT32_MAX);
    // Revision 3 knows no crypt filters and enciphers the whole file; revisions 4 and 6 use one
    // for the attachments alone.
    data->attachmentsOnly = revision != 3;
    PDDocSetNewSecurityData(doc, data);
    const std::string path = Save(doc);
    EXPECT_EQ(ReadFile(path).find("attachment"), std::string::npos);
    // Error output is joined to the normal output, so a mere warning from qpdf already breaks the
    // exact comparison with "attachment".
    const CommandResult shown =
        RunCommand("qpdf --password=user --show-attachment=a.txt " + path + " 2>&1");
    EXPECT_EQ(shown.output, "attachment");
    EXPECT_EQ(shown.status, 0);

    PDDoc saved = OpenWith(path, "user");
    PDDocPermRequest(saved, kPDPermObjEmbeddedFile, kPDPermOpAll, const_cast<char*>("user"));
    const CosDict files = saved->catalog.FindDict("Names").FindDict("EmbeddedFiles");
    // A name tree's array alternates names and values: entry 0 is the name a.txt and entry 1 its
    // file specification.
    const CosStream file = files.FindArray("Names")[1].AsDict().FindDict("EF").FindStream("F");
    EXPECT_EQ(AsChars(file.ReadAll()), "attachment");
    PDDocClose(saved);
    PDDocClose(doc);
  }
}

// The filters of the open file and those of the next save are kept apart, and the side passed to
// the query chooses between them. Setting the latter takes the right to change security.
TEST_F(Encryption, TheDefaultFiltersOfTheNextSaveNeedTheRightToChangeSecurity) {
  const PDDoc doc = PDDocCreate();
  const KSAtom streams = KSAtomFromString("StmF1"), strings = KSAtomFromString("StrF1");
  PDDocSetNewDefaultFilters(doc, streams, strings);
  KSAtom stream_filter = 0, string_filter = 0;
  uint32_t version = 0;
  // Named default filters imply encryption version 4, the first that has crypt filters, although
  // the test never sets a version.
  CosDocGetDefaultCryptFilters(PDDocGetCosDoc(doc), &stream_filter, &string_filter, &version,
                               CryptSide::kNextSave);
  EXPECT_EQ(stream_filter, streams);
  EXPECT_EQ(string_filter, strings);
  EXPECT_EQ(version, 4u);
  // Out parameters that are not wanted may be null. The file's own side must not show the name
  // that was set for the next save.
  CosDocGetDefaultCryptFilters(PDDocGetCosDoc(doc), &stream_filter, nullptr, nullptr,
                               CryptSide::kFile);
  EXPECT_NE(stream_filter, streams);

  PDDocDenyPermission(doc, kPDPermObjDoc, kPDPermOpSecure);
  EXPECT_RAISES(kErrNotPermitted, PDDocSetNewDefaultFilters(doc, strings, strings));
  PDDocClose(doc);
}

// Revisions 2 to 4 pad or cut a password to 32 bytes, 5 and 6 cut it to 127; a space or hyphen
// typed for a no-break space or soft hyphen is given a second chance.
TEST_F(Encryption, PasswordsCountAsFarAsTheirRevisionReads) {
  const std::string a32(32, 'a'), b127(127, 'b');
  // In the first row only the 32 a's count, so "x" opens what was set with "12345678". In the
  // second, revision 6 compares all 40 bytes and refuses. In the fourth, 127 b's open a password
  // of 200 bytes, and in the fifth 126 are too few. The last row shows that the second chance
  // works in one direction: a space set as a space is not matched by a typed no-break space.
  const struct {
    int32_t revision;
    // The literals in the rows are split after their hex escapes because the b or c that follows
    // is itself a hex digit and would be read as part of the escape.
    std::string set, typed;
    bool opens;
  } cases[] = {
      {3, a32 + "12345678", a32 + "x", true},
      {6, a32 + "12345678", a32 + "1234567x", false},
      {6, a32 + "12345678", a32 + "12345678", true},
      {6, b127 + std::string(73, 'c'), b127, true},
      {6, b127, b127.substr(1), false},
      {2,
       "a\xA0"
       "b\xAD"
       "c",
       "a b-c", true},
      {4,
       "a\xA0"
       "b",
       "a b", true},
      {2, "a b",
       "a\xA0"
       "b",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.revision);
    SCOPED_TRACE(c.typed);
    PDDoc doc = Open(Sample());
    StdSecurityData* data = NewData(doc, c.revision, UINT32_MAX);
    // Replaces the "user" that NewData put in. The longest row copies 200 characters and a
    // terminator, so the field must hold at least 201 bytes.
    std::strcpy(data->userPW, c.set.c_str());
    PDDocSetNewSecurityData(doc, data);
    const std::string path = Save(doc);
    PDDocClose(doc);
    if (c.opens) {
      ExpectSample(OpenWith(path, c.typed.c_str()));
    } else {
      EXPECT_RAISES(kErrNeedsPassword, OpenWith(path, c.typed.c_str()));
    }
  }
}

// From revision 5 on, /Perms decides what is granted, and must decrypt to its marker.
TEST_F(Encryption, AuthorizingWithoutAPasswordUsesOnlyTheStoredPasswordsThatCount) {
  PDDoc doc = OpenWith(Encrypted(6), "user");
  // A copy by value, so that the flags and passwords changed below leave the document's own
  // security alone.
  StdSecurityData data = *static_cast<StdSecurityData*>(PDDocGetSecurityData(doc));
  // The document keeps its passwords masked, and Authorize works on plain ones; without this step
  // the stored "user" would not match.
  UnmaskPasswords(data);
  ASSERT_TRUE(data.hasUserPW);
  // No password is given, so the stored ones are tried. The file identifier may be empty because
  // revision 6 does not mix it into its keys.
  EXPECT_EQ(Authorize(data, "", nullptr, kPDPermOpen) & kPDPermOpen, kPDPermOpen);
  // A user password that is not needed is not tried, nor an owner password that is none.
  data.hasUserPW = false;
  EXPECT_EQ(Authorize(data, "", nullptr, kPDPermOpen), 0);
  StorePassword(data.userPW, "");
  // Now the user password is empty and unneeded, and the owner's is right but marked as absent.
  // Nothing is granted until the flag says that there is one, after which the same call gives the
  // owner's rights.
  StorePassword(data.ownerPW, "owner");
  data.hasOwnerPW = false;
  EXPECT_EQ(Authorize(data, "", nullptr, kPDPermSecure), 0);
  data.hasOwnerPW = true;
  EXPECT_EQ(Authorize(data, "", nullptr, kPDPermSecure) & kPDPermOwner, kPDPermOwner);
}

// From revision 6 on, /P is plain text that can be edited while the enciphered /Perms repeats the
// rights. The test alters first one and then the other in a saved file, without moving a byte, so
// that the cross-reference offsets still hold.
TEST_F(Encryption, PermsStandsOverP) {
  const std::string path = Encrypted(6, ~uint32_t{kPDPermEdit | kPDPermCopy});
  std::string file = ReadFile(path);
  const size_t p = file.find("/P -");
  ASSERT_NE(p, std::string::npos);
  const size_t end = file.find_first_not_of("0123456789", p + 4);
  // Turns the number into -1, which claims every right, and fills up with zeros to keep the
  // length: -44 would become -01. Counting from p + 4 leaves the minus sign in place.
  file.replace(p + 4, end - p - 4, std::string(end - p - 5, '0') + "1");
  PDDoc doc = OpenWith(Write(file), "user");
  EXPECT_EQ(PDDocGetPermissions(doc) & (kPDPermEdit | kPDPermCopy | kPDPermPrint), kPDPermPrint);

  const size_t perms = file.find("/Perms");
  ASSERT_NE(perms, std::string::npos);
  // A byte of the encrypted value changes; the escapes and parentheses stay as they are.
  // An escape (a backslash and the byte or up to three octal digits after it) is stepped over.
  size_t value = file.find_first_of("<(", perms) + 1;
  // Looks for a byte that can be changed without harming the string's syntax. A search with strchr
  // also finds its own terminator, so a zero byte in the value is stepped over like a parenthesis.
  while (std::strchr("()\\\r\n", file[value])) {
    if (file[value] != '\\') {
      ++value;
      continue;
    }
    ++value;
    // After the backslash up to three octal digits belong to the escape: \053 is passed by three,
    // while an escape such as \n has none and is passed by its one letter.
    const size_t digits = std::min<size_t>(3, file.find_first_not_of("01234567", value) - value);
    value += digits == 0 ? 1 : digits;
  }
  // Both letters are valid in a literal string and in a hexadecimal one, so the string can still
  // be parsed and its length is unchanged.
  file[value] = file[value] == 'a' ? 'b' : 'a';
  // The password is the right one, so the error is that the data does not decipher, and not that a
  // password is needed.
  EXPECT_RAISES(kErrCannotDecrypt, OpenWith(Write(file), "user"));
}

// Each dictionary goes directly into the trailer of a file without pages, and the error tells how
// far the open got. /Length is in bits: 256 is too long for /V 2 and 32 is below the minimum of
// 40.
TEST_F(Encryption, BadEncryptionDictionariesAreRefused) {
  // /V 6 is refused with a different code from /R 7, since the version is judged before the
  // standard handler reads the revision. The row with /P -1 passes the checks of its form and
  // stops only for want of a password.
  const std::pair<const char*, KSErrorCode> cases[] = {
      {"/Filter/Other/V 2", kErrNoSecurityHandler},
      {"/Filter/Standard/V 6/R 6", kErrNeedsNewerVersion},
      {"/Filter/Standard/V 2/R 3/Length 256", kErrCannotDecryptClass4},
      {"/Filter/Standard/V 2/R 3/Length 32", kErrBadEncryptDictClass2},
      {"/Filter/Standard/V 5/R 4/Length 256", kErrBadEncryptDictClass2},
      {"/Filter/Standard/V 3/R 3/Length 128", kErrUnsupportedCipher},
      {"/Filter/Standard/V 2/R 3/Length 128/P -1", kErrNeedsPassword},
      {"/Filter/Standard/V 2/R 7", kErrNeedsNewerVersionClass2},
      {"/Filter/Standard/V 2/R 0", kErrCannotDecrypt},
      {"/Filter/Standard/V 2/R(3)", kErrCannotDecrypt},
      {"/Filter/Standard/V 4/R 4/CF<</StdCF<</CFM/Foo>>>>/StmF/StdCF/StrF/StdCF",
       kErrUnsupportedCipher}};
  for (const auto& entry : cases) {
    EXPECT_RAISES(entry.second, Open(MakePdf({"<</Pages 2 0 R>>", "<</Kids[]/Count 0>>"},
                                             std::string("/Encrypt<<") + entry.first + ">>")));
  }
}

// The handler has no table of answers for single operations: it returns permission flags, which
// must come back unchanged as the document's permissions, and a key, with which the library's own
// cipher is used.
TEST_F(Encryption, AHostsHandlerThatDealsInFlagsEncryptsWithItsOwnKey) {
  // The size ends the record before releaseSecurityData, so what lies beyond is not part of it.
  // The record is static because registration takes its address. The key needs 6 bytes for "12345"
  // and its terminator, but the length given is 5, without the terminator.
  static const PDSecHandlerProcs procs = {
      .size = offsetof(PDSecHandlerProcs, releaseSecurityData),
      .checkAuthorization = [](PDDoc, void*, PDPermFlags) -> PDPermFlags {
        return kPDPermOpen | kPDPermPrint;
      },
      .fileKey =
          [](PDDoc, char** key, int32_t* length) {
            *key = std::strcpy(static_cast<char*>(KSmalloc(6)), "12345"), *length = 5;
          }};
  PDRegisterCryptHandler(&procs, "Host", "The host's");
  // The name "Other" is free, but the display name belongs to the standard handler, and that alone
  // is enough to refuse.
  EXPECT_RAISES(kErrDuplicateSecurityHandler, PDRegisterCryptHandler(&procs, "Other", "Standard"));
  PDDoc doc = Open(Sample());
  PDDocSetNewCryptHandler(doc, atoms::Host);
  const std::string path = Save(doc);
  EXPECT_EQ(ReadFile(path).find("secret"), std::string::npos);
  PDDoc saved = OpenWith(path, nullptr);
  ExpectSample(saved);
  EXPECT_EQ(PDDocGetPermissions(saved), kPDPermOpen | kPDPermPrint);
}

// A host's record holds its first nine procedures at least, and says its size in 16 bits. A name
// may be another handler's display name, but neither kind of name is taken twice.
TEST_F(Encryption, HandlersAreRegisteredWithRecordsOfEightyBytesToTheMostThatASizeHolds) {
  static PDSecHandlerProcs records[4];
  // The sizes come in pairs around the two limits: 79 and 80 at the lower one, 65535 and 65536 at
  // the upper, where the larger no longer fits in 16 bits.
  const std::pair<size_t, bool> kSizes[] = {{79, false}, {80, true}, {65535, true}, {65536, false}};
  for (size_t i = 0; i < std::size(kSizes); ++i) {
    const auto [size, taken] = kSizes[i];
    records[i].size = size;
    const std::string name = "Sized" + std::to_string(size);
    if (taken) {
      PDRegisterCryptHandler(&records[i], name.c_str(), name.c_str());
    } else {
      // A refused registration must leave nothing behind. "Shown" is offered as a display name
      // here and refused twice, and is then free to be a handler's name below.
      EXPECT_RAISES(kErrBadParameter, PDRegisterCryptHandler(&records[i], name.c_str(), "Shown"));
    }
    EXPECT_EQ(PDFindCryptHandler(KSAtomFromString(name.c_str())) != nullptr, taken) << size;
  }
  // The 80-byte record may be registered again under other names. The client data is its own
  // address, so that the lookup further down can tell which registration it found.
  PDRegisterCryptHandlerEx(&records[1], "Shown", "Sized80 again", &records[1]);
  // One name of each pair is taken and the other is new, so the two calls show that the name and
  // the display name are each checked for themselves.
  EXPECT_RAISES(kErrDuplicateSecurityHandler,
                PDRegisterCryptHandler(&records[1], "Standard", "Not yet shown"));
  EXPECT_RAISES(kErrDuplicateSecurityHandler,
                PDRegisterCryptHandler(&records[1], "Not yet named", "Sized80 again"));

  // Each kind of name finds its own handler: "Shown" names a handler that shows another name.
  EXPECT_EQ(PDFindCryptHandlerByDisplayName(KSAtomFromString("Shown")), nullptr);
  const SecHandler shown = PDFindCryptHandlerByDisplayName(KSAtomFromString("Sized80 again"));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown, PDFindCryptHandler(KSAtomFromString("Shown")));
  EXPECT_EQ(shown->client_data, &records[1]);
  EXPECT_EQ(PDFindCryptHandlerByDisplayName(KSAtomFromString("Sized80")),
            PDFindCryptHandler(KSAtomFromString("Sized80")));
  EXPECT_EQ(PDFindCryptHandlerByDisplayName(KSAtomFromString("Standard")),
            PDFindCryptHandler(KSAtomFromString("Standard")));
  EXPECT_EQ(PDFindCryptHandlerByDisplayName(KSAtomFromString("Never shown")), nullptr);
}

// The RC4 that hosts are given is the 40-bit one of the first encryption version.
TEST_F(Encryption, TheExportedCipherUsesAKeyToItsFifthByteAndNeedsOne) {
  const std::string plain = "attack at dawn";
  std::string long_key = plain, short_key = plain;
  // Only "01234" of the 16-byte key counts, so the result equals that of the 5-byte key in the
  // next call.
  CosEncryptData(plain.data(), std::ssize(plain), long_key.data(), "0123456789abcdef", 16);
  CosEncryptData(plain.data(), std::ssize(plain), short_key.data(), "01234", 5);
  EXPECT_EQ(long_key, short_key);
  EXPECT_NE(long_key, plain);
  // Deciphers in place, with input and output in the same buffer. The key differs from the first
  // after its fifth byte, which must not matter.
  CosDecryptData(long_key.data(), std::ssize(long_key), long_key.data(), "01234xyz", 8);
  EXPECT_EQ(long_key, plain);
  std::string out = plain;
  // An empty key is refused, with the code for missing memory, instead of leaving the text
  // unenciphered.
  EXPECT_RAISES(kErrNoMemory, CosEncryptData(plain.data(), std::ssize(plain), out.data(), "0", 0));
  // The limits depend on the encryption version: 5 bytes for version 1, 32 for version 5, and -1
  // for a version that is not known.
  EXPECT_EQ(CosEncryptGetMaxKeyBytes(1), 5);
  EXPECT_EQ(CosDecryptGetMaxKeyBytes(5), 32);
  EXPECT_EQ(CosEncryptGetMaxKeyBytes(6), -1);
}

// A cipher of the handler's own, which flips every bit.
struct FlippingFilter {
  // Called with a null output to learn the size and then with a buffer to fill. Flipping keeps the
  // length, so both calls give the same number, and since flipping twice restores the text the one
  // function serves for enciphering and deciphering.
  static int32_t String(CosDoc, KSAtom, char* out, const char* in, int32_t, int32_t size, uint32_t,
                        uint32_t) {
    if (out) std::transform(in, in + size, out, std::bit_not<char>());
    return size;
  }

  // Sets the procedures for both directions, so it can stand in the table for reading as well as
  // for writing. The state passes one byte at a time to or from the underlying stream.
  static void Open(CosDoc, KSAtom, PDCryptStm* stm, uint16_t, CosObj, int32_t) {
    stm->procs->fill = [](PDCryptStm* self) {
      uint8_t byte;
      // The exclusive or keeps the result between 0 and 255. With a plain complement the byte 0x00
      // would become the int -1, which means the end of the stream.
      return KSStmRead(&byte, 1, 1, self->underlying) == 1 ? byte ^ 0xFF : -1;
    };
    stm->procs->flushBuffer = [](int32_t byte, PDCryptStm* self) {
      // The cast keeps the low eight bits of the complement. On success the byte that was given is
      // returned, not the flipped one; -1 reports a failed write.
      const auto flipped = static_cast<uint8_t>(~byte);
      return KSStmWrite(&flipped, 1, 1, self->underlying) == 1 ? byte : -1;
    };
  }

  // Defines the filter under /CF and names it as the default for streams and strings. Both parts
  // are needed: a default that names an undefined filter is refused.
  static void WriteDict(PDDoc, CosObj dict) {
    CosDict(dict).EnsureDict(atoms::CF).EnsureDict("Host");
    for (const KSAtom key : {atoms::StmF, atoms::StrF}) CosDict(dict).PutName(key, atoms::Host);
  }
};

// Returned by value so that a test can alter its own copy. No procedure for a filter's key is
// given, as flipping needs none.
PDCryptFilterProcs FlippingHandlerFilters() {
  return {sizeof(PDCryptFilterProcs),
          [](CosDoc, KSAtom, CosObj, KSBool, KSBool) -> KSBool { return true; },
          nullptr,
          FlippingFilter::Open,
          FlippingFilter::Open,
          FlippingFilter::String,
          FlippingFilter::String};
}

// One shared record that is not to be changed: tests that need variations copy it. It reports key
// version 4 and leaves key and length as they are. The filter table is static because the record
// points to it.
const PDSecHandlerProcs& FlippingHandler() {
  static const PDCryptFilterProcs filters = FlippingHandlerFilters();
  static const PDSecHandlerProcs procs = {
      .size = sizeof procs,
      .writeEncryptDict = FlippingFilter::WriteDict,
      .fileKeyAndVersion = [](PDDoc, char**, int32_t*, int32_t* version) { *version = 4; },
      .cryptFilterProcs = &filters};
  return procs;
}

// A handler's stream state shows the stream's end and failure around each call, and what the
// handler marks there holds for the stream: one that says it is at its end is not asked for more.
TEST_F(Encryption, AHandlersStreamFollowsTheEndAndFailureItMarks) {
  struct Case {
    // These flags are set by the handler's procedure itself while it writes the first byte.
    uint32_t marks;    // after the first byte
    bool asked_again;  // for the second byte
  };
  for (const Case& c : {Case{0, true}, Case{kPDCryptStmAtEnd, false}}) {
    // The procedure below is a plain function pointer without captures, so what it shares with the
    // test must be static, and must be reset in each round.
    static int calls;
    static uint32_t marks, seen;
    calls = 0;
    marks = c.marks;
    seen = 0;
    Bytes out;
    StmPtr stream = PDCryptNewHandlerStm(OpenMemoryWriter(out), 0, true, [](PDCryptStm& state) {
      state.flags |= kPDCryptStmFailed;  // the library clears it before the first call
      state.procs->flushBuffer = [](int32_t byte, PDCryptStm* self) {
        // Collects the flags as they stand on entry, before the handler adds its own. The result
        // stays 0, which shows that the failure marked at the start was cleared in time.
        seen |= self->flags & (kPDCryptStmAtEnd | kPDCryptStmFailed);
        self->flags |= marks;
        ++calls;
        const auto flipped = static_cast<uint8_t>(~byte);
        return KSStmWrite(&flipped, 1, 1, self->underlying) == 1 ? byte : -1;
      };
    });
    stream->Write(std::string_view("ab"));
    // "ab" is written in both rounds. Without a mark both bytes go through. Once the end is marked
    // after "a", the "b" finds no taker: one call, one byte out, and the error comes from Close.
    const KSErrorCode written = stream.Close();
    EXPECT_EQ(calls, c.asked_again ? 2 : 1) << c.marks;
    EXPECT_EQ(written, c.asked_again ? kNoError : kErrCryptFilter) << c.marks;
    EXPECT_EQ(seen, 0u) << c.marks;
    EXPECT_EQ(out.size(), c.asked_again ? 2u : 1u) << c.marks;
  }
}

// The flipped file is opened without a password, since this handler asks for none. Finding the
// sample again shows that strings and streams pass through the host's procedures in both
// directions.
TEST_F(Encryption, AHostsHandlerCanBringItsOwnCipher) {
  PDRegisterCryptHandler(&FlippingHandler(), "Host", "Host");
  PDDoc doc = Open(Sample());
  PDDocSetNewCryptHandler(doc, atoms::Host);
  const std::string path = Save(doc);
  EXPECT_EQ(ReadFile(path).find("secret"), std::string::npos);
  ExpectSample(OpenWith(path, nullptr));
}

// Strings are written through the filter that the new encryption names for them only when it
// defines that filter; Identity, or no name, leaves them as they are.
TEST_F(Encryption, AStringFilterThatTheNewEncryptionDoesNotDefineRefusesTheSave) {
  // Read by the procedure that writes the dictionary, which cannot capture; null means that the
  // entry is left out.
  static const char* string_filter = nullptr;
  static PDSecHandlerProcs procs = FlippingHandler();
  // The shared procedure runs first and names "Host" for strings; the entry is then replaced or
  // removed. Streams keep "Host" in each case.
  procs.writeEncryptDict = [](PDDoc doc, CosObj dict) {
    FlippingFilter::WriteDict(doc, dict);
    if (string_filter) {
      CosDict(dict).PutName(atoms::StrF, KSAtomFromString(string_filter));
    } else {
      CosDict(dict).Remove(atoms::StrF);
    }
  };
  PDRegisterCryptHandler(&procs, "Host", "Host");
  // The cast gives the three entries one type, without which the list could not be deduced.
  for (const char* name : {"Undefined", "Identity", static_cast<const char*>(nullptr)}) {
    string_filter = name;
    PDDoc doc = Open(Sample());
    PDDocSetNewCryptHandler(doc, atoms::Host);
    // The test for null has to come first, because a string_view cannot be made from a null
    // pointer for the comparison.
    if (name && name == std::string_view("Undefined")) {
      EXPECT_RAISES(kErrUnknownFilter, Save(doc));
    } else {
      const std::string saved = ReadFile(Save(doc));
      EXPECT_NE(saved.find("(secret)"), std::string::npos) << (name ? name : "none");
      // Only the strings are exempt. Ten x in a row would show that a sample stream was left in
      // the clear too.
      EXPECT_EQ(saved.find(std::string(10, 'x')), std::string::npos);
    }
    PDDocClose(doc);
  }
}

// A handler that names its key's version must name one that the library writes, or the save is
// refused rather than claim an encryption that it does not have.
TEST_F(Encryption, AHandlersKeyVersionOutsideTheKnownOnesRefusesTheSave) {
  static int32_t reported = 0;
  static const PDSecHandlerProcs procs = {
      .size = sizeof procs,
      .checkAuthorization = [](PDDoc, void*, PDPermFlags) -> PDPermFlags { return kPDPermOpen; },
      .fileKeyAndVersion =
          [](PDDoc, char** key, int32_t* length, int32_t* version) {
            *key = std::strcpy(static_cast<char*>(KSmalloc(6)), "12345"), *length = 5;
            *version = reported;
          }};
  PDRegisterCryptHandler(&procs, "Host", "Host");
  // Refused are zero, a negative version and the one after the number that CosCryptGetVersion
  // reports. Version 2 is the counterexample: with the same 5-byte key the save goes through and
  // hides the string.
  for (const int32_t version : {0, -1, CosCryptGetVersion() + 1, 2}) {
    reported = version;
    PDDoc doc = Open(Sample());
    PDDocSetNewCryptHandler(doc, atoms::Host);
    if (version == 2) {
      EXPECT_EQ(ReadFile(Save(doc)).find("secret"), std::string::npos);
    } else {
      EXPECT_RAISES(kErrBadParameterClass0, Save(doc)) << version;
    }
    PDDocClose(doc);
  }
}

// The parameters of a stream's crypt filter name it, or are its name; nothing else will do.
TEST_F(Encryption, AStreamNamesItsOwnCryptFilterOrIsRefused) {
  PDRegisterCryptHandler(&FlippingHandler(), "Host", "Host");
  // The stream data is stored as the plain word "clear", so it reads as such only if no flipping
  // takes place. Missing or null parameters mean Identity. A dictionary without a /Name, even an
  // empty one, and a number are refused.
  const std::pair<const char*, bool> kStreams[] = {
      {"/Filter/Crypt", true},
      {"/Filter/Crypt/DecodeParms<</Name/Identity>>", true},
      {"/Filter/Crypt/DecodeParms/Identity", true},
      {"/Filter[/Crypt]/DecodeParms[/Identity]", true},
      {"/Filter[/Crypt]/DecodeParms[null]", true},
      {"/Filter/Crypt/DecodeParms<</Type/CryptFilterDecodeParms>>", false},
      {"/Filter[/Crypt]/DecodeParms[<<>>]", false},
      {"/Filter/Crypt/DecodeParms 5", false},
  };
  // The first entry is held free for the catalog, which can be written only when the numbers of
  // the streams are known. With three objects in front, the eight streams become 4 to 11.
  Strings objects = {"", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                     "<</Type/Page/Parent 2 0 R/MediaBox[0 0 1 1]>>"};
  std::string streams;
  for (const auto& [entries, _] : kStreams) {
    objects.push_back(StreamObject(entries, "clear"));
    streams += std::to_string(objects.size()) + " 0 R ";
  }
  objects[0] = "<</Pages 2 0 R/Streams[" + streams + "]>>";
  // The Encrypt dictionary makes "Host" the default for streams, so a stream whose own filter went
  // unnoticed would come out flipped and fail the comparison.
  PDDoc doc = OpenWith(Write(MakePdf(objects,
                                     "/Encrypt<</Filter/Host/V 4/CF<</Host<<>>>>"
                                     "/StmF/Host/StrF/Host>>/ID[<00><00>]")),
                       nullptr);
  for (size_t i = 0; i < std::size(kStreams); ++i) {
    const CosStream stream = doc->catalog.FindArray("Streams")[i].AsStream();
    if (kStreams[i].second) {
      EXPECT_EQ(AsChars(stream.ReadAll()), "clear") << kStreams[i].first;
    } else {
      EXPECT_RAISES(kErrBadParameter, stream.ReadAll()) << kStreams[i].first;
    }
  }
}

// A stream that names a filter that the new encryption lacks is written only where the next
// save's handler allows that filter; the standard handler allows none but its own.
TEST_F(Encryption, AStreamNamingAFilterThatTheNewEncryptionLacksIsNotSaved) {
  // The source file is not encrypted, so the filter name has a meaning only under the security of
  // the next save. Identity needs no definition and is written and read back; Foo is unknown to
  // the standard handler.
  for (const char* name : {"Identity", "Foo"}) {
    PDDoc doc = Open(MakePdf(
        {"<</Pages 2 0 R/Streams[4 0 R]>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 1 1]>>",
         StreamObject(std::string("/Filter/Crypt/DecodeParms<</Name/") + name + ">>", "clear")}));
    PDDocSetNewSecurityData(doc, NewData(doc, 4, UINT32_MAX));
    if (name == std::string_view("Foo")) {
      EXPECT_RAISES(kErrNotPermitted, Save(doc));
    } else {
      EXPECT_EQ(
          AsChars(
              OpenWith(Save(doc), "user")->catalog.FindArray("Streams")[0].AsStream().ReadAll()),
          "clear");
    }
  }
}

// On saving too, a filter that the new encryption does not define is the next save's handler's to
// allow, and to describe; one that it describes is written through the handler's own stream.
TEST_F(Encryption, AFilterThatTheNewEncryptionLacksIsAskedOfTheNextSavesHandler) {
  // Three kinds of handler: one refuses the filter, one allows it without saying how it works, and
  // one allows it and describes it during the question.
  enum class Answer { kRefuses, kAllowsOnly, kDescribes };
  static Answer answer = Answer::kRefuses;
  static int asked_for_writing = 0;
  static PDCryptFilterProcs filters = FlippingHandlerFilters();
  filters.mayUse = [](CosDoc cos, KSAtom name, CosObj, KSBool for_writing, KSBool) -> KSBool {
    // The handler's own filter is let through before the counting, so that the counter holds the
    // questions about MyCF alone.
    if (name == atoms::Host) return true;
    if (for_writing) ++asked_for_writing;
    // Describing the filter while the question is being answered is in time: the save then finds a
    // definition and goes on. Method None sends the data through the handler's own stream.
    if (answer == Answer::kDescribes)
      PDDocSetNewCryptFilterMethod(PDDocFromCosDoc(cos), name, atoms::None);
    return answer != Answer::kRefuses;
  };
  static PDSecHandlerProcs procs = FlippingHandler();
  // The copied record still points to the shared filter table, so it has to be directed to the
  // altered one.
  procs.cryptFilterProcs = &filters;
  PDRegisterCryptHandler(&procs, "Host", "Host");
  // A refusal stops the save as not permitted. Allowing MyCF without a description gets further
  // but finds nothing to encode with. With a description the save succeeds and the word "clear" is
  // flipped.
  for (const auto& [given, code] : {std::pair{Answer::kRefuses, kErrNotPermitted},
                                    {Answer::kAllowsOnly, kErrNoEncodeFilter},
                                    {Answer::kDescribes, kNoError}}) {
    answer = given;
    asked_for_writing = 0;
    PDDoc doc =
        Open(MakePdf({"<</Pages 2 0 R/Streams[4 0 R]>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 1 1]>>",
                      StreamObject("/Filter/Crypt/DecodeParms<</Name/MyCF>>", "clear")}));
    PDDocSetNewCryptHandler(doc, atoms::Host);
    if (code != kNoError) {
      EXPECT_RAISES(code, Save(doc));
    } else {
      EXPECT_EQ(ReadFile(Save(doc)).find("clear"), std::string::npos);
    }
    // The handler is asked once for each save, whatever it answers; a second question would count
    // here.
    EXPECT_EQ(asked_for_writing, 1) << static_cast<int>(given);
  }
}

// A filter that the file does not define is the handler's to allow, and to describe.
TEST_F(Encryption, AFilterThatTheFileDoesNotDefineIsAskedOfTheHandler) {
  static bool allows = false;
  static PDCryptFilterProcs filters = FlippingHandlerFilters();
  // Host must be allowed in both rounds, or the refusal would concern the file's default filter
  // and not the undefined MyCF.
  filters.mayUse = [](CosDoc, KSAtom name, CosObj, KSBool, KSBool) -> KSBool {
    return allows || name == atoms::Host;
  };
  static PDSecHandlerProcs procs = FlippingHandler();
  procs.cryptFilterProcs = &filters;
  PDRegisterCryptHandler(&procs, "Host", "Host");
  const std::string path =
      Write(MakePdf({"<</Pages 2 0 R/Streams[4 0 R]>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                     "<</Type/Page/Parent 2 0 R/MediaBox[0 0 1 1]>>",
                     StreamObject("/Filter/Crypt/DecodeParms<</Name/MyCF>>", "clear")},
                    "/Encrypt<</Filter/Host/V 4/CF<</Host<<>>>>/StmF/Host/StrF/Host>>"
                    "/ID[<00><00>]"));
  // Permission alone does not make the stream readable: when refused, the read is not permitted,
  // and when allowed it fails because no way to decode MyCF was described.
  for (const bool allowed : {false, true}) {
    allows = allowed;
    PDDoc doc = OpenWith(path, nullptr);
    EXPECT_RAISES(allowed ? kErrNoDecodeFilter : kErrNotPermitted,
                  doc->catalog.FindArray("Streams")[0].AsStream().ReadAll());
  }
  // A document without encryption has no handler that could object, so access to the same filter
  // name is granted.
  EXPECT_TRUE(PDCryptAuthorizeFilterAccess(Open(FlatPdf(1)), 0, KSAtomFromString("MyCF"), false));
}

// A key request that fails ends the walk over the filters; the failure is logged, not raised.
TEST_F(Encryption, AFailingKeyRequestEndsTheInteractiveWalkInTheLog) {
  static PDCryptFilterProcs filters = FlippingHandlerFilters();
  // Raises only for the interactive request. Opening must still succeed, and for it a key length
  // of 0 is returned.
  filters.filterKey = [](CosDoc, KSAtom, const char**, KSBool, KSBool interactive) -> int32_t {
    if (interactive) Raise(kErrTooComplex);
    return 0;
  };
  static PDSecHandlerProcs procs = FlippingHandler();
  procs.cryptFilterProcs = &filters;
  PDRegisterCryptHandler(&procs, "Host", "Host");
  // Att uses a cipher of the library and is unlocked on opening an embedded file, so opening the
  // document leaves its key still to be asked for. That gives the walk something to fail on.
  const std::string path =
      Write(MakePdf({"<</Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                     "<</Type/Page/Parent 2 0 R/MediaBox[0 0 1 1]>>"},
                    "/Encrypt<</Filter/Host/V 4/CF<</Host<<>>/Att<</CFM/V2/AuthEvent/EFOpen>>>>"
                    "/StmF/Host/StrF/Host/EFF/Att>>/ID[<00><00>]"));
  PDDoc doc = OpenWith(path, nullptr);
  // Captured after the open, so that only messages of the walk are read.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(PDDocAuthorizeCryptFiltersInteractive(doc));
  const std::string logged = testing::internal::GetCapturedStderr();
  // The log names the source file in which the error was caught, so moving that code to another
  // file breaks this check.
  EXPECT_NE(logged.find("HANDLER crypt_filters.cpp line "), std::string::npos) << logged;
  EXPECT_NE(logged.find("(err 0x40000004)"), std::string::npos) << logged;
}

// A handler that fails to release its data does not stop the close, and the failure is noted.
TEST_F(Encryption, AFailingReleaseOfTheHandlersDataIsNotedAtClose) {
  static PDSecHandlerProcs procs = FlippingHandler();
  // Gives the document one byte of data, so that there is something to release on closing.
  procs.makeSecurityData = [](PDDoc, CosObj) -> void* { return KSmalloc(1); };
  // Frees the memory before raising, so the failure comes from the call and leaves nothing
  // allocated.
  procs.releaseSecurityData = [](PDDoc, void* data) {
    KSfree(data);
    Raise(kErrTooComplex);
  };
  PDRegisterCryptHandler(&procs, "Host", "Host");
  const PDDoc doc = Open(FlatPdf(1));
  PDDocSetNewCryptHandler(doc, atoms::Host);
  testing::internal::CaptureStderr();
  PDDocClose(doc);
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(PDDocIsOpen(doc));
  EXPECT_NE(logged.find("HANDLER handlers.cpp line "), std::string::npos) << logged;
  EXPECT_NE(logged.find("(err 0x40000004)"), std::string::npos) << logged;
}

// Security is copied only between documents that will be saved with the same handler; a copy
// that fails denies opening the copy, and is noted.
TEST_F(Encryption, SecurityIsCopiedOnlyUnderTheSameHandler) {
  static PDSecHandlerProcs procs = FlippingHandler();
  // Fails whenever it is called. The first two attempts below must therefore not reach it, as
  // their requests to open are still granted afterwards.
  procs.copySecurityFrom = [](PDDoc, CosObj, PDDoc, CosObj, void**) -> KSBool {
    Raise(kErrTooComplex);
  };
  PDRegisterCryptHandler(&procs, "Host", "Host");
  const PDDoc doc = Open(FlatPdf(1)), source = Open(FlatPdf(1));
  // Two documents without security share no handler.
  EXPECT_FALSE(PDDocCopySecurityIfSameHandler(doc, source));
  EXPECT_EQ(PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpOpen, nullptr), kPDPermGranted);

  // Only the source has a handler now. Copying is still declined without an error and without
  // touching the rights of the target.
  PDDocSetNewCryptHandler(source, atoms::Host);
  EXPECT_FALSE(PDDocCopySecurityIfSameHandler(doc, source));
  EXPECT_EQ(PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpOpen, nullptr), kPDPermGranted);

  // With the same handler on both sides the procedure is called and raises. The caller sees only
  // false; the error goes to the log, and the target may no longer be opened.
  PDDocSetNewCryptHandler(doc, atoms::Host);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(PDDocCopySecurityIfSameHandler(doc, source));
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("(err 0x40000004)"), std::string::npos) << logged;
  EXPECT_NE(PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpOpen, nullptr), kPDPermGranted);
}

// A handler's record that changed since its registration is no longer the handler that was
// registered: it cannot give up the security of a document that it secures.
TEST_F(Encryption, AHandlerWhoseRecordChangedKeepsTheSecurityAsItIs) {
  static PDSecHandlerProcs kept = {}, altered = {};
  // The two records are filled alike, so that the one change made after registration is the whole
  // difference between the rounds. Both answer each permission request with yes.
  for (PDSecHandlerProcs* procs : {&kept, &altered}) {
    procs->size = sizeof *procs;
    procs->securityDataFromSettings = [](PDDoc, KSCab) { return KScalloc(1, 16); };
    procs->answerPermission = [](PDDoc, PDPermObject, PDPermOperation, void*) -> PDPermAnswer {
      return kPDPermGranted;
    };
  }
  PDRegisterCryptHandler(&kept, "Kept", "Kept");
  PDRegisterCryptHandler(&altered, "Altered", "Altered");
  // Changes the registered record in place, so it no longer matches what was registered.
  altered.handlerQuery = [](PDDoc, uint32_t) -> uint64_t { return 1; };
  for (const auto& [name, may_change] : {std::pair{"Kept", true}, {"Altered", false}}) {
    const PDDoc doc = Open(FlatPdf(1));
    // The settings name the same handler as old and new, each with an empty cabinet of data, under
    // the keys that the library looks for. Applying them secures the document without a save or a
    // reopen.
    KSCab settings = KSCabNew(), handlers = KSCabNew();
    KSCabPutAtom(handlers, "OldSecurityHandler", KSAtomFromString(name));
    KSCabPutCab(handlers, "OldSecurityHandlerData", KSCabNew());
    KSCabPutAtom(handlers, "NewSecurityHandler", KSAtomFromString(name));
    KSCabPutCab(handlers, "NewSecurityHandlerData", KSCabNew());
    KSCabPutCab(settings, "Security Handlers", handlers);
    PDCryptApplySecuritySettings(doc, settings);
    KSCabDestroy(settings);
    if (may_change) {
      PDDocSetNewCryptHandler(doc, KSAtomNull);
      EXPECT_EQ(PDDocGetNewCryptHandler(doc), KSAtomNull) << name;
    } else {
      // The handler's procedure would grant this, yet the change is refused, and the next save
      // keeps the altered handler.
      EXPECT_RAISES(kErrNotPermitted, PDDocSetNewCryptHandler(doc, KSAtomNull));
      EXPECT_EQ(PDDocGetNewCryptHandler(doc), KSAtomFromString(name));
    }
  }
}

// The next save's filters take the method and key version that the method calls for.
TEST_F(Encryption, TheNextSavesFiltersFollowTheirMethodAndTheFipsMode) {
  PDDoc doc = Open(Sample());
  PDDocSetNewCryptHandler(doc, atoms::Standard);
  const KSAtom std_cf = KSAtomFromString("StdCF");
  // The same filter is given one method after another, so each must replace the one before
  // together with its key version: 5 for AESV3, 2 for V2 and 4 for AESV2.
  for (const auto& [method, number, version] :
       {std::tuple{"AESV3", 7u, 5u}, {"V2", 2u, 2u}, {"AESV2", 6u, 4u}}) {
    PDDocSetNewCryptFilterMethod(doc, std_cf, KSAtomFromString(method));
    const CosCryptFilterInfoRec* info =
        CosCryptGetFilterInfo(PDDocGetCosDoc(doc), std_cf, CryptSide::kNextSave);
    ASSERT_NE(info, nullptr) << method;
    EXPECT_EQ(info->method, number) << method;
    EXPECT_EQ(info->key_version, version) << method;
  }
  // A filter of method None has no key.
  PDDocSetNewCryptFilterMethod(doc, std_cf, atoms::None);
  EXPECT_RAISES(kErrBadParameter, PDDocSetNewCryptFilterData(doc, std_cf, "0123456789abcdef", 16));
  // The security is accepted while the mode is off and refused at the save once it is on, so the
  // mode is looked at when saving.
  PDDoc fips = Open(Sample());
  PDDocSetNewSecurityData(fips, NewData(fips, 4, UINT32_MAX));
  // The mode is the preference that the function tables set.
  SetPreference<&Preferences::fips_mode>(true);
  EXPECT_RAISES(kErrNotFipsApproved, Save(fips));
  // The preference outlives this document, so it is set back for the tests that follow.
  SetPreference<&Preferences::fips_mode>(false);
}

// Level 2 allows filling in a form but not creating annotations. After the removal of /UP the
// count of 1 shows that /DocMDP, which the test did not touch, is still there.
TEST_F(Encryption, PermissionHandlersAnswerFromPermsWhoseOtherEntriesStay) {
  PDDoc doc = Open(FlatPdf(1, "p", "/Perms<</UP<</P 2>>/DocMDP<<>>>>"));
  EXPECT_TRUE(IsPermitted(doc, kPDPermObjForm, kPDPermOpFillIn));
  EXPECT_FALSE(IsPermitted(doc, kPDPermObjAnnot, kPDPermOpCreate));
  EXPECT_EQ(PDDocPermRequest(doc, kPDPermObjPage, kPDPermOpAccessible, nullptr),
            kPDPermNotApplicable);
  EXPECT_TRUE(PDDocRemovePermHandler(doc, atoms::UP));
  EXPECT_EQ(doc->catalog.FindDict(atoms::Perms).Count(), 1);
}

// /Perms is written anew as a direct dictionary of the listed entries and those of handlers that
// are not registered, even where the file held it as an object of its own.
TEST_F(Encryption, PermsAreRewrittenDirectWithTheEntriesOfUnknownHandlers) {
  PDDoc doc = Open(FlatPdf(1, "p", "/Perms<</UP<</P 2>>>>"));
  const CosDoc cos = PDDocGetCosDoc(doc);
  const KSAtom unknown = KSAtomFromString("DocMDP");
  // Builds the awkward case by hand: a /Perms that is an object of its own, holding an entry whose
  // handler is not registered next to the /UP that the document has already read.
  const CosDict stored = CosDict::New(cos, CosKind::kIndirect);
  stored.Put(unknown, CosDict::New(cos));
  const CosDict read = doc->catalog.FindDict(atoms::Perms);
  const CosValue level = read.Get(atoms::UP);
  read.Remove(atoms::UP);
  stored.Put(atoms::UP, level);
  doc->catalog.Put(atoms::Perms, stored);
  static PDPermHandlerProcs procs = {.size = 40};
  PDCryptRegisterHandler(&procs, "Rewrite", nullptr);
  const KSAtom added = KSAtomFromString("Rewrite");
  // Adding a handler is what causes the rewriting. The dictionary must then be fetched from the
  // catalog again, because the one in hand is the old object.
  EXPECT_TRUE(PDDocAddPermHandler(doc, added, CosDict::New(cos, CosKind::kIndirect)));
  const CosDict written = doc->catalog.FindDict(atoms::Perms);
  EXPECT_FALSE(written.IsIndirect());
  // The three are DocMDP, UP and Rewrite. After UP is removed two must remain, again in a direct
  // dictionary.
  EXPECT_EQ(written.Count(), 3);
  EXPECT_TRUE(written.Has(unknown));
  EXPECT_TRUE(written.Has(atoms::UP));
  EXPECT_TRUE(written.Has(added));

  EXPECT_TRUE(PDDocRemovePermHandler(doc, atoms::UP));
  const CosDict left = doc->catalog.FindDict(atoms::Perms);
  EXPECT_FALSE(left.IsIndirect());
  EXPECT_EQ(left.Count(), 2);
  EXPECT_TRUE(left.Has(unknown));
  EXPECT_FALSE(left.Has(atoms::UP));
}

// The handler "UP" answers from its entry: a level, or a row of answers for each object.
TEST_F(Encryption, TheLevelHandlerAnswersFromItsEntry) {
  struct Case {
    const char* entry;
    PDPermObject object;
    PDPermOperation operation;
    PDPermAnswer answer;
  };
  // A number is a level: 2 and 3 allow filling in, 1 and 7 do not. In an array the outer index is
  // the object and the inner one the operation: for [null[-1 0]] the page's row answers "all" with
  // -1, denied, and "create" with 0, granted, while "delete" lies past its end. A null row means
  // an unknown object; an entry of the wrong type, or a 9, means not applicable. An integer /R 1
  // denies even at level 3, a real 1.0 does not.
  const Case cases[] = {
      {"<</R 1/P 3>>", kPDPermObjForm, kPDPermOpFillIn, kPDPermDenied},
      {"<</R 1.0/P 3>>", kPDPermObjForm, kPDPermOpFillIn, kPDPermGranted},
      {"<</P 2>>", kPDPermObjForm, kPDPermOpFillIn, kPDPermGranted},
      {"<</P 1>>", kPDPermObjForm, kPDPermOpFillIn, kPDPermDenied},
      {"<</P 7>>", kPDPermObjForm, kPDPermOpFillIn, kPDPermDenied},
      {"<</P 3>>", kPDPermObjAnnot, kPDPermOpCreate, kPDPermGranted},
      {"<</P[null[-1 0]]>>", kPDPermObjDoc, kPDPermOpCopy, kPDPermUnknownObject},
      {"<</P[null[-1 0]]>>", kPDPermObjPage, kPDPermOpAll, kPDPermDenied},
      {"<</P[null[-1 0]]>>", kPDPermObjPage, kPDPermOpCreate, kPDPermGranted},
      {"<</P[null[-1 0]]>>", kPDPermObjPage, kPDPermOpDelete, kPDPermUnknownOperation},
      {"<</P[5[-1 0]]>>", kPDPermObjDoc, kPDPermOpAll, kPDPermNotApplicable},
      {"<</P[5[-1 0]]>>", kPDPermObjPage, kPDPermOpAll, kPDPermDenied},
      {"<</P[[/x 9]]>>", kPDPermObjDoc, kPDPermOpAll, kPDPermNotApplicable},
      {"<</P[[/x 9]]>>", kPDPermObjDoc, kPDPermOpCreate, kPDPermNotApplicable},
      {"<</P/x>>", kPDPermObjDoc, kPDPermOpAll, kPDPermNotApplicable},
  };
  for (const Case& test : cases) {
    PDDoc doc = Open(FlatPdf(1, "p", std::string("/Perms<</UP") + test.entry + ">>"));
    const CosValue entry = doc->catalog.FindDict(atoms::Perms).Get(atoms::UP);
    // Calls the handler's procedure directly with the entry, so that no cached answer and no other
    // handler has a part in the result.
    EXPECT_EQ(LevelPermHandler().request(doc, test.object, test.operation, entry, nullptr),
              test.answer)
        << test.entry << " " << test.object << " " << test.operation;
    PDDocClose(doc);
  }
}

// A document takes each permission handler once, and ten at the most.
TEST_F(Encryption, PermissionHandlersAreCheckedAsTheyAreRegisteredAndAdded) {
  static PDPermHandlerProcs procs = {.size = 40};
  // A copy that is one byte too short; the size is what gets it refused, as the rest is the same.
  PDPermHandlerProcs short_procs = procs;
  short_procs.size = 39;
  EXPECT_RAISES(kErrBadParameter, PDCryptRegisterHandler(&short_procs, "Short", nullptr));
  PDDoc doc = Open(FlatPdf(1));
  const CosDoc cos = PDDocGetCosDoc(doc);
  const CosValue data = CosDict::New(cos, CosKind::kIndirect);
  for (int i = 0; i < 10; ++i) {
    const std::string name = "H" + std::to_string(i);
    PDCryptRegisterHandler(&procs, name.c_str(), nullptr);
    EXPECT_TRUE(PDDocAddPermHandler(doc, KSAtomFromString(name.c_str()), data)) << i;
  }
  // Adding the same handler with the same data again is answered with false, while other data for
  // it is an error. The list is already full at this point, so a repeated handler is noticed
  // before the limit of ten is.
  EXPECT_FALSE(PDDocAddPermHandler(doc, KSAtomFromString("H0"), data));
  EXPECT_RAISES(kErrPermissionHandlerAdded,
                PDDocAddPermHandler(doc, KSAtomFromString("H0"), CosDict::New(cos)));
  PDCryptRegisterHandler(&procs, "H10", nullptr);
  EXPECT_RAISES(kErrTooManyPermissionHandlers,
                PDDocAddPermHandler(doc, KSAtomFromString("H10"), data));
}

// Reading /Perms again gives the listed handlers their entries' new values, and a /Perms that is
// no dictionary is refused whether or not a handler is listed.
TEST_F(Encryption, PermsAreReadAgainFromADictionaryOnly) {
  static PDPermHandlerProcs procs = {.size = 40};
  PDCryptRegisterHandler(&procs, "Reread", nullptr);
  const KSAtom name = KSAtomFromString("Reread");
  for (const std::string perms : {"/Perms<</Reread<</A 1>>>>", ""}) {
    PDDoc doc = Open(FlatPdf(1, "p", perms));
    const bool listed = !perms.empty();
    if (listed) {
      // Replaces the entry behind the library's back. The handler's data must be this very
      // dictionary once /Perms has been read again.
      const CosDict fresh = CosDict::New(PDDocGetCosDoc(doc));
      doc->catalog.FindDict(atoms::Perms).Put(name, fresh);
      PDDocReadPermsDict(doc);
      EXPECT_TRUE(CosObjEqual(PDDocGetPermHandlerData(doc, name), fresh));
    }
    doc->catalog.PutInt(atoms::Perms, 5);
    EXPECT_RAISES(kErrExpectedDictClass4, PDDocReadPermsDict(doc));
    doc->catalog.Remove(atoms::Perms);
    PDDocReadPermsDict(doc);  // without /Perms nothing happens
    if (listed) {
      // A handler that was listed keeps its last data when /Perms has gone; reading without the
      // entry does not clear it.
      EXPECT_FALSE(CosValue(PDDocGetPermHandlerData(doc, name)).IsNull());
    }
  }
}

// The library's own handler is ready once the document is open; a host's is ready when it says so.
TEST_F(Encryption, PermsAreReadyOnceEveryHandlerIsReady) {
  std::vector<PDDoc> heard;
  // The plus sign turns the lambda into a function pointer, so subscribing and unsubscribing pass
  // the same address.
  const auto note =
      +[](PDDoc doc, void* list) { static_cast<std::vector<PDDoc>*>(list)->push_back(doc); };
  Subscribe(kPDDocPermsReady, note, &heard);
  // Declared after the list, so it runs before the list is destroyed, also when a check ends the
  // test early.
  const ScopeExit unsubscribe([&] { Unsubscribe(kPDDocPermsReady, note, &heard); });
  for (const std::string perms : {"", "/Perms<</UP<</P 2>>>>"}) {
    heard.clear();
    PDDoc doc = Open(FlatPdf(1, "p", perms));
    // Comparing the whole list shows that the notice came for this document and came once, also
    // when there is no /Perms to wait for.
    EXPECT_EQ(heard, std::vector<PDDoc>{doc}) << perms;
    PDDocClose(doc);
  }
  static PDPermHandlerProcs procs = {.size = 40};
  PDCryptRegisterHandler(&procs, "Later", nullptr);
  heard.clear();
  // UP is ready by itself, but Later is listed as well and has not reported. One handler
  // outstanding holds the notice back until the call below.
  PDDoc doc = Open(FlatPdf(1, "p", "/Perms<</UP<</P 2>>/Later<<>>>>"));
  EXPECT_TRUE(heard.empty());
  PDDocSetPermHandlerReady(doc, KSAtomFromString("Later"));
  EXPECT_EQ(heard, std::vector<PDDoc>{doc});
}

// Only the grants themselves outlive it: whether anything else of the document is allowed is asked
// again.
TEST_F(Encryption, APartialResetKeepsTheGrantsToOpenAndToChangeSecurity) {
  // The handler grants everything and counts, so the counter tells a cached answer from a fresh
  // one where the answers themselves are the same.
  static int asked = 0;
  static PDPermHandlerProcs procs = {
      .size = 40,
      .request = [](PDDoc, PDPermObject, PDPermOperation, CosObj, void*) -> PDPermAnswer {
        ++asked;
        return kPDPermGranted;
      }};
  PDCryptRegisterHandler(&procs, "Counting", nullptr);
  PDDoc doc = Open(FlatPdf(1));
  EXPECT_TRUE(PDDocAddPermHandler(doc, KSAtomFromString("Counting"),
                                  CosDict::New(PDDocGetCosDoc(doc), CosKind::kIndirect)));
  // Fills the cache with three grants. After the partial reset the first two must still be there
  // and the one for printing must not.
  for (const PDPermOperation operation : {kPDPermOpOpen, kPDPermOpSecure, kPDPermOpPrintLow})
    EXPECT_TRUE(IsPermitted(doc, kPDPermObjDoc, operation));
  PDDocResetPermAnswers(doc, false);
  asked = 0;
  EXPECT_TRUE(IsPermitted(doc, kPDPermObjDoc, kPDPermOpOpen));
  EXPECT_TRUE(IsPermitted(doc, kPDPermObjDoc, kPDPermOpSecure));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(IsPermitted(doc, kPDPermObjDoc, kPDPermOpAny));
  EXPECT_TRUE(IsPermitted(doc, kPDPermObjDoc, kPDPermOpPrintLow));
  // One question for "any" and one for printing: the grants that were kept do not stand in for a
  // general yes.
  EXPECT_EQ(asked, 2);
}

// A full reset is heard as "AB" and not "ABA": the third call repeats the first and neither adds a
// second call nor moves A to the end.
TEST_F(Encryption, ResetListenersAreCalledInTheOrderTheyWereFirstAdded) {
  static std::string heard;
  const PDPermResetProc listener = [](PDDoc, PDPermObject object, void* name,
                                      PDPermResetNotice* notice) {
    EXPECT_EQ(object, notice->object);
    heard += static_cast<const char*>(name);
  };
  // Arrays and not literals, because the client data is a pointer to non-const. The addresses also
  // serve as identity when the listeners are removed.
  char a[] = "A", b[] = "B";
  PDCryptAddPermResetProc(listener, 1, a);
  PDCryptAddPermResetProc(listener, 1, b);
  PDCryptAddPermResetProc(listener, 1, a);
  PDCryptAddPermResetProc(listener, 2, b);
  PDDoc doc = Open(FlatPdf(1));
  // Cleared after the open, so that only the reset that follows is counted.
  heard.clear();
  PDDocResetPermAnswers(doc, true);
  EXPECT_EQ(heard, "AB");
  PDCryptRemovePermResetProc(listener, 1, a);
  PDCryptRemovePermResetProc(listener, 1, b);
  // The addition with the number 2 has to be removed by itself. With none left, the partial reset
  // changes nothing in what was heard.
  PDCryptRemovePermResetProc(listener, 2, b);
  PDDocResetPermAnswers(doc, false);
  EXPECT_EQ(heard, "AB");
}

// Authorisation data reopens only a cached denial.
TEST_F(Encryption, ACachedGrantIsAnsweredWithoutTheHandler) {
  static int asked = 0;
  static const PDSecHandlerProcs procs = {
      .size = sizeof(PDSecHandlerProcs),
      .fileKey =
          [](PDDoc, char** key, int32_t* length) {
            *key = std::strcpy(static_cast<char*>(KSmalloc(6)), "12345"), *length = 5;
          },
      .answerPermission = [](PDDoc, PDPermObject, PDPermOperation operation,
                             void* auth_data) -> PDPermAnswer {
        ++asked;
        // Opening is granted to anyone and the rest only with the word "key", so the test can get
        // a denial first and a grant later for the same request.
        const bool knows = auth_data && std::strcmp(static_cast<char*>(auth_data), "key") == 0;
        return operation == kPDPermOpOpen || knows ? kPDPermGranted : kPDPermDenied;
      }};
  PDRegisterCryptHandler(&procs, "Answering", "Answering");
  PDDoc doc = Open(Sample());
  PDDocSetNewCryptHandler(doc, KSAtomFromString("Answering"));
  PDDoc saved = OpenWith(Save(doc), nullptr);
  char key[] = "key";
  EXPECT_EQ(PDDocPermRequest(saved, kPDPermObjDoc, kPDPermOpOpen, nullptr), kPDPermGranted);
  EXPECT_EQ(PDDocPermRequest(saved, kPDPermObjDoc, kPDPermOpPrintHigh, nullptr), kPDPermDenied);
  // The two requests above have put a grant and a denial in the cache. From here on, the granted
  // one is answered without a call, even with a key, and the denied one is asked again because a
  // key is offered.
  asked = 0;
  EXPECT_EQ(PDDocPermRequest(saved, kPDPermObjDoc, kPDPermOpOpen, key), kPDPermGranted);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(PDDocPermRequest(saved, kPDPermObjDoc, kPDPermOpPrintHigh, key), kPDPermGranted);
  EXPECT_EQ(asked, 1);
  // The grant has replaced the denial, so the request is now allowed without the key, and the
  // count stays at 1.
  EXPECT_EQ(PDDocPermRequest(saved, kPDPermObjDoc, kPDPermOpPrintHigh, nullptr), kPDPermGranted);
  EXPECT_EQ(asked, 1);
}

// The first request caches a grant for "all". Later denials must win over it wherever they apply,
// and only there: denying edits stops inserting pages but not copying, and denying everything on
// the document object leaves annotations alone.
TEST_F(Encryption, ADenialIsNotHiddenByAnEarlierGrantOfEverything) {
  PDDoc doc = Open(FlatPdf(1));
  EXPECT_TRUE(IsPermitted(doc, kPDPermObjDoc, kPDPermOpAll));
  PDDocDenyPermFlags(doc, kPDPermEdit);
  EXPECT_FALSE(IsPermitted(doc, kPDPermObjPage, kPDPermOpInsert));
  EXPECT_TRUE(IsPermitted(doc, kPDPermObjDoc, kPDPermOpCopy));
  PDDocDenyPermission(doc, kPDPermObjDoc, kPDPermOpAll);
  EXPECT_FALSE(IsPermitted(doc, kPDPermObjDoc, kPDPermOpAll));
  EXPECT_TRUE(IsPermitted(doc, kPDPermObjAnnot, kPDPermOpAll));
}

TEST_F(Encryption, TheTrustManagerDecidesByModeTrustAndHandlers) {
  // The first string of /ID, "a", is the name under which the lists of trusted documents know this
  // file; the test writes it into such a list below.
  PDDoc doc = Open(MakePdf(
      {"<</Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>", "<</Type/Page/Parent 2 0 R>>"},
      "/ID[(a)(b)]"));
  const auto query = [&](const char* id) {
    TMFeatureQuery feature{id};
    return TMQueryFeature(&feature, doc->cos, 5, nullptr);
  };
  // Features fall into groups: this one is allowed without trust, an unknown one is refused, one
  // is allowed once the document is trusted, and one further down is refused even then.
  EXPECT_EQ(query("CPID_EScr_000000"), kTMAllowed);
  EXPECT_EQ(query("unknown"), kTMRefused);
  EXPECT_EQ(query("CPID_MMed_000000"), kTMRefused);
  TMTrustDocument(doc);
  EXPECT_EQ(query("CPID_MMed_000000"), kTMAllowed);
  EXPECT_EQ(query("CPID_Stbx_000000"), kTMRefused);
  TMUntrustDocument(doc);
  EXPECT_EQ(query("CPID_MMed_000000"), kTMRefused);
  // A list that names the document twice loses one mention for each untrusting.
  (*TMGet<&TrustState::trusted>())["CPID_MMed_000000"] = {"a", "a"};
  EXPECT_EQ(query("CPID_MMed_000000"), kTMAllowed);
  TMUntrustDocument(doc);
  EXPECT_EQ(query("CPID_MMed_000000"), kTMAllowed);
  TMUntrustDocument(doc);
  EXPECT_EQ(query("CPID_MMed_000000"), kTMRefused);

  // Changes a refusal into permission by setting the answer to 0. It is registered last because it
  // would decide the queries above too. Registering the name a second time is refused even with
  // the same record.
  static const TMPermHandlerProcs allow = {
      48,
      [](TMResult* result, KSAtom*, const TMPermHandlerProcs*, uint32_t) { result->answer = 0; }};
  TMRegisterPermHandler(&allow, "allow", nullptr);
  EXPECT_RAISES(kErrDuplicatePermissionHandler, TMRegisterPermHandler(&allow, "allow", nullptr));
  EXPECT_EQ(query("CPID_MMed_000000"), kTMAllowed);
}

// New encryption starts from AES-128 with every right, and requests outside the handler's table
// are told apart from a denial.
TEST_F(Encryption, TheStandardHandlerStartsNewDataAndSortsRequestsItCannotAnswer) {
  PDDoc doc = Open(Sample());
  PDDocSetNewCryptHandler(doc, atoms::Standard);
  auto* data = static_cast<StdSecurityData*>(PDDocNewSecurityData(doc));
  EXPECT_EQ(data->size, sizeof *data);
  EXPECT_EQ(data->revision, 4);
  EXPECT_EQ(data->version, 4);
  EXPECT_EQ(data->cryptMethod, kCryptMethodAESV2);
  EXPECT_EQ(data->keyLength, 16);
  // Every bit is set except the two lowest, which are reserved.
  EXPECT_EQ(data->P, 0xFFFFFFFCu);
  EXPECT_TRUE(data->encryptMetadata);
  PDDocSetNewSecurityData(doc, data);
  // The procedure is called directly, after the data has been set for the document, so the raw
  // answers are seen.
  const auto answer = StandardHandler().answerPermission;
  // One past the last object, one past the last operation, and then a valid object and operation
  // that do not go together: each has an answer of its own, and none of them is a denial.
  EXPECT_EQ(answer(doc, kLastPermObject + 1, kPDPermOpAll, nullptr), kPDPermUnknownObject);
  EXPECT_EQ(answer(doc, kPDPermObjDoc, kPermOperations, nullptr), kPDPermUnknownOperation);
  EXPECT_EQ(answer(doc, kPDPermObjDoc, kPDPermOpCreate, nullptr), kPDPermNotApplicable);
  PDDocClose(doc);
}

// Revision 2 cannot deny high-quality printing, so printing alone allows it there.
TEST(StandardRules, HighQualityPrintingNeedsItsOwnBitFromRevisionThree) {
  // The same bits are read under both revisions, so the difference in the answers comes from the
  // revision alone. The result has one bit for each operation, and the shift is done before the
  // mask.
  const uint32_t print_only = 0xFFFFF0C4 & ~uint32_t{kStdPermHighQualityPrint};
  EXPECT_TRUE(AllowedOperations(kPDPermObjDoc, print_only, 2) >> kPDPermOpPrintHigh & 1);
  EXPECT_FALSE(AllowedOperations(kPDPermObjDoc, print_only, 3) >> kPDPermOpPrintHigh & 1);
  EXPECT_TRUE(AllowedOperations(kPDPermObjDoc, print_only, 3) >> kPDPermOpPrintLow & 1);
}

// Data prepared for a save of an AES-256 file that its owner opened draws a fresh owner entry
// each time, keeps the user entry that it cannot make again, and both passwords still count.
TEST_F(Encryption, DataForSavingAnAes256FileDrawsFreshSaltsAndKeepsThePasswords) {
  PDDoc doc = OpenWith(Encrypted(6), "owner");
  // The pointers free the data, and both sets are kept until the end so that they can be compared.
  std::vector<StdDataPtr> prepared;
  for (int save = 0; save < 2; ++save) {
    void* out = nullptr;
    EXPECT_TRUE(StandardHandler().securityDataForSaving(doc, nullptr, &out));
    prepared.emplace_back(static_cast<StdSecurityData*>(out));
    StdSecurityData& data = *prepared.back();
    // The prepared data comes with masked passwords as well; they have to be plain before they are
    // tried.
    UnmaskPasswords(data);
    EXPECT_TRUE(Authorize(data, PermanentId(doc), "owner", kPDPermSecure) & kPDPermSecure);
    EXPECT_TRUE(Authorize(data, PermanentId(doc), "user", kPDPermOpen) & kPDPermOpen);
  }
  // Each preparation draws new salts for the owner entry, as the password is known. The user entry
  // is equal both times because it was taken over from the file.
  EXPECT_FALSE(std::ranges::equal(prepared[0]->O, prepared[1]->O));
  EXPECT_TRUE(std::ranges::equal(prepared[0]->U, prepared[1]->U));
  PDDocClose(doc);
}

// An update to a file whose encryption stays writes no Encrypt dictionary of its own (from
// revision 5 on, its /Perms is drawn afresh).
TEST_F(Encryption, AnUpdateLeavesAnUnchangedEncryptDictionaryAlone) {
  // Revisions 2 to 4 have no /Perms that would have to be renewed, so an update has no reason to
  // repeat the dictionary.
  for (const int32_t revision : {2, 3, 4}) {
    SCOPED_TRACE(revision);
    const std::string first = Encrypted(revision);
    const size_t before = ReadFile(first).size();
    PDDoc doc = OpenWith(first, "owner");
    SetInfo(doc, "Title", "changed");
    // Cuts off the length of the first file, so that the searches see the appended part alone; the
    // original does contain /Standard.
    const std::string update = ReadFile(Save(doc, kPDSaveForceIncremental)).substr(before);
    EXPECT_NE(update.find("/Info"), std::string::npos);
    EXPECT_EQ(update.find("/Standard"), std::string::npos);
    PDDocClose(doc);
  }
}

// A file that keeps its streams and strings in the clear, by naming the Identity filter or no
// filter at all, keeps them so when it is saved again under the same security, in full or as an
// update. /O and /U are those of the owner password "owner", no user password and /P -4.
TEST_F(Encryption, ASaveKeepsWhatTheFileLeftInTheClear) {
  // /O, /U and /P hold only together with the /ID given below, because revision 4 mixes the first
  // identifier into its key and its user entry. Changing one of them alone makes the file
  // impossible to open. /CF defines a working filter that neither string of defaults uses.
  const std::string kEncrypt =
      "/Encrypt<</Filter/Standard/V 4/R 4/Length 128/P -4"
      "/O<566fa873ee33c797cd3b904fdadf814afa34df9a38f6ed41b984e2c6da2aa6f5>"
      "/U<d1c2484f294b649affa168babbf12a5300000000000000000000000000000000>"
      "/CF<</StdCF<</CFM/V2/Length 16/AuthEvent/DocOpen>>>>";
  for (const char* defaults : {"/StmF/Identity/StrF/Identity", ""}) {
    for (const PDSaveFlags flags : {kPDSaveFull, kPDSaveIncremental}) {
      SCOPED_TRACE(std::string(defaults) + (flags == kPDSaveFull ? " full" : " update"));
      const std::string original = MakePdf(
          {"<</Pages 2 0 R/S(plain string)/Data 4 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
           "<</Type/Page/Parent 2 0 R/MediaBox[0 0 1 1]>>", StreamObject("", "plain data")},
          kEncrypt + defaults + ">>/ID[<30313233343536373839616263646566><00>]");
      PDDoc doc = OpenWith(Write(original), nullptr);
      SetInfo(doc, "Title", "changed");
      const std::string path = Save(doc, flags);
      PDDocClose(doc);
      const std::string saved = ReadFile(path);
      // The update must keep the original bytes in front; the full save must not.
      EXPECT_EQ(saved.starts_with(original), flags == kPDSaveIncremental);
      for (const char* clear : {"plain string", "plain data", "changed"})
        EXPECT_NE(saved.find(clear), std::string::npos) << clear;
      // A second reader has to agree that neither streams nor strings are enciphered, so the
      // dictionary says the same as the data.
      const CommandResult shown = RunCommand("qpdf --show-encryption " + path + " 2>&1");
      EXPECT_NE(shown.output.find("stream encryption method: none"), std::string::npos);
      EXPECT_NE(shown.output.find("string encryption method: none"), std::string::npos);
      // New security is the host's choice: it enciphers everything.
      PDDoc reopened = OpenWith(path, nullptr);
      EXPECT_EQ(reopened->catalog.FindString("S"), "plain string");
      EXPECT_EQ(AsChars(reopened->catalog.FindStream("Data").ReadAll()), "plain data");
      // The file opens without a password, but new security may be set only with the owner's
      // rights.
      EXPECT_EQ(PDDocAuthorize(reopened, kPDPermSecure, const_cast<char*>("owner")), kPDPermSecure);
      PDDocSetNewSecurityData(reopened, NewData(reopened, 4, UINT32_MAX));
      const std::string enciphered = ReadFile(Save(reopened));
      PDDocClose(reopened);
      // The name Identity must be gone too: if it stayed, the new file would still exempt data
      // from its encryption.
      for (const char* clear : {"plain string", "plain data", "/Identity"})
        EXPECT_EQ(enciphered.find(clear), std::string::npos) << clear;
    }
  }
}

// Another writer may leave an encrypted stream with no bytes at all, not even an IV. Other readers
// read it as empty, and so do we: the document saves, the stream enciphered like any other.
TEST_F(Encryption, AnAesStreamWithNoBytesAtAllReadsAsEmptyAndSaves) {
  // Finds the contents of the first page from the catalog, so it works for the original, the
  // emptied and the saved document alike.
  const auto contents = [](PDDoc doc) {
    return doc->catalog.FindDict("Pages").FindArray("Kids")[0].AsDict().FindStream("Contents");
  };
  for (const int32_t revision : {4, 6}) {
    SCOPED_TRACE(revision);
    PDDoc doc = Open(OnePagePdf("/MediaBox[0 0 10 10]", "0 0 m S"));
    // The extra key is a mark by which the stream is found in the saved file.
    contents(doc).PutBool("Emptied", true);
    PDDocSetNewSecurityData(doc, NewData(doc, revision, UINT32_MAX));
    std::string file = ReadFile(Save(doc));
    PDDocClose(doc);
    // Every offset stays: the length and the data give way to spaces.
    std::smatch found;
    // Expects /Length directly in front of the mark and the data right after the line end. It thus
    // depends on how the library writes a stream's dictionary, and stops the test if that changes.
    ASSERT_TRUE(
        std::regex_search(file, found, std::regex("/Length (\\d+)/Emptied true>>stream\r\n")));
    const size_t length = std::stoul(found[1]);
    const size_t data = found.position(0) + found.length(0);
    const std::string end = "\r\nendstream";
    ASSERT_EQ(file.compare(data + length, end.size(), end), 0);
    // Moves the end of the stream up to its beginning and puts as many spaces behind it as there
    // were bytes of data, so the file stays equally long.
    file.replace(data, length + end.size(), end + std::string(length, ' '));
    // Writes the length 0 in the same width: 48 would become a 0 and one space.
    file.replace(found.position(1), found.length(1), "0" + std::string(found.length(1) - 1, ' '));
    const std::string emptied = Write(file);
    // Makes sure that the edit left a file which another reader accepts; otherwise a failure below
    // would say nothing about empty streams.
    ASSERT_NE(
        RunCommand("qpdf --password=user --check " + emptied).output.find("No syntax or stream"),
        std::string::npos);

    PDDoc reopened = OpenWith(emptied, "user");
    // Starts as true, so the read has to clear it.
    bool damaged = true;
    EXPECT_EQ(contents(reopened).ReadAll(kCosOpenFiltered, &damaged), Bytes());
    EXPECT_FALSE(damaged);
    SetInfo(reopened, "Title", "changed");
    const std::string saved = Save(reopened);
    PDDocClose(reopened);
    EXPECT_NE(
        RunCommand("qpdf --password=user --check " + saved).output.find("No syntax or stream"),
        std::string::npos);
    PDDoc again = OpenWith(saved, "user");
    EXPECT_EQ(GetInfo(again, "Title"), "changed");
    EXPECT_EQ(contents(again).ReadAll(), Bytes());
    PDDocClose(again);
  }
}

// The handler reads the key length of an Encrypt dictionary in whole bytes, and refuses what it
// cannot read with the codes of its own.
TEST_F(Encryption, TheStandardHandlerReadsKeyLengthsAndRefusesWhatItCannotRead) {
  PDDoc doc = Open(Sample());
  // Gives the handler a dictionary directly, past the checks made on opening a file, so the codes
  // are those of the handler itself. The returned pointer frees the data.
  const auto read = [&](int32_t revision, int32_t version, int32_t bits) {
    const CosDict dict = CosDict::New(doc->cos, {{atoms::R, CosValue::Int(revision)},
                                                 {atoms::V, CosValue::Int(version)},
                                                 {atoms::Length, CosValue::Int(bits)}});
    return StdDataPtr(static_cast<StdSecurityData*>(StandardHandler().makeSecurityData(doc, dict)));
  };
  // 44 bits are five and a half bytes and are rounded down to 5. The 32 bits tried below make 4
  // bytes, less than the 5 that are the minimum.
  EXPECT_EQ(read(3, 2, 44)->keyLength, 5);
  EXPECT_EQ(read(3, 2, 128)->keyLength, 16);
  EXPECT_RAISES(kErrBadEncryptDictClass2, read(3, 2, 32));
  // A version that is too new and a revision that is too new get the same code here, while
  // revision 0 counts as something that cannot be deciphered.
  EXPECT_RAISES(kErrNeedsNewerVersionClass2, read(6, 6, 256));
  EXPECT_RAISES(kErrNeedsNewerVersionClass2, read(7, 2, 128));
  EXPECT_RAISES(kErrCannotDecrypt, read(0, 2, 128));
  PDDocClose(doc);
}

}  // namespace
}  // namespace zolf::test
