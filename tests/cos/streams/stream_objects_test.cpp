/*
 * Exercises stream objects from creation to reading: data put in from memory, a file or a
 * background worker must come out again raw or decoded, and unusable lengths, filters or
 * parameters must raise a particular error. Typically a test builds a filter dictionary with
 * Filtered, makes a stream with CosStream::New, which encodes, or NewEncoded, which does not, and
 * reads it back with Read. Tests of pending and mended data also go through FindRecord to the
 * stream's record, to set up a state or to check that it was left alone.
 */
#include <functional>

#include "cos/new_document.h"
#include "cos/objects/body_access.h"
#include "cos/objects/document.h"
#include "cos/objects/stream_body.h"
#include "cos/streams/content_tokens.h"
#include "cos/streams/filters.h"
#include "cos/streams/stream_access.h"
#include "io/files/file.h"
#include "io/streams/memory_streams.h"
#include "support/files.h"
#include "zolf/file_sys.h"

namespace zolf::test {
namespace {

// Helpers shared by the tests below, on top of the fixture that supplies the document and the
// short object builders.
class CosStreams : public NewDocument {
 protected:
  static std::string Read(CosStream stream, CosStreamOpenMode mode = kCosOpenFiltered) {
    return std::string(AsChars(stream.ReadAll(mode)));
  }
  // Takes over the reader it is given, so a test that still needs its own handle passes Share()
  // instead.
  static std::string Drain(StmPtr reader) {
    Bytes data;
    reader->ReadAll(data);
    return std::string(AsChars(data));
  }
  // With params left out, DecodeParms is given a null value, which in PDF means the same as having
  // no such entry.
  CosDict Filtered(CosValue filter, CosValue params = {}) {
    return Dict({{atoms::Filter, filter}, {atoms::DecodeParms, params}});
  }

