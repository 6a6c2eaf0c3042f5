// How the library's own function tables are described. Each is built on its first request.
#pragma once

#include <span>
#include <type_traits>

#include "runtime/error.h"
#include "zolf/hft.h"

namespace zolf::startup {

struct TableEntry {
  int32_t selector;
  HFTEntry proc;
  uint32_t flags = 0;
};
using TableEntries = std::span<const TableEntry>;

template <class Proc>
inline constexpr bool kHasCppBool = false;
template <class Result, class... Args, bool kNoExcept>
inline constexpr bool kHasCppBool<Result(Args...) noexcept(kNoExcept)> =
    (std::is_same_v<Result, bool> || ... || std::is_same_v<std::remove_cvref_t<Args>, bool>);

// An entry for a function that has a guard of its own, as exports do, or must not have one. Its
// booleans must be the library's, since a host reads and passes all 16 bits.
template <class Proc>
TableEntry Direct(int32_t selector, Proc* proc) {
  static_assert(!kHasCppBool<Proc>, "a host reads a slot's booleans as KSBool");
  return {selector, reinterpret_cast<HFTEntry>(proc)};
}

// An entry for an internal function, which gets its guard here.
template <auto Function>
TableEntry Internal(int32_t selector, uint32_t flags = 0) {
  return {selector, reinterpret_cast<HFTEntry>(Guarded<Function>), flags};
}

// The bodies of entries that the interface defines as having no effect.
inline void DoNothing() {}
inline uint64_t ReturnZero() { return 0; }
inline uint64_t ReturnOne() { return 1; }
inline int32_t ReturnMinusOne() { return -1; }
inline uint64_t ReturnArgument(uint64_t argument) { return argument; }
inline KSBool IsZero(void*, int32_t value) { return value == 0; }
// Entries that the interface keeps only to tell the assert hook that they were called.
void AssertFalse();
uint64_t AssertFalseReturnZero();

// Registers a server for every table, whether or not any of its entries is built.
void RegisterBuiltInTables(bool with_private_table);

// Each table's entries. Selectors that are not listed raise kErrUnfilledSelector.
TableEntries CoreEntries();
TableEntries CosEntries();
TableEntries SupportEntries();
TableEntries ExtraEntries();
TableEntries ModelEntries();
TableEntries CheckedModelEntries();
TableEntries StructureReadEntries();
TableEntries StructureWriteEntries();
TableEntries CustomToolEntries();
TableEntries LibraryEntries();
TableEntries LibraryPrivateEntries();
TableEntries PrivateServiceEntries();
TableEntries CheckedPrivateServiceEntries();
TableEntries WarningHandlerEntries();
TableEntries AlternatesPrivateEntries();
TableEntries DynamicViewPrivateEntries();
TableEntries CreationPrivateEntries();
TableEntries ContentReadEntries();
TableEntries SysFontEntries();
TableEntries ContentWriteEntries();
TableEntries CheckedContentReadEntries();
TableEntries CheckedContentWriteEntries();
TableEntries ContentPrivateEntries();

TableEntries ColorEntries();
TableEntries ColorPrivateEntries();
TableEntries ExtPrintEntries();

TableEntries MetadataEntries();
TableEntries GeospatialEntries();
TableEntries PageContentEntries();
TableEntries CheckedPageContentEntries();
TableEntries ThreeDEntries();
TableEntries BatesEntries();

}  // namespace zolf::startup
