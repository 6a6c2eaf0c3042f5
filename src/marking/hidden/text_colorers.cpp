/*
 * Numbers the characters of a page as they are drawn and turns each number into a colour.
 * BeginContent and EndContent keep a stack of the streams being drawn, and GetCharIndex answers
 * for the innermost. A stream's first drawing records its characters; later ones look them up,
 * also from another colorer that shares the same records and mappers.
 */
#include "marking/hidden/text_colorers.h"

#include "runtime/error.h"

namespace zolf {

namespace {
constexpr size_t kActiveRoom = 100;
constexpr size_t kStreamRoom = 25;
}  // namespace

// The order of the members matters: the size is read before `characters` is moved from, and the
// last initialiser asks the member `mappers_`, as the parameter is empty by then.
HTTextColorer::HTTextColorer(Ref<CharRecords> characters, Ref<CharMappers> mappers)
    : next_index_(static_cast<uint32_t>(characters->items.size())),
      characters_(std::move(characters)),
      mappers_(std::move(mappers)),
      may_record_(mappers_->streams.empty()) {
  active_.reserve(kActiveRoom);
}

void HTTextColorer::BeginContent(CosObj content) {
  auto& streams = mappers_->streams;
  if (const auto found = streams.find(content); found != streams.end()) {
    active_.push_back(found->second);
    return;
  }
  Require(may_record_, kErrInternal);
  // The copy on the stack is not yet `known` and so records, while the one stored in the mappers
  // is `known` and serves the next drawing. Both must reach the same records.
  ContentObjectCharIdxMapper mapper{.content_stream = content};
  mapper.records->items.reserve(kStreamRoom);
  active_.push_back(mapper);
  mapper.known = true;
  streams.emplace(content, std::move(mapper));
}

void HTTextColorer::EndContent(CosObj /*content*/) {
  if (!active_.empty()) active_.pop_back();
}

// Indices already given out are not taken back; a new recording continues from `next_index_`.
void HTTextColorer::CancelContent(CosObj content) {
  mappers_->streams.erase(content);
  EndContent(content);
}

std::optional<uint32_t> HTTextColorer::GetCharIndex(uint32_t n) {
  if (active_.empty()) return std::nullopt;
  ContentObjectCharIdxMapper& current = active_.back();
  Vector<InfoForEachChar>& records = current.records->items;
  if (current.known) {
    if (n >= records.size()) return std::nullopt;
    return records[n].index;
  }
  InfoForEachChar record{
      .content_stream = current.content_stream, .local_index = n, .index = next_index_};
  // The index is the record's position in the page's list, so both grow together. With 10 records
  // there, the stream's characters 0 and 1 get 10 and 11, and a later drawing finds 11 at position
  // 1. That lookup goes by position, so the first drawing must ask for characters in order from 0.
  characters_->items.push_back(record);
  records.push_back(record);
  return next_index_++;
}

HTAnalysisTextColorer::HTAnalysisTextColorer(Ref<CharRecords> characters, Ref<CharMappers> mappers)
    : HTTextColorer(std::move(characters), std::move(mappers)) {}

void HTAnalysisTextColorer::GetTextColor(uint32_t n, uint8_t& red, uint8_t& green, uint8_t& blue,
                                         TextColorUse& use) {
  const std::optional<uint32_t> index = GetCharIndex(n);
  if (!index) {
    red = 0, green = 1, blue = 0, use = TextColorUse::kOwnColor;
    return;
  }
  const uint32_t i = *index;
  // The cast and the masks drop the bits that another channel holds. Index 200 gives red 144,
  // green 2 and blue 0. Even bytes keep the codes apart from white.
  red = static_cast<uint8_t>(2 * i);
  green = static_cast<uint8_t>((i >> 6) & 0xFE);
  blue = static_cast<uint8_t>((i >> 13) & 0xFE);
  use = TextColorUse::kColor;
}

HTPreviewTextColorer::HTPreviewTextColorer(Ref<CharRecords> characters, Ref<CharMappers> mappers,
                                           std::optional<Rgb> hidden, std::optional<Rgb> visible)
    : HTTextColorer(std::move(characters), std::move(mappers)),
      visible_(visible),
      hidden_(hidden) {}

void HTPreviewTextColorer::GetTextColor(uint32_t n, uint8_t& red, uint8_t& green, uint8_t& blue,
                                        TextColorUse& use) {
  const std::optional<uint32_t> index = GetCharIndex(n);
  // The flag is read from the page's list because the scan sets it there, not in the stream's own
  // copies.
  const std::optional<Rgb>& color =
      index && *index < characters().items.size() && characters().items[*index].hidden ? hidden_
                                                                                       : visible_;
  if (!index || !color) {
    red = 0, green = 1, blue = 0, use = TextColorUse::kOwnColor;
    return;
  }
  red = (*color)[0], green = (*color)[1], blue = (*color)[2];
  use = TextColorUse::kColor;
}

}  // namespace zolf
