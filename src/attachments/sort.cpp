// A portfolio's sort order: the collection's /Sort, with field keys in /S and their directions in
// /A.
#include "attachments/embedded_file.h"
#include "document/document.h"
#include "document/security/access.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/notifications.h"

using namespace zolf;
using namespace zolf::attachments;

// Translates between the collection's /Sort dictionary and an array of field keys with directions.
// Reading returns the number of keys found even when the array is null or too small, so a caller
// can ask for the count first and then fetch. Writing uses the shortest form, a single name or
// boolean instead of an array and no flags for trailing ascending keys, and reading accepts both
// forms.
int32_t PDCollectionGetSort(PDCollection collection, PDCollectionSortKey* keys, int32_t capacity) {
  return Guard([&] {
    Require(CosValue(collection).IsDict());
    const CosDict sort = CosDict(collection).FindDict(K().sort);
    if (!sort) return int32_t{0};
    const CosValue names = sort.Get(Intern("S"));
    const CosValue flags = sort.Get(Intern("A"));
    const CosArray name_list = names.AsArray();
    const CosArray flag_list = flags.AsArray();
    const int32_t name_count = names.IsName() ? 1 : name_list.size();
    // The flags end at the first element of /A that is no boolean; keys past them are ascending.
    int32_t flag_count = flags.AsBool() ? 1 : 0;
    // AsBool is tested for holding a value, not for being true, so a lone false also counts as one
    // flag.
    if (!flags.AsBool()) {
      while (flag_count < flag_list.size() && flag_list.Get(flag_count).AsBool()) ++flag_count;
    }
    int32_t count = 0;
    for (; count < name_count; ++count) {
      const auto name = names.IsName() ? names.AsName() : name_list.Get(count).AsName();
      // The first element that is no name ends the list; names after it are not counted.
      if (!name) break;
      if (keys && count < capacity) {
        std::optional<bool> up;
        if (count < flag_count)
          up = flags.AsBool() ? flags.AsBool() : flag_list.Get(count).AsBool();
        keys[count] = {*name, static_cast<KSBool>(up.value_or(true))};
      }
    }
    return count;
  });
}

void PDCollectionSetSort(PDCollection collection, const PDCollectionSortKey* keys, int32_t count) {
  Guard([&] {
    Require(CosValue(collection).IsDict() && count >= 0 && (count == 0 || keys));
    const CosDict dict(collection);
    PDDocRequirePermission(PDDocFromCosDoc(dict.Doc()), kPDPermObjDoc, kPDPermOpModify);
    Broadcast(Notification(kPDCollectionSortWillChange), CosObj(dict));
    const KSErrorCode code = Try([&] {
      if (count == 0) {
        dict.Remove(K().sort);
        return;
      }
      // The dictionary is filled before it is put into the collection, so a failure on the way
      // leaves the old sort in place.
      const CosDict sort = CosDict::New(dict.Doc());
      if (count == 1) {
        sort.PutName(Intern("S"), keys[0].field);
      } else {
        const CosArray names = sort.EnsureArray(Intern("S"));
        for (int32_t i = 0; i < count; ++i) names.Append(CosValue::Name(keys[i].field));
      }
      // Trailing ascending keys need no flag, since reading defaults to ascending. Descending,
      // ascending, descending, ascending gives three flags: false, true, false. When every key
      // ascends, /A is left out.
      int32_t flags = count;
      while (flags > 0 && keys[flags - 1].ascending) --flags;
      // Here the first key is the only one that needs a flag, even if /S holds several; reading
      // applies a lone boolean to the first key alone.
      if (flags == 1) sort.PutBool(Intern("A"), keys[0].ascending);
      if (flags > 1) {
        const CosArray list = sort.EnsureArray(Intern("A"));
        for (int32_t i = 0; i < flags; ++i) list.Append(CosValue::Bool(keys[i].ascending));
      }
      dict.Put(K().sort, sort);
    });
    Broadcast(Notification(kPDCollectionSortDidChange), CosObj(dict), static_cast<int32_t>(code));
    RaiseIfError(code);
  });
}
