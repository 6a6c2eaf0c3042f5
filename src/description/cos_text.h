// Cos objects as short PDF-like text, and small objects read back from such text.
//
// The writer's markers are its own: "NULL", "{{ STREAM DATA }}" before a stream's dictionary,
// nested indirect objects as " N G R ", and no Parent, P or error_manager entries, which point back
// up the tree. A string is written in parentheses as its bytes, except that one whose bytes would
// not read back so (parentheses that do not balance, a backslash at the end or before three octal
// digits) has each parenthesis and backslash written as a backslash and its three octal digits.
// The reader decodes that escape and keeps a backslash before anything else as it is, with the
// byte after it; it resolves no reference, and every number it reads is a real.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cos/objects/handle.h"
#include "runtime/limits.h"
#include "zolf/cos.h"
#include "zolf/geometry.h"

namespace zolf::description {

// Containers that stand in for another: each is written as its source would be at the same place.
// A source's text is kept for each depth it was written at, so that one written many times is
// walked once per depth. The sources must outlive the table and stay unchanged.
class CosTextStandIns {
 public:
  // A stand-in added twice has its last source; the null object stands in for nothing.
  void Add(CosObj stand_in, CosObj source);
  // The source of `obj`, or the null object.
  CosObj SourceOf(CosObj obj) const;
  bool Empty() const { return filled_.empty(); }
  // Forgets the stand-ins, which are about to be destroyed; the texts stay.
  void ForgetStandIns();
  std::string* TextOf(CosObj source, int depth) {
    const auto found = texts_.find({source, depth});
    return found == texts_.end() ? nullptr : &found->second;
  }
  void KeepText(CosObj source, int depth, std::string text) {
    texts_[{source, depth}] = std::move(text);
  }

 private:
  struct Slot {
    CosObj stand_in = kCosNullObj;
    CosObj source = kCosNullObj;
  };
  // Where `obj` is, or the empty slot where it would go.
  size_t SlotOf(CosObj obj) const;
  void Grow();

  // Thousands of stand-ins are added for each description and each is looked up once it is
  // written, so they are kept in an open-addressed table, at most half full, whose filled slots
  // are listed so that forgetting them costs no more than adding them did.
  std::vector<Slot> slots_;
  std::vector<uint32_t> filled_;
  std::map<std::pair<CosObj, int>, std::string> texts_;
};

// What writers work in, kept by a caller that writes many objects one after another, so that each
// starts with the room and the key texts that those before it left. One writer uses it at a time.
class CosTextScratch {
 public:
  CosTextScratch();
  ~CosTextScratch();
  CosTextScratch(const CosTextScratch&) = delete;
  CosTextScratch& operator=(const CosTextScratch&) = delete;

  struct Parts;
  Parts& parts() { return *parts_; }

 private:
  std::unique_ptr<Parts> parts_;
};

struct CosTextOptions {
  uint16_t fraction_digits = 6;
  bool pretty = false;
  bool trailing_space = false;
  bool stream_data = false;
  // Writes every indirect object in full; one already open on the path stays a reference.
  bool expand_refs = false;
  // Read only while pretty and expand_refs are off.
  CosTextStandIns* stand_ins = nullptr;
  CosTextScratch* scratch = nullptr;
};

// Writes a tree's text piece by piece, as CosObjToText would write a tree of direct containers
// holding the same entries in the same order, so that a describer that goes on to text need not
// make the tree. It writes as with pretty and expand_refs off. Values go into the container opened
// last, or stand alone at the top; a value in a dictionary follows its Key. A failure that writing
// the tree would raise (too deep a nesting) is kept as Failure() and the writing goes on.
class CosTextBuilder {
 public:
  CosTextBuilder(std::string& text, const CosTextOptions& options);
  CosTextBuilder(const CosTextBuilder&) = delete;
  CosTextBuilder& operator=(const CosTextBuilder&) = delete;

