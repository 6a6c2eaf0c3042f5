#include "interactive/actions/action_data.h"
#include "runtime/error.h"

#include "document/document.h"
#include "document/file_spec.h"
#include "values/text/text_ptr.h"

namespace zolf {
namespace {

class UriAction : public ActionData {
 public:
  explicit UriAction(CosDict action)
      : uri_(action.FindString(atoms::URI)), is_map_(action.FindBool(atoms::IsMap)) {}

  CosDict Paste(PDDoc doc) const override {
    const CosDict action = PDActionNew(doc, atoms::URI);
    if (uri_) action.PutString(atoms::URI, *uri_);
    if (is_map_) action.PutBool(atoms::IsMap, *is_map_);
    return action;
  }

 private:
  const std::optional<String> uri_;
  const std::optional<bool> is_map_;
};

class NamedAction : public ActionData {
 public:
  explicit NamedAction(CosDict action) : name_(action.FindName(atoms::N)) {}

  CosDict Paste(PDDoc doc) const override {
    const CosDict action = PDActionNew(doc, atoms::Named);
    if (name_) action.PutName(atoms::N, *name_);
    return action;
  }

 private:
  const std::optional<KSAtom> name_;
};

// Only fields that are given by name mean anything in another document.
class HideAction : public ActionData {
 public:
  explicit HideAction(CosDict action) : hide_(action.FindBool(atoms::H)) {
    if (const auto name = action.FindString(atoms::T)) fields_.emplace_back(*name);
    for (const CosValue field : action.FindArray(atoms::T)) {
      Require(field.IsString(), kErrBadAction);
      fields_.emplace_back(*field.AsString());
    }
    Require(!fields_.empty(), kErrBadAction);
  }

  CosDict Paste(PDDoc doc) const override {
    const CosDict action = PDActionNew(doc, atoms::Hide);
    if (fields_.size() == 1) {
      action.PutString(atoms::T, fields_.front());
    } else {
      const CosArray names = action.EnsureArray(atoms::T);
      for (const String& field : fields_) names.Append(CosValue::NewString(doc->cos, field));
    }
    if (hide_) action.PutBool(atoms::H, *hide_);
    return action;
  }

 private:
  Vector<String> fields_;
  const std::optional<bool> hide_;
};

class LaunchAction : public ActionData {
 public:
  explicit LaunchAction(CosDict action) : file_(action) {
    Require(file_.has_name(), kErrBadAction);
  }

  CosDict Paste(PDDoc doc) const override {
    const CosDict action = PDActionNew(doc, atoms::Launch);
    file_.PutInto(action, doc);
    return action;
  }

 private:
  const ActionFile file_;
};

using Reader = ActionDataPtr (*)(CosDict action);

template <typename Data>
ActionDataPtr Read(CosDict action) {
  return std::make_unique<Data>(action);
}

Reader FindReader(KSAtom subtype) {
  switch (subtype) {
    case atoms::GoTo:
    case atoms::GoToR:
    case atoms::GoToE:
      return ReadGoToAction;
    case atoms::URI:
      return Read<UriAction>;
    case atoms::Named:
      return Read<NamedAction>;
    case atoms::Hide:
      return Read<HideAction>;
    case atoms::Launch:
      return Read<LaunchAction>;
    case atoms::Thread:
      return ReadThreadAction;
    case atoms::SetOCGState:
      return ReadLayerStateAction;
    default:
      return nullptr;
  }
}

}  // namespace

bool HasActionData(KSAtom subtype) { return FindReader(subtype) != nullptr; }

ActionDataPtr ReadActionData(PDAction action) {
  ActionDataPtr data;
  Try([&] {
    if (const Reader read = FindReader(PDActionGetSubtype(action))) data = read(action);
  });
  return data;
}

ActionFile::ActionFile(CosDict action) : new_window_(action.FindBool(atoms::NewWindow)) {
  const CosDict spec = action.Get(atoms::F);
  if (!PDFileSpecIsValid(spec)) return;
  const TextPtr name(KSTextNew());
  PDFileSpecGetFileNameStr(spec, name.get());
  name_ = Utf16Of(name.get());
  file_sys_ = spec.FindName(atoms::FS);
}

void ActionFile::PutInto(CosDict action, PDDoc doc) const {
  if (has_name()) {
    const CosDict spec = PDFileSpecNewFromText(doc, nullptr, TextFromUtf16(name_).get());
    // Without it a URL would turn into the name of a local file.
    if (file_sys_) spec.PutName(atoms::FS, *file_sys_);
    action.Put(atoms::F, spec);
  }
  if (new_window_) action.PutBool(atoms::NewWindow, *new_window_);
}

}  // namespace zolf
