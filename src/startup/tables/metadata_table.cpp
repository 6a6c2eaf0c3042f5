// The "PDMetadata" table.

#include "metadata/xmp_interface.h"
#include "startup/tables/built_in_table.h"

namespace zolf::startup {

TableEntries MetadataEntries() {
  static const TableEntry entries[] = {
      Direct(1, PDDocGetXAPMetadata),
      Direct(2, PDDocSetXAPMetadata),
      Direct(3, CosDictGetXAPMetadata),
      Direct(4, CosDictSetXAPMetadata),
      Direct(5, PDDocCalculateImplicitMetadata),
      Direct(6, PDEContainerGetXAPMetadata),
      Direct(7, PDEContainerSetXAPMetadata),
      Direct(8, PDDocGetXAPMetadataProperty),
      Direct(9, PDDocSetXAPMetadataProperty),
      Direct(10, PDDocGetMergedXAPKeywords),
      Direct(11, PDDocMergeXAPKeywords),
      Direct(12, PDDocGetXAPMetadataArrayItem),
      Direct(13, PDDocSetXAPMetadataArrayItem),
      Direct(14, PDDocCountXAPMetadataArrayItems),
  };
  return entries;
}

}  // namespace zolf::startup
