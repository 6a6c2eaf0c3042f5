// The records behind a 3D or RichMedia annotation: its viewport, which shows one scene, and the
// scene graph, which stands for one piece of 3D data (a 3D stream or a RichMediaContent
// dictionary) and owns the run-time instance that has it loaded.
#pragma once

#include <array>
#include <cstdint>

#include "cos/objects/views.h"
#include "crypto/md5.h"
#include "glyphs/font_set.h"
#include "runtime/containers.h"
#include "runtime/memory.h"
#include "threed/runtime_interface.h"
#include "threed/smart_pointer.h"
#include "threed/view.h"
#include "zolf/geometry.h"

namespace zolf::threed {

struct _t_PD3DViewPort;

// Cos objects ordered as their handles' low words, then their high words.
struct PD3DCosObjLess {
  bool operator()(CosObj a, CosObj b) const {
    const auto low = [](CosObj obj) { return static_cast<uint32_t>(obj); };
    const auto high = [](CosObj obj) { return static_cast<uint32_t>(obj >> 32); };
    return low(a) != low(b) ? low(a) < low(b) : high(a) < high(b);
  }
};

// The comments filed under each view dictionary, in the order they were filed.
using PD3DMarkupList = Vector<CosObj>;
using PD3DMarkupMap = Map<CosObj, PD3DMarkupList, PD3DCosObjLess>;

// The digest of a model as it is read, or the checksum stored with it.
struct PD3DModelDigest {
  Md5 md5;
  std::array<uint8_t, 16> mResult = {};
};

// A user-interface item the run time asked for: 0 a tool button, 1 a checkable item.
struct PD3DCustomItem : KSAlloc {
  virtual ~PD3DCustomItem() = default;

  uint16_t mType = 0;
  U16String mId;
  U16String mLabel;
  bool mState = false;  // whether the run time's type text named the kind
  bool mChecked = false;
};

// Told with kind 1 of an item added, 0 of one removed.
using PD3DCustomItemCallback = void (*)(uint32_t kind, SmartPointer<PD3DCustomItem> item,
                                        void* client_data);
struct PD3DCustomItemCallbackPair {
  PD3DCustomItemCallback mCallback = nullptr;
  void* mClientData = nullptr;
};

struct _t_PD3DSceneGraph : KSAlloc {
  // Listens to the thread's 3D changes while it lives; its instance is retired with it.
  _t_PD3DSceneGraph();
  _t_PD3DSceneGraph(const _t_PD3DSceneGraph&) = delete;
  _t_PD3DSceneGraph& operator=(const _t_PD3DSceneGraph&) = delete;
  virtual ~_t_PD3DSceneGraph();

  // The viewport that last asked for the instance; not owned.
  _t_PD3DViewPort* mViewPort = nullptr;
  XyvoInstance* mRuntimeInstance = nullptr;
  bool mInstanceReady = false;
  CosValue mSceneObj;          // the 3D stream, or the RichMediaContent dictionary
  CosValue mReferenceDict;     // the annotation's 3DD when it is a 3D reference dictionary
  CosValue mRichMediaContent;  // the annotation's RichMediaContent, once asked for
  bool mIsRichMedia = false;
  bool mReleasing = false;
  // Set once the document's error log has heard that the run time is missing.
  bool mRuntimeErrorLogged = false;
  // The creation flags of the last request made without an instance; bit 0 goes to the model
  // load.
  uint32_t mInstanceFlags = 0;
  // 0 loaded or not yet, 1 failed, 256 to 258 the load's warnings.
  int32_t mLoadStatus = 0;
  // Of the active RichMedia configuration: 0 none, 1 3D, 2 Strobix, 3 sound, 4 video.
  int32_t mContentKind = 0;
  // The model's MD5 as it was read, or its stored checksum.
  PD3DModelDigest mModelDigest;
  bool mModelDigestKnown = false;
  int32_t mAssetOption = 0;  // what run-time property 77 is set to before an asset loads
  uint32_t mBorderWidth = 0;
  U16String mCurrentTool;
  U16String mDefaultTool;
  U16String mSelectedTool;
  Vector<U16String> mTools;  // those the run time reported unavailable
  Vector<SmartPointer<PD3DCustomItem>> mCustomItems;
  Vector<PD3DCustomItemCallbackPair> mCustomItemCallbacks;
  // The typefaces of text outlines, made on the first call that names a font source, and the
  // points and codes last handed out.
  Ref<GXFontSet> mFontSet;
  Vector<double> mOutlinePoints;
  Vector<uint16_t> mOutlineCodes;
  Vector<SmartPointer<_t_PD3DView>> mViews;
  // Every node's parameters as the model was loaded.
  PD3DNodeParamsMap mNodeParams;
  // The cached animation style: kind 0 none, 1 linear, 2 oscillating.
  uint32_t mAnimationStyle = 0;
  int32_t mPlayCount = -1;
  double mSpeed = 1.0;
};

struct _t_PD3DViewPort : KSAlloc {
  // Listens to the thread's 3D changes while it lives.
  _t_PD3DViewPort();
  _t_PD3DViewPort(const _t_PD3DViewPort&) = delete;
  _t_PD3DViewPort& operator=(const _t_PD3DViewPort&) = delete;
  // A scene that outlives its viewport forgets it.
  virtual ~_t_PD3DViewPort();

  CosValue mAnnot;     // the annotation dictionary
  CosValue mPageDict;  // the page's dictionary, once asked for
  SmartPointer<_t_PD3DSceneGraph> mSceneGraph;
  bool mInteractive = true;  // 3DI
  uint16_t mRotation = 0;    // of the annotation's page
  bool mActivated = false;
  // Another active viewport shows the same scene, reached through a 3D reference dictionary.
  bool mSharesScene = false;
  bool mHasViewBox = false;  // 3DB given
  bool mViewBoxComputed = false;
  KSFixedRect mViewRect = {};  // where the scene is drawn on the page
  KSFixedRect mViewBox = {};   // 3DB, or the annotation's own box

  // What the run time shows, or will show once it runs; owned and changed in place.
  SmartPointer<_t_PD3DView> mCurrentView;
  // Set when the run time may have moved the camera since the current view was last read.
  bool mViewDirty = true;
  // The last named view that was set, and whether the last view set was one.
  SmartPointer<_t_PD3DView> mPendingView;
  bool mViewChanged = false;
  // A copy of the default view with every block set.
  SmartPointer<_t_PD3DView> mDefaultViewCache;
  // Both clear while a fresh run-time instance is being set up.
  bool mViewReadable = true;
  bool mKeepMeasurements = true;
  // The comments attached to the scene's views, filed on first need from the annotation's page.
  PD3DMarkupMap mMarkupMap;
  bool mMarkupMapBuilt = false;
  // Held while a view is pushed to the run time, so that the push does not mark it dirty.
  int32_t mDirtyLockCount = 0;
  class DirtyLock {
   public:
    explicit DirtyLock(_t_PD3DViewPort& viewport) : viewport_(viewport) {
      ++viewport_.mDirtyLockCount;
    }
    DirtyLock(const DirtyLock&) = delete;
    DirtyLock& operator=(const DirtyLock&) = delete;
    ~DirtyLock() { --viewport_.mDirtyLockCount; }

   private:
    _t_PD3DViewPort& viewport_;
  };
};

}  // namespace zolf::threed
