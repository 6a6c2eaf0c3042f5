// Alternate renditions: a document may carry renditions of itself, such as an HTML package made
// for small screens, each meant for the media that its media queries describe. The records belong
// to the document and stay valid while it is open and the rendition is not removed.
#ifndef ZOLF_ALTERNATES_H_
#define ZOLF_ALTERNATES_H_

#include "zolf/cos.h"
#include "zolf/document.h"
#include "zolf/file_sys.h"
#include "zolf/stream.h"
#include "zolf/text.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _t_PDAlt* PDAlt;
typedef struct _t_PDMediaQuery* PDMediaQuery;
typedef struct _t_PDAlternateSection* PDAlternateSection;

// What a rendition is.
enum { kPDAltPDF = 1, kPDAltHTML = 2 };
// Media types, as a mask.
enum { kPDMediaPrint = 1, kPDMediaScreen = 2, kPDMediaSpeech = 4, kPDMediaAll = 7 };
// How a feature compares: equal, at least ("min-") or at most ("max-").
enum { kPDMediaFeatureExact = 0, kPDMediaFeatureMin = 1, kPDMediaFeatureMax = 2 };

// The environment's value of the feature `name`, which a query compares with a value of the kind
// `type` (kCosInteger, kCosReal, kCosBoolean or kCosName). An object of another kind, such as the
// null object, means that the environment has no such feature, and matches nothing.
typedef CosObj (*PDMediaFeatureProc)(KSAtom name, CosType type, void* client_data);
// Called for each feature of a feature set; the result is not used.
typedef KSBool (*PDMediaFeatureEnumProc)(uint32_t prefix, KSAtom name, CosObj value,
                                         void* client_data);

// ---- The document's renditions. Renditions are counted from 0.

// Whether the document has at least one.
ZOLF_API KSBool PDDocHasAlternates(PDDoc doc);
// 0 also when the catalog's /Alternates cannot be read.
ZOLF_API int32_t PDDocGetNumAlternates(PDDoc doc);
// Null past the end.
ZOLF_API PDAlt PDDocGetAlternate(PDDoc doc, int32_t index);
// The first with that name, or null; `index`, which may be null, receives its index.
ZOLF_API PDAlt PDDocFindAlternateByName(PDDoc doc, KSText name, int32_t* index);
// Stores an HTML rendition whose index page is the file at `path`, for screens, unless the
// document has one already. With the folder form, every other file of the page's folder and the
// folders below it, except hidden ones and symbolic links, is stored too, under its relative path.
// Gives 0, 1 when nothing was stored, or the code of what failed. `unused1` and `unused2` are
// not read.
ZOLF_API KSErrorCode PDDocCreateHTMLAlternateFromFile(PDDoc doc, KSPathName path, KSText name,
                                                      void* unused1, void* unused2);
ZOLF_API KSErrorCode PDDocCreateHTMLAlternateFromFolder(PDDoc doc, KSPathName path, KSText name,
                                                        void* unused1, void* unused2);
// Stores a rendition of the subtype, with its main file from `path` when that is not null, and
// without media queries. Gives 0, or 1 when the name is taken or nothing could be stored; what
// fails on the way, such as a subtype that has no kind of rendition, raises its code, and no
// rendition is left.
ZOLF_API KSErrorCode PDDocCreateAlternate(PDDoc doc, int32_t subtype, KSPathName path, KSText name);
// As the two above, beside any renditions the document has, and without a media query. Raises
// kErrInternalClass0 when nothing could be stored.
ZOLF_API PDAlt PDDocNewHTMLAlternateFromFile(PDDoc doc, KSPathName path, KSText name, void* unused1,
                                             void* unused2);
ZOLF_API PDAlt PDDocNewHTMLAlternateFromFolder(PDDoc doc, KSPathName path, KSText name,
                                               void* unused1, void* unused2);
// The first rendition, in order, with a media type of the mask whose queries the environment
// satisfies (all when `features` is null), or null. A rendition without queries suits all media.
ZOLF_API PDAlt PDDocFindAlternateForMedia(PDDoc doc, uint32_t media_types,
                                          PDMediaFeatureProc features, void* client_data);
// Adds a rendition to the list that is not written into the document. Gives 0.
ZOLF_API int32_t PDDocAddAlternate(PDDoc doc, int32_t subtype, KSText name);
// The rendition whose dictionary `obj` is, or null.
ZOLF_API PDAlt PDAltFromCosObj(CosObj obj);

// ---- One rendition.

// kPDAltPDF or kPDAltHTML; kPDAltPDF for null.
ZOLF_API int32_t PDAltGetSubtype(PDAlt alt);
ZOLF_API KSBool PDAltHasName(PDAlt alt, KSText name);
// Its dictionary; the null object for one that is not written into the document.
ZOLF_API CosObj PDAltGetCosObj(PDAlt alt);
// Whether a rendition with a media type of the mask suits the environment, as above.
ZOLF_API KSBool PDAltMatchesMedia(PDAlt alt, uint32_t media_types, PDMediaFeatureProc features,
                                  void* client_data);
