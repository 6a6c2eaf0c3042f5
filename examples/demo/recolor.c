/* zolf-demo recolor IN OUT: sends every array colour space that a page names, in its ColorSpace
 * resources or as the space of an image XObject of its resources, through the graphics library
 * and back, puts the new space in place of the old, and saves OUT as an update of IN. */
#include <stdio.h>
#include <stdlib.h>

#include "demo.h"
#include "zolf/atom.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_objects.h"
#include "zolf/cos.h"
#include "zolf/page.h"
#include "zolf/save.h"

/* A place that names a colour space: a key of a dictionary. */
typedef struct Place {
  CosObj dict;
  KSAtom key;
} Place;

typedef struct Places {
  Place* items;
  size_t count;
  size_t capacity;
} Places;

static void FreePlaces(void* places) {
  free(((Places*)places)->items);
  free(places);
}

/* A dictionary that two pages share is changed once. */
static void AddPlace(Places* places, CosObj dict, KSAtom key) {
  for (size_t i = 0; i < places->count; ++i) {
    if (places->items[i].key == key && CosObjEqual(places->items[i].dict, dict)) return;
  }
  if (places->count == places->capacity) {
    const size_t capacity = places->capacity ? 2 * places->capacity : 16;
    Place* grown = realloc(places->items, capacity * sizeof *grown);
    if (!grown) KSRaise(kErrNoMemory);
    places->items = grown;
    places->capacity = capacity;
  }
  places->items[places->count++] = (Place){dict, key};
}

typedef struct Collecting {
  Places* places;
  CosObj dict;
  bool images; /* the dictionary is the XObject category */
} Collecting;

static KSBool CollectEntry(CosObj key, CosObj value, void* data) {
  const Collecting* collecting = data;
  if (!collecting->images) {
    if (CosObjGetType(value) == kCosArray) {
      AddPlace(collecting->places, collecting->dict, CosNameValue(key));
    }
    return true;
  }
  if (CosObjGetType(value) != kCosStream) return true;
  const CosObj attributes = CosStreamDict(value);
  const CosObj subtype = CosDictGet(attributes, KSAtomFromString("Subtype"));
  const KSAtom space = KSAtomFromString("ColorSpace");
  if (CosObjGetType(subtype) == kCosName && CosNameValue(subtype) == KSAtomFromString("Image") &&
      CosObjGetType(CosDictGet(attributes, space)) == kCosArray) {
    AddPlace(collecting->places, attributes, space);
  }
  return true;
}

static void CollectCategory(Places* places, CosObj resources, const char* category, bool images) {
  const CosObj dict = CosDictGet(resources, KSAtomFromString(category));
  if (CosObjGetType(dict) != kCosDict) return;
  Collecting collecting = {places, dict, images};
  CosObjEnum(dict, CollectEntry, &collecting);
}

static void ReleaseObject(void* object) { PDERelease(object); }
static void ReleaseVexelSpace(void* space) { VexelColorSpaceRelease(space); }

/* The space in the graphics library's hands, and back as a new object of the document. */
static void Recolor(CosDoc cos, const Place* place) {
  const size_t mark = OwnedMark();
  const CosObj old = CosDictGet(place->dict, place->key);
  PDEColorSpace space = Own(PDEColorSpaceCreateFromCosObj(&old), ReleaseObject);
  VexelColorSpace handed = Own((void*)PDEColorSpaceGetVexelColorSpace(space), ReleaseVexelSpace);
  PDEColorSpace back =
      Own(PDEColorSpaceCreateFromVexelColorSpaceInCosDoc(handed, cos), ReleaseObject);
  CosObj made;
  PDEColorSpaceGetCosObj(back, &made);
  CosDictPut(place->dict, place->key, made);
  ReleaseTo(mark);
}

int RunRecolor(const Options* options) {
  PDDoc doc = OpenDocument(options->operands[0], options);
  if (KSFileIsSame(PDDocGetFile(doc), PathOf(options->operands[1]), NULL)) {
    Report(kNoError, "recolor writes a new file, so OUT cannot be %s", options->operands[0]);
    return kExitFailure;
  }
  Places* places = Own(calloc(1, sizeof(Places)), FreePlaces);
  const int pages = PDDocGetNumPages(doc);
  for (int index = 0; index < pages; ++index) {
    const size_t mark = OwnedMark();
    const CosObj resources = PDPageGetCosResources(AcquirePage(doc, index));
    if (CosObjGetType(resources) == kCosDict) {
      CollectCategory(places, resources, "ColorSpace", false);
      CollectCategory(places, resources, "XObject", true);
    }
    ReleaseTo(mark);
  }
  const CosDoc cos = PDDocGetCosDoc(doc);
  for (size_t i = 0; i < places->count; ++i) Recolor(cos, &places->items[i]);

  PDDocSaveParams params = {.size = sizeof params,
                            .targetPath = PathOf(options->operands[1]),
                            .targetFileSys = KSGetDefaultFileSys(),
                            .progress = ProgressMonitor(),
                            .progressData = "saving"};
  params.flags = kPDSaveForceIncremental;
  params.flags2 = kPDSaveUncompressed;
  PDDocSaveWithParams(doc, &params);
  printf("%zu colour space%s recoloured\n", places->count, places->count == 1 ? "" : "s");
  return kExitSuccess;
}
