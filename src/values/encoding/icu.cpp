/*
 * Calls ICU through function pointers found at run time, so that nothing here links against it.
 * Load opens a library once per process and hands out its table of functions, or null, which each
 * entry point turns into an empty result. Conversions, normalisation and SASLprep share Collect,
 * which calls ICU once for the length and again for the text. Converters, profiles and data opened
 * for a call are closed when it ends, while the root collator is kept.
 */
#include "values/encoding/icu.h"

#include <cstring>

// Must come before the ICU headers, which read it to leave out their C++ classes; only the C
// functions can be looked up by a plain name.
#define U_SHOW_CPLUSPLUS_API 0
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/udata.h>
#include <unicode/unorm.h>
#include <unicode/usprep.h>

#include "platform/module.h"
#include "runtime/error.h"
#include "runtime/immortal.h"
#include "values/numbers/checked.h"
#include "values/numbers/print.h"

// ICU's headers rename each function after the version that they belong to.
#define ZOLF_QUOTE(name) #name
// The extra step lets the preprocessor expand the argument before quoting it, which gives the name
// with ICU's version suffix. ZOLF_QUOTE used directly would give the bare name.
#define ZOLF_ICU_NAME(function) ZOLF_QUOTE(function)
// Expects a `module` in scope. The function appears only inside decltype, which takes its type
// from the header without needing its symbol at link time.
#define ZOLF_ICU_FIND(function) module.Find<decltype(&(function))>(ZOLF_ICU_NAME(function))

namespace zolf::icu_calls {
namespace {

constexpr int32_t kUnicode32Option = 0x20;

// The layout of a StringPrep profile: sixteen 32-bit indexes, of which the first two give the
// sizes of the trie and of the mapping data that follow them.
constexpr size_t kProfileIndexes = 16;
// An ICU data file begins with its header: its size, two magic bytes, and the data's UDataInfo,
// padded to sixteen bytes.
constexpr uint16_t kDataHeaderSize = 32;
constexpr uint8_t kDataMagic[] = {0xDA, 0x27};

using NormalizeProc = int32_t (*)(const UChar*, int32_t, UNormalizationMode, int32_t, UChar*,
                                  int32_t, UErrorCode*);

// `module` has to stay the first member: members are initialised in the order of declaration, and
// each pointer below is looked up in it. The file name carries the version of the headers, which
// the suffixed function names must match.
struct CommonLibrary {
  platform::Module module{"libicuuc.so." U_ICU_VERSION_SHORT};
  decltype(&ucnv_open) open_converter = ZOLF_ICU_FIND(ucnv_open);
  decltype(&ucnv_close) close_converter = ZOLF_ICU_FIND(ucnv_close);
  decltype(&ucnv_setSubstChars) set_replacement = ZOLF_ICU_FIND(ucnv_setSubstChars);
  decltype(&ucnv_setToUCallBack) set_callback = ZOLF_ICU_FIND(ucnv_setToUCallBack);
  UConverterToUCallback stop = ZOLF_ICU_FIND(UCNV_TO_U_CALLBACK_STOP);
  decltype(&ucnv_toUChars) decode = ZOLF_ICU_FIND(ucnv_toUChars);
  decltype(&ucnv_fromUChars) encode = ZOLF_ICU_FIND(ucnv_fromUChars);
  decltype(&usprep_openByType) open_profile = ZOLF_ICU_FIND(usprep_openByType);
  decltype(&usprep_open) open_profile_file = ZOLF_ICU_FIND(usprep_open);
  decltype(&udata_open) open_data = ZOLF_ICU_FIND(udata_open);
  decltype(&udata_getMemory) data_of = ZOLF_ICU_FIND(udata_getMemory);
  decltype(&udata_getInfo) info_of = ZOLF_ICU_FIND(udata_getInfo);
  decltype(&udata_close) close_data = ZOLF_ICU_FIND(udata_close);
  decltype(&usprep_close) close_profile = ZOLF_ICU_FIND(usprep_close);
  decltype(&usprep_prepare) prepare = ZOLF_ICU_FIND(usprep_prepare);
  // Looked up with the type spelt out above, so the function itself is named only as text.
  NormalizeProc normalize = module.Find<NormalizeProc>(ZOLF_ICU_NAME(unorm_normalize));
};

struct CollationLibrary {
  CollationLibrary() {
    UErrorCode status = U_ZERO_ERROR;
    // The body runs after all the member initialisers, so `module` is ready although it is
    // declared further down. The empty locale name asks for the root collation; on failure `root`
    // is null, which Collate tests.
    if (module) root = ZOLF_ICU_FIND(ucol_open)("", &status);
  }

