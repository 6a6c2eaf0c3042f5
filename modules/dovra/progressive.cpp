#include "progressive.h"

#include <algorithm>
#include <array>
#include <vector>

#include "bit_reader.h"
#include "render.h"

namespace dovra {
namespace {

using namespace update_context;

enum Orientation : uint8_t { kSplitFirst = 1, kNewFirst = 2 };
enum ThirdKind : uint8_t { kLocal = 1, kGlobal = 2 };
enum StayOrMove : uint8_t { kStay = 0, kMove = 1 };
// The one corner colour choice and moved face note that writers give.
constexpr uint8_t kColourByIndex = 3;
constexpr uint8_t kMovedKeepsColours = 2;

bool HasEdge(const MeshFace& face, uint32_t from, uint32_t to) {
  for (int c = 0; c < 3; ++c) {
    if (face.corners[c].position == from && face.corners[(c + 1) % 3].position == to) return true;
  }
  return false;
}

bool Uses(const MeshFace& face, uint32_t position) {
  return std::any_of(face.corners.begin(), face.corners.end(),
                     [&](const MeshCorner& c) { return c.position == position; });
}

// One resolution update as read, before it is applied: the mesh gains one position.
struct Update {
  uint32_t split = 0;                         // the position the new one splits off
  std::vector<std::array<float, 4>> colours;  // new diffuse colours, appended to the mesh's
  std::vector<MeshFace> faces;                // new faces, each with the split and new position
  std::vector<uint32_t> moved;                // faces whose corner at the split moves, ascending
  std::array<float, 3> position{};            // the new position
};

// Reads the updates one by one into the mesh. A position's faces are listed as the updates
// change them, since each update reads in contexts that depend on the faces at its split.
class Updater {
 public:
  Updater(const MeshDeclaration& declaration, BaseMesh& mesh, BitReader& reader, uint64_t& work)
      : declaration_(declaration), mesh_(mesh), reader_(reader), work_(work) {}

  // Reads one update and applies it; false, with the mesh as it was, when it cannot be read.
  bool Next() {
    if (!indexed_ && !Index()) return false;
    Update update;
    if (!Read(update) || reader_.Overrun()) return false;
    Apply(update);
    return true;
  }

 private:
  // In read order: the split position, new colours, (no) specular colours and texture
  // coordinates, new faces, which faces at the split move, the new faces' corner colours and the
  // new position.
  bool Read(Update& u) {
    const size_t positions = mesh_.positions.size();
    if (positions + 1 > declaration_.positions ||
        positions + 1 + mesh_.faces.size() > kMaxDrawnElements) {
      return false;
    }
    // The first position splits from none: its index escapes to a plain value, which means nothing.
    if (!ReadIndex(reader_, positions, u.split)) {
      if (positions > 0) return false;
      u.split = 0;
    }
    if (!ReadColours(u) || reader_.ReadCompressedU16(kSpecularCount) != 0 ||
        reader_.ReadCompressedU16(kTextureCount) != 0 || !ReadFaces(u) || !ReadStayOrMove(u) ||
        !ReadFaceColours(u)) {
      return false;
    }
    std::array<float, 3> base{};
    if (positions > 0) base = mesh_.positions[u.split];
    ReadDifference(kPositionSign, kPositionDifference, declaration_.inverse_quantisation[0], base,
                   {0, 1, 2});
    u.position = base;
    return true;
  }

  // A sign byte (bit k: the k-th value read is negative), then one magnitude for each component in
  // its own context, scaled and added to the component that `order` names for it.
  template <size_t N>
  void ReadDifference(uint32_t sign_context, uint32_t first_context, float scale,
                      std::array<float, N>& value, const std::array<int, N>& order) {
    const uint8_t sign = reader_.ReadCompressedU8(sign_context);
    for (uint32_t k = 0; k < N; ++k) {
      const float step = static_cast<float>(reader_.ReadCompressedU32(first_context + k)) * scale;
      value[order[k]] += (sign >> k) & 1 ? -step : step;
    }
  }

