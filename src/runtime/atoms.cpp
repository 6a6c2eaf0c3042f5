/*
 * Maps strings to small numbers and back. Predefined names are found in generated tables, and
 * others in a table that grows at run time. Readers take no lock: writers, one at a time under
 * writer_lock, fill an entry completely before they publish it with a release store, and replaced
 * tables stay alive until shut-down. Intern looks first and takes the lock only for a name it did
 * not find.
 */
#include "runtime/atoms.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "runtime/error.h"
#include "runtime/memory.h"

namespace zolf {
namespace {

#include "atom_table.inc"

// FNV-1a, as in the script that lays out kPredefinedSlots.
uint32_t HashOf(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (const char byte : name) hash = (hash ^ static_cast<uint8_t>(byte)) * 16777619u;
  return hash;
}

std::string_view PredefinedName(KSAtom atom) {
  // The names lie end to end, each with a zero byte that the 1 takes off: offsets 10 and 17 give
  // six characters.
  return {kNamePool + kNameOffsets[atom], size_t{kNameOffsets[atom + 1]} - kNameOffsets[atom] - 1};
}

// An atom made at run time. Its name follows it in the same block.
struct Entry {
  size_t length;
  uint32_t hash;
  KSAtom atom;

  std::string_view name() const { return {reinterpret_cast<const char*>(this + 1), length}; }
};

// The run-time atoms by number and by hash. A full table is replaced by a larger one, and is kept
// because another thread may still be reading it.
struct Table : KSAlloc {
  using Cell = std::atomic<const Entry*>;

  // One block holds both indexes. For 512 entries, cells 0 to 511 go by number and the next 1024
  // by hash. The mask needs a capacity that is a power of two, and the hash part is at most half
  // full, so a probe always meets an empty cell.
  explicit Table(size_t entries)
      : capacity(entries), cells(static_cast<Cell*>(KScallocOrRaise(3 * entries, sizeof(Cell)))) {}

  Cell& ByNumber(KSAtom atom) const { return cells[atom - kFirstRunTimeAtom]; }
  Cell& ByHash(size_t hash) const { return cells[capacity + (hash & (2 * capacity - 1))]; }

  // Needs writer_lock once the table is published, since two writers could pick the same empty
  // cell.
  void Add(const Entry* entry) const {
    size_t probe = entry->hash;
    while (ByHash(probe).load(std::memory_order_relaxed)) ++probe;
    ByNumber(entry->atom).store(entry, std::memory_order_release);
    ByHash(probe).store(entry, std::memory_order_release);
  }

