/*
 * Checks the lookups that lead from a 3D or rich media annotation to its view, configuration,
 * instance and asset, and the wrapping of models and embedded files as streams for the 3D run
 * time. The fixture builds small object graphs in a fresh document, and the tests then change
 * single entries to see which source answers. Names decide much here: annotation and stream
 * subtypes, file extensions and name tree keys select both the path taken and the name a wrapped
 * stream carries. The streams handed out are released by the caller.
 */
#include "threed/content_paths.h"

#include <gtest/gtest.h>

#include "runtime/atoms.h"
#include "support/library.h"
#include "threed/document_maps.h"
#include "threed/model_streams.h"
#include "threed/on_page.h"
#include "threed/scene_views.h"
#include "zolf/document.h"
#include "zolf/trees.h"

namespace zolf::threed {
namespace {

class ContentPaths : public testing::Test {
 protected:
  ContentPaths() : pd_doc(PDDocCreate()), doc(PDDocGetCosDoc(pd_doc)) {}
  ~ContentPaths() override { PDDocClose(pd_doc); }

  CosName Name(std::string_view text) { return CosName::FromText(doc, text); }
  CosValue Str(std::string_view text) { return CosValue::NewString(doc, text); }
  // The handle returned stays tied to the object after it has been nested in another one. Tests
  // rely on this: they put entries into an inner dictionary later and expect lookups from the
  // annotation to see them.
  CosDict Dict(std::initializer_list<std::pair<const char*, CosValue>> entries) {
    CosDict dict = CosDict::New(doc, CosKind::kIndirect);
    for (const auto& [key, value] : entries) dict.Put(key, value);
    return dict;
  }
  CosArray Array(std::initializer_list<CosValue> values) { return CosArray::New(doc, values); }
  // With no settings the RichMediaSettings key is left out entirely rather than stored empty,
  // which is the case the first test starts from.
  CosDict RichMedia(CosDict content, CosDict settings = {}) {
    CosDict annot = CosDict::New(doc, CosKind::kIndirect);
    annot.PutName(atoms::Subtype, Name("RichMedia"));
    const double rect[] = {0, 0, 100, 50};
    annot.Put(atoms::Rect, CosArray::NewNumbers(doc, rect));
    annot.Put("RichMediaContent", content);
    if (settings) annot.Put("RichMediaSettings", settings);
    return annot;
  }
  // A file specification of `name` whose embedded file holds `bytes`.
  CosDict FileSpec(std::string_view name, std::string_view bytes, const char* subtype = nullptr) {
    // Without a subtype the embedded stream gets no Subtype entry, so only the file name is left
    // to tell its kind.
    CosDict attributes = CosDict::New(doc);
    if (subtype) attributes.PutName(atoms::Subtype, Name(subtype));
    const CosStream file = CosStream::New(doc, bytes, attributes);
    return Dict({{"Type", CosValue::Name(Name("Filespec"))},
                 {"F", Str(name)},
                 {"EF", Dict({{"F", file}})}});
  }

