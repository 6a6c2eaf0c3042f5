// The metadata entries that only function tables reach.
#pragma once

#include <string_view>

#include "runtime/containers.h"
#include "zolf/metadata.h"

namespace zolf {

KSBool PDDocGetPDFAConformance(PDDoc doc, KSText conformance, KSText part, KSText amendment);
void PDDocUpdateMetadataForSaveEntry(PDDoc doc, KSBool writable, int32_t padding,
                                     KSBool unencrypted);
void PDDocReleaseXMPMetaEntry(PDDoc doc);
// *language and *value get new copies from KSmalloc, which the caller frees.
KSBool PDDocGetXAPMetadataLocalizedText(PDDoc doc, KSText name_space, KSText name,
                                        KSText generic_language, KSText specific_language,
                                        char** language, char** value, uint32_t* options);
// The permission handlers' answer when it is not a grant.
int32_t PDDocSetXAPMetadataLocalizedText(PDDoc doc, KSText name_space, KSText name,
                                         KSText generic_language, KSText specific_language,
                                         KSText value, uint32_t options);
// Whether the form's Metadata and the target's agree on the media management identities.
bool ReferenceMetadataMatches(PDDoc target, CosObj form);
// The metadata layer's side of the document model.
String PDDocMetadataProperty(PDDoc doc, std::string_view uri, std::string_view name);

}  // namespace zolf
