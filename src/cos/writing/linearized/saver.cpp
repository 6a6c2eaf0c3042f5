/*
 * Saves a document in linearized form from a plan of which object goes where. Marking comes first
 * and brings the plan into line with the objects that are really reached. Then the collections are
 * split into units and numbered, and the units are written to a scratch file, which gives their
 * relative positions and lengths. BuildLinFrame turns these into the surrounding texts, and
 * header, front, body and back go to the real output in that order. Offsets noted during the
 * scratch run are shifted at the end.
 */
#include "cos/writing/linearized/saver.h"

#include <algorithm>
#include <memory>

#include "cos/objects/document.h"
#include "cos/reading/object_walk.h"
#include "cos/writing/file_frame.h"
#include "cos/writing/linearized/frame.h"
#include "cos/writing/object_stream_maker.h"
#include "cos/writing/saver.h"
#include "io/files/file.h"
#include "runtime/error.h"

namespace zolf {
namespace {

using Section = Vector<LinCollection*>;

// What the request and its saver share.
struct LinearizedSave {
  // The offset counts from the start of the scratch file until WriteFile adds the start of the
  // body.
  struct Place {
    CosObj obj;
    uint64_t offset;
    uint64_t length;
  };

  LinC plan;
  // The caller hears of the marked objects only when their final places are known.
  ObjOffsetFunction report_offset;
  Vector<Place> places = {};
};

// Writes the objects once, into a scratch file. What surrounds them is then worked out in memory,
// so that the real file is written from start to end.
class LinSaverRec final : public SaverRec {
 public:
  LinSaverRec(SaveContext& context, LinearizedSave& save)
      : SaverRec(context), save_(save), plan_(save.plan) {}

 private:
  // A reader must have a whole object stream to get at one member.
  static constexpr size_t kMembersPerStream = 100;

  void MarkRoots() override {
    CosDoc doc = context_.doc;
    // Whatever the encryption dictionary holds is needed before anything can be decrypted.
    Vector<CosObj> encryption = MarkToWrite(context_.crypt.encrypt_dict);
    // Only newly marked objects are returned, so whatever the encryption dictionary shares with
    // the root is missing here. It is thereby taken out of its planned place below and goes to the
    // document start alone.
    Vector<CosObj> reached = MarkToWrite(doc->root);
    if (CosValue(doc->info).IsDict()) {
      std::ranges::copy(MarkToWrite(doc->info), std::back_inserter(reached));
    }
    // Weak targets wait until the strong references have been followed, because an object may be
    // reached both ways.
    for (const CosObj root : weak_targets_) CosSaveMarkFrom(root, ObjectDisposition::kKept);

    // A listener may have changed the document since the plan was made.
    CosObjSet unplanned(reached.begin(), reached.end());
    for (const Section& section : {plan_.FirstPageSection(), plan_.RestSection()}) {
      for (LinCollection* collection : section) {
        std::erase_if(collection->objects,
                      [&](const LinObject& object) { return unplanned.erase(object.obj) == 0; });
      }
    }
    for (const CosObj obj : encryption) plan_.document_start.objects.push_back({obj});
    // Going through `reached` instead of the set keeps the order of the walk.
    for (const CosObj obj : reached) {
      if (unplanned.contains(obj)) plan_.others.objects.push_back({obj});
    }
    plan_.embedded_files.remove_if([](const LinCollection& file) { return file.objects.empty(); });
    // The hint tables and the parameters take the number of a page's first unit, so no page may be
    // empty.
    for (const LinPage& page : plan_.pages) Require(!page.objects.empty(), kErrInvalidObject);
  }

  // Unlike CosSaveMarkFrom, it gives out no numbers. Returns the objects that it has marked.
  Vector<CosObj> MarkToWrite(CosObj root) {
    Vector<CosObj> marked;
    WalkObjectGraph(root, [&](CosObj obj, bool weak) {
      if (weak) weak_targets_.push_back(obj);
      // A weak reference is noted but not marked here, and an object already marked is not listed
      // twice.
      if (weak || context_.DispositionOf(obj) == ObjectDisposition::kToWrite) return false;
      const Stored stored = FindLoaded(obj);
      if (!stored || stored->type == kCosNull) return false;
      context_.SetDisposition(obj, ObjectDisposition::kToWrite);
      marked.push_back(obj);
      SaverProgressTick();
      return true;
    });
    return marked;
  }

  void WriteFile() override {
    const Section first_page = plan_.FirstPageSection();
    const Section rest = plan_.RestSection();
    // Objects refer to each other by number, so numbering is finished before anything is written.
    const LinNumbers numbers = NumberObjects(first_page, rest);

    File scratch = File::Temporary(KSGetRamFileSys());
    // Starts at 0, so that the units' starts count from the first object.
    SaveOutput body(scratch.get(), 0, 0);
    for (const Section* section : {&first_page, &rest}) {
      for (LinCollection* collection : *section) WriteUnits(*collection, body);
    }
    body.Flush();

    // BuildLinFrame takes the output's position as the end of the header, so the header must be
    // out by then.
    CosWriteFileHeader(context_);
    const LinFrame frame = BuildLinFrame(context_, plan_, numbers, CheckedLinPosition(body.Tell()));
    context_.output.Write(AsBytes(frame.front));
    const uint64_t body_start = context_.output.Tell();
    SaverCopyFile(scratch.get(), context_.output);
    context_.output.Write(AsBytes(frame.back));

    // A stream whose data was noted at 120 in the scratch file moves to 2120 if the body starts at
    // 2000.
    for (WrittenStream& stream : context_.streams) stream.data_start += body_start;
    for (const LinearizedSave::Place& place : save_.places) {
      // There are places only if the caller gave a function, so it is not called when unset.
      save_.report_offset(place.obj, body_start + place.offset, place.length);
    }
  }

