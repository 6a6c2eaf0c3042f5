#include <gtest/gtest.h>

#include "marking/redaction/saved_states.h"

namespace zolf::test {
namespace {

std::optional<std::string> Balanced(std::string_view content) {
  const auto bytes = redaction::BalanceSavedStates(
      ByteSpan(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

TEST(RedactionSavedStates, RestoresTooManyGoAndSavesLeftOpenAreClosed) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"q 1 0 0 1 5 5 cm Q", std::nullopt},
      {"q Q Q (Q) Tj", "q Q   (Q) Tj"},
      {"Q q 0 g", "  q 0 g\nQ"},
      // An inline image's data is no content: its bytes Q and q count for nothing.
      {"q BI /W 2 /H 1 /BPC 8 /CS /G ID qQ EI Q Q", "q BI /W 2 /H 1 /BPC 8 /CS /G ID qQ EI Q  "},
      {"q (unbalanced", std::nullopt},
  };
  for (const auto& [content, want] : cases) {
    EXPECT_EQ(Balanced(content), want) << content;
  }
}

}  // namespace
}  // namespace zolf::test
