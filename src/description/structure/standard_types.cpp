/*
 * Turns one constant table into maps keyed by type name and answers role and tag questions from
 * them. ProcessStandardTypes fills the shared maps on first use, and callers pass them to MapRole
 * and GetHTMLTag. MapRole follows the document's own role map first and turns to the aliases only
 * when that leads nowhere new. The attribute class stands apart from the maps: it reads the owner
 * name from an attribute object and tests its spelling.
 */
#include "description/structure/standard_types.h"

#include <set>

#include "cos/objects/views.h"
#include "runtime/atoms.h"

namespace zolf::description {

namespace {

// Columns are name, category, alias and HTML tag. An empty tag means the type gets no entry in the
// tag map, so a lookup gives an empty string.
constexpr StandardStructureType kStandardTypes[] = {
    {"Annot", 2, "", ""},
    {"Art", 1, "", "article"},
    {"Artifact", 0, "", "span"},
    {"BibEntry", 2, "", ""},
    {"BlockQuote", 0, "", "blockquote"},
    {"Caption", 0, "", "caption"},
    {"Code", 2, "", "code"},
    {"Document", 0, "", "div"},
    {"DocumentFragment", 0, "", "div"},
    {"Div", 0, "", "div"},
    {"Endnote", 1, "", "div"},
    {"Figure", 2, "", "figure"},
    {"Footer", 1, "", "div"},
    {"Footnote", 1, "", "div"},
    {"Form", 2, "", "form"},
    {"Formula", 2, "", ""},
    {"Group", 0, "", ""},
    {"H", 1, "", "h"},
    {"H1", 1, "", "h1"},
    {"H2", 1, "", "h2"},
    {"H3", 1, "", "h3"},
    {"H4", 1, "", "h4"},
    {"H5", 1, "", "h5"},
    {"H6", 1, "", "h6"},
    {"Header", 1, "", "div"},
    {"Index", 0, "", ""},
    {"L", 1, "", "ul"},
    {"Lbl", 2, "", "div"},
    {"LBody", 1, "", "div"},
    {"LI", 1, "", "li"},
    {"Link", 2, "", "link"},
    {"NonStruct", 0, "", ""},
    {"Note", 2, "", "div"},
    {"P", 1, "", "p"},
    {"Part", 0, "", "div"},
    {"Private", 0, "", ""},
    {"Quote", 2, "", "q"},
    {"Reference", 2, "", ""},
    {"RB", 2, "", "rb"},
    {"RP", 2, "", "rp"},
    {"RT", 2, "", "rt"},
    {"Ruby", 2, "", "ruby"},
    {"Sect", 0, "", "section"},
    {"Span", 2, "", "span"},
    {"StructureRoot", 0, "", ""},
    {"Table", 1, "", "table"},
    {"TBody", 0, "", "tbody"},
    {"TD", 0, "", "td"},
    {"TFoot", 0, "", "tfoot"},
    {"TH", 0, "", "th"},
    {"THead", 0, "", "thead"},
    {"Title", 1, "", "h1"},
    {"TOC", 0, "", "ul"},
    {"TOCI", 0, "", "li"},
    {"TR", 0, "", "tr"},
    {"Warichu", 2, "", ""},
    {"Watermark", 1, "", "div"},
    {"WP", 2, "", ""},
    {"WT", 2, "", ""},
};
// Adding or removing a row stops the build until this count is changed too.
static_assert(std::size(kStandardTypes) == 59);

}  // namespace

std::span<const StandardStructureType> StandardStructureTypes() { return kStandardTypes; }

bool LoadStandardTypes(StandardTypeMaps& maps) {
  for (const StandardStructureType& row : kStandardTypes) {
    // A row goes into the categories or the aliases, not both, while its tag is stored either way:
    // "H1" gives category 1 and tag "h1", "Annot" gives category 2 and no tag.
    if (!*row.alias) {
      maps.categories[row.name] = row.category;
    } else {
      maps.aliases[row.name] = row.alias;
    }
    if (*row.html_tag) maps.html_tags[row.name] = row.html_tag;
  }
  return std::size(kStandardTypes) > 0;
}

const StandardTypeMaps& ProcessStandardTypes() {
  // The language runs this initialiser once even when several threads arrive together, and the
  // maps are only read afterwards.
  static const StandardTypeMaps maps = [] {
    StandardTypeMaps made;
    LoadStandardTypes(made);
    return made;
  }();
  return maps;
}

KSAtom MapRole(PDSRoleMap role_map, KSAtom type, const StandardTypeMaps& maps) {
  KSAtom result = type;
  if (CosValue(role_map).IsDict()) {
    std::set<KSAtom> reached;
    KSAtom current = type;
    for (;;) {
      const KSAtom next = PDSRoleMapGetDirectMap(role_map, current);
      // The set holds the types reached, not the starting one. A to B to C ends at C; a ring A to
      // B to A comes back to A, then stops when B turns up again, and so counts as unmapped below.
      if (next == KSAtomNull || !reached.insert(next).second) break;
      result = current = next;
    }
  }
  // Aliases are tried only for a type that ended where it began, and once, without following the
  // result through the role map again.
  if (result == type && type != KSAtomNull) {
    const auto alias = maps.aliases.find(KSAtomGetString(type));
    if (alias != maps.aliases.end()) result = KSAtomFromString(alias->second.c_str());
  }
  return result;
}

std::string GetHTMLTag(const std::string& type, const StandardTypeMaps& maps) {
  // Uses find because indexing would add an entry, which the const maps do not allow.
  const auto tag = maps.html_tags.find(type);
  return tag == maps.html_tags.end() ? std::string() : tag->second;
}

KSAtom CPDFStructureElementAttribute::GetOwner() const {
  const CosValue owner = CosDict(attributes_).Get(atoms::O);
  return owner.IsName() ? CosNameValue(owner.handle()) : KSAtomNull;
}

std::string CPDFStructureElementAttribute::OwnerName() const {
  const KSAtom owner = GetOwner();
  return owner == KSAtomNull ? std::string() : KSAtomGetString(owner);
}

// Looks for the text anywhere in the name but in two spellings only: "CSS-2.00" passes and
// "Css-2.00" does not.
bool CPDFStructureElementAttribute::IsCSSOwner() const {
  const std::string name = OwnerName();
  return name.find("CSS-") != std::string::npos || name.find("css-") != std::string::npos;
}

// Unlike its neighbours this compares the whole name, so a longer name containing it does not
// pass.
bool CPDFStructureElementAttribute::IsStyleOwner() const { return OwnerName() == "VRNL_FT-Style"; }

// Matches part of the name, as the list and table tests do, so "MyLayout" passes too; without a
// name owner the text is empty and the answer is false.
bool CPDFStructureElementAttribute::IsLayoutOwner() const {
  return OwnerName().find("Layout") != std::string::npos;
}

bool CPDFStructureElementAttribute::IsListOwner() const {
  return OwnerName().find("List") != std::string::npos;
}

bool CPDFStructureElementAttribute::IsTableOwner() const {
  return OwnerName().find("Table") != std::string::npos;
}

}  // namespace zolf::description
