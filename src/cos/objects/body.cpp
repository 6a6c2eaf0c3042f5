/*
 * Hands out records by index, reusing freed ones before growing by pages. Free advances the
 * record's tag, which makes older handles stale, and Allocate leaves that tag in place for the new
 * handle.
 */
#include "cos/objects/body.h"

#include "runtime/error.h"

namespace zolf {
namespace {

// No handle ever carries this tag: an index that reaches it is not used again.
constexpr uint16_t kRetiredTag = 0xFFFF;

}  // namespace

static_assert(sizeof(DictEntry) == 12 && sizeof(CosBody) == 40);

BodyStore::BodyStore() = default;
BodyStore::~BodyStore() = default;

uint32_t BodyStore::Allocate(uint8_t type) {
  uint32_t index = first_free_;
  if (index != 0) {
    first_free_ = At(index).size;
  } else {
    Require(highest_ < UINT32_MAX - 1, kErrNoMemory);
    index = highest_ + 1;
    // Index 1 creates the first page and index 256 the second.
    if (index / kPageSize == pages_.size()) pages_.push_back(std::make_unique<Page>());
    highest_ = index;
  }
  CosBody& body = At(index);
  body.size = 0;
  body.type = type;
  ++live_;
  return index;
}

void BodyStore::Free(uint32_t index) noexcept {
  CosBody& body = At(index);
  const auto next_tag = static_cast<uint16_t>(body.tag + 1);
  // Blanking resets the tag too, so it is restored next.
  body = CosBody();
  body.tag = next_tag;
  --live_;
  if (next_tag == kRetiredTag) return;
  body.size = first_free_;
  first_free_ = index;
}

}  // namespace zolf