  // The first-page section has the higher numbers, and in each the compressed objects come last.
  LinNumbers NumberObjects(const Section& first_page, const Section& rest) {
    const bool has_xref_streams = plan_.compression == LinCompression::kAll;
    LinNumbers numbers;
    // If numbering begins at 1, three units, a main cross-reference stream and four members take 1
    // to 3, 4 and 5 to 8, and the parameters get 9. Each cross-reference section thus covers one
    // unbroken range.
    NumberUnits(rest);
    if (has_xref_streams) numbers.main_xref_stream = context_.TakeNewNumber();
    const bool is_compressed = NumberMembers(rest);

    numbers.parameters = context_.TakeNewNumber();
    NumberUnits(first_page);
    if (has_xref_streams || is_compressed) numbers.first_xref_stream = context_.TakeNewNumber();
    numbers.hint_stream = context_.TakeNewNumber();
    // The result can be ignored: the first page is packed only with full compression, and then the
    // stream for its section has its number already.
    NumberMembers(first_page);
    return numbers;
  }

  void NumberUnits(const Section& section) {
    for (LinCollection* collection : section) {
      // This appends to the units, so it may run only once for a collection.
      MakeUnits(*collection);
      for (LinUnit& unit : collection->units) {
        unit.number =
            unit.members.empty() ? context_.NumberFor(unit.obj).number : context_.TakeNewNumber();
      }
    }
  }

  // Returns whether there are any.
  bool NumberMembers(const Section& section) {
    const uint32_t before = context_.objects.highest();
    for (const LinCollection* collection : section) {
      for (const LinUnit& unit : collection->units) {
        for (const CosObj member : unit.members) context_.NumberFor(member);
      }
    }
    return context_.objects.highest() != before;
  }

  bool AllowsObjectStreams(const LinCollection* collection) const {
    // Collections are told apart by address, so the pointer must lead into this plan.
    if (plan_.compression == LinCompression::kStructureOnly) return collection == &plan_.structure;
    // Keeping thumbnails unpacked lets their hint table match units with each page's number of
    // objects.
    return plan_.compression == LinCompression::kAll && collection != &plan_.document_start &&
           collection != &plan_.thumbnails;
  }

  // First the objects that stand alone, then the object streams.
  void MakeUnits(LinCollection& collection) {
    const bool compress = AllowsObjectStreams(&collection);
    Vector<LinObject> packed;
    for (const LinObject& object : collection.objects) {
      if (compress && object.may_compress && !CosValue(object.obj).IsStream()) {
        packed.push_back(object);
      } else {
        collection.units.push_back({object.obj});
      }
    }
    // The stable sort brings equal keys together and keeps the plan's order within a key.
    std::ranges::stable_sort(packed, {}, &LinObject::pack_key);
    for (size_t i = 0; i < packed.size(); ++i) {
      // With 250 objects of one key and 30 of the next, the streams get 100, 100, 50 and 30
      // members. The test for 0 comes first, because there is no object before it and the last
      // unit may be a single object.
      if (i == 0 || packed[i].pack_key != packed[i - 1].pack_key ||
          collection.units.back().members.size() == kMembersPerStream) {
        collection.units.emplace_back();
      }
      collection.units.back().members.push_back(packed[i].obj);
    }
  }

  void WriteUnits(LinCollection& collection, SaveOutput& output) {
    uint32_t first_stream = 0;
    for (LinUnit& unit : collection.units) {
      unit.start = CheckedLinPosition(output.Tell());
      if (unit.members.empty()) {
        SaverWriteObjectDef(unit.obj, output);
      } else {
        ObjStmMaker maker(context_, unit.number);
        for (const CosObj member : unit.members) {
          maker.Add(member);
          SaverProgressTick();
        }
        // The collection's first stream is passed 0, and the later ones are passed the number of
        // that first stream.
        maker.Finish(output, first_stream);
        if (first_stream == 0) first_stream = unit.number;
      }
      unit.length = CheckedLinPosition(output.Tell()) - unit.start;
    }
  }

  LinearizedSave& save_;
  LinC& plan_;
  Vector<CosObj> weak_targets_;
};

}  // namespace

void UseLinearizedSaver(CosSaveRequest& request, LinC plan) {
  // Both functions below outlive this call, so they share ownership. The caller's function is
  // copied here before it is replaced. The saver changes the plan as it works, so a request is
  // good for one save.
  const auto save = std::allocate_shared<LinearizedSave>(
      KSAllocator<LinearizedSave>(), LinearizedSave{std::move(plan), request.report_offset});
  if (request.report_offset) {
    request.report_offset = [save](CosObj obj, uint64_t offset, uint64_t length) {
      save->places.push_back({obj, offset, length});
    };
  }
  request.make_saver = [save](SaveContext& context) -> std::unique_ptr<SaverRec> {
    return std::make_unique<LinSaverRec>(context, *save);
  };
}

}  // namespace zolf
