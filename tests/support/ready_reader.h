// A linearized reader that is always ready, knows no page and fetches nothing: tests derive from
// it to record what they are asked to fetch.
#pragma once

#include "document/linearized_reader.h"

namespace zolf::test {

class ReadyReader : public LinearizedReader {
 public:
  bool IsReady() const override { return true; }
  bool CanServe() const override { return true; }
  void Reset() override {}
  int32_t PageCount() override { return -1; }
  int32_t PageNumber(CosDict) override { return -1; }
  CosDict PageDict(int32_t) override { return {}; }
  CosStream PageThumb(int32_t, bool) override { return {}; }
  bool ReadAhead(Part) override { return false; }
  void ReadAheadPages(int32_t, int32_t) override {}
  void ReadAheadObject(CosValue) override {}
  void ReadAheadEmbeddedFile(CosValue) override {}
};

}  // namespace zolf::test
