// Image XObjects' entries, and where an image's sample bytes are kept.

#include "content/graphics/xobjects.h"
#include "content/graphics_fixture.h"
#include "io/streams/memory_streams.h"

namespace zolf::test {
namespace {

using namespace gro;
using GraphicsXObjects = GraphicsObjectTest;

// Reads through a stream, so it works for stores in memory and in a file alike.
Bytes ReadAll(const PDEDataStoreRec& store) {
  Bytes all;
  store.OpenStream()->ReadAll(all);
  return all;
}

TEST_F(GraphicsXObjects, ImageEntriesHaveTheirDefaults) {
  Load({StreamObject("/Type/XObject/Subtype/Image/Width 4/Height 2/ColorSpace/DeviceRGB"
                     "/Intent/Saturation",
                     "x"),
        StreamObject("/Subtype/Image", "x")});
  const PDFDoc doc(PDDocGetCosDoc(source));
  // The second image has nothing but its subtype, so what it answers below are the defaults.
  const PDFImageXObject full(doc, Object(3)), bare(doc, Object(4));
  EXPECT_EQ(full.GetType(), atoms::XObject);
  EXPECT_EQ(full.GetSubtype(), atoms::Image);
  EXPECT_EQ(full.GetWidth(), 4);
  EXPECT_EQ(full.GetColorSpace().GetNumComponents(), 3);
  EXPECT_EQ(full.GetIntent(), atoms::Saturation);
  // Starts as true, so the call has to clear it itself.
  bool found = true;
  EXPECT_EQ(bare.GetIntent(&found), atoms::RelativeColorimetric);
  EXPECT_FALSE(found);
  EXPECT_EQ(bare.GetBitsPerComponent(), 1);
  EXPECT_EQ(bare.GetType(), KSAtomNull);
  EXPECT_FALSE(bare.GetColorSpace(&found).IsValid());
  EXPECT_FALSE(found);
  EXPECT_EQ(bare.GetStream().GetData(-1).GetLength(), 1);
}

TEST_F(GraphicsXObjects, LargeStoresGoToATemporaryFile) {
  Bytes bytes(PDEDataStoreRec::kSpillBytes);
  // The pattern repeats after 256 bytes, so data written out of place within a block would compare
  // as different.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);

  // The limit itself already goes to a file: one byte less stays in memory, where GetData gives a
  // pointer.
  const PDEDataStoreRec smaller(bytes.data(), bytes.size() - 1, false);
  EXPECT_NE(const_cast<PDEDataStoreRec&>(smaller).GetData(), nullptr);
  PDEDataStoreRec spilled(bytes.data(), bytes.size(), false);
  EXPECT_EQ(spilled.GetData(), nullptr);
  EXPECT_EQ(ReadAll(spilled), bytes);
  // With the last argument true, data of the same size stay in memory.
  PDEDataStoreRec kept(bytes.data(), bytes.size(), true);
  EXPECT_NE(kept.GetData(), nullptr);

  StmPtr source = OpenMemoryReader(bytes);
  PDEDataStoreRec copied(source, bytes.size(), false, false);
  EXPECT_EQ(copied.GetData(), nullptr);
  EXPECT_EQ(ReadAll(copied), bytes);

  StmPtr shared_source = OpenMemoryReader(bytes);
  const PDEDataStoreRec shared(shared_source, bytes.size(), false, true);
  // A shared stream is handed back as it is, not copied, whatever its size.
  EXPECT_EQ(shared.OpenStream().get(), shared_source.get());

  // Without data the store holds zeros of the size asked for.
  PDEDataStoreRec zeros(nullptr, 16, false);
  EXPECT_EQ(ReadAll(zeros), Bytes(16, 0));
}

}  // namespace
}  // namespace zolf::test
