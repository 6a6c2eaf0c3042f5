#include "cos/objects/names.h"

#include "cos/objects/body_access.h"
#include "cos/objects/loading.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf {
namespace {

using cos_handle::IsExtendedWord;
using cos_handle::kExtendedNameBit;

// Other atoms come into being as the process runs, so a key that has one now may have been stored
// without. Keeping every such key as an extended name gives each text one word.
bool IsPredefined(uint32_t word) { return word < kFirstRunTimeAtom; }

std::optional<uint32_t> PredefinedAtom(std::string_view text) {
  const std::optional<KSAtom> atom = FindAtom(text);
  return atom && IsPredefined(*atom) ? atom : std::nullopt;
}

uint32_t InternExtended(CosDoc doc, std::string_view text) {
  return doc->globals.extended_names.Intern(text, doc->names_used) | kExtendedNameBit;
}

}  // namespace

CosName CosName::FromText(CosDoc doc, std::string_view text) {
  if (doc == nullptr) return Intern(text);
  const std::optional<KSAtom> atom = FindAtom(text);
  return atom ? *atom : InternExtended(doc, text);
}

std::string_view CosName::Text() const {
  if (!IsExtendedWord(word_)) return AtomName(word_);
  const String* text = CosGetGlobals().extended_names.At(word_ & ~kExtendedNameBit);
  Require(text != nullptr, kErrInvalidObject);
  return *text;
}

KSAtom CosName::Atom() const { return IsExtendedWord(word_) ? Intern(Text()) : word_; }

std::optional<uint32_t> FindKeyWord(CosKey key) {
  if (key.is_text()) {
    if (const auto atom = PredefinedAtom(key.text())) return atom;
  } else {
    const uint32_t word = key.name().word();
    if (IsPredefined(word) || IsExtendedWord(word)) return word;
    if (word == KSAtomNull) return std::nullopt;
  }
  const std::string_view text = key.is_text() ? key.text() : key.name().Text();
  const std::optional<uint32_t> index = CosGetGlobals().extended_names.IndexOf(text);
  return index ? std::optional(*index | kExtendedNameBit) : std::nullopt;
}

uint32_t InternKeyWord(CosDoc doc, CosKey key) {
  if (key.is_text()) return CosMakeKey(doc, key.text());
  const CosName name = key.name();
  Require(name.word() != KSAtomNull);
  return IsPredefined(name.word()) ? name.word() : InternExtended(doc, name.Text());
}

uint32_t CosMakeKey(CosDoc doc, std::string_view text) {
  const std::optional<uint32_t> atom = PredefinedAtom(text);
  return atom ? *atom : InternExtended(doc, text);
}

CosObj NameObjectOfKey(CosName key) {
  if (!IsExtendedWord(key.word())) return cos_handle::MakeName(key.word());
  return cos_handle::MakeName(FindAtom(key.Text()).value_or(key.word()));
}

void UseInlineValue(CosDoc doc, CosObj value) {
  CosGlobals& globals = doc->globals;
  const uint32_t word = cos_handle::Index(value);
  if (cos_handle::IsBigInteger(value)) {
    Require(globals.big_integers.At(word) != nullptr, kErrInvalidObject);
    globals.big_integers.Use(word, doc->integers_used);
  } else if (cos_handle::InlineType(value) == kCosName && IsExtendedWord(word)) {
    const uint32_t index = word & ~kExtendedNameBit;
    Require(globals.extended_names.At(index) != nullptr, kErrInvalidObject);
    globals.extended_names.Use(index, doc->names_used);
  }
}

}  // namespace zolf
