#include "content/fonts/sys_encoding_tables.h"

#include <iterator>

#include "runtime/atoms.h"

namespace zolf {
namespace {

struct CMapGroup {
  PredefinedCMapInfo info;
  std::initializer_list<const char*> names;
};

// The collections of the predefined CMaps (ISO 32000-1, 9.7.5.2, Table 118).
const CMapGroup kCMapGroups[] = {
    {{"Japan1", 1, false},
     {"H", "V", "83pv-RKSJ-H", "90pv-RKSJ-H", "Add-RKSJ-H", "Add-RKSJ-V", "EUC-H", "EUC-V"}},
    {{"Japan1", 2, false},
     {"90ms-RKSJ-H", "90ms-RKSJ-V", "90msp-RKSJ-H", "90msp-RKSJ-V", "Ext-RKSJ-H", "Ext-RKSJ-V"}},
    {{"Japan1", 4, true},
     {"UniJIS-UCS2-H", "UniJIS-UCS2-V", "UniJIS-UCS2-HW-H", "UniJIS-UCS2-HW-V"}},
    {{"Japan1", 5, true}, {"UniJIS-UTF16-H", "UniJIS-UTF16-V"}},
    {{"GB1", 0, false}, {"GB-EUC-H", "GB-EUC-V", "GBpc-EUC-H", "GBpc-EUC-V"}},
    {{"GB1", 2, false}, {"GBK-EUC-H", "GBK-EUC-V", "GBKp-EUC-H", "GBKp-EUC-V"}},
    {{"GB1", 4, false}, {"GBK2K-H", "GBK2K-V"}},
    {{"GB1", 4, true}, {"UniGB-UCS2-H", "UniGB-UCS2-V", "UniGB-UTF16-H", "UniGB-UTF16-V"}},
    {{"Korea1", 0, false}, {"KSC-EUC-H", "KSC-EUC-V", "KSCpc-EUC-H"}},
    {{"Korea1", 1, false}, {"KSCms-UHC-H", "KSCms-UHC-V", "KSCms-UHC-HW-H", "KSCms-UHC-HW-V"}},
    {{"Korea1", 1, true}, {"UniKS-UCS2-H", "UniKS-UCS2-V", "UniKS-UTF16-H", "UniKS-UTF16-V"}},
    {{"CNS1", 0, false},
     {"B5pc-H", "B5pc-V", "ETen-B5-H", "ETen-B5-V", "ETenms-B5-H", "ETenms-B5-V", "CNS-EUC-H",
      "CNS-EUC-V"}},
    {{"CNS1", 4, false}, {"HKscs-B5-H", "HKscs-B5-V"}},
    {{"CNS1", 4, true}, {"UniCNS-UCS2-H", "UniCNS-UCS2-V", "UniCNS-UTF16-H", "UniCNS-UTF16-V"}},
    {{"Identity", 0, false}, {"Identity-H", "Identity-V"}},
};

// StandardEncoding with its replacements; built once for the process.
struct BaseTables {
  GlyphNames standard;
  GlyphNames mac_roman;
  GlyphNames mac_expert;
  GlyphNames win_ansi;

  BaseTables()
      : standard(EncodingGlyphNames(NamedEncoding::kStandard)),
        mac_roman(EncodingGlyphNames(NamedEncoding::kMacRoman)),
        mac_expert(EncodingGlyphNames(NamedEncoding::kMacExpert)),
        win_ansi(EncodingGlyphNames(NamedEncoding::kWinAnsi)) {
    // ISO 32000-1, D.2, notes 6 and 7: WinAnsiEncoding draws its unused codes as bullets, and
    // codes 160 and 173 as the space and the hyphen.
    for (int code : {127, 129, 141, 143, 144, 157}) win_ansi[code] = "bullet";
    win_ansi[160] = "space";
    win_ansi[173] = "hyphen";
    // MacRomanEncoding names nothing at 202 and 240, and the currency sign at 219.
    mac_roman[202] = nullptr;
    mac_roman[240] = nullptr;
    mac_roman[219] = "currency";
  }
};

const BaseTables& Tables() {
  static const BaseTables tables;
  return tables;
}

}  // namespace

const PredefinedCMapInfo* FindPredefinedCMapInfo(std::string_view cmap_name) {
  for (const CMapGroup& group : kCMapGroups) {
    for (const char* name : group.names) {
      if (cmap_name == name) return &group.info;
    }
  }
  return nullptr;
}

CodePageInfo FindCodePageInfo(int32_t code_page) {
  switch (code_page) {
    case 932:
    case -9999:
      return {true, true, "Japan1", 2};
    case 936:
    case -9998:
      return {true, true, "GB1", 2};
    case 949:
    case -9997:
      return {true, true, "Korea1", 1};
    case 950:
    case -9996:
      return {true, true, "CNS1", 0};
    case 874:
    case 1250:
    case 1251:
      return {true, true};
    case 1252:
      return {true, false, nullptr, -1, CodePageSubEncoding::kWinAnsi};
    case -10000:
      return {true, false, nullptr, -1, CodePageSubEncoding::kMacRomanWithEuro};
    case -999:
    case 99999:
      return {true, false, nullptr, -1, CodePageSubEncoding::kBuiltIn};
    default:
      if ((code_page >= 1253 && code_page <= 1258) || (code_page >= -9995 && code_page <= -9983)) {
        return {true, true};
      }
      return {};
  }
}

const GlyphNames& BaseEncodingNames(KSAtom base_name) {
  const BaseTables& tables = Tables();
  if (base_name == atoms::WinAnsiEncoding) return tables.win_ansi;
  if (base_name == atoms::MacRomanEncoding) return tables.mac_roman;
  if (base_name == atoms::MacExpertEncoding) return tables.mac_expert;
  return tables.standard;
}

}  // namespace zolf
