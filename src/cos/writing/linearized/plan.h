// Which objects go into which part of a linearized file (ISO 32000-1, F.3).
#pragma once

#include <cstdint>

#include "runtime/containers.h"
#include "zolf/cos.h"

namespace zolf {

// The hint tables say in eighths how far into a page's content a shared object is first needed.
inline constexpr uint8_t kHintDenominator = 8;
inline constexpr int kHintNumeratorBits = 4;

struct LinObject {
  CosObj obj;
  // Only objects with the same key share an object stream.
  uint32_t pack_key = 0;
  bool may_compress = true;
};

// The use of an object that lies with the first page or among the shared objects.
struct LinSORefRec {
  CosObj obj;
  uint8_t numerator = 0;
};

// One definition in the file: an object, or an object stream.
struct LinUnit {
  CosObj obj = 0;
  Vector<CosObj> members = {};
  uint32_t number = 0;
  uint32_t start = 0;  // counted from the first object of the first-page section
  uint32_t length = 0;
};

// Objects that are written as one run of the file, with consecutive numbers.
struct LinCollection {
  uint32_t Count() const { return static_cast<uint32_t>(units.size()); }
  uint32_t FirstNumber() const { return units.empty() ? 0 : units.front().number; }
  uint32_t Length() const {
    return units.empty() ? 0 : units.back().start + units.back().length - units.front().start;
  }

  Vector<LinObject> objects;
  Vector<LinSORefRec> references;
  // The saver makes these from `objects`.
  Vector<LinUnit> units;
};

struct LinPage : LinCollection {
  // How many of the plan's `thumbnails` are this page's.
  uint32_t thumbnail_objects = 0;
};

enum class LinCompression { kNone, kStructureOnly, kAll };

// The saver puts any object that the plan leaves out among the `others`.
struct LinC {
  // The collections in the order of the file.
  Vector<LinCollection*> FirstPageSection();
  Vector<LinCollection*> RestSection();

  LinCompression compression = LinCompression::kNone;
  bool outlines_in_first_page = false;

  LinCollection document_start;
  Vector<LinPage> pages;  // at least one; each begins with its page object
  LinCollection shared;
  LinCollection outlines;
  LinCollection threads;
  LinCollection form;
  LinCollection structure;
  LinCollection renditions;
  LinCollection media_clips;
  LinCollection thumbnails;
  LinCollection thumbnail_shared;
  List<LinCollection> embedded_files;  // each begins with the file's stream
  LinCollection destinations;
  LinCollection page_labels;
  LinCollection others;
  LinCollection info;
};

}  // namespace zolf
