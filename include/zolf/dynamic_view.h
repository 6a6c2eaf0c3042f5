/* Dynamic views: a tagged document read as a reflowable HTML package, its index page with every
 * file that the page names (a style sheet, images, fonts, and files that a manifest adds). A view
 * belongs to its document, which destroys any that are left when it closes.
 *
 * While a threaded translation runs, the host may read the page's stream, list the resources and
 * open those that are already written (style sheets, manifest files); it must not change the
 * document. Opening a resource that draws from the document waits for the run's end. */
#ifndef ZOLF_DYNAMIC_VIEW_H_
#define ZOLF_DYNAMIC_VIEW_H_

#include "zolf/annot.h"
#include "zolf/cabinet.h"
#include "zolf/content_objects.h"
#include "zolf/cos.h"
#include "zolf/document.h"
#include "zolf/file_sys.h"
#include "zolf/stream.h"
#include "zolf/structure.h"
#include "zolf/text.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _t_PDDynamicView* PDDynamicView;

/* A new view of the document under `name`; null when the document has one of that name. */
ZOLF_API PDDynamicView DVCreateView(PDDoc doc, KSText name);
/* The view of that name, or null. */
ZOLF_API PDDynamicView DVFindView(PDDoc doc, KSText name);
/* Waits for a running translation, then frees the view with its resources. */
ZOLF_API void DVDestroyView(PDDynamicView view);

/* With a null name, a read stream over the index page: the first call translates the document
 * (on the calling thread, or for DVOpenStreamThreaded on a worker while the stream delivers the
 * page as it is written); later calls read the same page again, or while a worker still writes
 * it, what it has written so far. With a name, a stream over that resource, or null for none.
 * The caller closes the stream. Raises kErrFileIO when the document has neither a title nor a
 * file to name the page. */
ZOLF_API KSStm DVOpenStream(PDDynamicView view, KSText name);
ZOLF_API KSStm DVOpenStreamThreaded(PDDynamicView view, KSText name);

/* Adds the files that a JSON manifest at `path` names, relative to its folder: {"embed":
 * [{"path": NAME}, ...]} for style sheets ("css/...") and scripts ("js/...") of the page head,
 * {"resources": [...]} for other files. A manifest that does not parse is reported to the assert
 * hook; what was added before the fault stays. */
ZOLF_API void DVLoadResourceManifest(PDDynamicView view, KSFileSys fs, KSPathName path);

/* How many resources the view has, and the name of one, counted from 0, in the order they were
 * added; a new text, the caller's, empty past the end. */
ZOLF_API uint32_t DVResourceCount(PDDynamicView view);
ZOLF_API KSText DVResourceName(PDDynamicView view, uint32_t index);

/* The script that renders formulas in pages, for readers without MathML of their own: its
 * address and the integrity hash ("sha384-...") that browsers check it against. A page that
 * holds formulas refers to it once, and only when both are set; null or empty clears them. The
 * setting holds for the whole process. */
ZOLF_API void DVSetFormulaScript(const char* address, const char* integrity);

/* "VRNL_Obj_N" names the object of number N: the object, or the null object. */
ZOLF_API CosObj DVObjFromResourceName(PDDynamicView view, KSText name);
ZOLF_API void DVResourceNameFromObj(PDDynamicView view, CosObj obj, KSText name);

/* Whether the document suits the reflowed view. With a cabinet, the run reports what it found
 * ("Reason" and the details of each check); a true "CollectAnalytics" in it runs every check
 * instead of stopping at the first that fails. Raises kErrBadFileSpec for a comparison
 * document whose master is no file specification. */
ZOLF_API KSBool DVQualifyDocument(PDDoc doc, KSCab cab);
/* Whether every page shows only images, paths and invisible text (or the producer is a scanner's),
 * for a document without form fields. */
ZOLF_API KSBool DVIsScannedDocument(PDDoc doc);
/* Whether a creator and producer name a kind of program whose documents do not reflow; sets
 * `category` (when not null) to its word ("slides", "spreadsheet", "scanned" and others). */
ZOLF_API KSBool DVClassifyProducer(KSText creator, KSText producer, KSText category);

/* Whether the document was prepared for the reflowed view and not asked to be left alone. */
ZOLF_API KSBool DVIsDynamicViewCompatible(PDDoc doc);
/* The catalog's compatibility version, a name object, or the null object. */
ZOLF_API CosObj DVGetCompatibilityVersion(PDDoc doc);
/* The tool that last tagged the document in full, and its version, from the XMP history; an
 * empty text and zeros when none did. Each out may be null. */