  void OpenDict();
  void CloseDict();
  void OpenArray();
  void CloseArray();
  void Key(std::string_view name);
  // A key written in the code, whose length is known here.
  template <size_t N>
  void Key(const char (&name)[N]) {
    static_assert(N >= 1 && N < 64);
    if (!IsPlainName({name, N - 1})) return Key(std::string_view(name, N - 1));
    char buffer[N + 1];
    buffer[0] = '/';
    std::memcpy(buffer + 1, name, N - 1);
    buffer[N] = ' ';
    text_.append(buffer, N + 1);
  }
  // The key and what `write` writes as its value. An entry whose writing raises is taken out
  // whole, as a dictionary holds only the entries that were put in it, and the raise goes on.
  template <class Name, class Write>
  void Entry(const Name& name, Write&& write) {
    const size_t size = text_.size(), open = open_.size();
    try {
      Key(name);
      write();
    } catch (...) {
      text_.resize(size);
      open_.resize(open);
      throw;
    }
  }
  void Integer(int64_t value);
  void Fixed(KSFixed value);
  // As a real made from the number would be written.
  void Real(double value);
  void Boolean(bool value);
  void Name(std::string_view characters);
  void String(std::string_view bytes);
  // Four numbers: left, bottom, right, top.
  void Rect(const KSFixedRect& rect);
  void Matrix(const KSFixedMatrix& matrix);
  // The text of an object at this place of the tree; a null one in a dictionary is for the
  // caller to leave out, with its key.
  void Object(CosObj obj);
  // What a stand-in for the dictionary `source` writes at this place (see CosTextStandIns).
  void Shared(CosObj source);
  KSErrorCode Failure() const { return failure_; }

 private:
  struct Open {
    bool array;
    uint16_t digits;  // of the values inside
  };
  // Before a value: the space between two array elements, and the nesting bound. `plain` says
  // that the value's text begins with no delimiter.
  void Begin(bool plain);
  // After a value: the space that follows a dictionary's value.
  void End();
  uint16_t Digits() const { return open_.empty() ? options_.fraction_digits : open_.back().digits; }
  int Depth() const { return static_cast<int>(open_.size()) + 1; }
  void Fail(KSErrorCode code);
  // Whether a name's text is its characters as they are.
  static bool IsPlainName(std::string_view characters);
  // An array of six numbers at most.
  void Numbers(std::initializer_list<KSFixed> values);

  std::string& text_;
  CosTextOptions options_;
  std::vector<Open> open_;
  KSErrorCode failure_ = kNoError;
};

// Appends the object's text; appends nothing when it raises.
void CosObjToText(CosObj obj, std::string& text, const CosTextOptions& options);
void CosObjToText(CosObj obj, std::string& text, uint16_t fraction_digits, bool pretty,
                  bool trailing_space, bool stream_data, bool expand_refs);

// Reads dictionary text (container type 6, kCosDict) or array text (7, kCosArray) into new
// indirect containers in `doc`; any other type gives the null object. Raises kErrCosTooComplex
// past the nesting of a description (limits::kDescriptionNesting).
CosObj CosObjFromText(CosDoc doc, std::string_view text, int32_t container_type,
                      bool unused = false);

// "/" and the name with every byte outside 33 to 126, and each of %()<>[]{}/#, as #XX.
std::string& CosNameEscapeText(KSAtom name, std::string& text);
void AppendEscapedName(std::string& text, std::string_view characters);
// A name's characters as stored; empty for anything else and when the look-up raises.
std::string CosNameText(CosObj obj);
// Raises kErrExpectedString unless the object is a string with bytes.
std::string& CosStringBytes(CosObj obj, std::string& bytes);
// "<", hexadecimal digits, carriage returns or line feeds, ">", with at least two digits' room.
bool IsHexStringText(std::string_view text);
bool IsPDFDelimiter(char c);
// Whether a string's text has a byte's escape at `at`: a backslash and three octal digits.
bool IsByteEscape(std::string_view text, size_t at);
// How deep the text form nests: a file's object nests no deeper than the object parser lets it,
// but a description of nested content holds deeper ones; what is written reads back within the
// same bound.
inline constexpr int kCosTextNesting = limits::kDescriptionNesting + 1;
bool IsPDFWhiteSpace(char c);

// The generation and the number; a failure goes to the document's error collector and gives 0.
uint32_t CosObjGetGenerationReported(CosObj obj);
uint32_t CosObjGetIDReported(CosObj obj);

}  // namespace zolf::description
