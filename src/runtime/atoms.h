// Atoms inside the library, and a constant for each predefined one (see predefined_atoms.txt).
//
// A constant is the name with "_" for each sign, in front of a leading digit and behind a keyword:
// atoms::Parent, atoms::Identity_H, atoms::_3D, atoms::true_. One that C++ would reserve, such as
// _On for "$On", is left out; a string of format_names.h takes that header's name, atoms::kFormKey.
// Other atoms are numbered anew after the last shut-down, so never keep one in a static.
#pragma once

#include <optional>
#include <string_view>

#include "zolf/atom.h"

namespace zolf {

namespace atoms {
inline constexpr KSAtom kEmpty = 0;
#include "atom_constants.inc"
}  // namespace atoms

inline constexpr KSAtom kFirstRunTimeAtom = 3572;

// Look-ups take no lock.
KSAtom Intern(std::string_view name);
std::optional<KSAtom> FindAtom(std::string_view name);
// The same, among the predefined atoms only.
std::optional<KSAtom> FindPredefinedAtom(std::string_view name);

// The number that the next atom made at run time gets when `count` atoms exist. Raises
// kErrNoMemory when it would be KSAtomNull, which no string may get.
KSAtom NextRunTimeAtom(KSAtom count);

// Empty for an atom that does not exist. A zero byte follows the view.
std::string_view AtomName(KSAtom atom);

// Forgets the atoms made at run time.
void KSAtomTableTerm();

}  // namespace zolf
