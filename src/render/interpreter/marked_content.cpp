// Marked content (ISO 32000-1, 14.6), and the optional content that it brackets (8.11.3.2).

#include "document/document.h"
#include "render/interpreter/parser.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

using Mark = ContentObserver::Mark;

bool IsLayer(CosDict properties) {
  return properties.HasName(atoms::Type, atoms::OCG) ||
         properties.HasName(atoms::Type, atoms::OCMD);
}

}  // namespace

void IPParser::RunMarkedContentOperator(Op op) {
  switch (op) {
    case Op::kBeginMarked: {
      // The tag is popped before the count, so what is left is surplus. It is reported, but the
      // sequence still begins, and a later EMC finds its partner.
      const std::string_view tag = operands_.PopName();
      if (operands_.count() > 0) Report(kErrUnexpectedOperator, "BMC");
      operands_.DropToMark();
      return BeginSequence(tag, {}, {}, false);
    }
    case Op::kEndMarked:
      // EndSequence takes the last entry of sequences_, so it must not be reached while that is
      // empty.
      if (!sequences_.empty()) return EndSequence();
      if (CapturesText())
        context_.CallSink([](TextSink& sink) { sink.OnUnmatchedEndMarkedContent(); });
      return Report(kErrUnexpectedOperator, "EMC", Audience::kWarningHandlers);
    case Op::kMarkedPoint:
      return MarkPoint(operands_.PopName(), {}, false);
    // What remains is taken as BDC or DP, which share their operands and differ in whether a
    // sequence opens.
    default:
      return MarkWithProperties(op == Op::kBeginMarkedWithProperties);
  }
}

// Content whose resources name no optional content is sorted by the document's list of groups,
// of which a drawing tells only so many apart.
void IPParser::ReportUncountedLayers() {
  for (const CosEntry entry : resources_.FindDict(atoms::Properties)) {
    if (IsLayer(entry.value.AsDict())) return;
  }
  const CosArray groups = params_.doc->catalog.FindDict(atoms::OCProperties).FindArray(atoms::OCGs);
  int32_t counted = 0;
  for (const CosValue group : groups) {
    if (!group.AsDict().HasName(atoms::Type, atoms::OCG)) continue;
    // The report comes at the first group past the limit, not at the limit itself, and once, as it
    // returns. Entries that are not OCGs do not count.
    if (counted == limits::kLayerGroups) return Report(kErrBadArrayLength, "OCGs");
    ++counted;
  }
}

void IPParser::MarkWithProperties(bool begins) {
  // Operands come off in reverse: for /OC /MC0 BDC, MC0 is popped here and OC below as the tag.
  const Operand operand = operands_.Pop();
  const bool is_inline = operand.kind == OperandKind::kDict;
  Require(is_inline || operand.kind == OperandKind::kName, kErrWrongOperandType);
  const std::string_view tag = operands_.PopName();
  const bool marks_layer = begins && tag == "OC";

  CosDict properties;
  // An inline dictionary is built for this call and goes with it, even when something below
  // throws. One found in the resources belongs to the document and must stay.
  const ScopeExit destroy([&] {
    if (is_inline && properties) CosObjDestroy(properties);
  });
  // Drawing has no use for the properties of tagged content, of which there is a great deal.
  if (marks_layer || CapturesText() || markers_.enabled() || params_.observer) {
    properties = is_inline ? operands_.ToCosObj(params_.doc->cos, operand)
                           : LookupResource(atoms::Properties, operands_.Text(operand)).AsDict();
  }
  if (!begins) return MarkPoint(tag, properties, true);

  // An inline dictionary does not count as a layer. Without a layer the sequence still begins, so
  // that its EMC stays paired.
  const bool has_layer = marks_layer && !is_inline && IsLayer(properties);
  if (marks_layer && !has_layer) {
    Report(kErrMissingResource, "OC Property", Audience::kWarningHandlers);
  }
  operands_.DropToMark();
  BeginSequence(tag, properties, has_layer ? properties : CosDict(), true, is_inline);
}

void IPParser::MarkPoint(std::string_view tag, CosDict properties, bool has_properties) {
  TellObserver([&](auto& observer) { return observer.OnMark(Mark::kPoint, tag, properties); });
  markers_.WritePoint(tag, properties, has_properties);
}

void IPParser::BeginSequence(std::string_view tag, CosDict properties, CosDict layer,
                             bool has_properties, bool transient) {
  const bool hides = !context_.IsVisible(layer);
  // An entry is pushed even for a sequence that hides nothing, since EMC pops one regardless. The
  // counter handles nesting: two hiding sequences make it 2, and the inner EMC brings it to 1, so
  // the content stays hidden.
  sequences_.push_back({static_cast<bool>(layer), hides});
  hiding_sequences_ += hides ? 1 : 0;
  TellObserver([&](auto& observer) { return observer.OnMark(Mark::kBegin, tag, properties); });
  if (!CapturesText()) return markers_.BeginSequence(tag, properties, transient);
  context_.CallSink([&](TextSink& sink) {
    if (layer) sink.OnBeginLayer(layer);
    sink.OnBeginMarkedContent(tag, properties, has_properties);
  });
}

void IPParser::EndSequence() {
  TellObserver([](auto& observer) { return observer.OnMark(Mark::kEnd, {}, {}); });
  // Copied before the pop, because the flags are needed to undo the count and to close the layer.
  // The sink hears the ends in the reverse of the order in BeginSequence: content first, then its
  // layer.
  const MarkedSequence sequence = sequences_.back();
  sequences_.pop_back();
  hiding_sequences_ -= sequence.hides ? 1 : 0;
  if (!CapturesText()) return markers_.EndSequence();
  context_.CallSink([&](TextSink& sink) {
    sink.OnEndMarkedContent();
    if (sequence.is_layer) sink.OnEndLayer();
  });
}

}  // namespace zolf
