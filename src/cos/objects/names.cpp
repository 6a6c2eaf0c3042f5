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

uint32_t InternExtended(CosDoc doc, std::string_view text) {
  return doc->globals.extended_names.Intern(text, doc->names_used) | kExtendedNameBit;
}

void RememberExtendedOfAtom(CosGlobals& globals, KSAtom atom, uint32_t index) {
  // An atom that does not exist has no text, and must not grow the hints.
  if (AtomName(atom).empty()) return;
  Vector<uint32_t>& hints = globals.atom_key_hints;
  const size_t slot = atom - kFirstRunTimeAtom;
  if (hints.size() <= slot) hints.resize(slot + 1, CosGlobals::kNoKeyHint);
  hints[slot] = index;
}

// The extended name with a run-time atom's text. Descriptions put the same few atoms as keys again
// and again, so the index found last time is tried before the text is hashed.
std::optional<uint32_t> FindExtendedOfAtom(CosGlobals& globals, KSAtom atom) {
  const std::string_view text = AtomName(atom);
  Vector<uint32_t>& hints = globals.atom_key_hints;
  const size_t slot = atom - kFirstRunTimeAtom;
  if (slot < hints.size() && hints[slot] != CosGlobals::kNoKeyHint) {
    const String* known = globals.extended_names.At(hints[slot]);
    if (known != nullptr && *known == text) return hints[slot];
  }
  const std::optional<uint32_t> index = globals.extended_names.IndexOf(text);
  if (index) RememberExtendedOfAtom(globals, atom, *index);
  return index;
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
  std::optional<uint32_t> index;
  if (key.is_text()) {
    if (const auto atom = FindPredefinedAtom(key.text())) return atom;
    index = CosGetGlobals().extended_names.IndexOf(key.text());
  } else {
    const uint32_t word = key.name().word();
    if (IsPredefined(word) || IsExtendedWord(word)) return word;
    if (word == KSAtomNull) return std::nullopt;
    index = FindExtendedOfAtom(CosGetGlobals(), word);
  }
  return index ? std::optional(*index | kExtendedNameBit) : std::nullopt;
}

uint32_t InternKeyWord(CosDoc doc, CosKey key) { return KeepKeyWord(doc, key, FindKeyWord(key)); }

uint32_t KeepKeyWord(CosDoc doc, CosKey key, std::optional<uint32_t> found) {
  ValueTable<String, std::string_view>& names = doc->globals.extended_names;
  if (found) {
    if (!IsExtendedWord(*found)) return *found;
    const uint32_t index = *found & ~kExtendedNameBit;
    Require(names.At(index) != nullptr, kErrInvalidObject);
    names.Use(index, doc->names_used);
    return *found;
  }
  if (key.is_text()) return InternExtended(doc, key.text());
  const CosName name = key.name();
  Require(name.word() != KSAtomNull);
  const uint32_t index = names.Intern(name.Text(), doc->names_used);
  RememberExtendedOfAtom(doc->globals, name.word(), index);
  return index | kExtendedNameBit;
}

uint32_t CosMakeKey(CosDoc doc, std::string_view text) {
  const std::optional<uint32_t> atom = FindPredefinedAtom(text);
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