  platform::Module module{"libicui18n.so." U_ICU_VERSION_SHORT};
  decltype(&ucol_strcoll) compare = ZOLF_ICU_FIND(ucol_strcoll);
  const UCollator* root = nullptr;  // threads may share it
};

// Null when it cannot be loaded. It stays loaded for the life of the process.
template <class Library>
const Library* Load() {
  // Each library type has a static of its own, so a conversion does not load the collation
  // library. Its initialisation is safe between threads, and later calls look at the same module
  // instead of trying again.
  static Immortal<Library> library;
  return library->module ? &*library : nullptr;
}

template <class Char>
int32_t LengthOf(std::basic_string_view<Char> text) {
  return CheckedCast<int32_t>(text.size());
}

// Runs `fill(buffer, capacity, &status)` once to measure and once to write.
template <class Text, class Fill>
std::optional<Text> Collect(Fill fill) {
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = fill(nullptr, 0, &status);
  // With no buffer, an overflow is the expected answer for any result that is not empty, and the
  // length is still right.
  if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) return std::nullopt;
  Text text(length, 0);
  // ICU functions return at once when the status they are given is already a failure, so the
  // overflow has to be cleared before the second call.
  status = U_ZERO_ERROR;
  fill(text.data(), length, &status);
  // A buffer of exactly `length` leaves no room for a terminator. ICU reports that as a warning,
  // which U_FAILURE lets pass.
  if (U_FAILURE(status)) return std::nullopt;
  return text;
}

template <class Text, class Convert>
std::optional<Text> WithConverter(uint32_t code_page, Convert convert) {
  const auto* icu = Load<CommonLibrary>();
  if (!icu) return std::nullopt;
  UErrorCode opened = U_ZERO_ERROR;
  UConverter* converter =
      icu->open_converter(PrintToString("windows-%u", code_page).c_str(), &opened);
  if (!converter) return std::nullopt;
  const ScopeExit close([&] { icu->close_converter(converter); });
  return Collect<Text>([&](typename Text::pointer out, int32_t capacity, UErrorCode* status) {
    return convert(*icu, converter, out, capacity, status);
  });
}

}  // namespace

std::optional<U16String> Decode(uint32_t code_page, std::string_view bytes) {
  return WithConverter<U16String>(code_page, [&](const CommonLibrary& icu, UConverter* converter,
                                                 UChar* out, int32_t capacity, UErrorCode* status) {
    // By default ICU would put U+FFFD for invalid bytes. Stopping makes them an error and the
    // result none, which HostToUtf16 needs in order to try its other ways.
    icu.set_callback(converter, icu.stop, nullptr, nullptr, nullptr, status);
    return icu.decode(converter, out, capacity, bytes.data(), LengthOf(bytes), status);
  });
}

std::optional<String> Encode(uint32_t code_page, std::u16string_view units, char replacement) {
  return WithConverter<String>(code_page, [&](const CommonLibrary& icu, UConverter* converter,
                                              char* out, int32_t capacity, UErrorCode* status) {
    // The replacement is a single byte, even where the code page would use two for the character.
    // If ICU refuses it, the failed status makes the encoding below do nothing, and the result is
    // none.
    icu.set_replacement(converter, &replacement, 1, status);
    return icu.encode(converter, out, capacity, units.data(), LengthOf(units), status);
  });
}

