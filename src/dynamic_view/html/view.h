// A dynamic view: a named record of a document that owns one HTML translation and the resources
// that belong to it, kept in a per-document table.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dynamic_view/html/converter.h"
#include "dynamic_view/html/locators.h"
#include "zolf/dynamic_view.h"

namespace zolf::dynamic_view {

// The resources: by name, and in the order added (all, and the head's).
class ResourceSet {
 public:
  ~ResourceSet();
  // A name added twice keeps the newer locator, in the lists' last place.
  void Add(DVResourceLocator* locator, bool head);
  // Shared, so that a locator being opened outlives its removal by a failed run or a newer one.
  std::shared_ptr<DVResourceLocator> Find(const std::string& name) const;
  uint32_t Count() const;
  std::string NameAt(uint32_t index) const;
  uint32_t HeadCount() const;
  bool HeadNameAt(uint32_t index, std::string& name) const;
  // Drops the resources added after the last that a manifest named.
  void RemoveAfterManifest();

 private:
  void Unlist(const DVResourceLocator* locator);

  mutable std::mutex lock_;
  std::map<std::string, std::shared_ptr<DVResourceLocator>> resources_;
  std::vector<DVResourceLocator*> head_;
  std::vector<DVResourceLocator*> ordered_;
};

}  // namespace zolf::dynamic_view

struct _t_PDDynamicView {
  PDDoc doc;
  std::string key;  // the name's PDF-text bytes
  // Counted: one reference for the view, one for a worker's run.
  std::shared_ptr<zolf::dynamic_view::Structure2HTML> converter;
  // Converters whose runs failed: the view no longer uses them, but joins their workers before
  // it goes.
  std::vector<std::shared_ptr<zolf::dynamic_view::Structure2HTML>> retired;
  std::mutex lock;  // guards the two above
  zolf::dynamic_view::ResourceSet resources;
};

namespace zolf::dynamic_view {

PDDynamicView CreateView(PDDoc doc, KSText name);
PDDynamicView FindView(PDDoc doc, KSText name);
void DestroyView(PDDynamicView view);
KSStm OpenViewStream(PDDynamicView view, KSText name, bool threaded);
void LoadResourceManifest(PDDynamicView view, KSFileSys fs, KSPathName path);
// The procedures through which the view's converter adds and lists the view's resources.
Structure2HTMLClient ClientOf(PDDynamicView view);

}  // namespace zolf::dynamic_view
