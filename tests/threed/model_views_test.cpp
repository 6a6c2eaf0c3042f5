/*
 * Checks how the views stored in a model become _t_PD3DView objects, using a scripted instance in
 * place of a real run time. ModelWithViews answers the property and attribute calls from a table
 * of nodes and logs the calls that change state or ask for a camera. The code under test saves the
 * run time's state, walks the views, selects each usable one, reads its camera and the nodes it
 * sets, and finally gives the state back. Comparing the whole log therefore checks the order of
 * the calls as well as the views that come out.
 */
#include "threed/model_views.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/library.h"
#include "threed/view.h"
#include "threed_runtime/scripted_instance.h"

namespace zolf::threed {
namespace {

// A model with view nodes whose answers each test sets; every other call is only recorded.
class ModelWithViews : public scripted::ScriptedInstance {
 public:
  // What one node answers; the defaults describe a usable view with its own projection and a
  // working camera, so a test names only what differs.
  struct NodeAnswers {
    std::string name;
    int32_t usable = 1;
    int32_t own_projection = 1;
    bool camera = true;  // property 12 succeeds
    double z = 0;        // the camera's position along z
    void* second = nullptr;
    bool section = false;
    std::vector<void*> changes;  // the nodes the view sets
  };
  int32_t has_views = 1;
  std::map<void*, NodeAnswers> nodes;
  std::vector<void*> views;  // in order
  std::vector<std::string> log;
  // The address of a member serves as the root's handle, so it cannot equal that of an added node.
  // A test sets it to null for a model without a root.
  void* root = &root_storage;
  char root_storage = 0;

  void* GetRootNode() override { return root; }
  // As in the other overrides, 0 means success and 1 means that there is no answer.
  int32_t GetProperty(uint32_t id, void* value) override {
    switch (id) {
      case kXyvoModelViewCount:
        *static_cast<int32_t*>(value) = static_cast<int32_t>(views.size());
        return 0;
      case kXyvoModelViewFirst:
        at_ = 0;
        *static_cast<void**>(value) = views.empty() ? nullptr : views[0];
        return 0;
      // Whatever its name says, this property steps to the next view. After the last one it gives
      // null, which ends the walk that the "first" property began.
      case kXyvoModelViewEnd:
        ++at_;
        *static_cast<void**>(value) = at_ < views.size() ? views[at_] : nullptr;
        return 0;
      case kXyvoNamedViewCamera: {
        // The value goes both ways: the caller has put the node in it, and the camera is filled in
        // around that.
        auto& camera = *static_cast<XyvoCameraInfo*>(value);
        const NodeAnswers& node = nodes.at(camera.node);
        // Logged before the failure is returned, so a view whose camera fails still shows that it
        // was asked.
        log.push_back("camera " + node.name);
        if (!node.camera) return 1;
        camera.matrix[3][2] = node.z;
        camera.projection = 1;
        return 0;
      }
      default:
        return 1;
    }
  }
  int32_t SetProperty(uint32_t id, const void* value) override {
    std::string entry = "set " + std::to_string(id);
    // Saving the state hands its id back through the value, although the parameter is const. The
    // 77 written here must turn up again wherever the saved state is named later.
    if (id == kXyvoModelViewState) *static_cast<uint32_t*>(const_cast<void*>(value)) = 77;
    if (id == kXyvoModelViewSaved)
      entry += " " + std::to_string(*static_cast<const uint32_t*>(value));
    if (id == kXyvoModelViewSelect || id == kXyvoModelViewNext) {
      entry += " " + nodes.at(*static_cast<void* const*>(value)).name;
    }
    log.push_back(entry);
    return 0;
  }
  int32_t GetNodeAttribute(void* node, uint32_t id, void* value) override {
    // The root answers just the question whether the model has views; the attributes below belong
    // to added nodes.
    if (node == root) {
      if (id != kXyvoRootHasViews) return 1;
      *static_cast<int32_t*>(value) = has_views;
      return 0;
    }
    const auto found = nodes.find(node);
    if (found == nodes.end()) return 1;
    const NodeAnswers& answers = found->second;
    switch (id) {
      // Every node says it is hidden, which is how the test can tell a visibility that was read
      // from one left at a default.
      case kXyvoNodeVisible:
        *static_cast<int32_t*>(value) = 0;
        return 0;
      case 22:
        std::strcpy(static_cast<char*>(value), answers.name.c_str());
        return 0;
      case kXyvoNodeViewUsable:
        *static_cast<int32_t*>(value) = answers.usable;
        return 0;
      case kXyvoNodeOwnProjection:
        *static_cast<int32_t*>(value) = answers.own_projection;
        return 0;
      case kXyvoNodeSecondName:
        // Failing here, rather than giving null, is how a view says that it has no second node;
        // its internal name then stays empty.
        if (!answers.second) return 1;
        *static_cast<void**>(value) = answers.second;
        return 0;
      case kXyvoNodeCrossSection: {
        auto& section = *static_cast<XyvoCrossSection*>(value);
        section.has_section = answers.section ? 1 : 0;
        section.center[0] = 5;
        return 0;
      }
      case kXyvoNodeChangedCount:
        *static_cast<int32_t*>(value) = static_cast<int32_t>(answers.changes.size());
        return 0;
      case kXyvoNodeChangedFirst:
        change_ = 0;
        *static_cast<void**>(value) = answers.changes.at(0);
        return 0;
      // The caller has to stop by the count it was given: at() throws when it steps past the last
      // change.
      case kXyvoNodeChangedNext:
        *static_cast<void**>(value) = answers.changes.at(++change_);
        return 0;
      default:
        return 1;
    }
  }
  int32_t SetNodeAttribute(void* node, uint32_t id, const void* value) override {
    log.push_back("node " + std::to_string(id) + " " + nodes.at(node).name + " " +
                  std::to_string(*static_cast<const uint32_t*>(value)));
    return 0;
  }

