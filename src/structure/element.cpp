// The simple entries of structure elements.

#include "document/document.h"
#include "document/flags.h"
#include "document/text_strings.h"
#include "structure/handles.h"

using namespace zolf;

namespace {

// A missing entry reads as an empty string, so callers of this function cannot tell the two apart;
// HasEntry can. The result is a view that owns no bytes.
std::string_view BytesOf(PDSElement element, KSAtom key) {
  return CheckedElement(element).FindString(key).value_or("");
}

// Serves a two-step call: with a null buffer it only reports the length, then the caller passes a
// buffer of at least that length plus one. For the bytes "Fig" it returns 3 and writes 4.
int32_t GetBytes(PDSElement element, KSAtom key, char* buffer) {
  return Guard([&] {
    const std::string_view bytes = BytesOf(element, key);
    // copy() returns the number of bytes copied, which is the index of the terminator. The bytes
    // may contain zeros themselves, so the returned length is the one to rely on.
    if (buffer) buffer[bytes.copy(buffer, bytes.size())] = '\0';
    return static_cast<int32_t>(bytes.size());
  });
}

void GetText(PDSElement element, KSAtom key, KSText text) {
  Guard([&] { KSTextCopy(text, TextFromPdfString(BytesOf(element, key)).get()); });
}

// Both kinds of setter end here, so that no change of /Alt or /ActualText bypasses the note to the
// document.
void Store(PDSElement element, KSAtom key, std::string_view bytes) {
  const CosDict dict = CheckedElement(element);
  const bool stands_for_content = key == atoms::Alt || key == atoms::ActualText;
  // The old value has to be looked at before PutString overwrites it. Only a text that was there
  // and not empty counts as removed content; a first /Alt does not, nor does any change of /T or
  // /Lang.
  if (stands_for_content && !BytesOf(dict, key).empty()) {
    if (const PDDoc doc = FindDocument(dict)) NoteContentRemoved(doc);
  }
  dict.PutString(key, bytes);
}

void SetBytes(PDSElement element, KSAtom key, const char* bytes, int32_t length) {
  Guard([&] { Store(element, key, CheckedBytes(bytes, length)); });
}

void SetText(PDSElement element, KSAtom key, KSText text) {
  // A null text stores an empty string; it does not remove the entry.
  Guard([&] { Store(element, key, text ? PdfStringOf(text) : String()); });
}

bool HasEntry(PDSElement element, KSAtom key) {
  return Guard([&] { return CheckedElement(element).Has(key); });
}

}  // namespace

// CheckedElement accepts only dictionaries with an /S, so the new element gets the integer 0 there
// until PDSElementSetType puts a name in its place. With a null output nothing is created.
void PDSElementCreate(PDDoc doc, PDSElement* element) {
  Guard([&] {
    if (!element) return;
    *element = CosDict::New(Checked(doc).cos, {{atoms::S, CosValue::Int(0)}}, CosKind::kIndirect);
  });
}

CosObj PDSElementGetCosObj(PDSElement element) { return element; }

KSAtom PDSElementGetType(PDSElement element) {
  return Guard([&] { return CosNameValue(FirstOf(CheckedElement(element).Get(atoms::S))); });
}

void PDSElementSetType(PDSElement element, KSAtom type) {
  Guard([&] { CheckedElement(element).PutName(atoms::S, type); });
}

// The root is not handed out as a parent: for its kids *parent becomes null and the flag true. An
// element without /P gives null and false. A /P that is neither null nor a dictionary raises
// kErrBadStructure.
void PDSElementGetParent(PDSElement element, PDSElement* parent, KSBool* parent_is_root) {
  Guard([&] {
    Give(parent_is_root, false);
    const CosValue entry = CheckedElement(element).Get(atoms::P);
    if (!parent) return;
    *parent = entry && !IsRoot(entry) ? RequiredDict(entry) : CosDict();
    Give(parent_is_root, IsRoot(entry));
  });
}

int32_t PDSElementGetRevision(PDSElement element) {
  return Guard([&] { return CheckedElement(element).FindInt(atoms::R).value_or(0); });
}

// A missing /R counts as 0, so the first call stores 1. The sum is formed in 64 bits because
// 2147483647 + 1 does not fit int32_t.
void PDSElementIncrementRevision(PDSElement element) {
  Guard([&] { CosDict(element).PutInt(atoms::R, PDSElementGetRevision(element) + int64_t{1}); });
}

int32_t PDSElementGetTitle(PDSElement element, char* buffer) {
  return GetBytes(element, atoms::T, buffer);
}

int32_t PDSElementGetAlt(PDSElement element, char* buffer) {
  return GetBytes(element, atoms::Alt, buffer);
}

int32_t PDSElementGetActualText(PDSElement element, char* buffer) {
  return GetBytes(element, atoms::ActualText, buffer);
}

int32_t PDSElementGetLanguage(PDSElement element, char* buffer) {
  return GetBytes(element, atoms::Lang, buffer);
}

void PDSElementSetTitle(PDSElement element, const char* bytes, int32_t length) {
  SetBytes(element, atoms::T, bytes, length);
}

void PDSElementSetAlt(PDSElement element, const char* bytes, int32_t length) {
  SetBytes(element, atoms::Alt, bytes, length);
}

void PDSElementSetActualText(PDSElement element, const char* bytes, int32_t length) {
  SetBytes(element, atoms::ActualText, bytes, length);
}

void PDSElementSetLanguage(PDSElement element, const char* bytes, int32_t length) {
  SetBytes(element, atoms::Lang, bytes, length);
}

void PDSElementGetTitleKSText(PDSElement element, KSText text) { GetText(element, atoms::T, text); }

void PDSElementGetAltKSText(PDSElement element, KSText text) { GetText(element, atoms::Alt, text); }

void PDSElementGetActualTextKSText(PDSElement element, KSText text) {
  GetText(element, atoms::ActualText, text);
}

void PDSElementSetTitleKSText(PDSElement element, KSText text) { SetText(element, atoms::T, text); }

void PDSElementSetAltKSText(PDSElement element, KSText text) { SetText(element, atoms::Alt, text); }

void PDSElementSetActualTextKSText(PDSElement element, KSText text) {
  SetText(element, atoms::ActualText, text);
}

KSBool PDSElementHasAlt(PDSElement element) { return HasEntry(element, atoms::Alt); }

KSBool PDSElementHasActualText(PDSElement element) { return HasEntry(element, atoms::ActualText); }

KSBool PDSElementHasLanguage(PDSElement element) { return HasEntry(element, atoms::Lang); }
