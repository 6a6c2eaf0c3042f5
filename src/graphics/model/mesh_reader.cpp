/*
 * Decodes the packed bit stream of a mesh shading and hands triangles or patches to a visitor as
 * they are completed. Read chooses the loop for the mesh type; the loops share one bit position,
 * so reads must follow the stream's order exactly. Each checks for an overrun before it calls the
 * visitor, so an element cut off by the end of the data is dropped.
 */
#include "graphics/model/mesh_reader.h"

#include "graphics/model/bit_reader.h"

namespace zolf::vexel {
namespace {

constexpr int kBoundaryPoints = 12;
constexpr int kPatchPoints = 16;
// Where a patch's points go, in the order of the stream: round the boundary, then the inner four.
constexpr int kPatchOrder[kPatchPoints][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                                              {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0},
                                              {1, 1}, {1, 2}, {2, 2}, {2, 1}};

Point& PointAt(MeshPatch& patch, int position) {
  return patch.points[kPatchOrder[position][0]][kPatchOrder[position][1]];
}

// Gives a patch with only a boundary the inner points that a tensor patch has. Only boundary
// points are read, so the order of the corners does not matter. The weights add up to 9: where x
// equals u, p(1, 1) gets (6 - 6 + 12 - 3) / 9 = 1.
void DeriveInnerPoints(MeshPatch& patch) {
  for (const int i : {0, 3}) {
    for (const int j : {0, 3}) {
      // Counted from the corner (i, j).
      const auto p = [&](int u, int v) -> Point& {
        return patch.points[i ? 3 - u : u][j ? 3 - v : v];
      };
      p(1, 1) = (p(0, 0) * -4 + (p(0, 1) + p(1, 0)) * 6 - (p(0, 3) + p(3, 0)) * 2 +
                 (p(3, 1) + p(1, 3)) * 3 - p(3, 3)) *
                (1.0 / 9);
    }
  }
}

class MeshReader {
 public:
  MeshReader(const Shading& shading, MeshVisitor& visitor)
      : mesh_(std::get<MeshGeometry>(shading.geometry())),
        value_count_(MeshValueCount(shading)),
        bits_(mesh_.data),
        visitor_(visitor) {}

  void Read() {
    if (mesh_.type == MeshType::kTriangles) return ReadTriangles();
    if (mesh_.type == MeshType::kLattice) return ReadLattice();
    ReadPatches();
  }

 private:
  // Pairs 0 and 1 of the decode array are for x and y, and the colour values follow from 2.
  double ReadNumber(int bits, int decode_pair) {
    const Interval decode = mesh_.decode[decode_pair];
    return decode.min + bits_.ReadFraction(bits) * (double{decode.max} - decode.min);
  }

  // Keeps the two low bits, so callers see 0 to 3.
  int ReadFlag() { return bits_.Read(mesh_.bits_per_flag) & 3; }

  Point ReadPoint() {
    return {ReadNumber(mesh_.bits_per_coordinate, 0), ReadNumber(mesh_.bits_per_coordinate, 1)};
  }

  void ReadValues(Components& values) {
    for (int i = 0; i < value_count_; ++i)
      values[i] = static_cast<float>(ReadNumber(mesh_.bits_per_component, 2 + i));
  }

  MeshVertex ReadVertex() {
    MeshVertex vertex{ReadPoint(), {}};
    ReadValues(vertex.values);
    bits_.AlignToByte();
    return vertex;
  }

  // After triangle A B C, a vertex D with flag 1 gives B C D, and with flag 2 gives A C D. The
  // first triangle has no predecessor, so its flag is not obeyed.
  void ReadTriangles() {
    MeshVertex a{}, b{}, c{};
    for (bool first = true;; first = false) {
      const int flag = ReadFlag();
      if (flag == 0 || first) {
        a = ReadVertex();
        // The flags of the second and third vertices mean nothing here but must be consumed.
        ReadFlag();
        b = ReadVertex();
        ReadFlag();
      } else {
        if (flag == 1) a = b;
        b = c;
      }
      c = ReadVertex();
      if (bits_.overran()) return;
      visitor_.Triangle(a, b, c);
    }
  }

  // A second reader follows one row behind, so that no row need be held, however long.
  void ReadLattice() {
    // Copied before anything is read, so it starts at the first row while this reader moves on to
    // the second.
    MeshReader above = *this;
    for (int i = 0; i < mesh_.vertices_per_row && !bits_.overran(); ++i) ReadVertex();
    for (;;) {
      MeshVertex upper_left = above.ReadVertex(), left = ReadVertex();
      for (int i = 1; i < mesh_.vertices_per_row; ++i) {
        const MeshVertex upper_right = above.ReadVertex(), right = ReadVertex();
        // Asking this reader is enough, since the other is behind it.
        if (bits_.overran()) return;
        // Each cell is split along the diagonal from upper right to lower left.
        visitor_.Triangle(upper_left, upper_right, left);
        visitor_.Triangle(upper_right, left, right);
        upper_left = upper_right;
        left = right;
      }
    }
  }

  void ReadPatches() {
    const int points = mesh_.type == MeshType::kTensorPatches ? kPatchPoints : kBoundaryPoints;
    MeshPatch patch{};
    for (;;) {
      // A flag of 1 to 3 takes that side of the previous patch as this one's first.
      const int side = ReadFlag();
      if (side != 0) {
        // The copy is needed because source and target overlap: side 3 moves points 9, 10, 11 and
        // 0 to 0 to 3, and point 0 would be overwritten before it is read.
        MeshPatch previous = patch;
        for (int i = 0; i < 4; ++i)
          PointAt(patch, i) = PointAt(previous, (3 * side + i) % kBoundaryPoints);
        for (int i = 0; i < 2; ++i) patch.corners[i] = previous.corners[(side + i) % 4];
      }
      // A patch that continues another brings four points and two corner colours fewer.
      for (int i = side ? 4 : 0; i < points; ++i) PointAt(patch, i) = ReadPoint();
      for (int i = side ? 2 : 0; i < 4; ++i) ReadValues(patch.corners[i]);
      if (bits_.overran()) return;
      // Patches are padded as a whole, not after each vertex.
      bits_.AlignToByte();
      if (points == kBoundaryPoints) DeriveInnerPoints(patch);
      visitor_.Patch(patch);
    }
  }

  const MeshGeometry& mesh_;
  const int value_count_;
  BitReader bits_;
  MeshVisitor& visitor_;
};

}  // namespace

// With functions, a vertex carries one parameter for them instead of a colour's components.
int MeshValueCount(const Shading& shading) {
  return shading.info().functions.empty() ? shading.info().color_space->components() : 1;
}

void ReadMesh(const Shading& shading, MeshVisitor& visitor) { MeshReader(shading, visitor).Read(); }

}  // namespace zolf::vexel
