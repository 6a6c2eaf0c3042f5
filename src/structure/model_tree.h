// Writing the user properties of a structure tree as XML.
#pragma once

#include <cstdint>

#include "zolf/stream.h"
#include "zolf/structure.h"

namespace zolf {

// Other names for the XML's elements and attributes. An attribute with an empty name is left out.
// A field that is null, or beyond `size`, keeps the usual name.
struct PDSUserPropsXMLNamesRec {
  uint64_t size;
  KSText modelTree;
  KSText element;
  KSText property;
  KSText class_;
  KSText classDefinition;
  KSText elementName;
  KSText propertyName;
  KSText value;
  KSText type;
  KSText formatted;
  KSText hidden;
  KSText className;
  KSText classDefinitionName;
};

// Writes an element's subtree, or its document's whole tree. Classes are either expanded in place
// or defined once at the end. `names` may be null. A function-table entry; it returns 0.
KSErrorCode PDSElementExportUserPropertiesXML(CosObj element, KSBool whole_tree,
                                              KSBool include_hidden, KSBool expand_classes,
                                              const PDSUserPropsXMLNamesRec* names, KSStm stm);

}  // namespace zolf
