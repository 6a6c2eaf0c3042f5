// The text colorers of the hidden-text scanner. They give every character drawn on a page an index,
// the same one each time the same character of the same content stream is drawn again, and record
// a character when they first see it.
#pragma once

#include <array>
#include <optional>

#include "marking/hidden/char_records.h"
#include "render/interpreter/content_params.h"

namespace zolf {

class HTTextColorer : public PDDrawTextColorer {
 public:
  // Raises kErrInternal for a stream that is not in the mappers once the mappers held streams
  // when the colorer was made: only the first drawing of a page records.
  void BeginContent(CosObj content) override;
  void EndContent(CosObj content) override;
  // The stream is recorded anew the next time it is drawn.
  void CancelContent(CosObj content) override;

  // The page index of character n of the current stream; none for a character past those that
  // the stream showed when it was recorded.
  std::optional<uint32_t> GetCharIndex(uint32_t n);
  virtual bool IsPreview() const = 0;

 protected:
  HTTextColorer(Ref<CharRecords> characters, Ref<CharMappers> mappers);
  const CharRecords& characters() const { return *characters_; }

 private:
  uint32_t next_index_;
  Ref<CharRecords> characters_;
  Ref<CharMappers> mappers_;
  bool may_record_;
  Vector<ContentObjectCharIdxMapper> active_;  // innermost last
};

// Paints each character in the colour that encodes its index: 7 bits of it in each channel, all
// bytes even, so that up to kMaxCharacters characters get colours of their own.
class HTAnalysisTextColorer final : public HTTextColorer {
 public:
  static constexpr uint32_t kMaxCharacters = 2097152;

  HTAnalysisTextColorer(Ref<CharRecords> characters, Ref<CharMappers> mappers);
  void GetTextColor(uint32_t n, uint8_t& red, uint8_t& green, uint8_t& blue,
                    TextColorUse& use) override;
  bool IsPreview() const override { return false; }
};

// Paints hidden characters in one colour and the others in another; a character without a colour
// keeps its own.
class HTPreviewTextColorer final : public HTTextColorer {
 public:
  using Rgb = std::array<uint8_t, 3>;

  HTPreviewTextColorer(Ref<CharRecords> characters, Ref<CharMappers> mappers,
                       std::optional<Rgb> hidden, std::optional<Rgb> visible);
  void GetTextColor(uint32_t n, uint8_t& red, uint8_t& green, uint8_t& blue,
                    TextColorUse& use) override;
  bool IsPreview() const override { return true; }

 private:
  std::optional<Rgb> visible_;
  std::optional<Rgb> hidden_;
};

}  // namespace zolf
