/*
 * Converts the CID width arrays of a PDF font into per-CID tables of 16.16 fixed-point numbers,
 * and builds such arrays from the tables again. Horizontal and vertical metrics share one group
 * parser, which takes the number of values per CID as a parameter. Malformed input is rejected
 * through Require with kErrBadFontWidths. Both builders find runs by comparing neighbouring
 * entries, so they count on the tables being iterated in ascending CID order.
 */
#include "fonts/merging/widths.h"

#include <cmath>

#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::merging {
namespace {

// Rounds to 1/65536, so 500.5 becomes 32800768; the upper clamp keeps the rounded product within
// int32_t.
int32_t ToFixed(CosValue number) {
  const auto value = number.AsNumber();
  Require(value.has_value(), kErrBadFontWidths);
  return static_cast<int32_t>(std::lround(std::clamp(*value, -32768.0, 32767.99998) * 65536.0));
}

uint16_t ToCID(CosValue number) {
  const auto cid = number.AsInt();
  Require(cid && *cid >= 0 && *cid <= UINT16_MAX, kErrBadFontWidths);
  return static_cast<uint16_t>(*cid);
}

// Walks "c [v ...]" and "c_first c_last v" groups of `n` values each.
template <size_t n, class Put>
void ReadGroups(CosValue entry, Put put) {
  const CosArray array = entry.AsArray();
  Require(entry.IsArray(), kErrBadFontWidths);
  size_t entries = 0;
  // Counts CIDs over the whole entry, not array elements, so a short range such as 0 to 9 costs
  // ten.
  const auto count = [&] { Require(++entries <= limits::kCIDWidthEntries, kErrBadFontWidths); };
  for (int32_t i = 0; i < array.size();) {
    const uint16_t first = ToCID(array.Get(i));
    const CosValue next = array.Get(i + 1);
    if (const CosArray values = next.AsArray(); next.IsArray()) {
      Require(values.size() % static_cast<int32_t>(n) == 0, kErrBadFontWidths);
      for (int32_t j = 0; j < values.size(); j += n) {
        // With three values per CID, first 10 and j 3 give CID 11.
        const int64_t cid = first + j / static_cast<int32_t>(n);
        // Without this check the cast below would wrap to a low CID.
        Require(cid <= UINT16_MAX, kErrBadFontWidths);
        count();
        std::array<int32_t, n> v;
        for (size_t k = 0; k < n; ++k) v[k] = ToFixed(values.Get(j + static_cast<int32_t>(k)));
        put(static_cast<uint16_t>(cid), v);
      }
      i += 2;
    } else {
      const uint16_t last = ToCID(next);
      Require(i + 2 + static_cast<int32_t>(n) <= array.size(), kErrBadFontWidths);
      std::array<int32_t, n> v;
      for (size_t k = 0; k < n; ++k) v[k] = ToFixed(array.Get(i + 2 + static_cast<int32_t>(k)));
      // The 32-bit counter lets a range ending at 65535 terminate. A last below first stores
      // nothing.
      for (uint32_t cid = first; cid <= last; ++cid) {
        count();
        put(static_cast<uint16_t>(cid), v);
      }
      i += 2 + static_cast<int32_t>(n);
    }
  }
}

// An integer when the width has no hundredths, else the real.
CosValue WidthNumber(int32_t fixed) {
  const float f = static_cast<float>(fixed) / 65536.0f;
  const auto whole = static_cast<int64_t>(std::floor(f));
  // 500.004 gives 50000 on both sides and becomes the integer 500; 500.25 gives 50025 and stays
  // real.
  if (static_cast<int64_t>(std::floor(f * 100.0f)) == whole * 100)
    return CosValue::Int(static_cast<int32_t>(whole));
  return CosValue::Real(f);
}

}  // namespace

// Entries are stored during the walk, so groups ahead of a malformed one have already reached the
// table.
void ReadWidths(CosValue w, WidthTable& table) {
  ReadGroups<1>(w,
                [&](uint16_t cid, const std::array<int32_t, 1>& v) { table.emplace(cid, v[0]); });
}

void ReadVerticalWidths(CosValue w2, VerticalTable& table) {
  ReadGroups<3>(w2, [&](uint16_t cid, const std::array<int32_t, 3>& v) { table.emplace(cid, v); });
}

MergeWidthTable PDFontNewMergeWidthTable(KSAtom key) { return MergeWidthTable{key, {}, {}}; }

// The key argument, not the key kept in the table, picks the parser. A false result leaves the
// table untouched.
bool PDFontReadMergeWidths(CosDict font, KSAtom key, MergeWidthTable& table) {
  if (font.IsNull() || !font.Has(key)) return false;
  if (key == atoms::W2) {
    ReadVerticalWidths(font.Get(key), table.vertical);
  } else {
    ReadWidths(font.Get(key), table.widths);
  }
  return true;
}

CosArray PDMFBuildCIDWidthArray(CosDoc doc, const WidthTable& table) {
  const CosArray result = CosArray::New(doc);
  CosArray group;
  // Makes previous + 1 equal -1, which matches no CID, so the first entry opens a group.
  int64_t previous = -2;
  for (const auto& [cid, width] : table) {
    // CIDs 1, 2 and 5 with widths 500, 600 and 250 produce 1 [500 600] 5 [250].
    if (cid == 0 || cid != previous + 1) {
      result.Append(CosValue::Int(cid));
      group = CosArray::New(doc);
      result.Append(group);
      // The appended array is a copy held by the result: append to the one it now holds.
      group = result.Get(result.size() - 1).AsArray();
    }
    group.Append(WidthNumber(width));
    previous = cid;
  }
  return result;
}

CosArray PDMFBuildCIDWidthArray(CosDoc doc, const VerticalTable& table) {
  const CosArray result = CosArray::New(doc);
  const auto write = [&](uint16_t first, uint16_t last, const std::array<int32_t, 3>& v) {
    result.Append(CosValue::Int(first));
    result.Append(CosValue::Int(last));
    for (const int32_t value : v) result.Append(CosValue::Int(value >> 16));
  };
  std::optional<std::pair<uint16_t, uint16_t>> run;
  std::array<int32_t, 3> values{};
  for (const auto& [cid, v] : table) {
    // CIDs 3 and 4 with equal values share one range, 3 4 followed by the three numbers; a lone
    // CID 7 is written as 7 7.
    if (run && cid == run->second + 1 && v == values) {
      run->second = cid;
      continue;
    }
    if (run) write(run->first, run->second, values);
    run = {cid, cid};
    values = v;
  }
  // The last run is still open when the loop ends; an empty table has none.
  if (run) write(run->first, run->second, values);
  return result;
}

}  // namespace zolf::merging
