/*
 * Chooses, builds and caches the transforms between two profiles. Transform::Get first tries
 * MakeDirect, which serves matching profiles with a plain copy and the pairs of press and sRGB
 * with the functions of the press model. Other pairs go to a process-wide cache of IccTransform
 * objects, which run on Little CMS. Each of these links its profiles once for single colours, on
 * construction, and once more for rows, on first use and under its own mutex.
 */
#include "color/transform.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "color/little_cms.h"
#include "color/press_model.h"
#include "runtime/error.h"
#include "runtime/immortal.h"
#include "runtime/limits.h"
#include "runtime/setup.h"

namespace zolf::kce {
namespace {

// NaN fails the comparison and becomes 0, so the later cast to an integer gets a value in range.
float ClampFraction(float value) { return value > 0 ? std::min(value, 1.f) : 0; }

class IdentityTransform final : public Transform {
 public:
  explicit IdentityTransform(int channels) : channels_(channels) {}

  void Apply(const float* source, float* destination) const override {
    // Values outside 0 to 1 pass unchanged here, while the other transforms clamp them.
    std::copy_n(source, channels_, destination);
  }
  void ApplyRow(const uint8_t* source, uint8_t* destination, size_t count) const override {
    std::copy_n(source, count * channels_, destination);
  }

 private:
  int channels_;
};

// Binds a pair of press model functions at compile time. kInputs is the number of source
// components, 4 from the press and 3 from sRGB, and sizes the clamped copy.
template <int kInputs, auto kApply, auto kApplyRow>
class PressTransform final : public Transform {
 public:
  void Apply(const float* source, float* destination) const override {
    float clamped[kInputs];
    std::transform(source, source + kInputs, clamped, ClampFraction);
    kApply(clamped, destination);
  }
  void ApplyRow(const uint8_t* source, uint8_t* destination, size_t count) const override {
    kApplyRow(source, destination, count);
  }
};

// Single colours go through the profiles' own stages, which costs nothing to set up. The tables
// that make rows fast take milliseconds to build, so they wait for the first row.
class IccTransform final : public Transform {
 public:
  IccTransform(Ref<const Profile> source, Ref<const Profile> destination, TransformOptions options)
      : source_(std::move(source)),
        destination_(std::move(destination)),
        options_(options),
        for_colors_(Link(sizeof(uint16_t), cmsFLAGS_NOOPTIMIZE)) {}

  bool IsValid() const { return for_colors_ != nullptr; }

  void Apply(const float* source, float* destination) const override {
    uint16_t in[4], out[4];
    for (int c = 0; c < source_->channels(); ++c) {
      const Encoding encoding = EncodingOf(*source_, c);
      // Maps the component's own range to 16 bits: an a* of 0 gives (0 + 128) / 255, which times
      // 65535 is 32896.
      const float fraction = ClampFraction((source[c] - encoding.min) / encoding.extent);
      in[c] = static_cast<uint16_t>(fraction * kFullScale + 0.5f);
    }
    LittleCms().DoTransform(for_colors_.get(), in, out, 1);
    for (int c = 0; c < destination_->channels(); ++c) {
      const Encoding encoding = EncodingOf(*destination_, c);
      destination[c] = out[c] / kFullScale * encoding.extent + encoding.min;
    }
  }

  void ApplyRow(const uint8_t* source, uint8_t* destination, size_t count) const override {
    // Little CMS counts pixels in 32 bits, so a larger count would be cut short by the cast.
    Require(count <= UINT32_MAX, kErrBadParameter);
    LittleCms().DoTransform(ForRows(), source, destination, static_cast<cmsUInt32Number>(count));
  }

 private:
  static constexpr float kFullScale = 65535;

  struct Encoding {
    float min, extent;
  };

  static Encoding EncodingOf(const Profile& profile, int channel) {
    if (profile.space() != ProfileSpace::kLab) return {0, 1};
    return channel == 0 ? Encoding{0, 100} : Encoding{-128, 255};
  }

  cmsHTRANSFORM ForRows() const {
    // Two threads may ask for their first row at once, and the lock lets one of them build the
    // link. The handle stays good after unlocking because for_rows_ is not replaced once it is
    // set.
    const std::lock_guard lock(rows_mutex_);
    if (!for_rows_) for_rows_ = Link(sizeof(uint8_t), 0);
    // After a failure for_rows_ is still null, so the next row tries again.
    Require(for_rows_ != nullptr, kErrNoMemory);
    return for_rows_.get();
  }

