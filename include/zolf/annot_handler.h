// Annotation handlers, each of which serves one subtype, and the clipboard that works through them.
#ifndef ZOLF_ANNOT_HANDLER_H_
#define ZOLF_ANNOT_HANDLER_H_

#include "zolf/annot.h"

// What a handler tells drawing about an annotation.
typedef struct PDAnnotInfoRec {
  size_t size;
  uint32_t flags;
  void* reserved[3];
  KSFixed layer;  // lower layers are drawn first
} PDAnnotInfoRec;

typedef struct PDAnnotHandler PDAnnotHandler;

// Any procedure but GetType may be null. From CanCopy on, those beyond `size` are not used.
struct PDAnnotHandler {
  size_t size;
  void* reserved1;
  // The subtype that the handler serves.
  KSAtom (*GetType)(PDAnnotHandler* handler);
  // A record that goes back to DeleteAnnotInfo, or null.
  PDAnnotInfoRec* (*GetAnnotInfo)(PDAnnotHandler* handler, PDAnnot annot, PDPage page);
  void (*DeleteAnnotInfo)(PDAnnotHandler* handler, PDAnnotInfoRec* info);
  // False keeps a comment out of an export or an import.
  KSBool (*CanExport)(PDAnnotHandler* handler, PDAnnot annot, PDAnnot copy);
  KSBool (*CanImport)(PDAnnotHandler* handler, PDDoc doc, PDPage page, PDAnnot copy);
  KSBool (*CanDraw)(PDAnnotHandler* handler, PDAnnot annot);
  // The lowest bit gives the annotation a sequence number.
  uint32_t (*CountsInSequence)(PDAnnotHandler* handler, PDAnnot annot);
  // The page of these two may be null. Copy returns the `data` of the next three.
  KSBool (*CanCopy)(PDAnnotHandler* handler, PDPage page, PDAnnot annot);
  void* (*Copy)(PDAnnotHandler* handler, PDPage page, PDAnnot annot);
  KSBool (*CanPaste)(PDAnnotHandler* handler, PDPage page, const KSFixedPoint* center, void* data);
  PDAnnot (*Paste)(PDAnnotHandler* handler, PDPage page, const KSFixedPoint* center, void* data);
  void (*DestroyData)(PDAnnotHandler* handler, void* data);
  // The handler is being replaced, or the thread stops the library. `reserved` is null.
  void (*NotifyDestroy)(PDAnnotHandler* handler, void* reserved);
  void* reserved2;
  // The form to draw. Anything but a stream means that there is none.
  CosObj (*GetAppearance)(PDAnnotHandler* handler, PDAnnot annot, void* context, uint16_t kind);
};

// Registers a handler for the calling thread, in place of any other for its subtype. The caller
// keeps the record alive.
ZOLF_API void PDRegisterAnnotHandler(PDAnnotHandler* handler);
// Null if the subtype has none.
ZOLF_API PDAnnotHandler* PDGetAnnotHandlerByName(KSAtom subtype);

typedef struct _t_PDAnnotClipboardData* PDAnnotClipboardData;

// Whether the annotation's handler can copy it. The page may be null.
ZOLF_API KSBool PDAnnotCanCopy(PDPage page, PDAnnot annot);
// Null if no handler copies its subtype. The caller destroys the result.
ZOLF_API PDAnnotClipboardData PDAnnotCopy(PDPage page, PDAnnot annot);
// The centre may be null. Does not raise.
ZOLF_API KSBool PDAnnotCanPaste(PDPage page, const KSFixedPoint* center, PDAnnotClipboardData data);
// The new annotation. Raises if the data's handler cannot paste.
ZOLF_API PDAnnot PDAnnotPaste(PDPage page, const KSFixedPoint* center, PDAnnotClipboardData data);
// Does nothing for null.
ZOLF_API void PDAnnotDestroyClipboardData(PDAnnotClipboardData data);

#endif  // ZOLF_ANNOT_HANDLER_H_
