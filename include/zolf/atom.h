/* Atoms: strings interned once for the process and passed around by number. */
#ifndef ZOLF_ATOM_H_
#define ZOLF_ATOM_H_

#include "zolf/base.h"

/* The atom of a name, made if the name is new; KSAtomNull for NULL. Raises kErrNoMemory. */
ZOLF_API KSAtom KSAtomFromString(const char* name);

/* Whether a name has an atom. `atom`, which may be NULL, gets it or KSAtomNull. */
ZOLF_API KSBool KSAtomExistsForString(const char* name, KSAtom* atom);

/* An atom's string, valid until the last shut-down; "" for KSAtomNull, NULL for no such atom. */
ZOLF_API const char* KSAtomGetString(KSAtom atom);

/* One more than the highest atom in existence. */
ZOLF_API uint32_t KSAtomGetCount(void);

#endif /* ZOLF_ATOM_H_ */
