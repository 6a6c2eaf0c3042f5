// How the strings and streams of one file are decrypted and encrypted (ISO 32000-1, 7.6).
// cos/encryption/ implements it; the readers and writers only call it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "io/streams/stream.h"
#include "runtime/atoms.h"
#include "runtime/containers.h"
#include "runtime/memory.h"
#include "syntax/parsed_object.h"
#include "zolf/cos.h"

namespace zolf {

// `id` is the number, in that file, of the indirect object that holds the data. Callers leave out
// what is never encrypted: the encryption dictionary, cross-reference streams, and the members of
// object streams. All else, crypt filters included, is for the cipher to decide.
class CosCipher : public RefCounted {
 public:
  ~CosCipher() override = default;

  virtual String DecryptString(FileObjNumAndGen id, std::string_view bytes) = 0;
  virtual String EncryptString(FileObjNumAndGen id, std::string_view bytes) = 0;

  // The result owns the given byte stream, and may be that stream itself. `dict` is the stream's
  // dictionary, and `length` the number of bytes that `source` has.
  virtual StmPtr OpenDecrypter(FileObjNumAndGen id, CosObj dict, StmPtr source,
                               uint64_t length) = 0;
  virtual StmPtr OpenEncrypter(FileObjNumAndGen id, CosObj dict, StmPtr sink) = 0;

  // The whole of one stream's data, encrypted as OpenEncrypter would write it. Nothing when only
  // the stream form can do it, as for a security handler's own filter.
  virtual std::optional<Bytes> EncryptData(FileObjNumAndGen /*id*/, CosObj /*dict*/,
                                           ByteSpan /*data*/) {
    return std::nullopt;
  }
};

// The encryption of one file: the one that was read, or the one that the next save writes.
struct CosCryptParams {
  uint32_t version = 0;  // the /V of the encryption dictionary; 0 when not encrypted
  KSAtom stream_filter = atoms::Identity;
  KSAtom string_filter = atoms::Identity;
  CosObj encrypt_dict = 0;
  // Null until the key is known; data passes unchanged until then.
  Ref<CosCipher> cipher;
};

enum class CryptSide { kFile = 0, kNextSave = 1 };

// Any output may be null.
void CosDocGetDefaultCryptFilters(CosDoc doc, KSAtom* stream_filter, KSAtom* string_filter,
                                  uint32_t* version, CryptSide side);
void CosDocSetDefaultCryptFilters(CosDoc doc, KSAtom stream_filter, KSAtom string_filter,
                                  uint32_t version, CryptSide side);
bool CosDocStringsUseCryptFilter(CosDoc doc, CryptSide side);

// The crypt filter that a stream, or its dictionary, names for itself; KSAtomNull for none. Raises
// kErrBadParameter when the filter's parameters are neither a name nor a dictionary with /Name.
KSAtom CosStreamGetCryptFilter(CosObj stream);

// Raises unless the document's encryption, as read or for the next save, has the named crypt
// filter or the security handler allows it (kErrNotPermitted when nothing does, or when it has no
// key for it). Identity needs nothing.
void CosCryptRequireFilter(CosDoc doc, KSAtom name, bool for_writing);

// A security handler's own cipher for strings. Without `out` it returns the size that it needs.
using CosStringCryptProc = int32_t (*)(CosDoc doc, KSAtom filter, char* out, const char* in,
                                       int32_t out_size, int32_t in_size, uint32_t id_first,
                                       uint32_t id_second);
// Keeps the calling thread's pair in its CosGlobals.
void CosSetStringCryptProcs(CosStringCryptProc encrypt, CosStringCryptProc decrypt);

}  // namespace zolf
