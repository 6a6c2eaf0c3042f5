/*
 * Decides for each string and stream of a document which filter, method and key apply, and hands
 * the bytes to a DataCipher or to the security handler's procedures. A FileCipher holds the key
 * and filters of one file. Until the key is known, one without a key gathers filters in the
 * document's Encryption part; CosDocSetCryptKey gives it the key and moves it to the file's
 * parameters. PrepareSaveCipher builds another for a save, from a copy of the filters set for it.
 * Versions before kFirstFilterVersion use no filters: one file key and the V2 method serve all
 * data.
 */
#include "cos/encryption/encryption.h"

#include "cos/encryption/crypt_streams.h"
#include "cos/objects/document.h"
#include "cos/objects/globals.h"
#include "crypto/rc4.h"
#include "runtime/error.h"

namespace zolf {
namespace {

// What one file is encrypted with. The cipher of a full save becomes that of the document's file.
class FileCipher final : public CosCipher {
 public:
  explicit FileCipher(CosDoc doc) : doc_(doc) {}

  // The version, filter names and dictionary must be in params before this is called, as they are
  // read here and not looked up again. Without an EFF entry, embedded files use the stream filter;
  // without EncryptMetadata, metadata is encrypted.
  void SetKey(const CosCryptParams& params, ByteSpan key) {
    const CosDict dict = params.encrypt_dict;
    version = static_cast<int32_t>(params.version);
    file_key = MaskedKey(Key(key));
    stream_filter = params.stream_filter;
    string_filter = params.string_filter;
    embedded_file_filter_ = dict.FindName(atoms::EFF).value_or(stream_filter);
    encrypts_metadata_ = dict.FindBool(atoms::EncryptMetadata).value_or(true);
  }

  String DecryptString(FileObjNumAndGen id, std::string_view bytes) override {
    return CryptString(id, bytes, /*for_writing=*/false);
  }

  String EncryptString(FileObjNumAndGen id, std::string_view bytes) override {
    return CryptString(id, bytes, /*for_writing=*/true);
  }

  StmPtr OpenDecrypter(FileObjNumAndGen id, CosObj dict, StmPtr source, uint64_t length) override {
    const std::optional<Choice> choice = ChooseForStream(id, dict, /*for_writing=*/false);
    if (!choice) return source;
    if (choice->method != kCryptMethodNone)
      return data_.OpenDecrypter(choice->method, choice->key, std::move(source), length);
    return crypt_hooks::open_handler_stream(doc_, choice->filter, std::move(source), dict, length,
                                            false);
  }

  StmPtr OpenEncrypter(FileObjNumAndGen id, CosObj dict, StmPtr sink) override {
    const std::optional<Choice> choice = ChooseForStream(id, dict, /*for_writing=*/true);
    if (!choice) return sink;
    if (choice->method != kCryptMethodNone)
      return data_.OpenEncrypter(choice->method, choice->key, std::move(sink));
    return crypt_hooks::open_handler_stream(doc_, choice->filter, std::move(sink), dict, 0, true);
  }

  std::optional<Bytes> EncryptData(FileObjNumAndGen id, CosObj dict, ByteSpan data) override {
    const std::optional<Choice> choice = ChooseForStream(id, dict, /*for_writing=*/true);
    if (!choice) return Bytes(data);
    if (choice->method == kCryptMethodNone) return std::nullopt;
    return data_.EncryptData(choice->method, choice->key, data);
  }

  int32_t version = 0;
  MaskedKey file_key;
  CryptFilters filters;
  KSAtom stream_filter = atoms::Identity;
  KSAtom string_filter = atoms::Identity;

 private:
  // No Choice at all means data in the clear. A method of kCryptMethodNone is something else: the
  // security handler does the encryption itself, and the key here goes unused.
  struct Choice {
    KSAtom filter;
    uint32_t method;
    Key key;
  };

