/*
 * Implements fonts that hold an open face, open a file on demand, or wrap another font under a new
 * name. The first two share glyph look-up and outline loading through face(), and answer with the
 * notdef glyph or an empty outline when it is null. The wrapper forwards to its base, except that
 * a bold one loads heavier outlines from the face itself.
 */
#include "glyphs/program_font.h"

#include <string>

namespace zolf {
namespace {

// About the difference between a regular and a bold stem, as a part of the font size.
constexpr float kBoldStemGrowth = 0.03f;

FontNames Renamed(FontNames names, std::string_view postscript) {
  names.postscript = postscript;
  return names;
}

// Subclasses say where the face comes from.
class ProgramFont : public GXFontDict {
 public:
  GlyphID FindGlyph(const GXEncoding& encoding, uint32_t code) const override {
    const Face* program = face();
    return program ? encoding.FindGlyph(*program, code) : kNotdefGlyph;
  }

 protected:
  using GXFontDict::GXFontDict;

  GlyphOutline LoadOutline(GlyphID glyph) const override {
    const Face* program = face();
    return program ? program->LoadOutline(glyph) : GlyphOutline();
  }
};

class OpenFont final : public ProgramFont {
 public:
  // The face must not be null. The base class is initialised before face_, so its names and
  // technology are read before the move.
  OpenFont(Ref<Face> face, std::string_view name)
      : ProgramFont(Renamed(face->info().names, name), face->technology()),
        face_(std::move(face)) {}

  const Face* face() const override { return face_.get(); }

 private:
  Ref<Face> face_;
};

class FileFont final : public ProgramFont {
 public:
  explicit FileFont(const FontFile& file)
      : ProgramFont(file.names, file.technology), path_(file.path), index_(file.index) {}

  const Face* face() const override {
    const std::lock_guard lock(mutex_);
    // The optional tells "not tried yet" from "tried and failed", so a file that cannot be opened
    // is not tried again. Once set, face_ is not replaced, so the pointer outlives the lock.
    if (!face_) face_ = Face::FromFile(path_.c_str(), index_);
    return face_->get();
  }

 private:
  String path_;
  int32_t index_;
  mutable std::mutex mutex_;
  mutable std::optional<Ref<Face>> face_;
};

class DerivedFont final : public GXFontDict {
 public:
  DerivedFont(Ref<GXFontDict> base, std::string_view name, bool bold)
      : GXFontDict(Renamed(base->names(), name), base->technology()),
        base_(std::move(base)),
        bold_(bold) {}

  GlyphID FindGlyph(const GXEncoding& encoding, uint32_t code) const override {
    return base_->FindGlyph(encoding, code);
  }
  const Face* face() const override { return base_->face(); }

 private:
  GlyphOutline LoadOutline(GlyphID glyph) const override {
    // The bold path needs a face, which NewSyntheticBoldFont has checked. A plain copy asks its
    // base, so a copy of a bold font stays bold.
    return bold_ ? face()->LoadOutline(glyph, kBoldStemGrowth) : base_->Outline(glyph);
  }

  Ref<GXFontDict> base_;
  bool bold_;
};

}  // namespace

String FontFile::Identity() const {
  return path + '\n' + std::to_string(index).c_str() + '\n' + names.postscript + '\n' + names.full;
}

Ref<GXFontDict> NewFont(Ref<Face> face, std::string_view name) {
  return MakeRef<OpenFont>(std::move(face), name);
}

Ref<GXFontDict> NewFont(const FontFile& file) { return MakeRef<FileFont>(file); }

Ref<GXFontDict> NewDesignInstance(const FontFile& file, std::span<const float> design) {
  Ref<Face> face = Face::FromFile(file.path.c_str(), file.index, design);
  return face ? NewFont(std::move(face), file.names.postscript) : nullptr;
}

Ref<GXFontDict> NewCopiedFont(Ref<GXFontDict> font, std::string_view name) {
  return MakeRef<DerivedFont>(std::move(font), name, false);
}

Ref<GXFontDict> NewSyntheticBoldFont(Ref<GXFontDict> font, std::string_view name) {
  // For a font made from a FontFile, this check already opens the file.
  if (!font->face()) return nullptr;
  return MakeRef<DerivedFont>(std::move(font), name, true);
}

}  // namespace zolf