  // A stream whose data starts at the start of the file.
  CosStream InFile(const File& file, CosValue length) {
    // The object is declared first and then filled with a body that points at the file. Only the
    // raw pointer is handed over, so callers keep the File until their last read; a temporary File
    // lasts to the end of the full expression, which is enough for a read made in that same
    // expression.
    const CosObj stream = CosDeclareIndirect(doc);
    CosFillIndirectStream(stream, Dict({{atoms::Length, length}}), {.file = file.get()});
    return stream;
  }
  static File FileOf(std::string_view contents) {
    File file = File::Temporary(KSGetRamFileSys());
    WriteFileAt(file.get(), 0, AsBytes(contents));
    return file;
  }
};

TEST_F(CosStreams, DataOfAnySizeComesBackThroughEachFilter) {
  const KSAtom filters[] = {atoms::FlateDecode, atoms::LZW, atoms::A85, atoms::AHx, atoms::RL};
  for (const size_t size : {0, 5, 200'000}) {
    // The sizes are lower bounds, because whole numbers are appended: for 5 the string grows as 0,
    // 1, 4, 9, 16 and ends as "014916", 6 bytes. For 0 the loop never runs, which covers empty
    // data.
    std::string data;
    while (data.size() < size) data += std::to_string(data.size() * data.size());
    CosArray all = Array();
    for (const KSAtom filter : filters) {
      all.Append(Name(filter));
      const CosStream stream = CosStream::New(doc, data, Filtered(Name(filter)));
      EXPECT_EQ(Read(stream), data);
      EXPECT_EQ(Read(stream, kCosOpenRaw).size(), CosStreamLength(stream));
    }
    // By now the array holds all five filters, so this is one chain through every one of them.
    EXPECT_EQ(Read(CosStream::New(doc, data, Filtered(all))), data);
  }
}

// Data that are compressed in one piece are read whole and nothing else is; what a worker stores
// for them, in the background or not, is what the plain setter stores, and the first look at the
// stream's dictionary finds their /Length.
TEST_F(CosStreams, DataCompressedWholeAreStoredAsThePlainSetterStoresThem) {
  std::string data;
  while (data.size() < 100'000) data += std::to_string(data.size() * 7919);
  const CosStream plain = CosStream::New(doc, "", Filtered(Name(atoms::FlateDecode)));
  const StmPtr plain_source = OpenMemoryReader(AsBytes(data));
  CosStreamSetData(plain, plain_source.get(), -1, true, plain.Attributes(), {}, -1);
  for (const bool in_background : {false, true}) {
    const CosStream stream = CosStream::New(doc, "", Filtered(Name(atoms::FlateDecode)));
    const StmPtr source = OpenMemoryReader(AsBytes(data));
    std::optional<Bytes> whole = CosStreamReadForDeflate(stream, *source);
    ASSERT_TRUE(whole);
    EXPECT_EQ(AsChars(*whole), data);
    CosStreamSetDeflated(stream, std::move(*whole), in_background);
    // This look at the dictionary has to stay ahead of the reads below. A read would wait for the
    // worker's bytes itself, and the check would no longer show that asking for Length alone is
    // enough.
    EXPECT_EQ(stream.FindInt(atoms::Length), plain.FindInt(atoms::Length));
    EXPECT_EQ(Read(stream, kCosOpenRaw), Read(plain, kCosOpenRaw));
    EXPECT_EQ(Read(stream), data);
  }
  const CosStream hex = CosStream::New(doc, "", Filtered(Name(atoms::AHx)));
  const StmPtr source = OpenMemoryReader(AsBytes(data));
  // A stream whose filter is not Flate yields no buffer, and the source stays at 0, so the same
  // reader could still be given to the plain setter.
  EXPECT_FALSE(CosStreamReadForDeflate(hex, *source));
  EXPECT_EQ(source->Tell(), 0);
}

// Many streams compressed in the background keep only a few workers' data pending, and each
// finds its bytes when it is looked at, or is destroyed, or its document closed, while they are
// being made.
TEST_F(CosStreams, StreamsCompressedInTheBackgroundEachGetTheirOwnBytes) {
  Vector<std::pair<CosStream, std::string>> made;
  for (int i = 0; i < 12; ++i) {
    // Each stream is 6 MiB of its own letter, 'a' to 'l', with its number at the end, so bytes
    // that reached the wrong stream would show at both ends of the data.
    std::string data(6 << 20, static_cast<char>('a' + i));
    data += std::to_string(i);
    const CosStream stream = CosStream::New(doc, "", Filtered(Name(atoms::FlateDecode)));
    const StmPtr source = OpenMemoryReader(AsBytes(data));
    CosStreamSetDeflated(stream, *CosStreamReadForDeflate(stream, *source), true);
    made.emplace_back(stream, std::move(data));
  }
  // The newest stream is the likeliest to be still in the making, so it is the one destroyed. It
  // leaves the list as well, because the loop below reads everything that is left there.
  CosObjDestroy(made.back().first);
  made.pop_back();
  for (const auto& [stream, data] : made) {
    EXPECT_EQ(Read(stream), data);
    EXPECT_EQ(CosStreamLength64(stream), static_cast<int64_t>(Read(stream, kCosOpenRaw).size()));
  }
  // Nothing looks at this stream again, so its bytes may still be in the making when the test ends
  // and the document is closed.
  const CosStream left = CosStream::New(doc, "", Filtered(Name(atoms::FlateDecode)));
  const StmPtr source = OpenMemoryReader(AsBytes(made.front().second));
  CosStreamSetDeflated(left, *CosStreamReadForDeflate(left, *source), true);
}

// Bytes that a worker failed to make leave the stream raising at each look, never empty.
TEST_F(CosStreams, AStreamWhoseBytesFailedToBeMadeRaisesAtEachLook) {
  // Stands in for a worker's result that could not be made: asking for the bytes raises instead of
  // returning them.
  struct Failing final : PendingBytes {
    Failing() : PendingBytes(4) {}
    Ref<StreamBytes> Take() override { Raise(kErrNoMemory); }
  };
  const CosStream stream = CosStream::New(doc, "", Filtered(Name(atoms::FlateDecode)));
  const Stored record = FindRecord(stream);
  // Puts the stream by hand into the state of one whose data are still being made. That state has
  // two halves, the pending object and the flag in the record, and both are set here.
  record->stream->pending = std::make_unique<Failing>();
  record->Set(CosBody::kDataPending, true);
  // One look would not do: a first failure that also cleared the pending state would raise once
  // and then let the second look find an empty stream.
  for (int look = 0; look < 2; ++look) {
    EXPECT_EQ(Try([&] { Read(stream, kCosOpenRaw); }), kErrNoMemory);
  }
  // Destroying the stream while its bytes are still pending must not raise either, since an
  // exception here would fail the test.
  CosObjDestroy(stream);
}

// Waiting for an older stream to keep the pending data in bounds does not hand its failure to the
// stream that is being given its data.
TEST_F(CosStreams, AnOlderStreamsFailureStaysWithIt) {
  struct Failing final : PendingBytes {
    Failing() : PendingBytes(uint64_t{100} << 20) {}
    Ref<StreamBytes> Take() override { Raise(kErrNoMemory); }
  };
  const CosStream older = CosStream::New(doc, "", Filtered(Name(atoms::FlateDecode)));
  const Stored record = FindRecord(older);
  record->stream->pending = std::make_unique<Failing>();
  record->Set(CosBody::kDataPending, true);
  // The setter for the newer stream finds older ones to wait for in this list. Together with the
  // 100 << 20 bytes announced above, the entry makes it wait for a stream that can only fail.
  doc->pending_streams.push_back(older);
  const CosStream newer = CosStream::New(doc, "", Filtered(Name(atoms::FlateDecode)));
  const StmPtr source = OpenMemoryReader(AsBytes(std::string_view("some bytes")));
  EXPECT_EQ(
      Try([&] { CosStreamSetDeflated(newer, *CosStreamReadForDeflate(newer, *source), true); }),
      kNoError);
  EXPECT_EQ(Read(newer), "some bytes");
  EXPECT_EQ(Try([&] { Read(older, kCosOpenRaw); }), kErrNoMemory);
  CosObjDestroy(older);
}

TEST_F(CosStreams, OneFilterTakesItsParametersInEitherForm) {
  // A lambda, so that each use gets a new dictionary to put into a container of its own. Predictor
  // 12 with 2 columns codes "abcd" as two PNG rows, each with a leading tag byte, so 6 bytes are
  // deflated. A reader that missed the parameters would return those 6 bytes and not "abcd".
  const auto params = [&] { return Dict({{atoms::Predictor, Int(12)}, {atoms::Columns, Int(2)}}); };
  const CosValue flate = Name(atoms::FlateDecode);
  const Bytes encoded = CosStream::New(doc, "abcd", Filtered(flate, params())).ReadAll(kCosOpenRaw);
  const auto read = [&](CosDict dict) { return Read(CosStream::NewEncoded(doc, encoded, dict)); };
  EXPECT_EQ(read(Filtered(Array({flate}), params())), "abcd");
  EXPECT_EQ(read(Filtered(flate, Array({params()}))), "abcd");
  // With two filters, one dictionary does not say which of them it belongs to, so an array is
  // required.
  EXPECT_RAISES(kErrExpectedArray, read(Filtered(Array({flate, Name(atoms::RL)}), params())));
  EXPECT_RAISES(kErrCosTooComplex, read(Filtered(Array({flate, flate}))));
  EXPECT_RAISES(kErrNoDecodeFilter, read(Filtered(Name(atoms::Page))));
}

TEST_F(CosStreams, OnlyTheFirstFilterHearsTheLengthAndOnlyTheLastTheImageSize) {
  // Static, because the spy's lambda must convert to a plain function pointer and so can capture
  // nothing. It is cleared first since a static keeps its text if the test is repeated in one
  // process.
  static std::string heard;
  heard.clear();
  const CosFilterRec spy = {atoms::Page,
                            [](StmPtr base, CosValue, const CosFilterContext& context) {
                              heard += std::to_string(context.encoded_length) + "," +
                                       std::to_string(context.image_width) + "x" +
                                       std::to_string(context.image_height) + " ";
                              return base;
                            }};
  CosRegisterFilter(&spy);
  EXPECT_RAISES(kErrDuplicateFilter, CosRegisterFilter(&spy));
  const CosArray twice = Array({Name(atoms::Page), Name(atoms::Page)});
  CosDict image = Filtered(twice);
  image.PutInt(atoms::Width, 7);
  image.PutInt(atoms::Height, 5);
  Read(CosStream::NewEncoded(doc, AsBytes("abc"), image));
  // The first filter hears the 3 encoded bytes and no size. The second hears the size, 7 x 5, and
  // a length of 0, because how much the first one will give is not known in advance.
  EXPECT_EQ(heard, "3,0x0 0,7x5 ");

  // Inline images abbreviate the keys; a size that is no size is not told.
  heard.clear();
  CosDict inline_image = Filtered(Name(atoms::Page));
  inline_image.PutInt(atoms::W, 7);
  inline_image.PutInt(atoms::H, -5);
  const StmPtr data = OpenMemoryReader(AsBytes("abc"));
  CosOpenDecodeChain(data.Share(), inline_image, FilterKeys::kAbbreviated);
  inline_image.PutInt(atoms::H, 5);
  CosOpenDecodeChain(data.Share(), inline_image, FilterKeys::kAbbreviated);
  // Without the abbreviated keys, W and H are not looked up, so the same dictionary that gave 7x5
  // just before now gives 0x0. A single filter is both first and last, so it would hear a size if
  // there were one.
  CosOpenDecodeChain(data.Share(), inline_image);
  EXPECT_EQ(heard, "0,7x0 0,7x5 0,0x0 ");
}

TEST_F(CosStreams, LengthsFiltersAndCryptNamesAtTheirEdges) {
  const CosStream stream = CosStream::New(doc, "ab", Dict());
  // 0x80000000 is 2147483648, one more than a signed 32-bit integer can hold, so the narrow query
  // must raise where the 64-bit one answers.
  stream.Attributes().Put(atoms::Length, CosNewInteger64(doc, false, 0x80000000LL));
  EXPECT_RAISES(kErrNumberOutOfRange, CosStreamLength(stream));
  EXPECT_EQ(CosStreamLength64(stream), 0x80000000LL);

  const auto twice = [&](KSAtom filter) { return Filtered(Array({Name(filter), Name(filter)})); };
  const CosStream flate = CosStream::New(doc, "abc", twice(atoms::FlateDecode));
  // Making the stream and reading it undecoded are allowed; only decoding through Flate twice is
  // refused. The limit is not on repeated filters as such, as the pair of AHx filters below
  // decodes normally.
  EXPECT_NO_THROW(Read(flate, kCosOpenUnfiltered));
  EXPECT_RAISES(kErrCosTooComplex, Read(flate));
  EXPECT_EQ(Read(CosStream::New(doc, "abc", twice(atoms::AHx))), "abc");

  // In a document in the clear the identity crypt filter passes its data through; a filter that
  // the document does not define, with no handler to allow it, is refused both ways. Parameters
  // must still name a filter.
  const CosValue crypt = Name(atoms::Crypt);
  for (const CosValue params : {CosValue(), Name(atoms::Identity)}) {
    EXPECT_EQ(Read(CosStream::New(doc, "plain", Filtered(crypt, params))), "plain");
  }
  // Functions rather than values, because each form is used twice in the loop and every use needs
  // a new object for its own dictionary. The crypt filter is named once directly and once by the
  // Name entry of a dictionary.
  const std::function<CosValue()> named[] = {[&] { return Name(atoms::StdCF); },
                                             [&] {
                                               return Dict({{atoms::Name, Name(atoms::StdCF)}});
                                             }};
  for (const auto& params : named) {
    EXPECT_RAISES(kErrNotPermitted, CosStream::New(doc, "plain", Filtered(crypt, params())));
    EXPECT_RAISES(kErrNotPermitted,
                  Read(CosStream::NewEncoded(doc, AsBytes("plain"), Filtered(crypt, params()))));
  }
  const std::function<CosValue()> unnamed[] = {[&] { return Dict(); }, [&] { return Int(5); },
                                               [&] { return Array({Dict()}); }};
  for (const auto& params : unnamed) {
    EXPECT_RAISES(kErrBadParameter, CosStream::New(doc, "plain", Filtered(crypt, params())));
    EXPECT_RAISES(kErrBadParameter,
                  Read(CosStream::NewEncoded(doc, AsBytes("plain"), Filtered(crypt, params()))));
  }

  // A length beyond 32 bits is not told to a filter, and two of them cannot do without it.
  const auto too_long = [&](CosValue filters) {
    const CosStream stream = CosStream::New(doc, "plain", Filtered(filters));
    // The length is put in only after New has encoded the data, so it affects reading alone. Cut
    // to 32 bits, 5000000576 would become 705033280, a believable but false length, which is why
    // it must be refused or withheld and not truncated.
    stream.Attributes().Put(atoms::Length, CosNewInteger64(doc, false, 5000000576LL));
    return stream;
  };
  EXPECT_RAISES(kErrFileTooBig, Read(too_long(Name(atoms::JBIG2Decode))));
  EXPECT_RAISES(kErrFileTooBig, Read(too_long(Array({Name(atoms::Crypt)}))));
  EXPECT_EQ(Read(too_long(Name(atoms::AHx))), "plain");
}

// A decoder that refuses its data says so as its filter's error; it is not short of memory.
TEST_F(CosStreams, DataThatTheDctDecoderRefusesGiveItsReason) {
  const StmPtr source = OpenMemoryReader(AsBytes("no image at all"));
  // The bytes are stored as already encoded, so creating the stream succeeds and the decoder first
  // sees them in Read.
  const CosStream stream =
      CosNewStream(doc, true, source.get(), 0, false, Filtered(Name(atoms::DCTDecode)), {}, 15);
  EXPECT_RAISES(kErrJpegFilter, Read(stream));
}

TEST_F(CosStreams, ARefusalLeavesNoTrace) {
  const StmPtr source = OpenMemoryReader(AsBytes("0123"));
  const CosStream stream = CosNewStream(doc, true, source.get(), 1, false, {}, {}, 1);
  EXPECT_EQ(Read(stream), "123");
  const CosDict indirect = IndirectDict();
  // Counted after the indirect dictionary is made and compared again after the refusals, so an
  // object that a failed call left behind in the document would show up.
  const uint32_t objects = doc->indirect.live_count();
  const auto set = [&](CosObj dict, int32_t length) {
    CosStreamSetData(stream, source.get(), 0, true, dict, {}, length);
  };
  EXPECT_RAISES(kErrStreamTooShort, set({}, 5));
  EXPECT_RAISES(kErrExpectedDirect, set(indirect, 4));
  EXPECT_RAISES(kErrAlreadyContained, set(CosDict::New(CosDocCreate(0)), 4));
  EXPECT_RAISES(kErrStreamTooShort, CosNewStream(doc, true, source.get(), 0, true, {}, {}, 5));
  EXPECT_RAISES(kErrExpectedIndirect, CosNewStream(doc, false, source.get(), 0, true, {}, {}, 4));
  // Run-length coding takes a row length or nothing: anything else is the caller's mistake.
  for (const CosValue params : {Name(atoms::Page), CosValue::Real(4), CosValue(Dict())}) {
    const CosDict run_length = Filtered(Name(atoms::RunLengthDecode));
    EXPECT_RAISES(kErrBadParameter,
                  CosStreamSetData(stream, source.get(), 0, true, run_length, params, 4));
    EXPECT_RAISES(kErrBadParameter, CosNewStream(doc, true, source.get(), 0, true,
                                                 Filtered(Name(atoms::RL)), params, 4));
  }
  EXPECT_EQ(doc->indirect.live_count(), objects);

  // Opened before the data are replaced: this reader must go on giving the earlier data while a
  // new read of the stream gives the replacement.
  const StmPtr reader = CosStreamOpenInternal(stream);
  set(stream.Attributes(), 2);
  EXPECT_EQ(Read(stream), "01");
  EXPECT_EQ(Drain(reader.Share()), "123");
}

TEST_F(CosStreams, AReferenceIsEncodedOnlyWhenReadSo) {
  const StmPtr source = OpenMemoryReader(AsBytes("-abc-"));
  // Start 1 and length 3 pick "abc" out of "-abc-", so a dash in either result would mean the
  // range was not kept. A plain read gives the source bytes, while a raw one must show them in
  // hex, 616263.
  const CosStream stream =
      CosNewStream64(doc, true, source.get(), 1, true, Filtered(Name(atoms::AHx)), {}, 3, true);
  EXPECT_TRUE(CosStreamIsReference(stream));
  EXPECT_EQ(Read(stream), "abc");
  EXPECT_EQ(Read(stream, kCosOpenRaw).substr(0, 6), "616263");
}

TEST_F(CosStreams, AWrongLengthIsMendedWithoutChangingTheDocument) {
  const File file = FileOf("0123456789\nendstream endobj 2 0 obj stream\nxx\nendstream");
  // Lengths that are too short, too long, past the end of the file, negative or missing all lead
  // to a search for the first endstream, which leaves the newline before it in the data: 11 bytes.
  // A length of 10 is right, as only the line end stands between the data and endstream, and is
  // kept.
  for (const CosValue length : {Int(3), Int(30), Int(9999), Int(-1), CosValue(), Int(10)}) {
    const CosStream stream = InFile(file, length);
    const std::string expected = length == Int(10) ? "0123456789" : "0123456789\n";
    EXPECT_EQ(Read(stream, kCosOpenRaw), expected);
    EXPECT_EQ(stream.FindInt(atoms::Length), expected.size());
    // The mended Length is visible in the dictionary, yet the record must not count as changed, or
    // merely reading a file would make the document dirty.
    EXPECT_EQ(FindRecord(stream)->change_stamp, 0u);
  }
  EXPECT_FALSE(CosDocIsDirty(doc));
  // With no endstream to be found there is nothing to mend by, and the given length of 4 stands.
  EXPECT_EQ(Read(InFile(FileOf("0123456789"), Int(4))), "0123");
}

TEST_F(CosStreams, PrivateDataSurvivesItsFile) {
  const File file = FileOf("6162\nendstream");
  const CosStream stream = InFile(file, Int(4));
  stream.PutName(atoms::Filter, atoms::AHx);
  CosStreamPrivatise(stream, file.get());
  // Overwrites exactly the four bytes that the stream was made from, so a stream still reading the
  // file would give "zzzz". The raw read also shows that the private copy is of the encoded bytes,
  // not of "ab".
  WriteFileAt(file.get(), 0, AsBytes("zzzz"));
  EXPECT_EQ(Read(stream, kCosOpenRaw), "6162");
}

TEST_F(CosStreams, DataWaitingForASaveGoesToTheDiskUnchanged) {
  // 300 KiB of varied bytes, which hex coding at least doubles, so this stream is well above what
  // counts as small data below.
  std::string data(300 * 1024, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7919 % 251);
  const CosStream large = CosStream::New(doc, data, Filtered(Name(atoms::AHx)));
  const Bytes encoded = large.ReadAll(kCosOpenRaw);
  EXPECT_TRUE(CosStreamKeepOnDisk(large));
  EXPECT_FALSE(CosStreamKeepOnDisk(large));  // already there
  EXPECT_EQ(large.ReadAll(kCosOpenRaw), encoded);
  EXPECT_EQ(Read(large), data);
  // Small data, a caller's bytes and data in a file stay where they are.
  EXPECT_FALSE(CosStreamKeepOnDisk(CosStream::New(doc, "abc", Dict())));
  const StmPtr source = OpenMemoryReader(AsBytes(data));
  EXPECT_FALSE(CosStreamKeepOnDisk(
      CosNewStream64(doc, true, source.get(), 0, true, Dict(), {}, int64_t(data.size()), true)));
  EXPECT_FALSE(CosStreamKeepOnDisk(InFile(FileOf(data), Int(int64_t(data.size())))));
}

TEST_F(CosStreams, AnExternalFileNeedsPermission) {
  const TempFolder folder;
  WriteFile(folder / "data", "6162");
  const CosStream stream = CosStream::New(
      doc, "own", Dict({{atoms::F, Str(folder / "data")}, {atoms::FFilter, Name(atoms::AHx)}}));
  const auto resolve = [](CosObj spec, KSFileSys* file_sys, KSPathName* path) {
    // The name is destroyed when the callback returns, so the path is handed out as a copy.
    const PathName name = PathName::FromString(std::string(*CosValue(spec).AsString()).c_str());
    *file_sys = name.GetFileSys();
    *path = KSFileSysCopyPathName(*file_sys, name.GetKSPathName());
  };
  CosGlobalsInit(resolve, nullptr);
  // Has to come before the permission callback is set: with none, access to the external file is
  // refused. The stream's own data need no permission, as the next line shows.
  EXPECT_RAISES(kErrFileAccessDenied, Read(stream));
  EXPECT_EQ(Read(stream, kCosOpenOwnRaw), "own");
  CosSetExternalFilePermissionProc([](CosDoc, KSFileSys*, KSPathName*) -> KSBool { return true; });
  EXPECT_EQ(Read(stream), "ab");
}

TEST_F(CosStreams, ContentStreamsAreJoinedBySpaces) {
  const auto part = [&](std::string_view data) { return CosStream::New(doc, data); };
  // A space follows each stream that is not the last entry of the array. An empty stream still
  // gets its space, hence two here, while a null adds none; a null at the end leaves the space
  // after "B" standing.
  EXPECT_EQ(Drain(CosOpenMultiStreamReader(Array({part("A"), part(""), part("B")}))), "A  B");
  EXPECT_EQ(Drain(CosOpenMultiStreamReader(Array({part("A"), CosValue(), part("B")}))), "A B");
  EXPECT_EQ(Drain(CosOpenMultiStreamReader(Array({part("A"), part("B"), CosValue()}))), "A B ");
  // A part that is no stream is left out as a null one is.
  EXPECT_EQ(Drain(CosOpenMultiStreamReader(Array({part("A"), Int(5), Dict(), part("B")}))), "A B");
  EXPECT_EQ(Drain(CosOpenMultiStreamReader(Array())), "");
}

// A damaged part ends the reading with kErrFileIO after the bytes that it gave, wherever it is.
TEST_F(CosStreams, ContentStreamsEndAtADamagedOne) {
  const auto part = [&](std::string_view data) { return CosStream::New(doc, data); };
  const auto encoded = [&](std::string_view data, KSAtom filter) -> CosValue {
    return CosStream::NewEncoded(doc, AsBytes(data), Dict({{atoms::Filter, Name(filter)}}));
  };
  const CosValue bad_flate = encoded("xx", atoms::FlateDecode);
  // Decodes 41 and 42 to "AB" before it meets characters that are not hex digits, so this part
  // fails after giving some bytes, while the Flate one fails before giving any.
  const CosValue bad_hex = encoded("4142 zz", atoms::ASCIIHexDecode);
  struct Case {
    CosArray contents;
    std::string data;
  };
  const Case cases[] = {
      {Array({part("A"), bad_flate, part("B")}), "A "},
      {Array({bad_flate, part("B")}), ""},
      {Array({part("A"), part("B"), bad_flate}), "A B "},
      {Array({part("A"), bad_hex, part("B")}), "A AB"},
  };
  for (const auto& [contents, data] : cases) {
    SCOPED_TRACE(data);
    const StmPtr reader = CosOpenMultiStreamReader(contents);
    Bytes read;
    reader->ReadAll(read);
    EXPECT_EQ(AsChars(read), data);
    // ReadAll ends quietly at the damaged part, so the error has to be asked for; without that, a
    // caller could take the shortened data for the whole.
    EXPECT_EQ(reader->error(), kErrFileIO);
    EXPECT_FALSE(reader->Window().size());
  }
}

TEST_F(CosStreams, AnInlineImageStopsAtItsData) {
  const StmPtr content = OpenMemoryReader(AsBytes("/W 2 /D [1 0] /DP <</K -1>> /H 1 ID  x EI"));
  EXPECT_EQ(Describe(CosReadInlineImage(doc, content.get())), "<</W 2/D [1 0]/DP <</K -1>>/H 1>>");
  // One space after ID is consumed as the separator. The second belongs to the image data, so the
  // reader is left exactly at the first data byte.
  EXPECT_EQ(Drain(content.Share()), " x EI");
  // After the pair /W 1 the parser expects a key or ID, and the number 2 is neither.
  EXPECT_RAISES(kErrBadDictKey, CosReadInlineImage(doc, OpenMemoryReader(AsBytes("/W 1 2")).get()));
}

}  // namespace
}  // namespace zolf::test
