// Rich text of portfolio items and folders, and the text formats that go with it.
#pragma once

#include "cos/objects/views.h"
#include "values/text/text_ptr.h"
#include "zolf/attachments.h"
#include "zolf/cabinet.h"

namespace zolf::attachments {

// The character data of rich text; of rich text that does not parse, what came before the fault.
TextPtr RichTextToPlain(KSText rich);
// One paragraph of flow text holding `plain`, formatted as the collection's /InitialTextFormat
// says.
TextPtr PlainToRichText(CosDict collection, KSText plain);
// The rich text under `rich_key` while its plain text is that under `plain_key`; else rich text
// made from the plain text. Empty when there is no plain text.
TextPtr GetRichText(CosValue dict, KSAtom plain_key, KSAtom rich_key);

// A new indirect dictionary of the cabinet's numbers, strings and texts; other kinds raise.
CosDict DictionaryFromCab(CosDoc doc, KSCab cab);
// Puts the dictionary's numbers, names and strings into the cabinet.
void CabFromDictionary(KSCab cab, CosDict dict);

}  // namespace zolf::attachments
