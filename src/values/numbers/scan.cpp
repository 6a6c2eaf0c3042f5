#include "values/numbers/scan.h"

#include <bitset>
#include <cstring>
#include <string_view>

#include "values/numbers/number_text.h"

namespace zolf {
namespace {

constexpr int kEnd = ScanSource::kEnd;
constexpr int kDefaultWidth = 30000;
constexpr size_t kMaxNumberBytes = 63;

using ByteSet = std::bitset<256>;

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n'; }

int DigitValue(int c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  const int letter = c | 0x20;
  return base == 16 && letter >= 'a' && letter <= 'f' ? letter - 'a' + 10 : -1;
}

struct Conversion {
  enum class Size { kShort, kPlain, kLong };

  bool suppressed = false;
  int width = 0;
  Size size = Size::kPlain;
  char letter = '\0';  // in lower case; none when the format ends
  ByteSet members;
};

ByteSet ParseScanset(const char*& format) {
  const bool inverted = *format == '^';
  if (inverted) ++format;
  ByteSet members;
  for (; *format && *format != ']'; ++format) members.set(static_cast<uint8_t>(*format));
  if (*format) ++format;
  return inverted ? ~members : members;
}

// Reads what follows a "%".
Conversion ParseConversion(const char*& format) {
  Conversion conversion;
  conversion.suppressed = *format == '*';
  if (conversion.suppressed) ++format;
  for (; *format >= '0' && *format <= '9'; ++format) {
    conversion.width = std::min(conversion.width * 10 + (*format - '0'), kDefaultWidth);
  }
  if (*format == 'l' || *format == 'h')
    conversion.size = *format++ == 'l' ? Conversion::Size::kLong : Conversion::Size::kShort;
  if (*format) conversion.letter = *format++;
  if (conversion.letter == '[') conversion.members = ParseScanset(format);
  if (conversion.letter >= 'A' && conversion.letter <= 'Z') {
    conversion.letter += 'a' - 'A';
    conversion.size = Conversion::Size::kLong;
  }
  if (conversion.width == 0) conversion.width = conversion.letter == 'c' ? 1 : kDefaultWidth;
  return conversion;
}

class Scanner {
 public:
  explicit Scanner(ScanSource& source) : source_(source) {}

  bool ended() const { return ended_; }

  // Takes the next byte if it is wanted.
  template <class Predicate>
  int TakeIf(Predicate wanted) {
    const int c = source_.Get();
    ended_ = c == kEnd;
    if (ended_ || wanted(c)) return c;
    source_.Unget(c);
    return kEnd;
  }

  void SkipSpace() {
    while (TakeIf(IsSpace) != kEnd) {
    }
  }

  // Tells whether there was anything to store.
  bool Convert(const Conversion& conversion, void* target) {
    const bool is_text = std::strchr("cs[", conversion.letter) != nullptr;
    return is_text ? ReadText(conversion, static_cast<char*>(target))
                   : ReadNumber(conversion, target);
  }

 private:
  bool ReadText(const Conversion& conversion, char* target) {
    if (conversion.letter == 's') SkipSpace();
    const auto belongs = [&](int c) {
      return conversion.letter == 's' ? !IsSpace(c)
                                      : conversion.letter == 'c' || conversion.members[c];
    };
    int length = 0;
    for (int c; length < conversion.width && (c = TakeIf(belongs)) != kEnd; ++length) {
      if (target) target[length] = static_cast<char>(c);
    }
    if (target && length > 0 && conversion.letter != 'c') target[length] = '\0';
    return length > 0;
  }

  bool ReadNumber(const Conversion& conversion, void* target) {
    SkipSpace();
    length_ = 0;
    limit_ = std::min<size_t>(conversion.width, kMaxNumberBytes);
    const size_t sign_length = TakeOneOf("+-");
    const bool is_real = conversion.letter == 'e' || conversion.letter == 'f';
    const int base = conversion.letter == 'o' ? 8 : conversion.letter == 'x' ? 16 : 10;
    bool has_digits = TakeDigits(base);
    if (is_real && TakeOneOf(".")) has_digits |= TakeDigits(base);
    if (is_real && has_digits && TakeOneOf("eE")) {
      TakeOneOf("+-");
      TakeDigits(base);
    }
    if (length_ == sign_length) return false;
    if (target && is_real) StoreReal(conversion.size, target);
    if (target && !is_real) StoreInteger(conversion.size, base, sign_length, target);
    return true;
  }

  template <class Predicate>
  bool Collect(Predicate wanted) {
    const int c = length_ < limit_ ? TakeIf(wanted) : kEnd;
    if (c != kEnd) text_[length_++] = static_cast<char>(c);
    return c != kEnd;
  }
  bool TakeOneOf(std::string_view bytes) {
    return Collect([&](int c) { return bytes.find(static_cast<char>(c)) != bytes.npos; });
  }
  bool TakeDigits(int base) {
    const size_t before = length_;
    while (Collect([&](int c) { return DigitValue(c, base) >= 0; })) {
    }
    return length_ > before;
  }

  void StoreReal(Conversion::Size size, void* target) const {
    const double value = KSCheckedAtof({text_, length_});
    if (size == Conversion::Size::kLong) {
      *static_cast<double*>(target) = value;
    } else {
      *static_cast<float*>(target) = static_cast<float>(value);
    }
  }

  void StoreInteger(Conversion::Size size, int base, size_t first_digit, void* target) const {
    uint32_t value = 0;
    for (size_t i = first_digit; i < length_; ++i)
      value = value * base + DigitValue(text_[i], base);
    if (text_[0] == '-') value = 0 - value;
    if (size == Conversion::Size::kShort) {
      *static_cast<uint16_t*>(target) = static_cast<uint16_t>(value);
    } else {
      *static_cast<uint32_t*>(target) = value;
    }
  }

  ScanSource& source_;
  bool ended_ = false;
  char text_[kMaxNumberBytes];
  size_t length_ = 0;
  size_t limit_ = 0;
};

class StringSource final : public ScanSource {
 public:
  explicit StringSource(const char* text) : next_(text) {}
  int Get() override { return *next_ ? static_cast<uint8_t>(*next_++) : kEnd; }
  void Unget(int) override { --next_; }

 private:
  const char* next_;
};

}  // namespace

int32_t VScan(ScanSource& source, const char* format, va_list arguments) {
  Scanner scanner(source);
  int32_t stored = 0;
  while (*format) {
    const uint8_t c = *format++;
    if (IsSpace(c)) {
      scanner.SkipSpace();
    } else if (c != '%' || *format == '%') {
      if (c == '%') ++format;
      if (scanner.TakeIf([&](int byte) { return byte == c; }) == kEnd)
        return scanner.ended() ? -1 : stored;
    } else {
      const Conversion conversion = ParseConversion(format);
      if (!conversion.letter) return -1;
      void* target = conversion.suppressed ? nullptr : va_arg(arguments, void*);
      if (scanner.Convert(conversion, target) && target) ++stored;
      if (scanner.ended()) return stored > 0 ? stored : -1;
    }
  }
  return stored;
}

int32_t KSsscanf(const char* text, const char* format, ...) {
  StringSource source(text);
  va_list arguments;
  va_start(arguments, format);
  const int32_t stored = VScan(source, format, arguments);
  va_end(arguments);
  return stored;
}

}  // namespace zolf
