// The text of a PostScript document as it is built: numbers written short, names, strings and
// binary data in the encodings the job allows.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "graphics/model/geometry.h"
#include "runtime/bytes.h"
#include "runtime/containers.h"

namespace zolf::vexel {

class PsWriter {
 public:
  String& text() { return text_; }
  size_t size() const { return text_.size(); }
  void clear() { text_.clear(); }

  PsWriter& operator<<(std::string_view text) {
    text_.append(text);
    return *this;
  }
  // Ends a line, without the space that the last number left.
  PsWriter& EndLine() {
    if (!text_.empty() && text_.back() == ' ') text_.pop_back();
    text_.push_back('\n');
    return *this;
  }
  PsWriter& operator<<(char c) {
    text_.push_back(c);
    return *this;
  }
  // A number with at most `decimals` places and no trailing zeros, then a space.
  PsWriter& Number(double value, int decimals = 3) {
    if (!std::isfinite(value)) value = 0;
    if (std::fabs(value) > 1e9) value = value < 0 ? -1e9 : 1e9;
    char buffer[48];
    auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    char* last = end;
    if (error != std::errc{}) {
      buffer[0] = '0';
      last = buffer + 1;
    } else if (char* dot = std::find(buffer, end, '.'); dot != end) {
      while (last > dot + 1 && last[-1] == '0') --last;
      if (last == dot + 1) last = dot;
    }
    if (last == buffer + 2 && buffer[0] == '-' && buffer[1] == '0') {
      buffer[0] = '0';
      last = buffer + 1;
    }
    text_.append(std::string_view(buffer, static_cast<size_t>(last - buffer)));
    text_.push_back(' ');
    return *this;
  }
  PsWriter& Int(int64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text_.append(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
    text_.push_back(' ');
    return *this;
  }
  PsWriter& Point(const vexel::Point& p, int decimals = 3) {
    return Number(p.x, decimals).Number(p.y, decimals);
  }
  // [a b c d e f]
  PsWriter& MatrixArray(const Matrix& m) {
    text_.push_back('[');
    Number(m.a, 5).Number(m.b, 5).Number(m.c, 5).Number(m.d, 5).Number(m.e).Number(m.f);
    text_.append("] ");
    return *this;
  }
  // A name literal; characters outside the regular ones are written as #xx, which readers of DSC
  // names accept, and never end the name.
  PsWriter& NameLiteral(std::string_view name);
  // (text) with the delimiters and bytes outside printable ASCII escaped.
  PsWriter& StringLiteral(std::string_view text);
  // <hex>
  PsWriter& HexString(ByteSpan bytes);
  // ASCII85 with its end marker ~>, in lines of 75 characters.
  void Ascii85(ByteSpan bytes);

 private:
  String text_;
};

}  // namespace zolf::vexel
