// The converters: one for each element of a container, mirroring its tree, each writing the SVG of
// its element. Made top-down, stepped until built, written from the root.
#pragma once

#include <memory>
#include <string>

#include "content/model/element.h"
#include "content/model/path.h"
#include "runtime/containers.h"
#include "zolf/geometry.h"

struct _t_PDESVGContent;
struct _t_PDEClip;

namespace zolf::svg {

class Converter {
 public:
  Converter(_t_PDEObject* object, const KSFixedRect* frame, Converter* parent,
            _t_PDESVGContent* owner);
  virtual ~Converter() = default;
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // One step of building the children; whether to call again.
  virtual bool Step() { return false; }
  virtual void Write(std::string&) {}
  // Whether anything of the object can show in the frame: not when its clip meets nothing there.
  virtual bool Shown() const { return true; }

  // Page space to the frame: its top-left corner is the origin and y grows downward.
  double MapX(double x) const { return x - frame_.left / 65536.0; }
  double MapY(double y) const { return frame_.top / 65536.0 - y; }
  KSFixed MapFixedX(KSFixed x) const { return x - frame_.left; }
  KSFixed MapFixedY(KSFixed y) const { return frame_.top - y; }

  const KSFixedRect& frame() const { return frame_; }
  _t_PDESVGContent& owner() const { return *owner_; }

 protected:
  _t_PDEObject* object_;
  Converter* parent_;
  _t_PDESVGContent* owner_;
  KSFixedRect frame_{};
};

// The converter of any object: by type, a plain one, which writes nothing, for kinds without SVG.
std::unique_ptr<Converter> CreateConverter(_t_PDEObject* object, const KSFixedRect* frame,
                                           Converter* parent, _t_PDESVGContent* owner);
// Builds a converter to the end.
void BuildConverter(Converter& converter);

// The definitions of one clip: a clipPath for each path among its members, each with its number.
class ClipConverter : public Converter {
 public:
  ClipConverter(_t_PDEClip* clip, const KSFixedRect& frame, _t_PDESVGContent* owner);
  ~ClipConverter() override;

  bool Step() override;
  void Write(std::string& out) override;

  bool visible() const { return visible_; }
  const Vector<uint32_t>& ids() const { return ids_; }

 private:
  _t_PDEClip* clip_;
  Vector<std::unique_ptr<Converter>> children_;
  // The clip's number in the debug log, which its first definition takes: numbers are given in
  // the order clips are met, so that two conversions of one content write the same text.
  uint32_t id_;
  Vector<uint32_t> ids_;
  bool visible_ = false;
};

}  // namespace zolf::svg