ZOLF_API void DVGetTaggingHistory(PDDoc doc, KSText agent, int32_t* major, int32_t* minor,
                                  int32_t* patch);

/* Where an annotation points inside the structure: kind 0 none, 1 a text range, 2 a text range
 * and a point, 3 a point within the element. Offsets are characters (-1 when unset); the
 * percentages measure from the element's left and bottom edges. */
typedef struct _t_DVStructSelector {
  CosObj start_element;
  CosObj end_element;
  int32_t kind;
  int32_t start_offset;
  int32_t end_offset;
  double left_offset;
  double bottom_offset;
} DVStructSelector;

/* Marks the document as prepared for the reflowed view (raising its version to 2.0), or clears
 * the mark. */
ZOLF_API void DVSetDynamicViewCompatible(PDDoc doc, KSBool compatible);
/* The "BaseFontSize" hint of the element's top-level ancestor: 0 found, 1 none that is a number,
 * 2 an error was raised, 3 no element. `size` (when not null) gets it, or 0. */
ZOLF_API uint8_t DVGetBaseFontSize(CosObj element, float* size);
/* A size against a base size (0 for a base not above 0); with `curve`, sizes above the base grow
 * as 3r^2/(r^2 + 2), approaching three times the base. */
ZOLF_API float DVScaleFontSize(float size, float base, KSBool curve);
/* Embeds a page-content container that converts to SVG into the page's document as a file named
 * `name`; gives its file specification, or the null object. */
ZOLF_API CosObj DVEmbedContainerAsSVG(PDEObject container, PDPage page, KSText name);
/* Creates a structure element and gives it `type` as DVSetStructElementType does. */
ZOLF_API KSBool DVCreateStructElement(PDDoc doc, PDSElement* element, KSAtom type);
/* Sets the element's type with the namespace and role mappings that readers of PDF 1.7 and 2.0
 * need; false when the type is neither known nor mapped by the document's role map. */
ZOLF_API KSBool DVSetStructElementType(PDDoc doc, CosObj element, KSAtom type);
/* True for a standard type or one of the reflowed view's; else false, with `resolved` (when not
 * null) set to the known type that the role map leads to, if any. */
ZOLF_API KSBool DVResolveStructType(PDDoc doc, KSAtom type, KSAtom* resolved);
/* Hints that an element keeps for the reflowed view, such as "Rasterize" or "Fallback". */
ZOLF_API void DVSetElementHintBool(CosObj element, KSAtom key, KSBool value);
ZOLF_API void DVSetElementHintFloat(CosObj element, KSAtom key, float value);
ZOLF_API void DVSetElementHintString(CosObj element, KSAtom key, const char* bytes, int32_t length);
/* The hint's value, or the null object. */
ZOLF_API CosObj DVGetElementHint(CosObj element, KSAtom key);
/* Removes the hint, and the element's hint dictionary when it leaves it empty. */
ZOLF_API void DVRemoveElementHint(CosObj element, KSAtom key);

/* Styling that a producer leaves on structure elements for the reflowed view: a record of the
 * document, and the styling of one element. Both stay valid until the document closes, an
 * attached styling object until it is committed, removed or discarded. */
typedef struct _t_FTPDoc* FTPDoc;
typedef struct _t_FTPStylingObj* FTPStylingObj;

/* Text attributes: 0 font family, 1 size, 2 style, 3 weight, 4 colour, 5 decoration. Table
 * attributes: 0 row span, 1 column span. Units: 0 none, 1 percent, 2 pixels, 3 points, 4 rem.
 * Document hint 1 is the base font size, in points. Note kinds 0 and 1 share one numbering. */
ZOLF_API FTPDoc RavloHintsCreate(PDDoc doc);
/* Writes the styling as classes, attribute objects and note references, and empties the record of
 * styling objects and notes; its classes stay for later commits. */