  // The node's handle is the address of a heap byte, which stays the same as storage_ grows. With
  // `view` false the node can be looked up but is not part of the walk over the views.
  void* Add(NodeAnswers answers, bool view = true) {
    storage_.push_back(std::make_unique<char>());
    void* node = storage_.back().get();
    nodes[node] = std::move(answers);
    if (view) views.push_back(node);
    return node;
  }

 private:
  // The two walks have separate cursors because the changes of one view are walked while the walk
  // over the views is still under way.
  size_t at_ = 0;
  size_t change_ = 0;
  std::vector<std::unique_ptr<char>> storage_;
};

// Each usable view with a camera becomes a view named after its node; the state is saved first
// and given back last, whatever views were dropped.
TEST(ModelViews, BecomeViewsNamedAfterTheirNodes) {
  ModelWithViews model;
  void* lamp = model.Add({.name = "Lamp"}, false);
  void* inner = model.Add({.name = "FrontState"}, false);
  // Uses every feature at once: a second node for the internal name, a section, and Lamp as a node
  // that the view sets.
  model.Add({.name = "Front", .z = 6, .second = inner, .section = true, .changes = {lamp}});
  model.Add({.name = "Broken", .camera = false});
  model.Add({.name = "Unused", .usable = 0});
  model.Add({.name = "Free", .own_projection = 0, .z = 9});
  PD3DViewList list;
  // The result says whether views were added, not how many: it is 1 here although two of the four
  // views are kept.
  ASSERT_EQ(PD3DRuntimeAppendModelViews(&model, list), 1);
  ASSERT_EQ(list.size(), 2u);

  const _t_PD3DView& front = *list[0];
  EXPECT_EQ(front.mExternalName, u"Front");
  EXPECT_EQ(front.mInternalName, u"FrontState");
  // The camera's matrix[3][2] lands at 3 * 3 + 2 = 11 in the view's flat matrix.
  EXPECT_EQ(front.mC2W.m[11], 6);
  EXPECT_EQ(front.mProjection, PD3DProjection::kOrthographic);
  EXPECT_TRUE(front.mHasProjection);
  EXPECT_FALSE(front.mHasBackground);
  EXPECT_TRUE(front.mHasCrossSection && front.mHasMeasurements && front.mHasRenderMode &&
              front.mHasLighting && front.mHasNodeParams && front.mResetNodes);
  // Its own section, filled, with the plane hidden.
  EXPECT_TRUE(front.mCrossSectionRead);
  EXPECT_EQ(front.mCrossSection.filled, 1);
  EXPECT_EQ(front.mCrossSection.plane_visible, 0);
  EXPECT_EQ(front.mCrossSection.center[0], 5);
  // The nodes it sets are kept by name, each told the saved state.
  ASSERT_EQ(front.mNodeParams.size(), 1u);
  EXPECT_TRUE(front.mNodeParams.begin()->second.mHasVisibility);
  EXPECT_FALSE(front.mNodeParams.begin()->second.mVisible);

  // Without a projection of its own the view is kept and its camera still asked for, as the log
  // shows, but neither a projection nor a matrix specifier is taken over.
  const _t_PD3DView& free = *list[1];
  EXPECT_EQ(free.mExternalName, u"Free");
  EXPECT_TRUE(free.mInternalName.empty());
  EXPECT_FALSE(free.mHasProjection);
  EXPECT_EQ(free.mProjection, PD3DProjection::kNone);
  EXPECT_TRUE(free.mMatrixSpecifier.empty());
  EXPECT_EQ(free.mCenterOfOrbit, -1);
  EXPECT_FALSE(free.mCrossSectionRead);
  EXPECT_EQ(free.mCrossSection.filled, 0);

  // "Unused" is missing because it is dropped before being selected, while "Broken" is dropped
  // only after its camera failed. Lamp is told state 77 while Front is being handled, and 77 is
  // given back after the last view.
  const std::vector<std::string> want = {
      "set 63",        "set 72 Front",  "node 60 Lamp 77", "set 70 Front", "camera Front",
      "set 72 Broken", "set 70 Broken", "camera Broken",   "set 72 Free",  "set 70 Free",
      "camera Free",   "set 64 77",     "set 66"};
  EXPECT_EQ(model.log, want);
}

TEST(ModelViews, NoneWithoutViewsOrInstance) {
  PD3DViewList list;
  EXPECT_EQ(PD3DRuntimeAppendModelViews(nullptr, list), 0);
  ModelWithViews model;
  model.Add({.name = "Front"});
  // The model still lists a view, so the root's answer alone has to stop the call.
  model.has_views = 0;
  EXPECT_EQ(PD3DRuntimeAppendModelViews(&model, list), 0);
  EXPECT_TRUE(model.log.empty());  // the run time's state is left alone
  model.root = nullptr;
  model.has_views = 1;
  EXPECT_EQ(PD3DRuntimeAppendModelViews(&model, list), 0);
  EXPECT_TRUE(list.empty());

  // A section is read only with an instance, a view and a node, and only when the view has one.
  void* node = model.Add({.name = "Plain"});
  SmartPointer<_t_PD3DView> view(new _t_PD3DView);
  EXPECT_EQ(PD3DRuntimeReadViewCrossSection(nullptr, view, node), 0);
  EXPECT_EQ(PD3DRuntimeReadViewCrossSection(&model, {}, node), 0);
  EXPECT_EQ(PD3DRuntimeReadViewCrossSection(&model, view, nullptr), 0);
  // Set beforehand to show that a flag already in the view does not count: the node answers that
  // it has no section, and nothing is marked as read.
  view->mCrossSection.has_section = 1;
  EXPECT_EQ(PD3DRuntimeReadViewCrossSection(&model, view, node), 0);
  EXPECT_FALSE(view->mCrossSectionRead);
}

}  // namespace
}  // namespace zolf::threed
