// How far into a page's content each of its objects is first needed (ISO 32000-1, Table F.4).
#pragma once

#include "cos/objects/views.h"
#include "cos/writing/linearized/plan.h"

namespace zolf {

// Gives a page's references their numerators, and sorts them by those.
void SetNumerators(CosDict page, Vector<LinSORefRec>& references);

// Puts each of the first page's objects in front of the piece of content that first needs it.
void OrderFirstPage(CosDict page, LinCollection& collection);

}  // namespace zolf