ZOLF_API void RavloHintsCommit(FTPDoc hints);
ZOLF_API FTPStylingObj RavloHintsNewStylingObj(FTPDoc hints);
/* A copy that shares the template's free attributes. */
ZOLF_API FTPStylingObj RavloHintsCopyStylingObj(FTPStylingObj from);
ZOLF_API void RavloHintsDiscardStylingObj(FTPStylingObj styling);
ZOLF_API void RavloHintsSetDocHint(FTPDoc hints, int32_t key, const char* text);
ZOLF_API void RavloHintsSetAttrObj(FTPStylingObj styling, KSAtom property, CosObj value);
ZOLF_API void RavloHintsSetAttrName(FTPStylingObj styling, KSAtom property, const char* text);
ZOLF_API void RavloHintsSetAttrNumber(FTPStylingObj styling, KSAtom property, float number,
                                      uint32_t unit);
ZOLF_API CosObj RavloHintsGetAttr(FTPStylingObj styling, KSAtom property);
/* The element's styling, made and attached when it has none. */
ZOLF_API FTPStylingObj RavloHintsGetStylingObj(FTPDoc hints, CosObj element);
ZOLF_API KSBool RavloHintsRemoveStylingObj(FTPDoc hints, CosObj element);
ZOLF_API void RavloHintsAttachStylingObj(FTPDoc hints, FTPStylingObj styling, CosObj element);
ZOLF_API FTPStylingObj RavloHintsAttachCopy(FTPDoc hints, FTPStylingObj from, CosObj element);
/* The font (an indirect font dictionary) written as the family; selector 0 only. */
ZOLF_API void RavloHintsSetFontObject(FTPStylingObj styling, int32_t selector, CosObj font);
ZOLF_API void RavloHintsSetTextAttr(FTPStylingObj styling, int32_t selector, const char* text);
/* Valid while the library runs; NULL when not set. */
ZOLF_API const char* RavloHintsGetTextAttr(FTPStylingObj styling, int32_t selector);
ZOLF_API void RavloHintsSetTableAttr(FTPStylingObj styling, int32_t selector, int32_t value);
ZOLF_API void RavloHintsSetListAttr(FTPStylingObj styling, int32_t selector, const char* text);
/* Registers an element that cites a note, and links the note element to what cites it. */
ZOLF_API void RavloHintsAddNoteRef(FTPDoc hints, CosObj element, uint16_t number, uint32_t kind);
ZOLF_API KSBool RavloHintsMatchNote(FTPDoc hints, CosObj note, uint16_t number, uint32_t kind);

/* Annotations that belong together, such as the highlights of one passage over several lines. */
typedef struct _t_DVAnnotGroup {
  uint32_t count;
  const PDAnnot* annots;
} DVAnnotGroup;

/* Finds where the group (or the one annotation) points inside the structure, stores it in the
 * "VRNL_FT-Annot" dictionary that its annotations share, and gives that dictionary; the null
 * object for an empty group, an annotation without a document, or a pop-up. */
ZOLF_API CosObj DVAnnotGroupStructSelector(const DVAnnotGroup* group);
ZOLF_API CosObj DVAnnotStructSelector(PDAnnot annot);

/* Whether the annotation carries a structure anchor, and that anchor's dictionary (or null). */
ZOLF_API KSBool DVAnnotHasStructInfo(PDAnnot annot);
ZOLF_API CosObj DVAnnotGetStructInfo(PDAnnot annot);
/* The annotations that share an anchor dictionary: their count, and the index-th (the null
 * annotation at or past the count). */
ZOLF_API uint32_t DVStructInfoAnnotCount(CosObj info);
ZOLF_API PDAnnot DVStructInfoGetAnnot(CosObj info, uint32_t index);
/* The kind of the stored selector, by the keys present. */
ZOLF_API uint32_t DVStructInfoSelectorKind(CosObj info);
/* The element of a selector without offsets; false for any other selector. */
ZOLF_API KSBool DVStructInfoGetElement(CosObj info, CosObj* element);
/* A text-range selector's elements and offsets; false for any other kind. */
ZOLF_API KSBool DVStructInfoGetTextRange(CosObj info, CosObj* start, int32_t* start_offset,
                                         CosObj* end, int32_t* end_offset);
/* A point selector's element and percentages; false for any other kind. */
ZOLF_API KSBool DVStructInfoGetPoint(CosObj info, CosObj* element, KSFixed* left, KSFixed* bottom);
/* Reads the stored selector into `selector`, which may be null; answers whether it is valid. */
ZOLF_API KSBool DVStructInfoReadSelector(CosObj info, DVStructSelector* selector);

#ifdef __cplusplus
}
#endif

#endif /* ZOLF_DYNAMIC_VIEW_H_ */