  const size_t capacity;
  const Block<Cell[]> cells;
  std::unique_ptr<Table> replaced;
};

constexpr size_t kFirstCapacity = 512;

std::mutex writer_lock;
std::atomic<Table*> table = nullptr;
std::atomic<KSAtom> atom_count = kFirstRunTimeAtom;

std::optional<KSAtom> FindPredefined(std::string_view name, uint32_t hash) {
  // Atom 0 marks an empty slot below, so the empty name could not be found by probing.
  if (name.empty()) return atoms::kEmpty;
  for (size_t probe = hash;; ++probe) {
    const KSAtom atom = kPredefinedSlots[probe % std::size(kPredefinedSlots)];
    if (!atom) return std::nullopt;
    if (PredefinedName(atom) == name) return atom;
  }
}

// The acquire loads pair with the writer's release stores, so that an entry which can be seen has
// its name in place. Comparing hashes first spares most string comparisons.
std::optional<KSAtom> Find(std::string_view name, uint32_t hash) {
  if (const std::optional<KSAtom> atom = FindPredefined(name, hash)) return atom;
  const Table* current = table.load(std::memory_order_acquire);
  for (size_t probe = hash; current; ++probe) {
    const Entry* entry = current->ByHash(probe).load(std::memory_order_acquire);
    if (!entry) break;
    if (entry->hash == hash && entry->name() == name) return entry->atom;
  }
  return std::nullopt;
}

// The caller holds writer_lock. Atom 4084 (3572 + 512) is the first that does not fit the first
// table and brings one of 1024. The old entries are added before the new table is published, so no
// reader misses a name; both tables point to the same entries.
Table& TableWithRoomFor(KSAtom atom) {
  Table* current = table.load();
  if (current && atom - kFirstRunTimeAtom < current->capacity) return *current;
  auto* larger = new Table(current ? 2 * current->capacity : kFirstCapacity);
  for (KSAtom old = kFirstRunTimeAtom; old < atom; ++old) larger->Add(current->ByNumber(old));
  larger->replaced.reset(current);
  table.store(larger);
  return *larger;
}

KSAtom Add(std::string_view name, uint32_t hash) {
  const std::lock_guard lock(writer_lock);
  // Another thread may have added the name between the caller's look-up and the lock; a second
  // entry would give one string two atoms.
  if (const std::optional<KSAtom> raced = Find(name, hash)) return *raced;
  const KSAtom atom = NextRunTimeAtom(atom_count.load());
  const Table& current = TableWithRoomFor(atom);
  // The extra byte stays zero from the allocation and ends the name for C callers.
  auto* entry =
      new (KScallocOrRaise(1, sizeof(Entry) + name.size() + 1)) Entry{name.size(), hash, atom};
  std::memcpy(static_cast<void*>(entry + 1), name.data(), name.size());
  current.Add(entry);
  atom_count.store(atom + 1);
  return atom;
}

// A view without data for an atom that does not exist.
std::string_view NameOrNull(KSAtom atom) {
  if (atom < kFirstRunTimeAtom) return PredefinedName(atom);
  const Table* current = table.load(std::memory_order_acquire);
  if (!current || atom - kFirstRunTimeAtom >= current->capacity) return {};
  const Entry* entry = current->ByNumber(atom).load(std::memory_order_acquire);
  return entry ? entry->name() : std::string_view();
}

}  // namespace

KSAtom Intern(std::string_view name) {
  const uint32_t hash = HashOf(name);
  const std::optional<KSAtom> known = Find(name, hash);
  return known ? *known : Add(name, hash);
}

KSAtom NextRunTimeAtom(KSAtom count) {
  // The count would wrap to 0 after it, and the numbers after that name other strings.
  Require(count != KSAtomNull, kErrNoMemory);
  return count;
}

std::optional<KSAtom> FindAtom(std::string_view name) { return Find(name, HashOf(name)); }

std::optional<KSAtom> FindPredefinedAtom(std::string_view name) {
  return FindPredefined(name, HashOf(name));
}

std::string_view AtomName(KSAtom atom) {
  const std::string_view name = NameOrNull(atom);
  return name.data() ? name : "";
}

// No other thread may still use atoms, because look-ups take no lock and would read freed memory.
// The entries are freed once, through the last table, which shares them with the tables it
// replaced; those go with it. Without run-time atoms the loop does not run, so a null table is not
// touched.
void KSAtomTableTerm() {
  const std::lock_guard lock(writer_lock);
  const std::unique_ptr<Table> last(table.exchange(nullptr));
  const KSAtom count = atom_count.exchange(kFirstRunTimeAtom);
  for (KSAtom atom = kFirstRunTimeAtom; atom < count; ++atom) {
    KSfree(const_cast<Entry*>(last->ByNumber(atom).load()));
  }
}

}  // namespace zolf

using namespace zolf;

KSAtom KSAtomFromString(const char* name) {
  return Guard([&] { return name ? Intern(name) : KSAtomNull; });
}

KSBool KSAtomExistsForString(const char* name, KSAtom* atom) {
  const std::optional<KSAtom> found = name ? FindAtom(name) : std::nullopt;
  if (atom) *atom = found.value_or(KSAtomNull);
  return found.has_value();
}

// Unlike AtomName, gives a null pointer for an atom that does not exist.
const char* KSAtomGetString(KSAtom atom) {
  return atom == KSAtomNull ? "" : NameOrNull(atom).data();
}

uint32_t KSAtomGetCount() { return atom_count.load(); }
