/*
 * Recognizes a linearized file from its opening bytes and extracts the parameters that the hint
 * reader relies on. A cheap text search comes first, then Parse reads the first object, and its
 * values are checked against one another and the file's length before they are returned. Whatever
 * fails as damaged or inconsistent gives nullopt, not an error.
 */
#include "linearization/reading/parameters.h"

#include "cos/reading/damage.h"
#include "cos/reading/file_header.h"
#include "syntax/lexer.h"
#include "syntax/parser.h"

namespace zolf {
namespace {

// No page object is shorter.
constexpr uint32_t kLeastPageBytes = 16;

LinParameters Parse(ByteSpan start) {
  ByteCursor whole(start);
  const uint32_t header_offset = ReadFileHeader(whole, kPdfHeaderPrefix).offset;
  // Bytes before the header are cut off, so first_xref below counts from the header.
  ByteCursor input(start.subspan(header_offset));
  CosTokenSource source(input);
  ParsedTree tree;
  const IndirectObject object = CosParseIndirectObject(source, tree);
  const Obj dict = object.value;
  Require(!object.data_start && dict.Find("Linearized").GetDouble() <= 1.0, kErrBadHints);
  // Moves past the object and any blanks or comments, so that first_xref points at what follows.
  input.Seek(object.end);
  SkipWhiteSpaceAndComments(input);

  const Obj first_page = dict.Find("P");
  return {.header_offset = header_offset,
          .first_xref = static_cast<uint32_t>(input.Tell()),
          .length = dict.Find("L").GetUns32(),
          .hint_start = dict.Find("H").GetElement(0).GetUns32(),
          .hint_length = dict.Find("H").GetElement(1).GetUns32(),
          .first_page_object = dict.Find("O").GetUns32(),
          .first_page_end = dict.Find("E").GetUns32(),
          .first_page_number = first_page.Is(ParsedType::kInteger) ? first_page.GetUns32() : 0,
          .page_count = dict.Find("N").GetUns32(),
          .main_xref = dict.Find("T").GetUns32()};
}

}  // namespace

std::optional<LinParameters> ReadLinParameters(ByteSpan start, uint64_t file_length) {
  // Most files are told apart without the cost of a raise.
  if (AsChars(start).find("/Linearized") == std::string_view::npos) return std::nullopt;
  LinParameters found;
  // Parse must succeed before the other tests look at its result. A length of 1600 allows at most
  // 100 pages, which also limits the lists that the hint reader allocates by page.
  if (TryDamaged([&] { found = Parse(start); }) || found.length > file_length ||
      found.first_page_end >= found.length || found.first_page_number >= found.page_count ||
      found.page_count > found.length / kLeastPageBytes) {
    return std::nullopt;
  }
  return found;
}

}  // namespace zolf
