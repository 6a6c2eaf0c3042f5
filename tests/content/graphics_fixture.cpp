/*
 * Compares two PDF objects by value, going down through arrays and dictionaries by recursion.
 * `where` grows with each step, as in "5[1]/Range[0]", so a failure names the place that differs.
 * A failed ASSERT ends only the call it is in, and the siblings are still compared.
 */
#include "content/graphics_fixture.h"

namespace zolf::test {

void ExpectSameObject(CosValue read, CosValue written, const std::string& where, bool as_floats) {
  // Numbers come before the type check, so an integer 1 matches a real 1.0.
  if (read.IsNumber() && written.IsNumber()) {
    if (as_floats) {
      EXPECT_EQ(static_cast<float>(*read.AsNumber()), static_cast<float>(*written.AsNumber()))
          << where;
    } else {
      EXPECT_NEAR(*read.AsNumber(), *written.AsNumber(), 1.0 / 65536) << where;
    }
    return;
  }
  ASSERT_EQ(read.Type(), written.Type()) << where;
  switch (read.Type()) {
    case kCosName:
      EXPECT_EQ(CosName(*read.AsCosName()).Text(), CosName(*written.AsCosName()).Text()) << where;
      break;
    case kCosArray: {
      const CosArray a(read), b(written);
      ASSERT_EQ(a.size(), b.size()) << where;
      for (int32_t i = 0; i < a.size(); ++i) {
        ExpectSameObject(a[i], b[i], where + "[" + std::to_string(i) + "]", as_floats);
      }
      break;
    }
    case kCosDict:
    case kCosStream: {
      const CosDict a(read), b(written);
      // The data may be stored in another form.
      const auto is_storage = [](CosName key) {
        return key == CosName(atoms::Length) || key == CosName(atoms::Filter) ||
               key == CosName(atoms::DecodeParms);
      };
      // Counts up for the read entries and down for the written ones. An entry missing from `b`
      // fails in the recursion, and an extra one leaves the count below zero: 3 read and 4 written
      // give -1.
      int32_t count = 0;
      for (const CosEntry& entry : a.Entries()) {
        if (is_storage(entry.key)) continue;
        ++count;
        ExpectSameObject(entry.value, b.Get(entry.key), where + "/" + std::string(entry.key.Text()),
                         as_floats);
      }
      for (const CosEntry& entry : b.Entries()) count -= !is_storage(entry.key);
      EXPECT_EQ(count, 0) << where << ": entries differ in number";
      if (read.IsStream()) {
        EXPECT_EQ(CosStream(read).ReadAll(), CosStream(written).ReadAll()) << where;
      }
      break;
    }
    case kCosBoolean:
      EXPECT_EQ(read.AsBool(), written.AsBool()) << where;
      break;
    case kCosString:
      EXPECT_EQ(read.AsString(), written.AsString()) << where;
      break;
    default:
      break;
  }
}

}  // namespace zolf::test