// The file specification of the main file (the index page), or the null object. Raises
// kErrBadFileSpec when /EmbeddedFile is no file specification.
ZOLF_API CosObj PDAltGetMainFile(PDAlt alt);
// Replaces the main file that the record holds; a stored dictionary keeps its /EmbeddedFile.
// Gives 0, or 1 for a null rendition.
ZOLF_API int32_t PDAltSetMainFile(PDAlt alt, CosObj file_spec);
// The decoded data of the resource that `name` names (compared without regard to case and to
// leading slashes), or of the main file when `name` is null or empty; null when there is none.
// `mime_type`, when given, receives its MIME type. The caller closes the stream. `unused1` and
// `unused2` are not read.
ZOLF_API KSStm PDAltOpenResource(PDAlt alt, KSText name, void* unused1, void* unused2,
                                 KSText mime_type);
// Stores a file specification, stream or dictionary as a resource under `name` as given. Gives 0,
// 1 for anything else, or the code of what failed.
ZOLF_API KSErrorCode PDAltAddResource(PDAlt alt, KSText name, CosObj resource);
// Embeds the file at `path` and stores it under `name`, or under "//" and its device-independent
// path when `name` is null or empty. The new file specification, or the null object.
ZOLF_API CosObj PDAltAddResourceFromFile(PDAlt alt, KSPathName path, KSFileSys file_sys,
                                         KSText name);
// Removes the resource stored under exactly `name`. Gives 0 or the code of what failed.
ZOLF_API KSErrorCode PDAltRemoveResource(PDAlt alt, KSText name);

// ---- Media queries of a rendition, counted from 0.

// A new query for the media types of the mask; `text` is not kept. Null when it fails.
ZOLF_API PDMediaQuery PDAltAddMediaQuery(PDAlt alt, uint32_t media_types, KSText text);
ZOLF_API int32_t PDAltGetNumMediaQueries(PDAlt alt);
ZOLF_API PDMediaQuery PDAltGetMediaQuery(PDAlt alt, int32_t index);
// Gives 0.
ZOLF_API int32_t PDAltRemoveMediaQuery(PDAlt alt, int32_t index);

// A query is met by the first of its feature sets whose features the environment all satisfies.
// A new, empty feature set, or the null object.
ZOLF_API CosObj PDMediaQueryAddFeatureSet(PDMediaQuery query);
ZOLF_API CosObj PDMediaQueryGetFeatureSet(PDMediaQuery query, int32_t index);
// Gives 0, 1 for a null query, or the code of what failed.
ZOLF_API KSErrorCode PDMediaQueryRemoveFeatureSet(PDMediaQuery query, int32_t index);
ZOLF_API int32_t PDMediaQueryGetNumFeatureSets(PDMediaQuery query);
// Puts `value` into the feature set under `name` with the prefix's "min-" or "max-". Gives 0, or
// 1 when that failed.
ZOLF_API int32_t PDMediaQuerySetFeature(PDMediaQuery query, CosObj feature_set, uint32_t prefix,
                                        KSAtom name, CosObj value);
// Calls `proc` for every feature of the set and gives true; for anything that is not a
// dictionary, its CosType instead.
ZOLF_API int32_t PDMediaQueryEnumFeatures(CosObj feature_set, PDMediaFeatureEnumProc proc,
                                          void* client_data);

// Feature values: direct objects of no document.
ZOLF_API CosObj PDMediaFeatureNewInteger(int32_t value);
ZOLF_API CosObj PDMediaFeatureNewReal(float value);
ZOLF_API CosObj PDMediaFeatureNewBoolean(KSBool value);
ZOLF_API CosObj PDMediaFeatureNewName(KSAtom name);
ZOLF_API KSAtom PDMediaFeatureAtomFromString(const char* name);
ZOLF_API const char* PDMediaFeatureAtomGetString(KSAtom atom);

// ---- Sections of a rendition, counted from 0.

ZOLF_API KSBool PDAltHasSections(PDAlt alt);
ZOLF_API int32_t PDAltGetNumSections(PDAlt alt);
ZOLF_API PDAlternateSection PDAltGetSection(PDAlt alt, int32_t index);
// The first section with that name, or null; `index`, which may be null, receives its index.
ZOLF_API PDAlternateSection PDAltFindSectionByName(PDAlt alt, KSText name, int32_t* index);
// Copies the name, or the name of the resource that holds the section, into `text`.
ZOLF_API void PDAlternateSectionGetName(PDAlternateSection section, KSText text);
ZOLF_API void PDAlternateSectionGetResourceName(PDAlternateSection section, KSText text);
// Its /Start and /End, or the null object.
ZOLF_API CosObj PDAlternateSectionGetStart(PDAlternateSection section);
ZOLF_API CosObj PDAlternateSectionGetEnd(PDAlternateSection section);

#ifdef __cplusplus
}
#endif

#endif  // ZOLF_ALTERNATES_H_
