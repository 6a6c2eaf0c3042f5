// How the 3D objects keep each other current: each scene graph, view and viewport listens to the
// thread's 3D changes from its making to its end; and the document notifications through which
// viewports, views and 3D comments follow edits of annotations and pages.
#pragma once

#include <cstdint>

namespace zolf::threed {

struct _t_PD3DSceneGraph;
struct _t_PD3DView;
struct _t_PD3DViewPort;

// A scene drops an instance that is retired elsewhere.
void PD3DSceneGraphChangeProc(uint32_t kind, void* object, void* scene);
// A view takes over the run-time id of a measurement registered under its internal name.
void PD3DViewChangeProc(uint32_t kind, void* object, void* view);
// A viewport follows the run time's events, node changes and the release of its scene.
void PD3DViewPortChangeProc(uint32_t kind, void* object, void* viewport);

// Each object's listening, from its constructor to its destructor.
void PD3DListen(void (*proc)(uint32_t, void*, void*), void* object);
void PD3DStopListening(void (*proc)(uint32_t, void*, void*), void* object);

// The document notifications the module follows, once for the process however many threads
// start it.
void PD3DSubscribeNotifications();
void PD3DUnsubscribeNotifications();

}  // namespace zolf::threed
