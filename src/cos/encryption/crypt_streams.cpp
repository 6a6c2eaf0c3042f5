/*
 * Encrypts and decrypts strings, buffers and streams with RC4 or with AES in CBC mode. DataCipher
 * sends a method that is not AES straight to RC4, and runs the others through a Transform built on
 * an expanded key that it keeps for the next call. Decrypter pulls ciphertext from its source as
 * it is read, and Encrypter pushes ciphertext to its sink as it is written. AES data starts with
 * its IV, which is read or written before the cipher starts; AESV1 stores none.
 */
#include "cos/encryption/crypt_streams.h"

#include <variant>

#include "crypto/random.h"
#include "crypto/rc4.h"
#include "runtime/error.h"

namespace zolf {
namespace {

constexpr size_t kLargestChunk = 32 << 10;
constexpr size_t kWriteChunk = 4096;

size_t IvSize(uint32_t method) { return method == kCryptMethodAESV1 ? 0 : kAesBlockSize; }
bool FitsAes(const Key& key) { return key.size() == 16 || key.size() == 32; }

AesBlock FreshIv(uint32_t method) {
  return IvSize(method) ? RandomBytes<kAesBlockSize>() : AesBlock{};
}

// Either cipher, appending what it makes to a buffer.
class Transform {
 public:
  explicit Transform(const Key& key) : cipher_(Rc4(key)) {}
  Transform(const AesKey& key, ByteSpan iv) : cipher_(AesCipher(key, AesMode::kCbcPadded, iv)) {}

  bool IsBlockCipher() const { return std::holds_alternative<AesCipher>(cipher_); }

  // AES keeps back bytes that do not fill a block, so a call may append less than it was given, or
  // nothing. The buffer first grows by the most that can come out, then shrinks to what did; start
  // must be taken before it grows.
  void Update(ByteSpan in, Bytes& out) {
    if (!IsBlockCipher()) return std::get<Rc4>(cipher_).Crypt(in, out.Extend(in.size()));
    const size_t start = out.size();
    const size_t room = AesPaddedSize(in.size());
    out.ResizeForOverwrite(start +
                           std::get<AesCipher>(cipher_).Update(in, {out.Extend(room), room}));
  }

  bool Finish(Bytes& out) {
    if (!IsBlockCipher()) return true;
    AesBlock last;
    const std::optional<size_t> size = std::get<AesCipher>(cipher_).Finish(last);
    out.Append(ByteSpan(last).first(size.value_or(0)));
    return size.has_value();
  }

 private:
  std::variant<Rc4, AesCipher> cipher_;
};

class Decrypter final : public Stream {
 public:
  // With AES, a length of 50 gives 50 / 16 * 16 = 48 bytes to decrypt, and the last 2 are never
  // read; with RC4 all 50 count.
  Decrypter(Transform transform, StmPtr source, uint64_t length)
      : Stream(kStreamReads | kStreamIsFilter),
        transform_(std::move(transform)),
        source_(std::move(source)),
        // Bytes after the last whole block, such as a line end, are no part of the data.
        left_(transform_.IsBlockCipher() ? length / kAesBlockSize * kAesBlockSize : length) {}

 private:
  // Loops because AES can take a chunk and yield nothing yet. The data counts as ended when left_
  // reaches 0 or the source's window is empty; the last block comes out only then, when its
  // padding can be checked.
  ByteSpan Underflow() override {
    plain_.clear();
    while (plain_.empty() && !finished_) {
      const ByteSpan window = left_ ? source_->Window() : ByteSpan();
      const ByteSpan chunk = window.first(std::min({window.size(), left_, kLargestChunk}));
      if (chunk.empty()) {
        source_->RaiseIfFailed();
        finished_ = true;
        if (!transform_.Finish(plain_)) Fail(kErrCryptFilter);
      } else {
        transform_.Update(chunk, plain_);
        // Only now may the source move on, since chunk points into its window.
        source_->Consume(chunk.size());
        left_ -= chunk.size();
      }
    }
    return plain_;
  }

  KSErrorCode Release() override { return source_.Close(); }

  // Must stay declared before left_, whose initial value asks it which cipher it holds.
  Transform transform_;
  StmPtr source_;
  uint64_t left_;
  Bytes plain_;
  bool finished_ = false;
};

class Encrypter final : public Stream {
 public:
  Encrypter(Transform transform, StmPtr sink)
      : Stream(kStreamWrites | kStreamIsFilter),
        transform_(std::move(transform)),
        sink_(std::move(sink)) {}

 private:
  MutableByteSpan Overflow(ByteSpan written) override {
    transform_.Update(written, encrypted_);
    HandOn();
    return plain_;
  }