  // Nothing for data that stays in the clear.
  std::optional<Choice> Choose(KSAtom name, FileObjNumAndGen id, bool for_writing) {
    CosCryptFilterInfoRec filter{kCryptMethodV2, file_key, static_cast<uint32_t>(version)};
    if (version >= kFirstFilterVersion) {
      if (name == atoms::Identity) return std::nullopt;
      filter = UsableFilter(name, for_writing);
    }
    const Key key = filter.key.Reveal();
    return Choice{name, filter.method, CosCryptDeriveKey(key, filter.key_version, id)};
  }

  // Returns a reference into filters. A known filter serves if it has a key or leaves the work to
  // the handler. When reading, an undefined filter fails if it is the file's default for streams
  // or strings; a different one, such as one that a stream names for itself, goes to the handler
  // instead.
  const CosCryptFilterInfoRec& UsableFilter(KSAtom name, bool for_writing) {
    const auto found = filters.find(name);
    if (found != filters.end() &&
        (found->second.method == kCryptMethodNone || !found->second.key.empty())) {
      return found->second;
    }
    if (!for_writing && found == filters.end()) {
      Require(name != stream_filter && name != string_filter, kErrUnknownFilter);
    }
    // A filter that the file, or the encryption being written, does not define or has no key for
    // is the handler's to allow and to describe: on writing, the next save's handler.
    const CosCryptFilterInfoRec authorized = crypt_hooks::authorize_filter(doc_, name, for_writing);
    // Kept so that a usable answer is not asked for again. The handler is called before the entry
    // is made, so if it raises an error no blank filter stays behind.
    return filters[name] = authorized;
  }

  // The order matters. A stream's own filter wins even over the rule that leaves the catalog's
  // metadata in the clear, and only a stream without one falls to the embedded file filter or the
  // stream filter. Versions without filters skip all of this, so there even the metadata is
  // encrypted.
  std::optional<Choice> ChooseForStream(FileObjNumAndGen id, CosDict dict, bool for_writing) {
    if (version < kFirstFilterVersion) return Choose(stream_filter, id, for_writing);
    // A stream that names its own filter still gets its own object's key from that filter's:
    // the V2 and AESV2 methods work as Algorithm 1 does (ISO 32000-1, 7.6.5), and other readers
    // decrypt such streams so.
    if (const KSAtom own = CosStreamGetCryptFilter(dict); own != KSAtomNull) {
      return Choose(own, id, for_writing);
    }
    if (!encrypts_metadata_ && IsCatalogMetadata(dict)) return std::nullopt;
    const bool is_embedded_file = dict.HasName(atoms::Type, atoms::EmbeddedFile);
    return Choose(is_embedded_file ? embedded_file_filter_ : stream_filter, id, for_writing);
  }

  bool IsCatalogMetadata(CosDict dict) const {
    // The catalog may itself lie in the object stream that is being opened.
    if (dict.HasName(atoms::Type, atoms::ObjStm)) return false;
    const CosStream metadata = CosDict(doc_->root).FindStream(atoms::Metadata);
    return metadata && (dict == metadata || dict == metadata.Attributes());
  }

  String CryptString(FileObjNumAndGen id, std::string_view bytes, bool for_writing) {
    // The strings of a save go through a filter that its encryption defines, or through none.
    if (for_writing && version >= kFirstFilterVersion && string_filter != atoms::Identity) {
      Require(filters.contains(string_filter), kErrUnknownFilter);
    }
    const std::optional<Choice> choice = Choose(string_filter, id, for_writing);
    if (!choice) return String(bytes);
    if (choice->method == kCryptMethodNone) return CryptStringByHandler(id, bytes, for_writing);
    return for_writing ? data_.EncryptString(choice->method, choice->key, bytes)
                       : data_.DecryptString(choice->method, choice->key, bytes);
  }