  // Both sides use the same sample size, 2 bytes for single colours and 1 for rows. The profiles
  // may close on return, since a Little CMS transform does not need them once it is made.
  LcmsTransform Link(cmsUInt32Number sample_bytes, cmsUInt32Number flags) const {
    const LcmsProfile from = OpenLcmsProfile(source_->Data());
    const LcmsProfile to = OpenLcmsProfile(destination_->Data());
    if (!from || !to) return nullptr;
    if (options_.black_point_compensation) flags |= cmsFLAGS_BLACKPOINTCOMPENSATION;
    return LcmsTransform(LittleCms().CreateTransform(
        from.get(), LittleCms().FormatterForColorspaceOfProfile(from.get(), sample_bytes, false),
        to.get(), LittleCms().FormatterForColorspaceOfProfile(to.get(), sample_bytes, false),
        static_cast<cmsUInt32Number>(options_.intent), flags));
  }

  const Ref<const Profile> source_;
  const Ref<const Profile> destination_;
  const TransformOptions options_;
  // Link fills this during construction and reads the three members above, so it has to stay
  // declared after them.
  const LcmsTransform for_colors_;
  mutable std::mutex rows_mutex_;
  mutable LcmsTransform for_rows_;
};

bool IsSrgb(const Profile& profile) {
  return profile.space() == ProfileSpace::kRgb && profile.looks_like_srgb();
}

// Null unless the pair needs neither tables nor a place in the cache.
Ref<const Transform> MakeDirect(const Profile& source, const Profile& destination) {
  if (source.Matches(destination)) return MakeRef<IdentityTransform>(source.channels());
  if (source.is_press() && IsSrgb(destination)) {
    return MakeRef<PressTransform<4, PressToSrgb, PressToSrgbRow>>();
  }
  if (IsSrgb(source) && destination.is_press()) {
    return MakeRef<PressTransform<3, SrgbToPress, SrgbToPressRow>>();
  }
  return nullptr;
}

// All profiles that look like sRGB share cache entries, so the transform must not depend on which
// of them came first.
Ref<const Profile> Canonical(const Ref<const Profile>& profile) {
  if (!profile->looks_like_srgb()) return profile;
  return profile->space() == ProfileSpace::kRgb ? Profile::Srgb() : Profile::SrgbGray();
}

class TransformCache {
 public:
  Ref<const Transform> Get(const Ref<const Profile>& source, const Ref<const Profile>& destination,
                           TransformOptions options) {
    // Held while a new transform is linked too, so two threads that want the same pair do not both
    // build it.
    const std::lock_guard lock(mutex_);
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
      return entry.options == options && entry.source->Matches(*source) &&
             entry.destination->Matches(*destination);
    });
    if (found != entries_.end()) {
      // Brings the hit to the front and moves those before it back by one: A, B, C with a hit on C
      // becomes C, A, B.
      std::rotate(entries_.begin(), found, found + 1);
      // The next look-up will come with the same objects, and then need not compare their data.
      entries_.front().source = source;
      entries_.front().destination = destination;
      return entries_.front().transform;
    }
    auto transform = MakeRef<IccTransform>(Canonical(source), Canonical(destination), options);
    // The failure is cached as null, which spares later look-ups another attempt at linking the
    // pair.
    if (!transform->IsValid()) transform = nullptr;
    // Runs whenever the cache goes from empty to filled, thus again after a purge.
    if (entries_.empty()) AtLastShutdown(PurgeTransforms);
    // The last entry is the least recently used. Callers that still hold its transform keep it
    // alive through their own reference.
    if (entries_.size() == limits::kCachedColorTransforms) entries_.pop_back();
    entries_.insert(entries_.begin(), {source, destination, options, transform});
    return transform;
  }

  void Purge() {
    const std::lock_guard lock(mutex_);
    // Swapping with an empty vector gives up the storage as well, which clear would keep.
    Vector<Entry>().swap(entries_);
  }

 private:
  struct Entry {
    Ref<const Profile> source, destination;
    TransformOptions options;
    Ref<const Transform> transform;  // null: the profiles cannot be linked
  };

  std::mutex mutex_;
  Vector<Entry> entries_;  // the most recently used first
};

TransformCache& Cache() {
  static Immortal<TransformCache> cache;
  return *cache;
}

}  // namespace

Ref<const Transform> Transform::Get(const Ref<const Profile>& source,
                                    const Ref<const Profile>& destination,
                                    TransformOptions options) {
  if (!source || !destination) return nullptr;
  // Direct transforms take no options, so the intent and black point compensation matter only for
  // the pairs that go on to the cache.
  if (auto direct = MakeDirect(*source, *destination)) return direct;
  return Cache().Get(source, destination, options);
}

void PurgeTransforms() { Cache().Purge(); }

}  // namespace zolf::kce
