// Decodes the runs of one row of a fax image.
#pragma once

#include "codecs/ccitt/bit_reader.h"
#include "codecs/ccitt/changes.h"

namespace zolf::fax {

class RowDecoder {
 public:
  RowDecoder(BitReader& in, int32_t columns, bool allows_uncompressed)
      : in_(in),
        columns_(columns),
        allows_uncompressed_(allows_uncompressed),
        row_(columns),
        reference_(columns) {}

  // False for a damaged row, which leaves last_row() as it was.
  bool DecodeRow(bool two_dimensional);

  ChangeList& last_row() { return reference_; }
  // The uncompressed mode may run on from one row into the next.
  bool is_uncompressed() const { return is_uncompressed_; }

 private:
  bool DecodeRun();
  bool DecodeMode();
  bool EnterUncompressed(int prefix_length);
  bool DecodeUncompressed();
  bool Paint(Color color, int32_t count);
  bool ChangeAt(int64_t column);

  BitReader& in_;
  const int32_t columns_;
  const bool allows_uncompressed_;
  bool is_uncompressed_ = false;
  ChangeList row_;
  ChangeList reference_;

  int32_t a0_ = 0;  // -1 stands before the first pixel
  Color color_ = kWhite;
  size_t b1_index_ = 0;
  int32_t runs_left_ = 0;
};

}  // namespace zolf::fax
