// XMP metadata: a document's packet, single properties and array items of it, the Metadata
// stream of any dictionary, and the two keyword properties merged.
//
// Texts go in and out as KSText; every KSText returned is new and the caller destroys it. A
// document's writes change only its parsed metadata, which the next save writes and carries into
// the Info dictionary. A write that the document's permission handlers refuse does nothing.
// Errors: kErrNotXmp for a packet that is not XMP, kErrXmpSyntaxInPdf for a catalog Metadata
// entry that is no stream, kErrXmpRepresentation and kErrXmpInternal for what cannot be done.
#ifndef ZOLF_METADATA_H_
#define ZOLF_METADATA_H_

#include "zolf/content_objects.h"
#include "zolf/cos.h"
#include "zolf/document.h"
#include "zolf/text.h"

ZOLF_BEGIN_DECLS

// The document's packet without a wrapper, in CR LF lines; one built from Info when the file has
// none, empty when it has no Info either.
ZOLF_API KSText PDDocGetXAPMetadata(PDDoc doc);
// Replaces the packet; Info keeps only what the packet gives it. Announces
// kPDDocXAPMetadataDidChange.
ZOLF_API void PDDocSetXAPMetadata(PDDoc doc, KSText packet);
// Whether the dictionary or stream has a Metadata stream; its packet, parsed and written again,
// into *out when out is not null.
ZOLF_API KSBool CosDictGetXAPMetadata(CosObj dict, KSText* out);
// Writes a new Metadata stream for the dictionary, and announces kCosDictXAPMetadataDidChange.
ZOLF_API void CosDictSetXAPMetadata(CosObj dict, KSText packet);
// The same for the property dictionary of a marked-content container: false when it has none,
// or no Metadata entry.
ZOLF_API KSBool PDEContainerGetXAPMetadata(PDEContainer container, KSText* out);
// Writes a new Metadata stream in doc for the container's property dictionary, giving it one
// (named among the resources, not inline) when it has none. Announces nothing.
ZOLF_API void PDEContainerSetXAPMetadata(PDEContainer container, PDDoc doc, KSText packet);
// Announces kPDDocCalculateMetadata.
ZOLF_API void PDDocCalculateImplicitMetadata(PDDoc doc);

// A property by namespace URI and path ("name", "prefix:name", "array[2]", "struct/prefix:field");
// empty when absent.
ZOLF_API KSText PDDocGetXAPMetadataProperty(PDDoc doc, KSText name_space, KSText path);
// An empty value deletes the property. The prefix is suggested for a new namespace.
ZOLF_API void PDDocSetXAPMetadataProperty(PDDoc doc, KSText name_space, KSText prefix, KSText path,
                                          KSText value);
// Items count from 1.
ZOLF_API KSText PDDocGetXAPMetadataArrayItem(PDDoc doc, KSText name_space, KSText array,
                                             int32_t index);
// An empty value deletes the whole array; an index below 1 appends.
ZOLF_API void PDDocSetXAPMetadataArrayItem(PDDoc doc, KSText name_space, KSText prefix,
                                           KSText array, int32_t index, KSText value);
// -1 for a namespace that was never registered.
ZOLF_API int32_t PDDocCountXAPMetadataArrayItems(PDDoc doc, KSText name_space, KSText array);

// The pdf and xmp keywords merged into one text; PDDocMergeXAPKeywords stores it in both.
ZOLF_API KSText PDDocGetMergedXAPKeywords(PDDoc doc);
ZOLF_API void PDDocMergeXAPKeywords(PDDoc doc);

ZOLF_END_DECLS

#endif  // ZOLF_METADATA_H_
