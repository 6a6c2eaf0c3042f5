// Running bytes through filters, in pieces of chosen sizes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "io/streams/memory_streams.h"

namespace zolf::test {

using FilterOpener = std::function<StmPtr(StmPtr)>;

// Serves as source window, read length and write length alike. At 1 every code longer than a byte
// is split, and 7 keeps falling out of step with groups of 4 or 5.
inline constexpr size_t kPieceSizes[] = {1, 7, 65536};

// A source that cannot seek and has small windows. With `fails` it ends in an error.
class TrickleSource : public Stream {
 public:
  TrickleSource(std::string data, size_t window, bool fails = false)
      : Stream(kStreamReads), data_(std::move(data)), window_(window), fails_(fails) {}

 private:
  // The returned span points into piece_, so the window has to be a member that outlives this
  // call. At the end of data_ the position equals its size, where substr still gives an empty
  // string.
  ByteSpan Underflow() override {
    piece_ = data_.substr(static_cast<size_t>(position()), window_);
    // Fails only once the data is used up, so a reader gets every byte before it meets the error.
    if (piece_.empty() && fails_) Fail(kErrFileRead);
    return AsBytes(piece_);
  }

  std::string data_;
  std::string piece_;
  size_t window_;
  bool fails_;
};

struct Decoded {
  std::string data;
  KSErrorCode error = kNoError;

  bool operator==(const Decoded&) const = default;
};

inline void PrintTo(const Decoded& decoded, std::ostream* out) {
  *out << decoded.data.size() << " bytes from "
       << testing::PrintToString(decoded.data.substr(0, 24)) << ", error " << std::hex
       << decoded.error;
}

// Only a count of 0 ends the loop, so short reads are fine. The error is asked for afterwards and
// stands beside the bytes that came before it.
inline Decoded ReadInPieces(Stream& stream, size_t piece = 65536) {
  std::string data;
  Bytes buffer(piece);
  while (const size_t count = stream.Read(buffer)) data += AsChars(buffer).substr(0, count);
  return {data, stream.error()};
}

// Also checks that neither the source's windows nor the reader's pieces make a difference.
inline Decoded DecodeWith(const FilterOpener& open, const std::string& encoded) {
  const Decoded whole = ReadInPieces(*open(OpenMemoryReader(AsBytes(encoded))));
  for (const size_t piece : kPieceSizes) {
    EXPECT_EQ(ReadInPieces(*open(MakeStream<TrickleSource>(encoded, piece)), piece), whole)
        << piece;
  }
  return whole;
}

// The piece must be above 0, or the loop never advances.
inline std::string EncodeWith(const FilterOpener& open, std::string_view data,
                              size_t piece = 65536) {
  Bytes encoded;
  StmPtr filter = open(OpenMemoryWriter(encoded));
  for (size_t i = 0; i < data.size(); i += piece) EXPECT_TRUE(filter->Write(data.substr(i, piece)));
  // Closing writes the filter's tail, so the encoded bytes are complete only after this.
  EXPECT_EQ(filter.Close(), kNoError);
  return std::string(AsChars(encoded));
}

// Noise, runs and repeats, the same on every call.
inline std::string SampleData(size_t size) {
  // The size only decides where the sequence stops, so a short sample is the start of any longer
  // one.
  std::minstd_rand random(7);
  std::string data;
  while (data.size() < size) {
    const size_t length = random() % 300;
    switch (random() % 3) {
      case 0:
        data.append(length, static_cast<char>(random() % 2 * 255));
        break;
      case 1:
        data += data.substr(data.size() / 2, length);
        break;
      default:
        std::generate_n(std::back_inserter(data), length,
                        [&] { return static_cast<char>(random()); });
    }
  }
  return data.substr(0, size);
}

}  // namespace zolf::test