  PDDoc pd_doc;
  CosDoc doc;
};

TEST_F(ContentPaths, RichMediaLookupsFollowTheirPathsAndFallBacks) {
  const CosDict first_view = Dict({{"XN", Str("first")}});
  const CosDict first_configuration = Dict({{"Subtype", CosValue::Name(Name("Video"))}});
  const CosDict content =
      Dict({{"Views", Array({first_view})}, {"Configurations", Array({first_configuration})}});
  // No settings: the default view still comes from Views, but there is no configuration.
  const CosDict bare = RichMedia(content);
  EXPECT_EQ(CosObj(PD3DAnnotGetRichMediaDefaultViewDict(bare)), CosObj(first_view));
  EXPECT_TRUE(PD3DAnnotGetRichMediaConfiguration(bare).IsNull());
  // An activation without Configuration falls back to the first of Configurations.
  const CosDict asset = Dict({{"F", Str("a.u3d")}});
  const CosDict resource = Dict({{"F", Str("b.prc")}});
  const CosDict instance = Dict({{"Asset", asset}, {"Resource", resource}});
  const CosDict activation =
      Dict({{"Presentation", Dict({{"Transparent", CosValue::Bool(true)}})}});
  const CosDict annot = RichMedia(content, Dict({{"Activation", activation}}));
  EXPECT_EQ(CosObj(PD3DAnnotGetRichMediaConfiguration(annot)), CosObj(first_configuration));
  // The kind comes from the Subtype of the configuration fallen back to: Video gives 4.
  EXPECT_EQ(PD3DAnnotGetContentKind(annot), 4);
  // The activation's own Configuration now takes precedence over the Configurations list. It has
  // no Subtype, so its kind has to come from its instance's asset.
  activation.Put("Configuration", Dict({{"Instances", Array({instance})}}));
  EXPECT_EQ(CosObj(PD3DAnnotGetRichMediaInstance(annot)), CosObj(instance));
  EXPECT_EQ(CosObj(PD3DAnnotGetRichMediaInstanceAsset(annot)), CosObj(asset));
  EXPECT_EQ(PD3DAnnotGetContentKind(annot), 1);  // by the asset's extension
  const CosDict view = Dict({{"XN", Str("shown")}});
  // A View in the activation likewise takes precedence over the first entry of Views.
  activation.Put("View", view);
  EXPECT_EQ(CosObj(PD3DAnnotGetRichMediaDefaultViewDict(annot)), CosObj(view));
  // None of them answers for a 3D annotation.
  annot.PutName(atoms::Subtype, Name("3D"));
  EXPECT_TRUE(PD3DAnnotGetRichMediaActivation(annot).IsNull());
  EXPECT_TRUE(PD3DAnnotGetRichMediaContent(annot).IsNull());
  EXPECT_TRUE(PD3DAnnotGetRichMediaDefaultViewDict(annot).IsNull());
}

TEST_F(ContentPaths, OnlyABooleanTransparentCounts) {
  _t_PD3DViewPort viewport;
  const CosDict annot = CosDict::New(doc, CosKind::kIndirect);
  annot.PutName(atoms::Subtype, Name("3D"));
  viewport.mAnnot = annot;
  EXPECT_FALSE(PD3DViewPortIsTransparent(viewport));
  // The integer 1 is not taken as true.
  annot.Put("3DA", Dict({{"Transparent", CosValue::Int(1)}}));
  EXPECT_FALSE(PD3DViewPortIsTransparent(viewport));
  annot.Put("3DA", Dict({{"Transparent", CosValue::Bool(true)}}));
  EXPECT_TRUE(PD3DViewPortIsTransparent(viewport));
  EXPECT_FALSE(PD3DViewPortHasRichMediaSettings(viewport));
  const CosDict presentation = Dict({{"Transparent", CosValue::Bool(true)}});
  // A rich media annotation keeps the flag under RichMediaSettings, Activation, Presentation,
  // where a 3D annotation has it in 3DA.
  const CosDict rich =
      RichMedia(Dict({}), Dict({{"Activation", Dict({{"Presentation", presentation}})}}));
  viewport.mAnnot = rich;
  EXPECT_TRUE(PD3DViewPortIsTransparent(viewport));
  EXPECT_TRUE(PD3DViewPortHasRichMediaSettings(viewport));
  // Changed through the inner dictionary while the viewport stays the same, so the flag must be
  // read from the document on each call.
  presentation.Put("Transparent", CosValue::Bool(false));
  EXPECT_FALSE(PD3DViewPortIsTransparent(viewport));
}

TEST_F(ContentPaths, ValidStreamsAreOfA3DTypeAndAModelSubtype) {
  // A null type leaves the Type entry out. That is accepted below, while a Type that is present
  // must fit, and a fitting Type does not make up for a wrong Subtype.
  const auto stream = [&](const char* type, const char* subtype) {
    CosDict attributes = CosDict::New(doc);
    if (type) attributes.PutName(atoms::Type, Name(type));
    attributes.PutName(atoms::Subtype, Name(subtype));
    return CosStream::New(doc, std::string_view("x"), attributes);
  };
  EXPECT_FALSE(PD3DIsValid3DStream(stream("XObject", "U3D")));
  EXPECT_TRUE(PD3DIsValid3DStream(stream(nullptr, "PRC")));
  EXPECT_TRUE(PD3DIsValid3DStream(stream("RichMedia3D", "U3D")));
  EXPECT_FALSE(PD3DIsValid3DStream(stream("3D", "Image")));
}

TEST_F(ContentPaths, AssetsAndResourcesAreFoundByTheirExactNames) {
  _t_PD3DSceneGraph rich;
  const PDNameTree assets = PDNameTreeNew(pd_doc);
  const CosDict file = FileSpec("notes.txt", "hello");
  using namespace std::string_view_literals;
  // The key is big-endian UTF-16 behind the byte order mark FE FF. The sv suffix is needed because
  // the text contains zero bytes, at the first of which a plain C string would end.
  PDNameTreePut(assets, Str("\xfe\xff\0G\0r\0\xfc\0\xdf\0e"sv), file);
  rich.mSceneObj = Dict({{"Assets", assets}});
  EXPECT_EQ(CosObj(PD3DSceneGraphFindAsset(rich, u"Grüße")), CosObj(file));
  // Only the case of the first letter differs, and that is enough to miss.
  EXPECT_TRUE(PD3DSceneGraphFindAsset(rich, u"grüße").IsNull());

  _t_PD3DSceneGraph three_d;
  const PDNameTree resources = PDNameTreeNew(pd_doc);
  const CosStream texture = CosStream::New(doc, std::string_view("texture"));
  PDNameTreePut(resources, Str("wood"), texture);
  CosDict attributes = CosDict::New(doc);
  attributes.Put("Resources", resources);
  // Here the scene object is a stream, so names are looked up in its Resources tree; the
  // dictionary above uses Assets.
  three_d.mSceneObj = CosStream::New(doc, std::string_view("model"), attributes);
  EXPECT_EQ(CosObj(PD3DSceneGraphFindAsset(three_d, u"wood")), CosObj(texture));
  EXPECT_TRUE(PD3DSceneGraphFindAsset(three_d, u"oak").IsNull());

  // What a pdf:// reference reaches, and what it does not.
  XyvoRuntimeStream* found = PD3DRuntimeResolveURLProc(u"pdf://wood", &three_d);
  ASSERT_NE(found, nullptr);
  // Seven is the length of the word texture, the resource's content.
  EXPECT_EQ(found->GetLength(), 7u);
  found->Release();
  found = PD3DRuntimeResolveURLProc(u"pdf://Grüße", &rich);
  ASSERT_NE(found, nullptr);
  // The stream is named by the file specification, not by the asset name used in the reference.
  EXPECT_EQ(std::u16string_view(found->GetName()), u"notes.txt");
  found->Release();
  // Three ways to get null: an empty name, a scheme in another case, and no scene graph to look
  // in.
  EXPECT_EQ(PD3DRuntimeResolveURLProc(u"pdf://", &three_d), nullptr);
  EXPECT_EQ(PD3DRuntimeResolveURLProc(u"PDF://wood", &three_d), nullptr);
  EXPECT_EQ(PD3DRuntimeResolveURLProc(u"pdf://wood", nullptr), nullptr);
}

TEST_F(ContentPaths, AModelReadWithADigestIsNamedAndMeasured) {
  CosDict attributes = CosDict::New(doc);
  attributes.PutName(atoms::Subtype, Name("U3D"));
  const std::string bytes(10000, 'u');
  const CosStream model = CosStream::New(doc, std::string_view(bytes), attributes);
  PD3DModelDigest digest;
  PD3DStreamWrapper* wrapper = PD3DStreamToRuntimeStream(model, true, nullptr, &digest);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(std::u16string_view(wrapper->GetName()), u"model.u3d");
  EXPECT_EQ(wrapper->GetLength(), bytes.size());
  // The digest is finished before anything is read from the wrapper, so the whole model has been
  // hashed by the time the wrapper is returned. The read below still starts at the first byte.
  EXPECT_EQ(digest.md5.Finish(), Md5::Of(AsBytes(std::string_view(bytes))));
  std::string read(bytes.size(), '\0');
  EXPECT_EQ(wrapper->Read(read.data(), read.size()), bytes.size());
  EXPECT_EQ(read, bytes);
  wrapper->Release();

  // Without Subtype it is handed over unread, under no name of its own.
  const CosStream plain = CosStream::New(doc, std::string_view("plain"));
  wrapper = PD3DStreamToRuntimeStream(plain, true, nullptr, nullptr);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(std::u16string_view(wrapper->GetName()), u"model.rh");
  EXPECT_EQ(wrapper->GetLength(), 5u);
  wrapper->Release();

  // The subtype passed in supplies the name, although the stream itself has none.
  wrapper = PD3DModelStreamToRuntimeStream(plain, "PRC", nullptr);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(std::u16string_view(wrapper->GetName()), u"model.prc");
  wrapper->Release();
}

TEST_F(ContentPaths, EmbeddedFilesAreNamedForTheirKind) {
  // Extensions are matched without regard to case, so Part.PRC becomes model.prc. A Subtype on the
  // embedded stream outranks the extension: U3D turns shape.bin into model.u3d, and an unfamiliar
  // one leaves data.u3d under its own name even though its extension alone would have marked it as
  // a model.
  const struct {
    const char* file;
    const char* subtype;
    std::u16string_view name;
  } cases[] = {
      {"Part.PRC", nullptr, u"model.prc"},  {"logo.JPG", nullptr, u"image.rgba"},
      {"notes.txt", nullptr, u"notes.txt"}, {"shape.bin", "U3D", u"model.u3d"},
      {"data.u3d", "Other", u"data.u3d"},
  };
  for (const auto& c : cases) {
    PD3DStreamWrapper* wrapper =
        PD3DEmbeddedFileToRuntimeStream(FileSpec(c.file, "raw", c.subtype));
    ASSERT_NE(wrapper, nullptr) << c.file;
    EXPECT_EQ(std::u16string_view(wrapper->GetName()), c.name) << c.file;
    // Zero-filled and longer than the three bytes expected, so the text stays terminated for the
    // comparison, and the read must return a short count.
    char read[8] = {};
    EXPECT_EQ(wrapper->Read(read, sizeof read), 3u) << c.file;  // the file's own bytes
    EXPECT_EQ(std::string_view(read), "raw");
    wrapper->Release();
  }
  // A specification without an embedded file gives null, and so does one whose file name is empty.
  EXPECT_EQ(PD3DEmbeddedFileToRuntimeStream(Dict({{"F", Str("x.u3d")}})), nullptr);
  EXPECT_EQ(PD3DEmbeddedFileToRuntimeStream(FileSpec("", "raw")), nullptr);
}

TEST_F(ContentPaths, OnlyASixteenByteCheckSumIsTaken) {
  for (const size_t size : {15u, 16u, 17u}) {
    const CosDict spec = FileSpec("m.u3d", "raw");
    const std::string sum(size, '\x5a');
    // The checksum belongs to the embedded file stream's own dictionary, under Params, and not to
    // the file specification.
    spec.FindDict("EF").FindDict("F").Put("Params", Dict({{"CheckSum", Str(sum)}}));
    PD3DModelDigest digest;
    EXPECT_EQ(PD3DEmbeddedFileGetCheckSum(spec, digest), size == 16) << size;
    // A sum of 15 or 17 bytes is refused and leaves the digest at zero; the 16 bytes of 0x5a are
    // copied in.
    EXPECT_EQ(digest.mResult[0], size == 16 ? 0x5a : 0) << size;
  }
}

TEST_F(ContentPaths, OnlyARichMediaAnnotationHasAnActivationConfiguration) {
  static constexpr uint8_t kModel[] = {'U', '3', 'D', 0};
  const CosDict annot = CosDict::New(doc, CosKind::kIndirect);
  annot.PutName(atoms::Subtype, Name("3D"));
  annot.Put("3DD", PD3DCreate3DStream(doc, kModel, "U3D"));
  // A Sound configuration would count as kind 3, so the 0 expected at the end shows that the
  // settings of a 3D annotation are ignored.
  const CosDict sound = Dict({{"Subtype", CosValue::Name(Name("Sound"))}});
  annot.Put("RichMediaSettings", Dict({{"Activation", Dict({{"Configuration", sound}})}}));
  PutOnPage(pd_doc, annot);
  const SmartPointer<_t_PD3DViewPort> viewport = PD3DAnnotGetViewPort(pd_doc, annot, true);
  ASSERT_TRUE(viewport);
  const SmartPointer<_t_PD3DSceneGraph> scene = PD3DViewPortGetSceneGraph(*viewport);
  ASSERT_TRUE(scene);
  EXPECT_TRUE(PD3DSceneGraphGetActiveConfiguration(*scene).IsNull());
  EXPECT_EQ(PD3DSceneGraphGetConfigurationKind(*scene, CosValue()), 0);
}

TEST_F(ContentPaths, ContentKindsComeFromSubtypesAndFileNames) {
  // Names the file by UF, where the earlier test used F; either key supplies the extension.
  const auto instance_of = [&](std::string_view file) {
    return Dict({{"Instances", Array({Dict({{"Asset", Dict({{"UF", Str(file)}})}})})}});
  };
  // The extension ends at the question mark, so the query does not hide it.
  EXPECT_EQ(PD3DRichMediaContentKind(instance_of("movie.qvb?autoplay=1")), 2);
  EXPECT_EQ(PD3DRichMediaContentKind(instance_of("part.PRC")), 1);
  // The extension mp4 gives 0, although a configuration whose Subtype is Video gives 4.
  EXPECT_EQ(PD3DRichMediaContentKind(instance_of("clip.mp4")), 0);
  EXPECT_EQ(PD3DRichMediaContentKind(Dict({{"Subtype", CosValue::Name(Name("Sound"))}})), 3);
  // A value that is no dictionary gives 0 and raises nothing.
  EXPECT_EQ(PD3DRichMediaContentKind(CosValue::Int(3)), 0);
}

}  // namespace
}  // namespace zolf::threed
