// The record behind a PDWordFinder.
#pragma once

#include <memory>

#include "words/assembly/word_cutter.h"
#include "words/runs/role_map.h"
#include "words/runs/run_builder.h"
#include "zolf/page_edit.h"

namespace zolf {

// Gets the time at which the build began, in seconds. False ends the list at the words so far.
using PDWordFinderProgressProc = KSBool (*)(uint32_t start_time, void* client_data);

namespace words {

struct PageWords : KSAlloc {
  int32_t page = 0;
  CosDict page_dict;      // which the words follow when pages are inserted or deleted
  bool is_stale = false;  // incomplete or out of date: it goes with its last holder
  bool has_layers = false;
  WordStore store;
  WordList all;
  // Copies of the words that a context showed. Holders may still be reading the earlier lists.
  Vector<std::unique_ptr<WordList>> visible;
  uint32_t context_serial = 0, context_changes = 0;  // of the last of them
  WordList* current = &all;                          // the list acquired last
};

struct Progress {
  PDWordFinderProgressProc proc = nullptr;
  void* client_data = nullptr;
  uint32_t interval = 0;  // in seconds; 0 asks at every run
};

}  // namespace words
}  // namespace zolf

struct _t_PDWordFinder : zolf::KSAlloc {
  _t_PDWordFinder(PDDoc owner, int16_t algorithm, uint32_t list_flags,
                  const zolf::words::OutputEncoding& encoding, const PDWordFinderConfig* config);
  ~_t_PDWordFinder();

  bool is_early_version() const { return version < 3; }
  // For text that is not on a page; the caller adds what it knows of one.
  zolf::words::AssemblyParams AssemblyParams(const zolf::words::OutputEncoding& encoding);
  // Frees the page's words now or, if they are held, at their last release.
  void DropWords();

  const PDDoc doc;  // may be null
  int16_t version;
  uint16_t revision = 0;
  uint32_t flags;
  const bool left_to_right;
  bool is_shared = false;  // the document owns it
  const zolf::words::OutputEncoding output;
  zolf::words::CharacterRules rules;
  zolf::words::RunBuilder builder;
  std::unique_ptr<zolf::words::RoleMap> role_map;
  zolf::words::Progress progress;

  std::unique_ptr<zolf::words::PageWords> words;
  int32_t holders = 0;
  uint32_t shown_bytes = 0;  // so far, of the page being built
  _t_PDStyle style_cursor = {};
};

namespace zolf {

struct WordFinderDeleter {
  void operator()(PDWordFinder finder) const { PDWordFinderDestroy(finder); }
};
using WordFinderPtr = std::unique_ptr<_t_PDWordFinder, WordFinderDeleter>;

// A finder with the same settings, and no words.
WordFinderPtr PDWordFinderClone(PDWordFinder finder);
void PDDocNotifyWordFindersPagesChanged(PDDoc doc, PDPageChange change, int32_t first, int32_t last,
                                        KSErrorCode error);

// Holds a page's words. A null finder has none.
class HeldWords {
 public:
  enum Which { kAll, kVisible };

  // A null context stands for the document's own.
  HeldWords(PDWordFinder finder, int32_t page, Which which = kVisible,
            PDOCContext context = nullptr);
  HeldWords(const HeldWords&) = delete;
  ~HeldWords();

  words::WordList& operator*() const { return *list_; }
  words::WordList* operator->() const { return list_; }
  int32_t count() const { return static_cast<int32_t>(list_->words.size()); }
  _t_PDWord& operator[](int32_t index) const { return list_->words[static_cast<size_t>(index)]; }

 private:
  PDWordFinder finder_ = nullptr;
  words::WordList none_;
  words::WordList* list_ = &none_;
};

// Function-table entries.
const PDWordFinderConfig* PDWordFinderGetConfig(PDWordFinder finder);
void PDWordFinderGetAlgVersions(PDWordFinder finder, int16_t* version, uint16_t* revision);
// Does nothing while the finder has a list.
void PDWordFinderSetAlgVersions(PDWordFinder finder, int16_t version, uint16_t revision);
void PDWordFinderSetProgressProc(PDWordFinder finder, uint32_t interval,
                                 PDWordFinderProgressProc proc, void* client_data);
uint32_t PDWordFinderGetCharCount(PDWordFinder finder);

}  // namespace zolf
