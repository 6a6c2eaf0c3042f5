// Texts: human-readable strings that convert between Unicode, host encodings and PDF strings.
//
// Unless stated otherwise a null text raises kErrBadParameter. Buffers from the Get operations
// belong to the text and last until it next changes; those from the Copy operations belong to the
// caller, who frees them with KSfree. Even reading may change a text inside, so only one thread at
// a time may use it.
#ifndef ZOLF_TEXT_H_
#define ZOLF_TEXT_H_

#include "zolf/base.h"

typedef struct _t_KSTextRec* KSText;
typedef struct _t_KSCabinet* KSCab;

// The form of Unicode data passed in or out.
typedef int32_t KSUnicodeForm;
enum {
  kKSUTF16BigEndian = 0,
  kKSUTF16HostEndian = 1,
  kKSUTF8 = 2,
  kKSUTF32BigEndian = 3,
  kKSUTF32HostEndian = 4
};

// A byte encoding, named by its character-set number. Unknown numbers mean code page 1252.
typedef uint32_t KSHostEncoding;
enum {
  kKSEncodingWestern = 0,
  kKSEncodingSystem = 1,
  kKSEncodingJapanese = 128,
  kKSEncodingKorean = 129,
  kKSEncodingSimplifiedChinese = 134,
  kKSEncodingTraditionalChinese = 136,
  kKSEncodingGreek = 161,
  kKSEncodingTurkish = 162,
  kKSEncodingVietnamese = 163,
  kKSEncodingHebrew = 177,
  kKSEncodingArabic = 178,
  kKSEncodingBaltic = 186,
  kKSEncodingCyrillic = 204,
  kKSEncodingThai = 222,
  kKSEncodingCentralEuropean = 238,
  kKSEncodingPDFDoc = 255
};

// A writing system. Each of these has a host encoding.
typedef int32_t KSScript;
enum {
  kKSScriptUnknown = -1,
  kKSScriptRoman = 0,
  kKSScriptJapanese = 1,
  kKSScriptTraditionalChinese = 2,
  kKSScriptKorean = 3,
  kKSScriptArabic = 4,
  kKSScriptHebrew = 5,
  kKSScriptGreek = 6,
  kKSScriptCyrillic = 7,
  kKSScriptThai = 21,
  kKSScriptSimplifiedChinese = 25,
  kKSScriptCentralEuropean = 29,
  kKSScriptVietnamese = 30,
  kKSScriptNone = 0x40000000
};

// A %-token is a printf conversion or a %name%.
typedef int32_t KSTextFilterKind;
enum {
  kKSTextFilterIdentity = 0,
  kKSTextFilterLineEndings = 1,  // as KSTextNormalizeEndOfLine
  kKSTextFilterUpperCase = 2,
  kKSTextFilterLowerCase = 3,
  kKSTextFilterMaskLetters = 4,  // letters become X or x, outside %-tokens
  kKSTextFilterUpperCaseKeepTokens = 5,
  kKSTextFilterLowerCaseKeepTokens = 6,
  kKSTextFilterRemoveAccessKeys = 7,  // "&File" becomes "File"
  kKSTextFilterFullWidthToASCII = 8,
  kKSTextFilterLineEndingsToSpaces = 9
};

// A function that KSTextEval can call, stored in a cabinet as a pointer of the type
// "KSTextEvalProc". It returns a new text, which the evaluator destroys, or NULL.
typedef KSText (*KSTextEvalProc)(KSCab arguments);

// Making and destroying. The caller owns every new text.