  // New colours are differences from the split position's colour, or from none before it has one.
  // The common writer sends their components blue, green, red, alpha: the same model written whole
  // (red in a base mesh, whose colours come red first) decodes blue when they are read red first.
  bool ReadColours(Update& u) {
    static constexpr std::array<int, 4> kComponentOrder{2, 1, 0, 3};
    const uint16_t count = reader_.ReadCompressedU16(kColourCount);
    if (mesh_.diffuse_colours.size() + count > declaration_.diffuse_colours ||
        mesh_.diffuse_colours.size() + count > kMaxDrawnElements || !Grow(count)) {
      return false;
    }
    std::array<float, 4> base{};
    const uint32_t at = ColourAt(u.split);
    if (at < mesh_.diffuse_colours.size()) base = mesh_.diffuse_colours[at];
    for (uint16_t i = 0; i < count && !reader_.Overrun(); ++i) {
      ReadDifference(kColourSign, kColourDifference, declaration_.inverse_quantisation[3],
                     u.colours.emplace_back(base), kComponentOrder);
    }
    return !reader_.Overrun();
  }

  bool ReadFaces(Update& u) {
    const uint32_t count = reader_.ReadCompressedU32(kFaceCount);
    // A mesh that a later declaration of its name took over may already have more faces.
    if (reader_.Overrun() || (count > 0 && mesh_.faces.size() + count > declaration_.faces) ||
        mesh_.positions.size() + 1 + mesh_.faces.size() + count > kMaxDrawnElements ||
        !Grow(count)) {
      return false;
    }
    const uint32_t added = static_cast<uint32_t>(mesh_.positions.size());
    if (count > 0 && !StartNeighbours(u.split)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      MeshFace& face = u.faces.emplace_back();
      face.shading = reader_.ReadCompressedU32(kFaceShading);
      const uint8_t orientation = reader_.ReadCompressedU8(kOrientation);
      const uint8_t kind = reader_.ReadCompressedU8(kThirdKind);
      uint32_t third = 0;
      if (kind == kLocal) {
        const uint32_t index = reader_.ReadCompressedU32(kLocalThird);
        if (index >= neighbours_.size()) return false;
        third = neighbours_[index];
      } else if (kind != kGlobal || !ReadIndex(reader_, mesh_.positions.size(), third)) {
        return false;
      }
      if (face.shading >= declaration_.shadings.size() || third == u.split ||
          (orientation != kSplitFirst && orientation != kNewFirst) || reader_.Overrun()) {
        return false;
      }
      const bool split_first = orientation == kSplitFirst;
      face.corners[0].position = split_first ? u.split : added;
      face.corners[1].position = split_first ? added : u.split;
      face.corners[2].position = third;
      if (!AddNeighbour(third)) return false;
    }
    return true;
  }

  // The positions that share a face with the split position, highest first; a local third
  // position counts in this list, which takes in each new face's third position once it is read.
  bool StartNeighbours(uint32_t split) {
    neighbours_.clear();
    if (split < faces_at_.size()) {
      if (!Spend(faces_at_[split].size())) return false;
      for (uint32_t f : faces_at_[split]) {
        for (const MeshCorner& c : mesh_.faces[f].corners) {
          if (c.position != split) neighbours_.push_back(c.position);
        }
      }
    }
    std::sort(neighbours_.begin(), neighbours_.end(), std::greater<>());
    neighbours_.erase(std::unique(neighbours_.begin(), neighbours_.end()), neighbours_.end());
    return true;
  }

  bool AddNeighbour(uint32_t position) {
    const auto at =
        std::lower_bound(neighbours_.begin(), neighbours_.end(), position, std::greater<>());
    if (at == neighbours_.end() || *at != position) neighbours_.insert(at, position);
    return Spend(neighbours_.size());
  }

  // Lists the faces at each position, once the first update is to be read.
  bool Index() {
    if (!Spend(mesh_.positions.size() + 3 * uint64_t{mesh_.faces.size()})) return false;
    faces_at_.resize(mesh_.positions.size());
    for (uint32_t f = 0; f < mesh_.faces.size(); ++f) {
      for (const MeshCorner& c : mesh_.faces[f].corners) {
        if (c.position >= faces_at_.size()) continue;
        // A face that names a position twice is listed there once.
        std::vector<uint32_t>& at = faces_at_[c.position];
        if (at.empty() || at.back() != f) at.push_back(f);
      }
    }
    indexed_ = true;
    return true;
  }

