#include <gtest/gtest.h>

#include "document/document.h"
#include "document/fixtures.h"
#include "marking/redaction/saved_states.h"

namespace zolf::test {
namespace {

using RedactionSavedStates = DocumentTest;

TEST_F(RedactionSavedStates, RestoresTooManyGoAndSavesLeftOpenAreClosed) {
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>"}));
  const CosDict resources = CosDict::New(
      doc->cos,
      {{atoms::ColorSpace,
        CosDict::New(doc->cos, {{KSAtomFromString("CS0"), CosValue::Name(atoms::DeviceRGB)}})}});
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"q 1 0 0 1 5 5 cm Q", std::nullopt},
      {"q Q Q (Q) Tj", "q Q   (Q) Tj"},
      {"Q q 0 g", "  q 0 g\nQ"},
      // An inline image's data is no content: its bytes Q and q count for nothing, also after
      // an "EI" in them, for the data are as long as the image in its named space.
      {"q BI /W 2 /H 1 /BPC 8 /CS /G ID qQ EI Q Q", "q BI /W 2 /H 1 /BPC 8 /CS /G ID qQ EI Q  "},
      {"q BI /W 4 /H 1 /BPC 8 /CS /CS0 ID x EI Q Q q  \nEI Q Q",
       "q BI /W 4 /H 1 /BPC 8 /CS /CS0 ID x EI Q Q q  \nEI Q  "},
      {"q (unbalanced", std::nullopt},
  };
  for (const auto& [content, want] : cases) {
    const std::optional<Bytes> bytes = redaction::BalanceSavedStates(
        doc->cos, resources,
        ByteSpan(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
    EXPECT_EQ(bytes ? std::optional<std::string>(AsChars(*bytes)) : std::nullopt, want) << content;
  }
}

}  // namespace
}  // namespace zolf::test
