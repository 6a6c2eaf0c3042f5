// Reading a stream's data: its source, then decryption, then its filters.
#include <algorithm>

#include "cos/streams/filters.h"
#include "cos/streams/standard_filters.h"
#include "cos/streams/stream_access.h"
#include "cos/streams/stream_source.h"
#include "io/files/path_name.h"
#include "io/streams/file_streams.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "zolf/file_sys.h"

namespace zolf {
namespace {

bool Decrypts(CosStreamOpenMode mode) { return mode != kCosOpenRaw && mode != kCosOpenOwnRaw; }

bool Decodes(CosStreamOpenMode mode) {
  return mode == kCosOpenFiltered || mode == kCosOpenOwnFiltered;
}

// Relies on the order of the modes: the "Own" ones start at kCosOpenOwnRaw and read the stream's
// own bytes even where /F names a file.
bool ReadsExternalFile(CosDict dict, CosStreamOpenMode mode) {
  return mode < kCosOpenOwnRaw && dict.Has(atoms::F);
}

// A file from anywhere can name any path, so the host must agree to each.
StmPtr OpenExternalFile(CosDoc doc, CosValue spec) {
  const CosGlobals& globals = doc->globals;
  KSFileSys file_sys = nullptr;
  KSPathName path = nullptr;
  // Without a resolver the path stays null, and the file counts as not found.
  if (globals.resolve_file_spec) globals.resolve_file_spec(spec, &file_sys, &path);
  Require(path != nullptr, kErrFileNotFound);
  // Holds both by reference, so it releases whatever path is there at the end, even if the
  // permission callback has put in another.
  ScopeExit release([&] { KSFileSysReleasePathName(file_sys, path); });

  // No callback means no permission. The file system is looked at only after the call, which may
  // have replaced it; files of PackageFS need no consent.
  const bool permitted =
      globals.permit_external_file && globals.permit_external_file(doc, &file_sys, &path);
  Require(permitted || KSFileSysGetFileSysName(file_sys) == atoms::PackageFS, kErrFileAccessDenied);
  KSFile file = nullptr;
  RaiseIfError(KSFileSysOpenFile(file_sys, path, kKSFileRead, &file));
  // Closes the file only if making the reader fails. After that the reader owns it, and closing
  // here as well would close it twice.
  ScopeExit close([&] { KSFileClose(file); });
  StmPtr reader = OpenFileReader(file, {.buffer_size = kLargeStreamBuffer, .owns_file = true});
  close.Dismiss();
  return reader;
}

StmPtr OpenInFile(Stored stream, bool decrypt) {
  const StreamBody& body = *stream->stream;
  StmPtr reader = OpenFileReader(
      body.file,
      {.start = body.position, .length = body.length, .buffer_size = kLargeStreamBuffer});
  CosBacking* backing = stream.doc->backing.get();
  // Cross-reference streams and the encryption dictionary itself are stored unencrypted even in an
  // encrypted document, so decrypting them would spoil them.
  const bool encrypted = backing && backing->crypt.cipher && !stream->Has(CosBody::kXrefStream) &&
                         stream.obj != backing->crypt.encrypt_dict;
  if (!decrypt || !encrypted) return reader;
  return backing->crypt.cipher->OpenDecrypter(backing->NumberOf(stream.obj), body.dict,
                                              std::move(reader), body.length);
}

// Compressing twice serves only to make a small file expand without bound.
void RefuseRepeatedCompression(CosArray filters) {
  if (filters.size() < 2) return;
  for (const KSAtom name :
       {atoms::LZWDecode, atoms::DCTDecode, atoms::CCITTFaxDecode, atoms::RunLengthDecode,
        atoms::FlateDecode, atoms::JBIG2Decode, atoms::JPXDecode}) {
    // Counts by name: two FlateDecode entries raise, while ASCII85Decode followed by FlateDecode
    // passes.
    const auto is_it = [name](CosValue filter) { return filter.IsName(name); };
    Require(std::count_if(filters.begin(), filters.end(), is_it) <= 1, kErrCosTooComplex);
  }
}

// Damage still leaves data worth having. Other failures say nothing about the data.
bool IsDamage(KSErrorCode error) {
  // Raised rather than reported as damage, since the same data may well be read in full at another
  // try.
  if (error == kErrBytesNotReady || error == kErrNoMemory) Raise(error);
  return error != kNoError;
}

// Hands the reader's error back instead of raising it, so that `data` keeps what was read before
// the damage.
KSErrorCode ReadToEnd(CosStream stream, CosStreamOpenMode mode, Bytes& data, size_t limit) {
  const StmPtr reader = CosStreamOpenInternal(stream, mode);
  reader->ReadAll(data, limit);
  return reader->error();
}

// The commonest kind of stream by far, and quicker to decode in one piece.
bool IsPlainFlate(CosStream stream, CosStreamOpenMode mode) {
  // Anything that needs more than one inflation of the stream's own encoded bytes, such as an
  // external file or an array of parameters, takes the general way.
  return Decodes(mode) && stream.HasName(atoms::Filter, atoms::FlateDecode) &&
         !stream.Has(atoms::F) && !stream.Has(atoms::DP) && !CosStreamIsReference(stream) &&
         !stream.Get(atoms::DecodeParms).IsArray();
}

}  // namespace

StmPtr CosStreamOpenInternal(CosObj obj, CosStreamOpenMode mode) {
  Require(mode >= kCosOpenRaw && mode <= kCosOpenOwnFiltered);
  // Must come before the body is used: it settles the true length, which OpenInFile gives to the
  // reader and to the decrypter.
  const Stored stream = ExpectVerifiedStream(obj);
  const HeldBody held(stream);
  const StreamBody& body = *stream->stream;
  const CosDict dict = body.dict;
  Require(dict, kErrInvalidObject);
  if (ReadsExternalFile(dict, mode)) {
    StmPtr file = OpenExternalFile(stream.doc, dict.Get(atoms::F));
    return Decodes(mode) ? CosOpenExternalDecodeChain(std::move(file), dict, stream.obj)
                         : std::move(file);
  }

  Require(body.bytes || body.file, kErrInvalidObject);
  // Bytes held outside the file are already decrypted, so the mode matters only when reading from
  // the file.
  StmPtr source = body.bytes ? body.bytes->Open() : OpenInFile(stream, Decrypts(mode));
  if (Decodes(mode)) {
    RefuseRepeatedCompression(dict.Get(atoms::Filter));
    return body.held_decoded
               ? std::move(source)
               : CosOpenDecodeChain(std::move(source), dict, FilterKeys::kFull, stream.obj);
  }
  if (!body.held_decoded || !dict.Has(atoms::Filter)) return source;
  // The caller wants encoded data but the reference holds them decoded, so they are encoded in
  // full at each such opening.
  return KeepEncoded(*source, dict, body.encode_params.get())->Open();
}

// One more than is allowed, so that a read stopped by this limit can be told from data that fit
// exactly.
constexpr size_t kTooManyBytes = limits::kWholeStreamBytes + 1;

Bytes CosStream::ReadAll(CosStreamOpenMode mode, bool* damaged) const {
  constexpr size_t kTooMany = kTooManyBytes;
  Bytes data;
  bool found_damage = false;
  if (IsPlainFlate(*this, mode)) {
    const PredictorParams prediction = ReadFlateParams(Get(atoms::DecodeParms)).prediction;
    // This inner call does not decode, so it takes the other branch and goes no deeper. Damage in
    // the encoded bytes counts for the result too.
    const Bytes encoded = ReadAll(kCosOpenOwnUnfiltered, &found_damage);
    found_damage |= IsDamage(
        Inflate(encoded, data, prediction, 0, kTooMany, ReportWrongFlateCheck(Doc(), handle())));
  } else {
    found_damage = IsDamage(ReadToEnd(*this, mode, data, kTooMany));
  }
  Require(data.size() < kTooMany, kErrTooComplex);
  // A caller that passes no pointer gets the data that could be saved, without word of the damage.
  if (damaged) *damaged = found_damage;
  return data;
}

// The first half of what ReadAll does for plain Flate. It needs the document, while
// DecodePlainFlate works on the returned data alone.
std::optional<PlainFlateData> CosStreamReadPlainFlate(CosStream stream) {
  if (!IsPlainFlate(stream, kCosOpenFiltered)) return std::nullopt;
  PlainFlateData data{.prediction = ReadFlateParams(stream.Get(atoms::DecodeParms)).prediction};
  data.encoded = stream.ReadAll(kCosOpenOwnUnfiltered);
  return data;
}

std::optional<Bytes> DecodePlainFlate(const PlainFlateData& data, bool& wrong_check, size_t most) {
  Bytes decoded;
  // Asks for one byte too many: with `most` at 1000, a result of 1001 bytes shows that the data
  // are too long, and nothing is returned. Damaged data still give what could be decoded.
  IsDamage(Inflate(data.encoded, decoded, data.prediction, 0, most + 1,
                   [&wrong_check] { wrong_check = true; }));
  if (decoded.size() > most) return std::nullopt;
  return decoded;
}

size_t CosStream::ReadStart(std::span<uint8_t> buffer) const {
  const StmPtr reader = CosStreamOpenInternal(obj_);
  const size_t count = reader->Read(buffer);
  // Damage is let pass, and the count says how much of the buffer is good; missing bytes or memory
  // still raise.
  IsDamage(reader->error());
  return count;
}

}  // namespace zolf

KSStm CosStreamOpenStm(CosObj stream, CosStreamOpenMode mode) {
  // The caller owns the returned stream and must close it.
  return zolf::Guard([&] { return zolf::CosStreamOpenInternal(stream, mode).release(); });
}
