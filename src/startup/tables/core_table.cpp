// The "Core" and "KSExternalWarningHandler" tables.

#include "runtime/extension.h"
#include "runtime/warnings.h"
#include "startup/tables/built_in_table.h"
#include "zolf/atom.h"
#include "zolf/init.h"

namespace zolf::startup {

TableEntries CoreEntries() {
  static const TableEntry entries[] = {
      Direct(1, KSRaise),
      Direct(2, KCPushExceptionFrame),
      Direct(3, KCPopExceptionFrame),
      Direct(4, KCGetExceptionErrorCode),
      Direct(5, KSAtomFromString),
      Direct(6, KSAtomExistsForString),
      Direct(7, KSAtomGetString),
      Direct(8, KSCallbackCreate),
      Direct(9, KSCallbackDestroy),
      Direct(10, KSGetHFTByNameAndVersion),
      Direct(11, KSGetConfiguration),
      Internal<KSExtensionEnum>(12),
      Internal<KSExtensionGetName>(13),
      Internal<KSExtensionGetNameAtom>(14),
  };
  return entries;
}

TableEntries WarningHandlerEntries() {
  static const TableEntry entries[] = {
      Internal<KSExternalWarningAddHandler>(1),
      Internal<KSExternalWarningRemoveHandler>(2),
      Internal<KSExternalWarningSetFlags>(3),
      Internal<KSExternalWarningGetFlags>(4),
  };
  return entries;
}

}  // namespace zolf::startup