// An empty text.
ZOLF_API KSText KSTextNew(void);
// Destroys the text; NULL is ignored.
ZOLF_API void KSTextDestroy(KSText text);
// A copy, with the language and country.
ZOLF_API KSText KSTextDup(KSText text);
// From zero-terminated Unicode. Invalid sequences are skipped; NULL gives an empty text.
ZOLF_API KSText KSTextFromUnicode(const void* data, KSUnicodeForm form);
// From `length` bytes of Unicode, up to the first U+0000. A negative length raises.
ZOLF_API KSText KSTextFromSizedUnicode(const void* data, KSUnicodeForm form, int32_t length);
// From zero-terminated bytes in a host encoding; NULL gives an empty text.
ZOLF_API KSText KSTextFromEncoded(const char* bytes, KSHostEncoding encoding);
// From `length` bytes in a host encoding. A negative length raises.
ZOLF_API KSText KSTextFromSizedEncoded(const char* bytes, int32_t length, KSHostEncoding encoding);
// As KSTextFromEncoded, in the script's host encoding.
ZOLF_API KSText KSTextFromScriptText(const char* bytes, KSScript script);
// As KSTextFromSizedEncoded, in the script's host encoding.
ZOLF_API KSText KSTextFromSizedScriptText(const char* bytes, int32_t length, KSScript script);
// From a zero-terminated PDF text string: PDFDocEncoding, or UTF-16 after a byte-order mark.
ZOLF_API KSText KSTextFromPDText(const char* bytes);
// From `length` bytes of a PDF text string. NULL or a negative length gives an empty text.
ZOLF_API KSText KSTextFromSizedPDText(const char* bytes, int32_t length);
// The number in decimal.
ZOLF_API KSText KSTextFromInt32(int32_t number);
// The number in decimal.
ZOLF_API KSText KSTextFromUns32(uint32_t number);

// Setting. Each takes its data as the From operation of the same name does.

// Replaces the content with a terminated string, and clears the language and country.
ZOLF_API void KSTextSetUnicode(KSText text, const void* data, KSUnicodeForm form);
// The same with `length` bytes.
ZOLF_API void KSTextSetSizedUnicode(KSText text, const void* data, KSUnicodeForm form,
                                    int32_t length);
// Replaces the content, and the language and country with those of the terminated string.
ZOLF_API void KSTextSetPDText(KSText text, const char* bytes);
// The same with `length` bytes.
ZOLF_API void KSTextSetSizedPDText(KSText text, const char* bytes, int32_t length);
// Replaces the content and keeps the language and country. Null bytes raise; a negative length
// counts as 0.
ZOLF_API void KSTextSetEncoded(KSText text, const char* bytes, KSHostEncoding encoding);
// The same with `length` bytes.
ZOLF_API void KSTextSetSizedEncoded(KSText text, const char* bytes, int32_t length,
                                    KSHostEncoding encoding);
// As KSTextSetEncoded, in the script's host encoding.
ZOLF_API void KSTextSetScriptText(KSText text, const char* bytes, KSScript script);
// The same with `length` bytes.
ZOLF_API void KSTextSetSizedScriptText(KSText text, const char* bytes, int32_t length,
                                       KSScript script);
// Sets the language code: two ASCII letters, the first in the high byte; 0 is none.
ZOLF_API void KSTextSetLanguage(KSText text, uint16_t language);
// Sets the country code, in the same form.
ZOLF_API void KSTextSetCountry(KSText text, uint16_t country);
// Empties the text and keeps its codes; NULL is ignored.
ZOLF_API void KSTextMakeEmpty(KSText text);
// The same for a secret: the old content is overwritten first.
ZOLF_API void KSTextMakeEmptyAndWipe(KSText text);
// Makes `to` equal to `from`, codes included.
ZOLF_API void KSTextCopy(KSText to, KSText from);

// Reading.

// The text as zero-terminated UTF-16 in host byte order; borrowed.
ZOLF_API const char16_t* KSTextGetUnicode(KSText text);
// The length of that form in bytes, without its terminator.
ZOLF_API int32_t KSTextGetUnicodeByteLength(KSText text);
// A zero-terminated copy in the given form; NULL for an unknown form.
ZOLF_API void* KSTextGetUnicodeCopy(KSText text, KSUnicodeForm form);
// The text in a host encoding, with "." for what the encoding lacks; borrowed until the text
// changes or is read in another encoding.
ZOLF_API const char* KSTextGetEncoded(KSText text, KSHostEncoding encoding);
// A copy of the same.
ZOLF_API char* KSTextGetEncodedCopy(KSText text, KSHostEncoding encoding);
// As KSTextGetEncoded, in the script's host encoding.
ZOLF_API const char* KSTextGetScriptText(KSText text, KSScript script);
// A copy of the same.
ZOLF_API char* KSTextGetScriptTextCopy(KSText text, KSScript script);
// Writes the text in a host encoding into `buffer`, cut to size - 1 bytes and terminated.
ZOLF_API void KSTextGetHostEncodedInto(KSText text, KSHostEncoding encoding, char* buffer,
                                       size_t size);
