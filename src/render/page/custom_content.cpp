/*
 * Keeps a list of drawing handlers for each thread and calls those that belong to a page's
 * document. The list holds bare pointers, so a handler must stay alive while it is listed, and is
 * called only on the thread that added it. Each call gets a group scope of its own and starts from
 * the matrix the port had on entry.
 */
#include "render/page/custom_content.h"

#include <algorithm>

#include "document/pages/page.h"
#include "render/page/conversions.h"
#include "render/page/port_tools.h"

namespace zolf {
namespace {

struct Registry {
  static constexpr Layer kLayer = Layer::kRender;

  bool Has(const CustomContentHandler* handler) const {
    return std::ranges::find(handlers, handler) != handlers.end();
  }

  Vector<CustomContentHandler*> handlers;
};

}  // namespace

KSBool PDPageDrawAddCustomContentHandler(CustomContentHandler* handler) {
  Registry& registry = ThreadSlot<Registry>();
  // Refusing a duplicate keeps each pointer in the list at most once.
  if (!handler || registry.Has(handler)) return false;
  registry.handlers.push_back(handler);
  return true;
}

void PDPageDrawRemoveCustomContentHandler(CustomContentHandler* handler) {
  std::erase(ThreadSlot<Registry>().handlers, handler);
}

void CallCustomContentHandlers(PDPage page, vexel::Port& port, const DrawRequest& request) {
  const Registry& registry = ThreadSlot<Registry>();
  const KSFixedRect area = request.update ? ToFixedRect(*request.update) : page->geometry.crop_box;
  // A print job tells them only that it prints, and whether it prints the form fields alone.
  const PDPageDrawFlags told =
      request.options.by_print_job
          ? kPDDrawForPrinting | kPDDrawFormFieldsOnly
          : kPDDrawForPrinting | kPDDrawForPostScript | kPDDrawFormFieldsOnly;
  const PDPageDrawFlags flags = request.options.flags & told;
  const vexel::Matrix matrix = port.matrix();

  // A handler may add and remove handlers.
  for (const CustomContentHandler* handler : Vector<CustomContentHandler*>(registry.handlers)) {
    // The loop runs over a copy, so the live list is asked again before the pointer is followed:
    // an earlier handler may have removed this one, and its client may have freed it. One that is
    // added meanwhile waits for the next call.
    if (!registry.Has(handler) || handler->doc != page->doc || !handler->draw) continue;
    // Declared before the group scope, so the matrix is put back after that scope has ended.
    const ScopeExit restore([&] { port.SetMatrix(matrix); });
    const GroupScope scope(port);
    handler->draw(page, ToHandle(port), &area, flags, handler->client_data);
  }
}

}  // namespace zolf
