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
  // A number with at most `decimals` places and no trailing zeros, then a space: the value
  // rounded as its exact decimal expansion rounds.
  PsWriter& Number(double value, int decimals = 3) {
    if (!std::isfinite(value)) value = 0;
    if (std::fabs(value) > 1e9) value = value < 0 ? -1e9 : 1e9;
    if (!QuickNumber(value, decimals)) SlowNumber(value, decimals);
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
  // Most numbers are written from their scaled integer, which rounds as the exact expansion does
  // unless the scaled value lies within the product's error of a half; those go the slow way.
  bool QuickNumber(double value, int decimals) {
    static constexpr double kScales[] = {1, 10, 100, 1000, 1e4, 1e5, 1e6};
    if (decimals < 0 || decimals > 6) return false;
    const double scaled = std::fabs(value) * kScales[decimals];
    if (!(scaled < 2147483648.0)) return false;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) < 1e-6) return false;
    auto digits = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    if (digits == 0) {
      text_.push_back('0');
      return true;
    }
    int places = decimals;
    while (places > 0 && digits % 10 == 0) {
      digits /= 10;
      --places;
    }
    char buffer[24];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, digits).ptr;
    const auto count = static_cast<int>(end - buffer);
    if (value < 0) text_.push_back('-');
    if (count <= places) {
      text_.append("0.");
      text_.append(static_cast<size_t>(places - count), '0');
      text_.append(buffer, static_cast<size_t>(count));
    } else {
      text_.append(buffer, static_cast<size_t>(count - places));
      if (places > 0) {
        text_.push_back('.');
        text_.append(end - places, static_cast<size_t>(places));
      }
    }
    return true;
  }

  void SlowNumber(double value, int decimals) {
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
  }

  String text_;
};

}  // namespace zolf::vexel
