/*
 * Drives the page-content objects through their C-style functions: contents as ordered lists of
 * elements, containers and groups that hold contents, clips, markers and places. Objects are
 * counted by reference: a create function hands its caller one reference, Owned gives it back at
 * the end of the scope, and a list or holder adds its own, which is what the ref_count checks
 * measure. Handles cast to the wrong kind are passed in on purpose to see kErrPDEWrongType raised.
 * The last test is a plain TEST, as it stops the library and starts it again for each run on an
 * allocator that can fail.
 */
#include <string>
#include <vector>

#include "content/fixtures.h"
#include "content/model/clip.h"
#include "content/model/containers.h"
#include "content/model/ext_gstate.h"
#include "content/model/graphic_element.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "support/failing_allocator.h"
#include "support/library.h"
#include "zolf/content_path.h"

namespace zolf::test {
namespace {

// An element that may not clip, as an image may not.
struct Picture : _t_PDEElement {
  // Claims the type of an image with no image data behind it, which is enough for the checks that
  // go by an element's kind.
  PDEType GetType() const override { return kPDEImage; }
  const char* GetTypeName() const override { return "PDEImage"; }
};

// Released at the end of the test.
template <class T>
struct Owned {
  // Takes over the reference that the create function returned without adding another. An extra
  // one here would keep the object alive after the test and put the counts checked below one too
  // high.
  explicit Owned(T* object) : ref(Ref<T>::Adopt(object)) {}
  T* get() const { return ref.get(); }
  // Lets an Owned be passed straight to the C functions. A reinterpret_cast to another handle type
  // still needs get(), since it cannot start from a class object.
  operator T*() const { return ref.get(); }
  Ref<T> ref;
};

// The caller gets the one reference and has to release it, usually by putting the result in an
// Owned.
PDEElement Place(const char* tag) { return PDEPlaceCreate(Intern(tag), nullptr, false); }

// Joins the tags of a content's elements, so that a and b read "ab". The cast to PDEPlace goes by
// assumption: use this only on contents filled with places.
std::string Tags(PDEContent content) {
  std::string tags;
  for (int32_t i = 0; i < PDEContentGetNumElems(content); ++i) {
    tags += AtomName(PDEPlaceGetMCTag(reinterpret_cast<PDEPlace>(PDEContentGetElem(content, i))));
  }
  return tags;
}

TEST_F(ContentTest, ContentListPositions) {
  const Owned<_t_PDEContent> content(PDEContentCreate());
  EXPECT_EQ(PDEObjectGetType(content.get()), kPDEContent);
  const Owned<_t_PDEElement> a(Place("a")), b(Place("b"));
  PDEContentAddElem(content, 0, a);
  PDEContentAddElem(content, 0, b);
  // The index names the element after which the new one goes: in "ab", index 0 gives "axb" and 1
  // gives "abx". With -1 it goes to the front, and an index past the end appends.
  const struct {
    int32_t index;
    const char* tags;
  } cases[] = {{-1, "xab"}, {1, "abx"}, {99, "abx"}, {0, "axb"}};
  for (const auto& c : cases) {
    const Owned<_t_PDEElement> x(Place("x"));
    PDEContentAddElem(content, c.index, x);
    EXPECT_EQ(Tags(content), c.tags) << c.index;
    EXPECT_EQ(x.get()->ref_count(), 2);
    // The place of x in the expected string is also its index in the list, so removing it restores
    // "ab" for the next case.
    PDEContentRemoveElem(content, std::string_view(c.tags).find('x'));
    EXPECT_EQ(x.get()->ref_count(), 1);
  }
  PDEContentAddElem(content, 5, a);  // twice: two entries, two references
  EXPECT_EQ(Tags(content), "aba");
  // One reference for the test and one for each of the two entries.
  EXPECT_EQ(a.get()->ref_count(), 3);
  PDEContentRemoveElem(content, 3);  // the count: nothing
  PDEContentRemoveElem(content, -1);
  EXPECT_EQ(PDEContentGetNumElems(content), 3);
  EXPECT_EQ(PDEContentGetElem(content, 3), nullptr);
  EXPECT_EQ(PDEContentGetElem(content, -1), nullptr);
  // A null element must not raise, unlike the object of a wrong kind after it.
  PDEContentAddElem(content, 0, nullptr);
  EXPECT_RAISES(kErrPDEWrongType,
                PDEContentAddElem(content, 0, reinterpret_cast<PDEElement>(content.get())));
  EXPECT_RAISES(kErrPDEWrongType, PDEContentGetNumElems(reinterpret_cast<PDEContent>(a.get())));
  // Null is the answer both for a name that is no default space and for DefaultRGB, which this new
  // content was never given.
  EXPECT_EQ(PDEContentGetDefaultColorSpace(content, atoms::DeviceRGB), nullptr);
  EXPECT_EQ(PDEContentGetDefaultColorSpace(content, atoms::DefaultRGB), nullptr);
}

TEST_F(ContentTest, ContentAttributesAreCopiedBySize) {
  const Owned<_t_PDEContent> content(PDEContentCreate());
  PDEContentAttrs attrs{};
  attrs.flags = kPDEContentHasFormMatrix;
  // Set so that it would show if it were read: the size of 4 passed below covers only the flags,
  // and left must still be 0 later.
  attrs.form_bbox = {1, 4, 3, 2};
  content.get()->SetAttrs(&attrs, 4);  // an older, shorter record: only the flags
  unsigned char out[100];
  // A pattern other than zero, so that bytes the call leaves alone are seen.
  std::fill(std::begin(out), std::end(out), 0xEE);
  PDEContentGetAttrs(content, reinterpret_cast<PDEContentAttrs*>(out), sizeof out);
  EXPECT_EQ(reinterpret_cast<PDEContentAttrs*>(out)->flags, kPDEContentHasFormMatrix);
  EXPECT_EQ(reinterpret_cast<PDEContentAttrs*>(out)->form_bbox.left, 0);
  // The caller says its record has 100 bytes. Past the 4 bytes of flags all the other 96 must be
  // zero: the rectangle that was never set and whatever lies beyond the real record.
  EXPECT_EQ(std::count(out + 4, out + 100, 0), 96);
  std::vector<std::string> lines;
  // The callback captures nothing, so that it converts to a plain function pointer; the vector
  // reaches it through the last argument.
  PDEObjectDump(
      content.get(), 0,
      [](PDEObject, const char* text, void* data) {
        static_cast<std::vector<std::string>*>(data)->push_back(text);
      },
      &lines);
  EXPECT_EQ(lines.at(1), "Content flags: form matrix \tNum mElems: 0");
}

TEST_F(ContentTest, ContainersHoldAContentAndADictionary) {
  const PDDoc doc = OpenObjects({"<</MCID 1>>", "<</Type/OCG/Name(a)>>"});
  const CosObj inline_dict = CosDict::New(doc->cos, {{Intern("MCID"), CosValue::Int(3)}});
  const Owned<_t_PDEContainer> container(PDEContainerCreate(Intern("Span"), &inline_dict, true));
  EXPECT_EQ(PDEContainerGetContent(container), nullptr);
  const Owned<_t_PDEContent> content(PDEContentCreate());
  PDEContainerSetContent(container, content);
  EXPECT_EQ(PDEContainerGetContent(container), content.get());
  EXPECT_EQ(content.get()->ref_count(), 2);
  KSFixedMatrix matrix;
  PDEElementGetMatrix(container, &matrix);
  EXPECT_EQ(matrix.a, 0);
  // Filled with ones, so the six zeros counted below must have been written by the call. A
  // container reports an all-zero matrix, not the identity.
  double doubles[6] = {1, 1, 1, 1, 1, 1};
  PDEElementGetMatrixDouble(container, doubles);
  EXPECT_EQ(std::count(doubles, doubles + 6, 0.0), 6);
  EXPECT_RAISES(kErrPDEWrongType,
                PDEElementGetMatrixDouble(reinterpret_cast<PDEElement>(content.get()), doubles));

  // An inline dictionary is copied with the container; a named one is shared.
  const Owned<_t_PDEElement> copy(PDEElementCopy(container, 0));
  CosObj copied;
  KSBool is_inline = false;
  ASSERT_TRUE(PDEContainerGetDict(reinterpret_cast<PDEContainer>(copy.get()), &copied, &is_inline));
  EXPECT_TRUE(is_inline);
  // A new handle with the same entries: the copy owns its dictionary, and changing one leaves the
  // other as it is.
  EXPECT_NE(copied, inline_dict);
  EXPECT_EQ(CosDict(copied).FindInt("MCID"), 3);
  // The content is copied along with the container and not shared between the two.
  EXPECT_NE(PDEContainerGetContent(reinterpret_cast<PDEContainer>(copy.get())), content.get());
  const CosObj named = Object(doc, 4);
  PDEContainerSetDict(container, &named, false);
  const Owned<_t_PDEElement> shared(PDEElementCopy(container, 0));
  ASSERT_TRUE(PDEContainerGetDict(reinterpret_cast<PDEContainer>(shared.get()), &copied, nullptr));
  EXPECT_EQ(copied, named);

  // A null pointer takes the dictionary away; the last argument then has nothing to describe.
  PDEContainerSetDict(container, nullptr, false);
  // Starts from a real handle, so the null checked below shows that the call resets its output
  // even when it returns false.
  copied = named;
  EXPECT_FALSE(PDEContainerGetDict(container, &copied, nullptr));
  EXPECT_EQ(copied, kCosNullObj);
  PDEContainerSetMCTag(container, atoms::Artifact);
  EXPECT_EQ(PDEContainerGetMCTag(container), atoms::Artifact);
  // A container and a begin marker both carry a tag and a dictionary, yet they are separate kinds
  // and their getters do not mix.
  EXPECT_RAISES(kErrPDEWrongType,
                PDEBeginContainerGetMCTag(reinterpret_cast<PDEBeginContainer>(container.get())));
}

TEST_F(ContentTest, OnlyTheTagOCCopiesAsOptionalContent) {
  const PDDoc doc = OpenObjects({"<</Type/OCG/Name(a)>>"});
  const CosObj group = Object(doc, 4);
  // O is the beginning of OC, and OCX begins with it, so a comparison that stopped at the shorter
  // of the two names would wrongly accept them.
  const struct {
    const char* tag;
    bool copied_as_group;
  } cases[] = {{"OC", true}, {"O", false}, {"", false}, {"OCX", false}};
  for (const auto& c : cases) {
    // A new target for each tag, or the group recorded for the first case would be found in the
    // later ones.
    const PDDoc target = PDDocCreate();
    // Declared before the container, so on leaving the pass, also through a failed ASSERT, the
    // container is released first and the document closed after it.
    const ScopeExit close([&] { PDDocClose(target); });
    const Owned<_t_PDEContainer> container(PDEContainerCreate(Intern(c.tag), &group, false));
    const CosDict copy = container.get()->GetCosObjForDoc(target->cos);
    ASSERT_TRUE(copy) << c.tag;
    EXPECT_EQ(copy.FindString("Name"), "a");
    CosObj mapped = kCosNullObj;
    // The dictionary is copied for all the tags; what differs is whether the copy is recorded as
    // the target's counterpart of the group.
    EXPECT_EQ(PDEDocResMapOCG(target->cos, group, &mapped), c.copied_as_group) << c.tag;
    if (c.copied_as_group) {
      EXPECT_EQ(mapped, copy.handle());
    }
  }
}

TEST_F(ContentTest, MarkersAndPlaces) {
  const Owned<_t_PDEElement> end(PDEEndContainerCreate());
  const Owned<_t_PDEElement> begin_group(PDEBeginGroupCreate());
  const Owned<_t_PDEElement> end_group(PDEEndGroupCreate());
  // What a marker cannot do is refused with a code that no host reads as success.
  const KSFixedMatrix identity = {kKSFixedOne, 0, 0, kKSFixedOne, 0, 0};
  for (PDEElement marker : {end.get(), begin_group.get(), end_group.get()}) {
    EXPECT_RAISES(kErrBadParameter, PDEElementCopy(marker, 0));
    EXPECT_RAISES(kErrBadParameter, PDEElementSetMatrix(marker, identity));
  }
  const Owned<_t_PDEPlace> place(PDEPlaceCreate(atoms::Artifact, nullptr, true));
  // Begins as a number, so that the null checked below has to come from the call.
  CosObj dict = CosValue::Int(1);
  KSBool is_inline = false;
  EXPECT_FALSE(PDEPlaceGetDict(place, &dict, &is_inline));
  EXPECT_EQ(dict, kCosNullObj);
  // The place was created as inline without a dictionary: the call returns false for the missing
  // dictionary but still reports the flag.
  EXPECT_TRUE(is_inline);
  const Owned<_t_PDEElement> copy(PDEElementCopy(place, 0));
  EXPECT_EQ(PDEPlaceGetMCTag(reinterpret_cast<PDEPlace>(copy.get())), atoms::Artifact);
  const Owned<_t_PDEBeginContainer> begin(PDEBeginContainerCreate(Intern("Span"), nullptr, false));
  PDEBeginContainerSetMCTag(begin, atoms::P);
  EXPECT_EQ(PDEBeginContainerGetMCTag(begin), atoms::P);
  EXPECT_FALSE(PDEElementHasGState(place, nullptr, 0));
  const Owned<_t_PDEContent> content(PDEContentCreate());
  // A content is no element at all, and the answer is still false, whereas reading its matrix as
  // an element raises an error.
  EXPECT_FALSE(PDEElementHasGState(reinterpret_cast<PDEElement>(content.get()), nullptr, 0));
}

// A structure layer's record that notes what it hears.
struct NotingRecord : PEMCInfoRec {
  // The string is borrowed and must outlive the record. The test declares it before the records,
  // so it is destroyed after them.
  explicit NotingRecord(std::string* log) : log(log) {}
  void SetPage(CosObj) override { *log += "page "; }
  void SetStream(CosObj) override { *log += "stream "; }
  void SetStreamOwner(CosObj) override { *log += "owner "; }
  std::string* log;
};

TEST_F(ContentTest, ContainersTellTheirRecordsWhereTheyStand) {
  std::string log;
  const Owned<_t_PDEContent> content(PDEContentCreate());
  PDEContentSetPage(content, kCosNullObj);  // no record: nothing to tell
  const Owned<_t_PDEContainer> first(PDEContainerCreate(atoms::P, nullptr, false));
  const Owned<_t_PDEContainer> second(PDEContainerCreate(atoms::P, nullptr, false));
  const Ref<NotingRecord> one(new NotingRecord(&log));
  const Ref<NotingRecord> two(new NotingRecord(&log));
  first.get()->SetMCInfo(one.get());
  second.get()->SetMCInfo(two.get());
  // An end-of-group marker takes no record and refuses it as the wrong kind.
  EXPECT_RAISES(kErrPDEWrongType,
                Owned<_t_PDEElement>(PDEEndGroupCreate()).get()->SetMCInfo(one.get()));
  // Both go in at index 0, which places the second after the first. The chain of records runs the
  // other way, with the record added last at its head.
  PDEContentAddElem(content, 0, first);
  PDEContentAddElem(content, 0, second);
  // The newest record leads the content's chain.
  EXPECT_EQ(content.get()->mc_info(), two.get());
  EXPECT_EQ(two->next, one);
  PDEContentSetPage(content, kCosNullObj);
  PDEContentSetContainingStream(content, kCosNullObj);
  PDEContentSetStreamOwner(content, kCosNullObj);
  // Two records are in the chain, yet each of the three calls left one word, so only one record is
  // told.
  EXPECT_EQ(log, "page stream owner ");
  PDEContentRemoveElem(content, 0);  // the first container, whose record is second in the chain
  EXPECT_EQ(content.get()->mc_info(), two.get());
  // Taking out the record behind the head must also clear the head's link to it, or the chain
  // would lead to a record that has left.
  EXPECT_EQ(two->next, nullptr);
  PDEContentRemoveElem(content, 0);
  EXPECT_EQ(content.get()->mc_info(), nullptr);
  PDEContentAddElem(content, 0, first);
  PDEContentAddElem(content, 0, second);
  // The container was removed and added again in between; a count of 4 would mean that the removal
  // had kept the chain's old reference.
  EXPECT_EQ(one->ref_count(), 3);  // the test, the container, the chain
}

TEST_F(ContentTest, GroupsHoldTheirContent) {
  const Owned<_t_PDEGroup> group(PDEGroupCreate());
  EXPECT_EQ(PDEGroupGetContent(group), nullptr);
  KSFixedRect box;
  PDEElementGetBBox(group, &box);
  // A group without a content has the empty box, and asking for it is no error.
  EXPECT_TRUE(IsEmptyBox(box));
  PDEContent content = PDEContentCreate();
  // The temporary gives up its reference at the end of this statement, so from then on the content
  // alone keeps the place alive.
  PDEContentAddElem(content, 0, Owned<_t_PDEElement>(Place("a")));
  PDEGroupSetContent(group, content);
  // From here the raw pointer is good only while the group holds the content, which it does to the
  // end of the test.
  PDERelease(content);  // the group keeps it
  EXPECT_EQ(PDEContentGetNumElems(PDEGroupGetContent(group)), 1);
  const Owned<_t_PDEElement> copy(PDEElementCopy(group, 0));
  const PDEContent copied = PDEGroupGetContent(reinterpret_cast<PDEGroup>(copy.get()));
  EXPECT_NE(copied, content);
  // The copy goes all the way down: the place inside is a new object too, with the same tag.
  EXPECT_NE(PDEContentGetElem(copied, 0), PDEContentGetElem(content, 0));
  EXPECT_EQ(Tags(copied), "a");
}

TEST_F(ContentTest, TheHitTestOfKindsWithoutOne) {
  const Owned<_t_PDEElement> place(Place("a"));
  EXPECT_FALSE(PDEElementIsAtPoint(place, {0, 0}));  // the empty box holds nothing
  place.get()->SetCachedBBox({10, 0, 0, 10});        // left and right the wrong way round
  KSFixedRect box;
  PDEElementGetBBox(place, &box);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 10);
  // The box is tested first. Inside it the kind itself would have to answer, and a place has no
  // test of its own, so it raises; outside it the answer is false with no error.
  EXPECT_RAISES(kErrPDEWrongType, PDEElementIsAtPoint(place, {5, 5}));
  EXPECT_FALSE(PDEElementIsAtPoint(place, {11, 5}));
  EXPECT_FALSE(PDEElementIsAtRect(place, {3, 3, 3, 8}));                         // no width
  // The rectangle meets the box in the single point (10, 10), and edges count as inside. Moved one
  // unit away, to 11, it misses.
  EXPECT_RAISES(kErrPDEWrongType, PDEElementIsAtRect(place, {10, 20, 20, 10}));  // touching
  EXPECT_FALSE(PDEElementIsAtRect(place, {11, 20, 20, 11}));
  EXPECT_RAISES(kErrBadParameter, PDEElementGetBBox(place, nullptr));
}

TEST_F(ContentTest, ClipsTakeOnlyWhatMayClip) {
  const Owned<_t_PDEClip> clip(PDEClipCreate());
  const Owned<_t_PDEElement> a(Place("a")), b(Place("b"));
  PDEClipAddElem(clip, 0, a);
  // Index -1 puts b in front of a, so b is element 0.
  PDEClipAddElem(clip, -1, b);
  EXPECT_EQ(PDEClipGetElem(clip, 0), b.get());
  EXPECT_EQ(PDEClipGetElem(clip, 2), nullptr);

  const Owned<_t_PDEElement> picture(new Picture);
  // Owned adopts without counting. This object comes from plain new and not from a create
  // function, so the reference that Owned will release is added by hand.
  picture.get()->AddRef();
  EXPECT_RAISES(kErrPDEWrongType, PDEClipAddElem(clip, 0, picture));
  const Owned<_t_PDEContainer> holding_picture(PDEContainerCreate(Intern("Span"), nullptr, false));
  const Owned<_t_PDEContent> pictures(PDEContentCreate());
  PDEContentAddElem(pictures, 0, picture);
  PDEContainerSetContent(holding_picture, pictures);
  // The container is refused for what it holds: a container with allowed elements is accepted
  // further down. The check therefore looks inside, not just at the outermost kind.
  EXPECT_RAISES(kErrPDEWrongType, PDEClipAddElem(clip, 0, holding_picture));
  // Still the two places: a refused element is not left in the list.
  EXPECT_EQ(PDEClipGetNumElems(clip), 2);

  const Owned<_t_PDEContainer> marked(PDEContainerCreate(Intern("Span"), nullptr, false));
  const Owned<_t_PDEContent> inside(PDEContentCreate());
  const Owned<_t_PDEElement> begin_group(PDEBeginContainerCreate(atoms::P, nullptr, false));
  PDEContentAddElem(inside, 0, begin_group);
  PDEContainerSetContent(marked, inside);
  // Index 5 is past the end of two elements, so the container is appended and the order is b, a,
  // marked.
  PDEClipAddElem(clip, 5, marked);
  EXPECT_EQ(PDEClipGetNumElems(clip), 3);

  // Points are left out of the flattened walk; the container's members come one by one.
  std::vector<PDEElement> seen;
  EXPECT_TRUE(PDEClipFlattenedEnumElems(
      clip,
      [](PDEElement element, void* data) -> KSBool {
        static_cast<std::vector<PDEElement>*>(data)->push_back(element);
        return true;
      },
      &seen));
  // The places a and b are passed over and the container itself is not reported, which leaves the
  // one marker inside it.
  EXPECT_EQ(seen, std::vector<PDEElement>{begin_group.get()});

  const Owned<_t_PDEClip> copy(PDEClipCopy(clip));
  EXPECT_EQ(PDEClipGetNumElems(copy), 3);
  EXPECT_NE(PDEClipGetElem(copy, 0), b.get());
  // The range may run past the end. From index 1 on, a and the container go, and b stays.
  PDEClipRemoveElems(clip, 1, 100);
  EXPECT_EQ(PDEClipGetNumElems(clip), 1);
  // Only the test still holds a. The copied clip has elements of its own, so it keeps no reference
  // to this one.
  EXPECT_EQ(a.get()->ref_count(), 1);
  EXPECT_RAISES(kErrPDEWrongType, PDEClipCopy(reinterpret_cast<PDEClip>(a.get())));
}

TEST_F(ContentTest, CopiesShareTheClipOnlyWhenAsked) {
  const Owned<_t_PDEClip> clip(PDEClipCreate());
  const Owned<_t_PDEElement> place(Place("a"));
  PDEElementSetClip(place, clip);
  EXPECT_EQ(PDEElementGetClip(place), clip.get());
  const Owned<_t_PDEElement> plain(PDEElementCopy(place, 0));
  const Owned<_t_PDEElement> clipped(PDEElementCopy(place, kPDEElementCopyClipping));
  // A place's copy has a new element part, clip or not.
  EXPECT_EQ(PDEElementGetClip(plain), nullptr);
  const Owned<_t_PDEGroup> group(PDEGroupCreate());
  PDEElementSetClip(group, clip);
  const Owned<_t_PDEElement> group_copy(PDEElementCopy(group, kPDEElementCopyClipping));
  // The clip is shared, not copied: the group's copy points to the same object, and without the
  // flag it has none.
  EXPECT_EQ(PDEElementGetClip(group_copy), clip.get());
  const Owned<_t_PDEElement> unclipped(PDEElementCopy(group, 0));
  EXPECT_EQ(PDEElementGetClip(unclipped), nullptr);

  // A container's copy has no clip of its own, but its elements are copied with the caller's
  // flags: with the clip flag they keep the clips they are drawn under.
  const Owned<_t_PDEContainer> container(PDEContainerCreate(atoms::P, nullptr, false));
  const Owned<_t_PDEContent> inside(PDEContentCreate());
  // The group was given the clip above, so it is the element whose clip is looked for in the
  // container's copy.
  PDEContentAddElem(inside, 0, group);
  PDEContainerSetContent(container, inside);
  PDEElementSetClip(container, clip);
  const Owned<_t_PDEElement> container_copy(PDEElementCopy(container, kPDEElementCopyClipping));
  EXPECT_EQ(PDEElementGetClip(container_copy), nullptr);
  const PDEContent copied_inside =
      PDEContainerGetContent(reinterpret_cast<PDEContainer>(container_copy.get()));
  ASSERT_EQ(PDEContentGetNumElems(copied_inside), 1);
  EXPECT_EQ(PDEElementGetClip(PDEContentGetElem(copied_inside, 0)), clip.get());
  EXPECT_RAISES(kErrPDEWrongType, PDEElementSetClip(place, reinterpret_cast<PDEClip>(group.get())));
}

// A refused walk leaves no level counted, so walks within the bound still go through after it.
TEST_F(ContentTest, NestingIsBounded) {
  // Puts groups one inside the other, levels + 1 in all. The locals of each pass release their
  // references at its end, but each content keeps its group and each group its content, so the raw
  // pointer to the innermost stays valid while outer lives.
  const auto nest = [](int levels) {
    Owned<_t_PDEGroup> outer(PDEGroupCreate());
    _t_PDEGroup* innermost = outer.get();
    for (int i = 0; i < levels; ++i) {
      const Owned<_t_PDEContent> content(PDEContentCreate());
      const Owned<_t_PDEGroup> group(PDEGroupCreate());
      PDEContentAddElem(content, 0, group);
      PDEGroupSetContent(innermost, content);
      innermost = group.get();
    }
    return outer;
  };
  const Owned<_t_PDEGroup> deep = nest(limits::kContentNesting + 5);
  const Owned<_t_PDEGroup> shallow = nest(limits::kContentNesting / 2);
  KSFixedRect box;
  // Repeated as often as the bound has levels: if each refused walk left just one level counted,
  // the whole bound would be used up by now and the shallow group below would be refused too.
  for (int i = 0; i < limits::kContentNesting; ++i) {
    EXPECT_RAISES(kErrTooComplex, PDEElementGetBBox(deep, &box));
  }
  EXPECT_RAISES(kErrTooComplex, PDEElementCopy(deep, 0));
  PDEElementGetBBox(shallow, &box);
  // The copy comes back with a reference for the caller, released at once; what counts is that
  // copying does not raise.
  PDERelease(PDEElementCopy(shallow, 0));
}

// A soft mask that cannot follow the element to its new matrix leaves the matrix set and the
// failure in the log of the mask's document.
TEST(ElementMatrices, ASoftMaskThatCannotMoveIsLogged) {
  // What one run brings back as plain values, because its document and library are gone when it
  // returns.
  struct Run {
    KSErrorCode code = kNoError;
    long requests_before = 0;
    bool moved = false;
    int32_t logged = 0;
    std::string text;
  };
  // Performs the same steps each time on a library of its own, so a request number noted in one
  // run can be aimed at in another. With fail_at 0 no request is made to fail.
  const auto run = [](long fail_at) {
    // Declared before the library, so it is destroyed after it and still serves the requests made
    // while the library shuts down.
    FailingAllocator allocator(fail_at);
    const ZolfMemProcs procs = allocator.procs();
    ZolfInitData data = InitDataWithMemory(procs);
    const StartedLibrary library(data);
    Run result;
    const PDDoc doc = PDDocCreate();
    const CosDoc cos = PDDocGetCosDoc(doc);
    const CosDict mask = CosDict::New(cos, {{atoms::S, CosValue::Name(atoms::Luminosity)}});
    const CosDict dict = CosDict::New(cos, {{atoms::SMask, mask}}, CosKind::kIndirect);
    // The state is bound to a scale of 2 and the path is then set to a scale of 3, so the soft
    // mask has to follow into a new state.
    const double bound[6] = {2, 0, 0, 2, 0, 0};
    const Ref<_t_PDEExtGState> state = PDEExtGStateAcquireForDict(dict, bound);
    const PDEPath path = PDEPathCreate();
    PDEGraphicState g;
    // Reads the whole graphics state, so that writing it back changes nothing but the extended
    // state.
    PDEElementGetGState(reinterpret_cast<PDEElement>(path), &g, sizeof g);
    g.ext_gstate = reinterpret_cast<PDEExtGState>(state.get());
    PDEElementSetGState(reinterpret_cast<PDEElement>(path), &g, sizeof g);
    PDDocErrLogClear(doc);
    // Noted right before the call under test: if it is 500, request 501 is the first that the
    // matrix change can make.
    result.requests_before = allocator.requests();
    const double matrix[6] = {3, 0, 0, 3, 0, 0};
    result.code =
        Try([&] { PDEElementSetMatrixDouble(reinterpret_cast<PDEElement>(path), matrix); });
    PDEElementGetGState(reinterpret_cast<PDEElement>(path), &g, sizeof g);
    // The Ref named state still holds the old object, so its address cannot have been reused and a
    // different pointer really means a new state.
    result.moved = g.ext_gstate != reinterpret_cast<PDEExtGState>(state.get());
    result.logged = PDDocErrLogCount(doc);
    if (result.logged > 0) result.text = LoggedAt(doc, 0).text;
    PDERelease(reinterpret_cast<PDEObject>(path));
    PDDocClose(doc);
    return result;
  };
  // Each run starts a library itself, so one that is already running has to be stopped first.
  StopLibrary();
  // The run without a failure gives the request count to aim from and shows that the state
  // normally does move; otherwise an unmoved state below would prove nothing.
  const Run whole = run(0);
  ASSERT_EQ(whole.code, kNoError);
  ASSERT_TRUE(whole.moved);
  EXPECT_EQ(whole.logged, 0);
  bool failed_once = false;
  // Fails the first request after the noted count, then the second and so on, up to 64, until one
  // hits the making of the new state.
  for (long extra = 1; extra <= 64 && !failed_once; ++extra) {
    const Run short_of_memory = run(whole.requests_before + extra);
    // Passes over runs in which the call raised an error or the state moved after all. The case
    // wanted is a call that returns normally and leaves the old state in place.
    if (short_of_memory.code != kNoError || short_of_memory.moved) continue;
    failed_once = true;
    EXPECT_EQ(short_of_memory.logged, 1);
    EXPECT_EQ(short_of_memory.text.rfind("HANDLER graphic_element.cpp line ", 0), 0u)
        << short_of_memory.text;
  }
  // Without this the test would pass even if no run had reached the case it is about.
  EXPECT_TRUE(failed_once);
}

}  // namespace
}  // namespace zolf::test