  bool Spend(uint64_t steps) {
    work_ += steps;
    return work_ <= kMaxUpdateWork;
  }

  // Faces and colours are held to a bit each over the whole continuation, as a base mesh's faces
  // are over its block: repeated values cost next to nothing in an adaptive context, so a count
  // checked only against the bytes left would let each update of a small block add as many again.
  bool Grow(uint64_t elements) {
    added_ += elements;
    return added_ <= reader_.BitsInData();
  }

  // One flag for each face at the split position, latest face first: whether its corner there
  // moves to the new position. Its context is where it lies against the new faces: a face with
  // a new face's edge at the split the same way round is on the side that moves; a face beside
  // no new face takes its context from the faces next to it already decided.
  bool ReadStayOrMove(Update& u) {
    if (u.faces.empty() || u.split >= faces_at_.size()) return true;
    std::vector<uint32_t> around = faces_at_[u.split];
    std::sort(around.begin(), around.end(), std::greater<>());
    if (!Spend(uint64_t{around.size()} * (around.size() + u.faces.size()))) return false;
    std::vector<int> decided(around.size(), -1);
    for (size_t i = 0; i < around.size(); ++i) {
      const uint8_t flag = reader_.ReadCompressedU8(ContextFor(u, around, decided, i));
      if (flag != kStay && flag != kMove) return false;
      decided[i] = flag;
      if (flag == kMove) u.moved.push_back(around[i]);
    }
    std::reverse(u.moved.begin(), u.moved.end());  // ascending, as a position's faces are listed
    for (size_t i = 0; i < u.moved.size(); ++i) {
      if (reader_.ReadCompressedU8(kMovedFace) != kMovedKeepsColours) return false;
    }
    return !reader_.Overrun();
  }

  // The context of face around[i]'s flag. Beside a new face is sharing the edge between the split
  // position and that face's third one; next to a face decided already is sharing a position
  // other than the split with it.
  uint32_t ContextFor(const Update& u, const std::vector<uint32_t>& around,
                      const std::vector<int>& decided, size_t i) const {
    const MeshFace& face = mesh_.faces[around[i]];
    bool moving = false, staying = false;
    for (const MeshFace& added : u.faces) {
      const uint32_t third = added.corners[2].position;
      if (!Uses(face, third)) continue;
      const bool same = HasEdge(added, u.split, third) ? HasEdge(face, u.split, third)
                                                       : HasEdge(face, third, u.split);
      (same ? moving : staying) = true;
    }
    if (moving && staying) return kBesideBoth;
    if (moving || staying) return moving ? kBesideMoving : kBesideStaying;
    bool moved = false, stayed = false;
    for (size_t j = 0; j < around.size(); ++j) {
      if (j == i || decided[j] < 0) continue;
      const MeshFace& other = mesh_.faces[around[j]];
      const bool next_to = std::any_of(
          face.corners.begin(), face.corners.end(),
          [&](const MeshCorner& c) { return c.position != u.split && Uses(other, c.position); });
      if (next_to) (decided[j] == kMove ? moved : stayed) = true;
    }
    if (moved && stayed) return kAfterBoth;
    return moved ? kAfterMoved : stayed ? kAfterStayed : kAfterNone;
  }

  // For each new face, which corners keep the colour their position has, and an index over all
  // colours, the update's new ones with them, for each other corner.
  bool ReadFaceColours(Update& u) {
    const size_t colours = mesh_.diffuse_colours.size() + u.colours.size();
    for (MeshFace& face : u.faces) {
      if (!(declaration_.shadings[face.shading].attributes & MeshShading::kDiffuseColours))
        continue;
      const uint8_t shares = reader_.ReadCompressedU8(kCornerShares);
      for (int c = 0; c < 3; ++c) {
        MeshCorner& corner = face.corners[c];
        if ((shares >> c) & 1) {
          // A shared corner keeps the colour its position has, or else the update's first new
          // one (ColourAt gives its index then); with neither there is no colour to keep.
          corner.diffuse = ColourAt(corner.position);
          if (corner.diffuse >= colours) return false;
          continue;
        }
        if (reader_.ReadCompressedU8(kCornerChoice) != kColourByIndex) return false;
        corner.diffuse = reader_.ReadCompressedU32(kColourIndex);
        if (corner.diffuse >= colours) return false;
      }
    }
    return !reader_.Overrun();
  }

