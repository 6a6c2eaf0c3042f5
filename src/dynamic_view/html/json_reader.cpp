/*
 * Parses JSON text in one forward pass over a single cursor, at_, and builds the tree without
 * recursion. Document() loops over a stack of open containers; Scalar() reads one value, or for a
 * bracket only sets the type and pushes the container for the loop to fill. started_ is pushed and
 * popped in step with that stack. The first mismatch makes a helper return false, which Document()
 * turns into an empty optional, so no partial tree gets out. The cursor is never reset, so a
 * Reader serves for one Document() call.
 */
#include "dynamic_view/html/json_reader.h"

#include "runtime/limits.h"
#include "values/encoding/unicode.h"

namespace zolf::dynamic_view {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<JsonValue> Document() {
    JsonValue root;
    // Each open array or object, and for an object the name of the member being read.
    std::vector<JsonValue*> open;
    SkipBlanks();
    if (!Scalar(root, open)) return std::nullopt;
    while (!open.empty()) {
      // Pointers on the stack stay valid because a vector grows only while its own container is on
      // top, when no child of it is open.
      JsonValue& container = *open.back();
      SkipBlanks();
      const bool is_object = container.type == JsonValue::Type::kObject;
      const bool empty = is_object ? container.members.empty() : container.items.empty();
      const char close = is_object ? '}' : ']';
      if (Peek() == close && empty && !started_.back()) {
        ++at_;
        open.pop_back();
        started_.pop_back();
        continue;
      }
      // After a first value only the closing bracket or a comma may come, and a comma commits to
      // another value: in "[1,]" the ']' reaches Scalar(), falls through to Number() and fails.
      if (started_.back()) {
        if (Peek() == close) {
          ++at_;
          open.pop_back();
          started_.pop_back();
          continue;
        }
        if (Peek() != ',') return std::nullopt;
        ++at_;
        SkipBlanks();
      }
      // Set before Scalar() runs, since a nested container pushes its own flag and back() would
      // then mean the child.
      started_.back() = true;
      JsonValue* slot;
      if (is_object) {
        std::string name;
        if (Peek() != '"' || !String(name)) return std::nullopt;
        SkipBlanks();
        if (Peek() != ':') return std::nullopt;
        ++at_;
        SkipBlanks();
        container.members.push_back(JsonMember{std::move(name), JsonValue()});
        slot = &container.members.back().value;
      } else {
        container.items.emplace_back();
        slot = &container.items.back();
      }
      if (!Scalar(*slot, open)) return std::nullopt;
    }
    SkipBlanks();
    // Text left over fails the document: "1 2" stops with at_ at 2 of 3.
    if (at_ != text_.size()) return std::nullopt;
    return root;
  }

 private:
  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

  void SkipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  bool Literal(std::string_view word) {
    // substr() clips at the end of the text, so a cut-off word just compares unequal. What follows
    // the word is not looked at here: "truex" reads as true, and Document() refuses the leftover
    // x.
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  // A value; an array or object is opened and pushed, to be read by the loop.
  bool Scalar(JsonValue& value, std::vector<JsonValue*>& open) {
    const char c = Peek();
    if (c == '{' || c == '[') {
      // Counts the containers already open, so kJsonDepth of them may nest and one more fails. The
      // bound also limits how deep the destructors of nested values recurse.
      if (static_cast<int>(open.size()) >= limits::kJsonDepth) return false;
      ++at_;
      value.type = c == '{' ? JsonValue::Type::kObject : JsonValue::Type::kArray;
      open.push_back(&value);
      started_.push_back(false);
      return true;
    }
    if (c == '"') {
      value.type = JsonValue::Type::kString;
      return String(value.text);
    }
    if (c == 't') return value.type = JsonValue::Type::kTrue, Literal("true");
    if (c == 'f') return value.type = JsonValue::Type::kFalse, Literal("false");
    if (c == 'n') return value.type = JsonValue::Type::kNull, Literal("null");
    value.type = JsonValue::Type::kNumber;
    return Number(value.text);
  }

  bool Digits() {
    const size_t start = at_;
    while (Peek() >= '0' && Peek() <= '9') ++at_;
    return at_ > start;
  }

  bool Number(std::string& out) {
    const size_t start = at_;
    if (Peek() == '-') ++at_;
    // A leading zero takes no further digits: "01" reads as 0, and the 1 left over fails in
    // Document().
    if (Peek() == '0') {
      ++at_;
    } else if (!Digits()) {
      return false;
    }
    if (Peek() == '.') {
      ++at_;
      if (!Digits()) return false;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++at_;
      if (Peek() == '+' || Peek() == '-') ++at_;
      if (!Digits()) return false;
    }
    out.assign(text_.substr(start, at_ - start));
    return true;
  }

  bool Hex4(uint32_t& unit) {
    if (at_ + 4 > text_.size()) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      unit <<= 4;
      if (c >= '0' && c <= '9') {
        unit |= static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        unit |= static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        unit |= static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  // One UTF-8 sequence, checked for shortest form and range.
  bool UTF8(std::string& out) {
    const auto lead = static_cast<unsigned char>(text_[at_]);
    // Leads below 0xC2 are plain ASCII, continuation bytes or the overlong C0 and C1. The mask
    // below keeps the lead's payload bits: for E2 82 AC it leaves 2, and the two continuation
    // bytes make that 0x20AC.
    int length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || at_ + static_cast<size_t>(length) > text_.size()) return false;
    uint32_t code = lead & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text_[at_ + static_cast<size_t>(i)]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code < 0xE000))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
      return false;
    }
    out.append(text_.substr(at_, static_cast<size_t>(length)));
    at_ += static_cast<size_t>(length);
    return true;
  }

  bool String(std::string& out) {
    ++at_;  // the opening quote
    out.clear();
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '"') {
        ++at_;
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (static_cast<unsigned char>(c) >= 0x80) {
        if (!UTF8(out)) return false;
        continue;
      }
      ++at_;
      if (c != '\\') {
        out += c;
        continue;
      }
      const char escape = Peek();
      // At the end of the text this steps one past it, which does no harm because the default case
      // returns before at_ is used again.
      ++at_;
      switch (escape) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t unit;
          if (!Hex4(unit)) return false;
          // A high surrogate must be followed at once by an escaped low one: D83D and DE00 give
          // 0x10000 + 0xF400 + 0x200 = 0x1F600.
          if (unit >= 0xD800 && unit < 0xDC00) {
            uint32_t low;
            if (!Literal("\\u") || !Hex4(low) || low < 0xDC00 || low >= 0xE000) return false;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          } else if (unit >= 0xDC00 && unit < 0xE000) {
            return false;
          }
          AppendUtf8(out, unit);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  std::string_view text_;
  size_t at_ = 0;
  std::vector<bool> started_;  // whether each open container has a first value
};

}  // namespace

const JsonValue* JsonValue::Find(std::string_view name) const {
  for (const JsonMember& member : members) {
    if (member.name == name) return &member.value;
  }
  return nullptr;
}

std::optional<JsonValue> ParseJson(std::string_view text) { return Reader(text).Document(); }

}  // namespace zolf::dynamic_view
