/*
 * Computes starting skin weights from the distance between each vertex and the bone segments. The
 * inputs are checked first, then the influences are flattened into one sorted skeleton that the
 * parallel vertex loop only reads. Each vertex writes to its own fixed-width slot of shared
 * arrays, so the loop needs no locks. A serial pass then packs the slots into consecutive rows and
 * hands them to the result table, which a rejected input never reaches.
 */
#include <host/skinning/BindWeights.h>
#include <host/values/LargeBlockAllocator.h>

#include <maya/MString.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

namespace host {
namespace {

using VertexRange = tbb::blocked_range<std::size_t>;

// A range is split only while it holds more vertices than this, so the scratch vectors allocated
// per range are reused across its vertices.
constexpr std::size_t kVertexGrain = 1024;
// A vertex this close to a bone counts as lying on it.
constexpr double kOnBoneDistance = 1.0e-12;

struct Segment {
    double start[3];
    double end[3]; // the start again for an end joint
};

// The bones in ascending logical index: influence i owns segments[firstSegment[i] .. firstSegment[i+1]).
struct Skeleton {
    std::vector<unsigned int> logicalIndices;
    // Holds one entry more than logicalIndices, so that i + 1 is valid for the last influence.
    // Influences with 2, 0 and 1 segment ends give 0, 2, 3, 4, because an end joint still owns one
    // segment.
    std::vector<std::size_t> firstSegment;
    std::vector<Segment> segments;
};

bool isFinite(const MPoint& point) {
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

MStatus invalidParameter(const std::string& message) {
    return MStatus(MStatus::kInvalidParameter, MString(message));
}

// Expects an empty skeleton and appends to it. After a failure the skeleton is partly filled and
// lacks the closing entry of firstSegment, so it may be used only on success.
MStatus buildSkeleton(const std::vector<BindInfluence>& influences, Skeleton& skeleton) {
    std::vector<std::size_t> order(influences.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Sorting positions leaves the caller's list untouched and brings equal logical indices
    // together, so the duplicate test needs to look only at the last index added.
    std::sort(order.begin(), order.end(), [&influences](std::size_t a, std::size_t b) {
        return influences[a].logicalIndex < influences[b].logicalIndex;
    });
    for (std::size_t i : order) {
        const BindInfluence& influence = influences[i];
        if (!skeleton.logicalIndices.empty() && skeleton.logicalIndices.back() == influence.logicalIndex) {
            return invalidParameter("influence index " + std::to_string(influence.logicalIndex) +
                                    " is used twice");
        }
        if (!isFinite(influence.position) ||
            !std::all_of(influence.segmentEnds.begin(), influence.segmentEnds.end(), isFinite)) {
            return invalidParameter("influence " + std::to_string(influence.logicalIndex) +
                                    " has a position that is not a finite number");
        }
        skeleton.logicalIndices.push_back(influence.logicalIndex);
        skeleton.firstSegment.push_back(skeleton.segments.size());
        const MPoint& start = influence.position;
        if (influence.segmentEnds.empty()) {
            // A segment of zero length turns the joint into a point, so that it gets a measured
            // distance instead of keeping the HUGE_VAL start value.
            skeleton.segments.push_back(Segment{{start.x, start.y, start.z}, {start.x, start.y, start.z}});
        }
        for (const MPoint& end : influence.segmentEnds) {
            skeleton.segments.push_back(Segment{{start.x, start.y, start.z}, {end.x, end.y, end.z}});
        }
    }
    skeleton.firstSegment.push_back(skeleton.segments.size());
    return MStatus::kSuccess;
}

// Projects p onto the segment's line and limits t to 0..1, so that a point beyond an end is
// measured to that end. For a segment from (0,0,0) to (4,0,0) and p = (7,4,0), 28 / 16 = 1.75 is
// clamped to 1, which leaves (3,4,0) and a distance of 5.
double distanceToSegment(const double p[3], const Segment& segment) {
    double along[3];
    double toPoint[3];
    double lengthSquared = 0.0;
    double projection = 0.0;
    for (int i = 0; i < 3; ++i) {
        along[i] = segment.end[i] - segment.start[i];
        toPoint[i] = p[i] - segment.start[i];
        lengthSquared += along[i] * along[i];
        projection += along[i] * toPoint[i];
    }
    const double t = lengthSquared > 0.0 ? std::clamp(projection / lengthSquared, 0.0, 1.0) : 0.0;
    double distanceSquared = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double d = toPoint[i] - t * along[i];
        distanceSquared += d * d;
    }
    return std::sqrt(distanceSquared);
}

} // namespace

MStatus computeBindWeights(const float* points, unsigned int numVertices,
                           const std::vector<BindInfluence>& influences, const BindWeightSettings& settings,
                           SkinWeightTable& result) {
    if (influences.empty()) {
        return invalidParameter("a bind needs at least one influence");
    }
    if (settings.maxInfluences == 0) {
        return invalidParameter("the maximum number of influences must be at least 1");
    }
    // The ratio raised to this rate is at most 1, so a rate of 0 would weigh all kept bones alike
    // and a negative one would favour the farther ones.
    if (!std::isfinite(settings.dropoffRate) || !(settings.dropoffRate > 0.0)) {
        return invalidParameter("the dropoff rate must be a positive number");
    }
    if (numVertices > 0 && points == nullptr) {
        return invalidParameter("no points to bind");
    }
    // The count is widened before the multiplication, which could wrap in 32 bits. Dividing by 3
    // turns a coordinate number back into a vertex: coordinate 7 belongs to point 2.
    for (std::size_t i = 0; i < std::size_t(numVertices) * 3; ++i) {
        if (!std::isfinite(points[i])) {
            return invalidParameter("point " + std::to_string(i / 3) + " is not a finite position");
        }
    }
    Skeleton skeleton;
    const MStatus built = buildSkeleton(influences, skeleton);
    if (!built) {
        return built;
    }

    const std::size_t numInfluences = skeleton.logicalIndices.size();
    const std::size_t keep = std::min<std::size_t>(settings.maxInfluences, numInfluences);
    // Vertex v owns the slots from v * keep up to (v + 1) * keep, whatever the other vertices use.
    // With keep = 4, vertex 3 owns slots 12 to 15.
    LargeVector<unsigned int> keptInfluences(std::size_t(numVertices) * keep);
    LargeVector<double> keptWeights(std::size_t(numVertices) * keep);
    LargeVector<std::size_t> keptCounts(numVertices);
    tbb::parallel_for(VertexRange(0, numVertices, kVertexGrain), [&](const VertexRange& range) {
        std::vector<double> distances(numInfluences);
        std::vector<std::size_t> nearest(numInfluences);
        for (std::size_t v = range.begin(); v < range.end(); ++v) {
            const double p[3] = {points[3 * v], points[3 * v + 1], points[3 * v + 2]};
            for (std::size_t i = 0; i < numInfluences; ++i) {
                double distance = HUGE_VAL;
                for (std::size_t s = skeleton.firstSegment[i]; s < skeleton.firstSegment[i + 1]; ++s) {
                    distance = std::min(distance, distanceToSegment(p, skeleton.segments[s]));
                }
                distances[i] = distance;
            }
            // The nearest influences; the weight falls with distance, so these carry the largest weights.
            std::iota(nearest.begin(), nearest.end(), std::size_t(0));
            // Equal distances are decided by position, so the choice of bones at a tie does not
            // depend on the sorting algorithm.
            std::partial_sort(nearest.begin(), nearest.begin() + keep, nearest.end(),
                              [&distances](std::size_t a, std::size_t b) {
                                  return distances[a] < distances[b] ||
                                         (distances[a] == distances[b] && a < b);
                              });
            // Puts the chosen bones back into ascending position, which is also ascending logical
            // index, the order in which the row is written.
            std::sort(nearest.begin(), nearest.begin() + keep);
            const double closest = *std::min_element(distances.begin(), distances.end());
            // At a distance of 0 the ratio below would be 0 / 0. Instead each kept bone within the
            // tolerance counts 1 and the others 0, so a vertex on the joint of two bones gets 0.5
            // from each.
            const bool onBone = closest <= kOnBoneDistance;
            unsigned int* rowInfluences = keptInfluences.data() + v * keep;
            double* rowWeights = keptWeights.data() + v * keep;
            std::size_t count = 0;
            double sum = 0.0;
            for (std::size_t k = 0; k < keep; ++k) {
                const double distance = distances[nearest[k]];
                // Measuring against the closest bone keeps the values within 0..1 at any scale.
                // Distances 1 and 2 with a rate of 2 give 1 and 0.25, which become 0.8 and 0.2
                // after the division by the sum.
                const double weight = onBone ? (distance <= kOnBoneDistance ? 1.0 : 0.0)
                                             : std::pow(closest / distance, settings.dropoffRate);
                // A high rate can underflow a far bone's weight to 0. Such bones are dropped, so a
                // row may hold fewer than keep pairs.
                if (weight > 0.0) {
                    rowInfluences[count] = skeleton.logicalIndices[nearest[k]];
                    rowWeights[count] = weight;
                    sum += weight;
                    ++count;
                }
            }
            for (std::size_t k = 0; k < count; ++k) {
                rowWeights[k] /= sum;
            }
            keptCounts[v] = count;
        }
    });

    // Rows of `keep` pairs, packed to their used length.
    LargeVector<std::size_t> rowStarts(std::size_t(numVertices) + 1);
    rowStarts[0] = 0;
    for (std::size_t v = 0; v < numVertices; ++v) {
        rowStarts[v + 1] = rowStarts[v] + keptCounts[v];
    }
    std::size_t to = 0;
    // Packing in place works because the write position never passes the read position: earlier
    // rows used at most keep slots each. With keep = 4 and counts 2 and 3, the second row moves
    // from slots 4..6 to 2..4. The vertices must be visited in ascending order.
    for (std::size_t v = 0; v < numVertices; ++v) {
        for (std::size_t k = 0; k < keptCounts[v]; ++k, ++to) {
            keptInfluences[to] = keptInfluences[v * keep + k];
            keptWeights[to] = keptWeights[v * keep + k];
        }
    }
    return result.assignRows(ArrayView<std::size_t>(rowStarts.data(), rowStarts.size()),
                             ArrayView<unsigned int>(keptInfluences.data(), to),
                             ArrayView<double>(keptWeights.data(), to));
}

} // namespace host