  // The colour of the position's corner in its latest face, or past every colour.
  uint32_t ColourAt(uint32_t position) const {
    const uint32_t none = static_cast<uint32_t>(mesh_.diffuse_colours.size());
    if (position >= faces_at_.size() || faces_at_[position].empty()) return none;
    for (const MeshCorner& c : mesh_.faces[faces_at_[position].back()].corners) {
      if (c.position == position && c.diffuse < none) return c.diffuse;
    }
    return none;
  }

  // Adds the new position and colours, moves the moved faces' corners at the split to the new
  // position, then adds the new faces, keeping the list of faces at each position as it goes.
  void Apply(const Update& u) {
    const uint32_t added = static_cast<uint32_t>(mesh_.positions.size());
    mesh_.positions.push_back(u.position);
    faces_at_.emplace_back();
    mesh_.diffuse_colours.insert(mesh_.diffuse_colours.end(), u.colours.begin(), u.colours.end());
    for (uint32_t f : u.moved) {
      for (MeshCorner& c : mesh_.faces[f].corners) {
        if (c.position == u.split) c.position = added;
      }
      faces_at_[added].push_back(f);
    }
    if (!u.moved.empty()) {
      std::vector<uint32_t>& at_split = faces_at_[u.split];
      std::erase_if(at_split, [&](uint32_t f) {
        return std::find(u.moved.begin(), u.moved.end(), f) != u.moved.end();
      });
    }
    for (const MeshFace& face : u.faces) {
      const uint32_t f = static_cast<uint32_t>(mesh_.faces.size());
      mesh_.faces.push_back(face);
      for (const MeshCorner& c : face.corners) faces_at_[c.position].push_back(f);
    }
  }

  const MeshDeclaration& declaration_;
  BaseMesh& mesh_;
  BitReader& reader_;
  std::vector<std::vector<uint32_t>> faces_at_;  // each position's faces, in face order
  std::vector<uint32_t> neighbours_;             // of this update's split position
  uint64_t& work_;  // steps taken on this mesh's updates, in every continuation
  bool indexed_ = false;
  uint64_t added_ = 0;  // faces and colours this continuation has added
};

// Updates are read for meshes without normals, specular colours and textures, whose faces take
// a diffuse colour at each corner: what writers of such continuations give.
bool Readable(const MeshDeclaration& declaration) {
  if (!(declaration.attributes & MeshDeclaration::kExcludeNormals) ||
      declaration.specular_colours != 0 || declaration.texture_coordinates != 0) {
    return false;
  }
  return std::all_of(
      declaration.shadings.begin(), declaration.shadings.end(), [](const MeshShading& s) {
        return s.attributes == MeshShading::kDiffuseColours && s.texture_dimensions.empty();
      });
}

}  // namespace

ProgressiveResult ApplyProgressiveMesh(const Block& block, const MeshDeclaration& declaration,
                                       BaseMesh& mesh, uint64_t& work) {
  if (block.type != kProgressiveMeshBlock) return ProgressiveResult::kDamaged;
  if (!Readable(declaration)) return ProgressiveResult::kNotRead;
  BitReader reader(block.data);
  reader.ReadString();
  reader.ReadU32();  // the chain index
  const uint32_t start = reader.ReadU32();
  const uint32_t end = reader.ReadU32();
  if (reader.Overrun() || start != mesh.positions.size() || end < start ||
      end > declaration.positions) {
    return ProgressiveResult::kDamaged;
  }
  Updater updater(declaration, mesh, reader, work);
  for (uint32_t resolution = start; resolution < end; ++resolution) {
    if (!updater.Next()) return ProgressiveResult::kDamaged;
  }
  return ProgressiveResult::kApplied;
}

}  // namespace dovra
