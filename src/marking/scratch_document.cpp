/*
 * Marks a document by making the slot of a type without data in it, so testing the mark is a
 * lookup that creates nothing.
 */
#include "marking/scratch_document.h"

#include "document/document.h"
#include "marking/additions.h"
#include "runtime/slots.h"

namespace zolf {
namespace {

struct VirtualWatermarkScratch {
  static constexpr Layer kLayer = Layer::kMarking;
};

}  // namespace

void MarkVirtualWatermarkScratch(PDDoc doc) { doc->slots.Get<VirtualWatermarkScratch>(); }

bool IsVirtualWatermarkScratch(PDDoc doc) {
  return doc && doc->slots.Find<VirtualWatermarkScratch>() != nullptr;
}

}  // namespace zolf