  void Sync() override { Require(sink_->Flush(), kErrCosWrite); }

  void Complete(ByteSpan written) override {
    transform_.Update(written, encrypted_);
    transform_.Finish(encrypted_);
    HandOn();
  }

  KSErrorCode Release() override {
    Wipe(plain_);
    return sink_.Close();
  }

  void HandOn() {
    Require(sink_->Write(encrypted_), kErrCosWrite);
    encrypted_.clear();
  }

  Transform transform_;
  StmPtr sink_;
  std::array<uint8_t, kWriteChunk> plain_;
  Bytes encrypted_;
};

String Rc4String(const Key& key, std::string_view bytes) {
  String result(bytes);
  Rc4(key).Crypt({reinterpret_cast<uint8_t*>(result.data()), result.size()});
  return result;
}

}  // namespace

// The reference holds until a call for the same direction brings another key. Each direction has
// its own slot, so reading and writing by turns does not by itself expand the keys anew.
const AesKey& DataCipher::Expanded(const Key& key, CipherDirection direction) {
  Schedule& schedule = schedules_[static_cast<size_t>(direction)];
  if (const MaskedKey masked(key); !schedule.aes || schedule.key != masked) {
    schedule.aes.emplace(key, direction);
    schedule.key = masked;
  }
  return *schedule.aes;
}

// Unlike a Decrypter, which may have handed out earlier bytes by the time it meets bad padding,
// this drops the whole text.
String DataCipher::DecryptString(uint32_t method, const Key& key, std::string_view bytes) {
  if (!IsAes(method)) return Rc4String(key, bytes);
  if (bytes.size() < IvSize(method) || !FitsAes(key)) return {};
  Transform aes(Expanded(key, CipherDirection::kDecrypt), AsBytes(bytes).first(IvSize(method)));
  Bytes plain;
  aes.Update(AsBytes(bytes).subspan(IvSize(method)), plain);
  return aes.Finish(plain) ? String(AsChars(plain)) : String();
}

String DataCipher::EncryptString(uint32_t method, const Key& key, std::string_view bytes) {
  if (!IsAes(method)) return Rc4String(key, bytes);
  const AesBlock iv = FreshIv(method);
  Transform aes(Expanded(key, CipherDirection::kEncrypt), iv);
  Bytes encrypted(ByteSpan(iv).first(IvSize(method)));
  aes.Update(AsBytes(bytes), encrypted);
  aes.Finish(encrypted);
  return String(AsChars(encrypted));
}

StmPtr DataCipher::OpenDecrypter(uint32_t method, const Key& key, StmPtr source, uint64_t length) {
  if (!IsAes(method)) return MakeStream<Decrypter>(Transform(key), std::move(source), length);
  // Stream data of no bytes at all has neither an IV nor a padding block, and no data to lose
  // either: other readers read it as empty, and so does this one.
  if (length == 0) return source;
  AesBlock iv = {};
  // The IV counts in length: of 66 bytes, 16 go here and 50 to the Decrypter, which decrypts 48.
  length -= source->Read(MutableByteSpan(iv).first(std::min<uint64_t>(IvSize(method), length)));
  source->RaiseIfFailed();
  return MakeStream<Decrypter>(Transform(Expanded(key, CipherDirection::kDecrypt), iv),
                               std::move(source), length);
}

StmPtr DataCipher::OpenEncrypter(uint32_t method, const Key& key, StmPtr sink) {
  if (!IsAes(method)) return MakeStream<Encrypter>(Transform(key), std::move(sink));
  const AesBlock iv = FreshIv(method);
  // Goes out in the clear ahead of everything the Encrypter writes, since a reader needs it to
  // decrypt the first block.
  Require(sink->Write(ByteSpan(iv).first(IvSize(method))), kErrCosWrite);
  return MakeStream<Encrypter>(Transform(Expanded(key, CipherDirection::kEncrypt), iv),
                               std::move(sink));
}

Bytes DataCipher::EncryptData(uint32_t method, const Key& key, ByteSpan data) {
  Bytes encrypted;
  if (!IsAes(method)) {
    Rc4(key).Crypt(data, encrypted.Extend(data.size()));
    return encrypted;
  }
  const AesBlock iv = FreshIv(method);
  const size_t iv_size = IvSize(method);
  encrypted.reserve(iv_size + AesPaddedSize(data.size()));
  encrypted.Append(ByteSpan(iv).first(iv_size));
  Transform aes(Expanded(key, CipherDirection::kEncrypt), iv);
  aes.Update(data, encrypted);
  aes.Finish(encrypted);
  return encrypted;
}

}  // namespace zolf