// A PDF text string: PDFDocEncoding where that loses nothing, else UTF-16. `length`, if given,
// receives its size in bytes without the terminator.
ZOLF_API char* KSTextGetPDTextCopy(KSText text, int32_t* length);
// The two-letter language code; 0 is none.
ZOLF_API uint16_t KSTextGetLanguage(KSText text);
// The two-letter country code; 0 is none.
ZOLF_API uint16_t KSTextGetCountry(KSText text);
// Whether the text has no characters.
ZOLF_API KSBool KSTextIsEmpty(KSText text);
// The preferred encoding if it can hold the text, else one that can.
ZOLF_API KSHostEncoding KSTextGetBestEncoding(KSText text, KSHostEncoding preferred);
// The same choice, made between scripts.
ZOLF_API KSScript KSTextGetBestScript(KSText text, KSScript preferred);

// Comparing.

// -1, 0 or 1, in the order of the Unicode collation algorithm.
ZOLF_API int32_t KSTextCmp(KSText text1, KSText text2);
// The difference of the first UTF-16 units that differ, or 0.
ZOLF_API int32_t KSTextCaseSensitiveCmp(KSText text1, KSText text2);

// Editing.

// Appends `from` to `to`, which takes its codes if it has no language. NULL is ignored.
ZOLF_API void KSTextCat(KSText to, KSText from);
// Appends each of the following texts, up to a null one.
ZOLF_API void KSTextCatMany(KSText to, ...);
// Replaces every occurrence of `to_replace`; a null replacement removes them.
ZOLF_API void KSTextReplace(KSText text, KSText to_replace, KSText replacement);
// As KSTextReplace, with `to_replace` given in ASCII.
ZOLF_API void KSTextReplaceASCII(KSText text, const char* to_replace, KSText replacement);
// Replaces each character of `bad_chars`, an ASCII list in ascending order.
ZOLF_API void KSTextReplaceBadChars(KSText text, const char* bad_chars, char replacement);
// Turns every line end into CR LF.
ZOLF_API void KSTextNormalizeEndOfLine(KSText text);
// Applies a filter; an unknown kind raises kErrBadParameter.
ZOLF_API void KSTextFilter(KSText text, KSTextFilterKind kind);
// Replaces each %expression% with its value and each %% with one per cent sign. Names in an
// expression are entries of `names`, which may be NULL. A raise leaves the text unchanged.
ZOLF_API void KSTextEval(KSText text, KSCab names);

// Error messages as texts.

// Sets `text` to the message of an error code.
ZOLF_API void KSGetErrorStringKSText(KSErrorCode code, KSText text);
// Registers a message on this thread and returns its new code. The text stays the caller's.
ZOLF_API KSErrorCode KSRegisterErrorStringKSText(uint16_t severity, KSText message);

// Scripts and encodings.

// The script's host encoding; kKSEncodingWestern for a script that has none.
ZOLF_API KSHostEncoding KSScriptToHostEncoding(KSScript script);
// The reverse; kKSScriptUnknown for an encoding that has no script.
ZOLF_API KSScript KSScriptFromHostEncoding(KSHostEncoding encoding);
// Whether the bytes are UTF-8 for one or more characters, none of them U+0000.
ZOLF_API KSBool KSIsValidUTF8(const void* bytes, size_t length);
// 1 if the byte starts a double-byte character in the encoding, else 0.
ZOLF_API int32_t KSHostMBLen(KSHostEncoding encoding, uint8_t byte);

#endif  // ZOLF_TEXT_H_
