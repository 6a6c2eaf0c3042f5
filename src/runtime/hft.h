// Making function tables, replacing their entries, and the servers that hand them out.
#pragma once

#include "zolf/hft.h"

namespace zolf {

// A server's second provider hands out a twin of its table without permission checks.
HFTServer HFTServerNewEx(const char* name, HFTServerProvideProc provide,
                         HFTServerDestroyProc destroy, HFTServerProvideProc second_provide,
                         HFTServerDestroyProc second_destroy, void* client_data);
HFTServer HFTServerNew(const char* name, HFTServerProvideProc provide, HFTServerDestroyProc destroy,
                       void* client_data);
void HFTServerDestroy(HFTServer server);
HFT KSGetHFTByNameAndVersionEx(KSAtom name, uint32_t version);

// Servers made from now on belong to the extension, or to the host for null.
void HFTCaptureServers(KSExtension owner);
// Undoes an extension's replacements, then withdraws its servers and invalidates their tables.
void HFTServersRemoveOwner(KSExtension owner);
// Destroys and frees every server and table.
void HFTServersTerminate();

// A destroyed table stays allocated until the last shut-down; all its entries raise.
HFT HFTNewEx(HFTServer server, const HFTCreateRec* record);
HFT HFTNew(HFTServer server, int32_t selector_count);
void HFTDestroy(HFT table);
KSBool HFTIsValid(HFT table);
bool HFTHasEntry(HFT table, int32_t selector);

// For a table's builder: changes this table only, whether or not the entry is replaceable.
void HFTSetEntry(HFT table, int32_t selector, HFTEntry proc, uint32_t flags);

// These change the table and its twin. Replacing a fixed entry raises kErrNotReplaceable.
void HFTReplaceEntry(HFT table, int32_t selector, HFTEntry proc, uint32_t flags);
void HFTReplaceEntryEx(HFT table, int32_t selector, HFTEntry proc, KSExtension owner,
                       uint32_t flags);
void HFTUnreplaceEntry(HFT table, int32_t selector, HFTEntry proc, KSExtension owner);

// The procedure that `proc` replaced, or null.
HFTEntry HFTGetReplacedEntry(HFT table, int32_t selector, HFTEntry proc);

// The entry of the first table that the named server has built so far, or null.
HFTEntry FindBuiltEntry(KSAtom server_name, int32_t selector);

// Exports that a plug-in may replace call this, so that direct callers get the replacement too.
template <class Proc>
Proc ReplaceableEntry(KSAtom server_name, int32_t selector, Proc built_in) {
  const HFTEntry current = FindBuiltEntry(server_name, selector);
  return current ? reinterpret_cast<Proc>(current) : built_in;
}

}  // namespace zolf