std::optional<U16String> Normalize(std::u16string_view text, NormalForm form) {
  const auto* icu = Load<CommonLibrary>();
  if (!icu) return std::nullopt;
  // Indexed by the value of NormalForm, so both must keep the same order: kNFKC is 3 and picks
  // UNORM_NFKC.
  constexpr UNormalizationMode kModes[] = {UNORM_NFD, UNORM_NFC, UNORM_NFKD, UNORM_NFKC};
  return Collect<U16String>([&](UChar* out, int32_t capacity, UErrorCode* status) {
    return icu->normalize(text.data(), LengthOf(text), kModes[static_cast<int>(form)],
                          kUnicode32Option, out, capacity, status);
  });
}

std::optional<U16String> SaslPrep(std::u16string_view text, const char* folder, const char* name) {
  const auto* icu = Load<CommonLibrary>();
  if (!icu) return std::nullopt;
  UErrorCode opened = U_ZERO_ERROR;
  UStringPrepProfile* profile = folder && name
                                    ? icu->open_profile_file(folder, name, &opened)
                                    : icu->open_profile(USPREP_RFC4013_SASLPREP, &opened);
  if (!profile) return std::nullopt;
  const ScopeExit close([&] { icu->close_profile(profile); });
  // Characters that the profile prohibits make this fail, but those unassigned in its version of
  // Unicode are let through.
  return Collect<U16String>([&](UChar* out, int32_t capacity, UErrorCode* status) {
    return icu->prepare(profile, text.data(), LengthOf(text), out, capacity,
                        USPREP_ALLOW_UNASSIGNED, nullptr, status);
  });
}

std::optional<String> SaslPrepProfileFile() {
  const auto* icu = Load<CommonLibrary>();
  if (!icu) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  UDataMemory* data = icu->open_data(nullptr, "spp", "rfc4013", &status);
  if (!data) return std::nullopt;
  const ScopeExit close([&] { icu->close_data(data); });
  UDataInfo info = {};
  // ICU fills in no more of the structure than the size set here, so this must come before the
  // call.
  info.size = sizeof info;
  icu->info_of(data, &info);
  // This points past the header of the data, which is why one is built anew below. The memory
  // belongs to `data` and has to be copied before that is closed.
  const auto* body = static_cast<const uint8_t*>(icu->data_of(data));
  if (!body) return std::nullopt;
  int32_t indexes[kProfileIndexes];
  std::memcpy(indexes, body, sizeof indexes);
  // A negative size would turn into a huge one in the casts below.
  if (indexes[0] < 0 || indexes[1] < 0) return std::nullopt;
  // Sizes of 1000 and 500, for example, make a body of 64 + 1500 = 1564 bytes and a file of 1596.
  const size_t body_size =
      sizeof indexes + static_cast<size_t>(indexes[0]) + static_cast<size_t>(indexes[1]);

  // The size, the magic bytes and the 20 bytes of UDataInfo fill the first 24; the other eight
  // stay zero as padding.
  String file(kDataHeaderSize, '\0');
  std::memcpy(file.data(), &kDataHeaderSize, sizeof kDataHeaderSize);
  std::memcpy(file.data() + sizeof kDataHeaderSize, kDataMagic, sizeof kDataMagic);
  std::memcpy(file.data() + sizeof kDataHeaderSize + sizeof kDataMagic, &info, sizeof info);
  file.append(reinterpret_cast<const char*>(body), body_size);
  return file;
}

std::optional<int> Collate(std::u16string_view a, std::u16string_view b) {
  const auto* icu = Load<CollationLibrary>();
  if (!icu || !icu->root) return std::nullopt;
  return icu->compare(icu->root, a.data(), LengthOf(a), b.data(), LengthOf(b));
}

}  // namespace zolf::icu_calls
