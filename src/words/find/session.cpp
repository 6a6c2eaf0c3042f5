#include "words/find/session.h"

#include "document/document.h"

namespace zolf {
namespace {

using words::kFindAll;

constexpr BoundHandler kUnbound;

const BoundHandler& HandlerOfItem(PDFindSession session, int32_t page, uint16_t handler,
                                  uint16_t item) {
  return item < PDFindSessionGetItemCount(session, page, handler) ? session->Handler(handler)
                                                                  : kUnbound;
}

BoundHandler Bind(PDFindSession session, PDFindItemSpec spec) {
  const PDFindHandlerRec* procs = FindHandler(spec.name);
  if (!procs || !procs->create_instance) return {};
  return {*procs, procs->create_instance(session, session->doc, spec.flags)};
}

}  // namespace

PDFindSession PDFindSupportCreateSession(PDDoc doc, PDWordFinder finder, uint32_t flags,
                                         const PDFindItemSpec* specs, uint16_t count) {
  PDDocCheckValid(doc);
  Require(!specs || count > 0);
  Require(!finder || (finder->doc == doc && finder->output.mode == words::OutputMode::kUnicode &&
                      !finder->is_early_version()));
  if (!specs) count = PDFindSupportGetDefaultItems(&specs);

  auto session = std::make_unique<_t_PDFindSession>(doc);
  session->flags = flags;
  session->finder =
      finder
          ? PDWordFinderClone(finder)
          : WordFinderPtr(PDDocCreateWordFinderEx(doc, kPDWordFinderDefaultVersion, true, nullptr));
  session->specs.assign(specs, specs + count);
  session->handlers.reserve(count);
  for (const PDFindItemSpec spec : session->specs)
    session->handlers.push_back(Bind(session.get(), spec));
  PDFindSessionCheckHandlers(session.get(), kFindAll);
  return session.release();
}

void PDFindSupportReleaseSession(PDFindSession session) { delete &Checked(session); }

uint16_t PDFindSessionGetItems(PDFindSession session, const PDFindItemSpec** specs) {
  Require(session);
  if (specs) *specs = session->specs.data();
  return static_cast<uint16_t>(session->specs.size());
}

uint16_t PDFindSessionFindItem(PDFindSession session, KSAtom name) {
  const Vector<PDFindItemSpec>& specs = Checked(session).specs;
  const auto found = std::ranges::find(specs, name, &PDFindItemSpec::name);
  return found == specs.end() ? kFindAll : static_cast<uint16_t>(found - specs.begin());
}

uint16_t PDFindSessionGetHandlerVersion(PDFindSession session, uint16_t handler) {
  const auto& [procs, instance] = Checked(session).Handler(handler);
  return instance ? procs.version : 0;
}

uint16_t PDFindSessionGetItemCount(PDFindSession session, int32_t page, uint16_t handler) {
  const auto& [procs, instance] = Checked(session).Handler(handler);
  return instance && procs.get_item_count && session->HasPage(page)
             ? procs.get_item_count(instance, page)
             : 0;
}

KSBool PDFindSessionCheckHandlers(PDFindSession session, uint16_t handler) {
  bool any_changed = false;
  for (uint16_t number = 0; number < Checked(session).handlers.size(); ++number) {
    const auto& [procs, instance] = session->handlers[number];
    if (handler != kFindAll && handler != number) continue;
    if (instance && procs.check_changed && procs.check_changed(instance)) {
      session->cache.MakeStale(number);
      any_changed = true;
    }
  }
  return any_changed;
}

CosObj PDFindSessionGetItemObject(PDFindSession session, int32_t page, uint16_t handler,
                                  uint16_t item) {
  const auto& [procs, instance] = HandlerOfItem(session, page, handler, item);
  return procs.get_item_object ? procs.get_item_object(instance, page, item) : kCosNullObj;
}

KSBool PDFindSessionIsItemVisible(PDFindSession session, int32_t page, uint16_t handler,
                                  uint16_t item, uint32_t layer_node, PDOCContext context) {
  const auto& [procs, instance] = HandlerOfItem(session, page, handler, item);
  return !procs.is_item_visible || procs.is_item_visible(instance, page, item, layer_node, context);
}

KSBool PDFindSessionIsWordVisible(PDFindSession session, int32_t page, const PDFindWord* word,
                                  PDOCContext context) {
  Require(word);
  return PDFindSessionIsItemVisible(session, page, word->handler, word->item, word->layer_node,
                                    context);
}

KSBool PDFindSessionMakeWordVisible(PDFindSession session, int32_t page, const PDFindWord* word,
                                    PDOCContext context) {
  Require(word);
  const auto& [procs, instance] = HandlerOfItem(session, page, word->handler, word->item);
  if (!procs.make_item_visible) return PDFindSessionIsWordVisible(session, page, word, context);
  return procs.make_item_visible(instance, page, word->item, word->layer_node, context);
}

void PDFindSessionFreeObject(PDFindSession session, void* object, KSAtom kind) {
  for (const auto& [procs, instance] : Checked(session).handlers) {
    if (instance && procs.free_object && procs.free_object(instance, object, kind)) return;
  }
}

}  // namespace zolf

_t_PDFindSession::~_t_PDFindSession() {
  for (const zolf::BoundHandler& handler : handlers) {
    if (handler.instance && handler.procs.destroy_instance)
      zolf::Try([&] { handler.procs.destroy_instance(handler.instance); });
  }
}

const zolf::BoundHandler& _t_PDFindSession::Handler(uint16_t number) const {
  return number < handlers.size() ? handlers[number] : zolf::kUnbound;
}
