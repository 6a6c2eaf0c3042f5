// The exported functions of system encodings.
#include "content/fonts/sys_encoding.h"
#include "zolf/sys_encoding.h"

using namespace zolf;

// diffEnc is null or an array of 256 entries, all of which are read. The names are interned, so
// neither the array nor its strings need outlive the call.
PDSysEncoding PDSysEncodingCreateFromBaseName(KSAtom baseEncName, const char** diffEnc) {
  return Guard([&] {
    return reinterpret_cast<PDSysEncoding>(
        GiveToCaller(_t_PDSysEncoding::FromBaseName(baseEncName, diffEnc)));
  });
}

PDSysEncoding PDSysEncodingCreateFromCMapName(KSAtom cmapName) {
  return Guard([&] {
    return reinterpret_cast<PDSysEncoding>(GiveToCaller(_t_PDSysEncoding::FromCMapName(cmapName)));
  });
}

PDSysEncoding PDSysEncodingCreateFromCMapStream(CosObj cmapStream) {
  return Guard([&] {
    return reinterpret_cast<PDSysEncoding>(
        GiveToCaller(_t_PDSysEncoding::FromCMapStream(cmapStream)));
  });
}

// wMode is stored as given, not reduced to 0 or 1.
PDSysEncoding PDSysEncodingCreateFromCodePage(int32_t codePage, uint16_t wMode) {
  return Guard([&] {
    return reinterpret_cast<PDSysEncoding>(
        GiveToCaller(_t_PDSysEncoding::FromCodePage(codePage, wMode)));
  });
}

// For a CMap found by name this follows the name's ending, for a stream its WMode; base encodings
// give 0.
uint16_t PDSysEncodingGetWMode(PDSysEncoding sysEnc) {
  return Guard([&] { return CheckedAs<_t_PDSysEncoding>(sysEnc).wmode(); });
}

KSBool PDSysEncodingIsIdentity(PDSysEncoding sysEnc) {
  return Guard([&] { return KSBool{CheckedAs<_t_PDSysEncoding>(sysEnc).IsIdentity()}; });
}

// Both CMap kinds answer true and base encodings false; for a code page its table entry decides.
KSBool PDSysEncodingIsMultiByte(PDSysEncoding sysEnc) {
  return Guard([&] { return KSBool{CheckedAs<_t_PDSysEncoding>(sysEnc).IsMultiByte()}; });
}