  // Runs the procedure twice: first with no buffer, to learn the size, then to fill one. If the
  // first call says 40 and the second 33, the result has 33 bytes; a negative second answer gives
  // an empty string. If the first answer is below 1, the bytes come back unchanged. A procedure
  // set in the document's globals goes before the handler's.
  String CryptStringByHandler(FileObjNumAndGen id, std::string_view bytes, bool for_writing) const {
    CosStringCryptProc proc =
        for_writing ? doc_->globals.encrypt_string : doc_->globals.decrypt_string;
    if (!proc) proc = crypt_hooks::handler_string_proc(doc_, for_writing);
    const auto call = [&](char* out, int32_t room) {
      return proc(doc_, string_filter, out, bytes.data(), room, static_cast<int32_t>(bytes.size()),
                  id.number, id.generation);
    };
    const int32_t room = call(nullptr, 0);
    if (room < 1) return String(bytes);
    String result(room, '\0');
    result.resize(std::clamp(call(result.data(), room), 0, room));
    return result;
  }

  const CosDoc doc_;
  KSAtom embedded_file_filter_ = atoms::Identity;
  bool encrypts_metadata_ = true;
  DataCipher data_;
};

struct Encryption final : CosDocPart {
  Ref<FileCipher> keyless;  // gathers the file's filters until its key is known
  CryptFilters next_filters;
};

Encryption& EncryptionOf(CosDoc doc) {
  if (!doc->encryption) doc->encryption = std::make_unique<Encryption>();
  return static_cast<Encryption&>(*doc->encryption);
}

// Before a key is set this makes the keyless cipher once and then returns that same one, so
// filters added early are still there when CosDocSetCryptKey gives it a key. The cast holds only
// while nothing but a FileCipher is stored in the file's parameters.
FileCipher& CipherOfFile(CosDoc doc) {
  if (CosCipher* cipher = doc->Backing().crypt.cipher.get())
    return static_cast<FileCipher&>(*cipher);
  Ref<FileCipher>& keyless = EncryptionOf(doc).keyless;
  if (!keyless) keyless = MakeRef<FileCipher>(doc);
  return *keyless;
}

// The oldest strength of RC4, which is all that the two functions for hosts offer.
void Crypt40Bits(const void* in, int32_t length, void* out, const char* key, int32_t key_length) {
  Require(key && key_length > 0, kErrNoMemory);
  Require(length == 0 || (length > 0 && in && out));
  Rc4(AsBytes({key, static_cast<size_t>(std::min(key_length, MaxFileKeyBytes(1)))}))
      .Crypt({static_cast<const uint8_t*>(in), static_cast<size_t>(length)},
             static_cast<uint8_t*>(out));
}

}  // namespace

CosDict EncryptDictOf(CosDoc doc, CryptSide side) {
  return CosValue((side == CryptSide::kFile ? doc->Backing().crypt : doc->next_crypt).encrypt_dict)
      .AsDict();
}

void CosDocSetNewEncryptDict(CosDoc doc, CosDict dict) { doc->next_crypt.encrypt_dict = dict; }

// The table is live, not a copy: a change on the file side affects the next string or stream that
// uses the filter, while one on the other side waits for PrepareSaveCipher.
CryptFilters& CryptFiltersOf(CosDoc doc, CryptSide side) {
  return side == CryptSide::kFile ? CipherOfFile(doc).filters : EncryptionOf(doc).next_filters;
}

const CosCryptFilterInfoRec* CosCryptGetFilterInfo(CosDoc doc, KSAtom name, CryptSide side) {
  const CryptFilters& filters = CryptFiltersOf(doc, side);
  const auto found = filters.find(name);
  return found == filters.end() ? nullptr : &found->second;
}

// For writing, the file's filters are passed over, since a save has its own; for reading, the next
// save's serve when the file defines none of that name. A filter with neither a key nor the method
// kCryptMethodNone goes to the handler, whose answer is not stored here.
void CosCryptRequireFilter(CosDoc doc, KSAtom name, bool for_writing) {
  if (name == atoms::Identity) return;
  Require(doc != nullptr, kErrNotPermitted);
  const CosCryptFilterInfoRec* known =
      for_writing ? nullptr : CosCryptGetFilterInfo(doc, name, CryptSide::kFile);
  if (!known) known = CosCryptGetFilterInfo(doc, name, CryptSide::kNextSave);
  if (known && (known->method == kCryptMethodNone || !known->key.empty())) return;
  crypt_hooks::authorize_filter(doc, name, for_writing);
}

void CosDocClearNewCryptFilters(CosDoc doc) {
  EncryptionOf(doc).next_filters.clear();
  // The names must go with the filters: a string filter name left behind could make EncryptString
  // fail for want of its definition.
  doc->next_crypt.stream_filter = doc->next_crypt.string_filter = atoms::Identity;
}

void CosDocSetCryptKey(CosDoc doc, int32_t version, ByteSpan key) {
  Require(MaxFileKeyBytes(version) > 0 && (version >= kFirstFilterVersion || !key.empty()),
          kErrCannotDecryptClass4);
  CosCryptParams& params = doc->Backing().crypt;
  const Ref<FileCipher> cipher(&CipherOfFile(doc));
  params.version = static_cast<uint32_t>(version);
  // SetKey copies the version from params, so the line above must come first. A key longer than
  // the version allows is cut, not refused.
  cipher->SetKey(params, key.first(std::min<size_t>(key.size(), MaxFileKeyBytes(version))));
  params.cipher = cipher;
  EncryptionOf(doc).keyless.reset();
}

bool CosCryptHasFileKey(CosDoc doc) {
  return doc->Backing().crypt.cipher && !CipherOfFile(doc).file_key.empty();
}

bool CosCryptFilterChanged(CosDoc doc, KSAtom name) {
  const CosCryptFilterInfoRec* next = CosCryptGetFilterInfo(doc, name, CryptSide::kNextSave);
  const CosCryptFilterInfoRec* present = CosCryptGetFilterInfo(doc, name, CryptSide::kFile);
  // Nothing can be known of what a handler does by itself.
  return next && (!present || present->method == kCryptMethodNone || *present != *next);
}

void PrepareSaveCipher(CosDoc doc, const CosSaveCrypt& crypt, CosCryptParams& params) {
  const auto cipher = MakeRef<FileCipher>(doc);
  cipher->filters = EncryptionOf(doc).next_filters;
  cipher->SetKey(params, crypt.key);
  params.cipher = cipher;
}

// Version and file key decide alone for versions without filters. Otherwise the two default names
// count too, and then each filter the file has: one missing from the next save is no difference by
// itself, nor is one that only the next save defines.
bool CosCryptNewParamsDiffer(CosDoc doc, const CosSaveCrypt& crypt) {
  const FileCipher& file = CipherOfFile(doc);
  if (crypt.version != file.version || MaskedKey(Key(crypt.key)) != file.file_key) return true;
  if (file.version < kFirstFilterVersion) return false;
  return doc->next_crypt.stream_filter != file.stream_filter ||
         doc->next_crypt.string_filter != file.string_filter ||
         std::ranges::any_of(file.filters, [&](const auto& entry) {
           return CosCryptFilterChanged(doc, entry.first);
         });
}

std::optional<bool> CryptFilterHasKey(CosDoc doc, KSAtom name) {
  const CosCryptFilterInfoRec* filter = CosCryptGetFilterInfo(doc, name, CryptSide::kFile);
  return filter ? std::optional(!filter->key.empty()) : std::nullopt;
}

}  // namespace zolf

using namespace zolf;

int32_t CosCryptGetVersion() { return kNewestCryptVersion; }

int32_t CosEncryptGetMaxKeyBytes(int32_t version) { return MaxFileKeyBytes(version); }

// The arguments are checked before the cipher starts, so a refused call leaves out untouched.
// Running it again on the result with the same key gives the input back.
void CosEncryptData(const void* in, int32_t length, void* out, const char* key, int32_t keyLength) {
  Guard([&] { Crypt40Bits(in, length, out, key, keyLength); });
}

// The cipher works the same both ways, so each pair is one procedure under two names, and the
// "Cos" table's slots for the two ways hold the same address.
extern "C" __attribute__((alias("CosEncryptGetMaxKeyBytes"))) int32_t CosDecryptGetMaxKeyBytes(
    int32_t version);
extern "C" __attribute__((alias("CosEncryptData"))) void CosDecryptData(const void* in,
                                                                        int32_t length, void* out,
                                                                        const char* key,
                                                                        int32_t keyLength);
