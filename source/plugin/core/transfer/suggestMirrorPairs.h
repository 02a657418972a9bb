// Suggested mirror partners for the influences of a skin cluster, so that a layer can be mirrored without
// a user interface choosing the pairs. The result is a plain record (names as std::string) that a
// command can hand out as JSON or copy into LocalMirrorConfiguration::influencesMapping.
//
// Three rules run in this order; each one only considers the influences that the earlier rules left
// unpaired:
//
//  1. Joint labels. A left and a right joint pair when they carry the same label type (for the type
//     "Other", also exactly the same "otherType" text) and are the only unpaired left and right joints
//     with that label; a label shared by more joints on one side is ambiguous and left to the later
//     rules. A joint labelled centre, with a type, whose pivot lies on the mirror plane pairs with
//     itself. The type "None" is every joint's default and says nothing: such joints are not paired
//     by label.
//  2. Names. The short node name (no DAG path, no namespace) is cut into words at '_', at case changes
//     ("leftHand" -> left|Hand, "LFoot" -> L|Foot) and between letters and digits. A word that is a
//     side token, "l"/"r", "lf"/"rt" or "left"/"right" (any case; "left"/"right" also at the start or
//     end of a longer word, as in "lefthand"), is swapped for its opposite. Two influences pair when
//     one swap turns one name into the other, ignoring case. Short tokens count only as whole words:
//     "Light", "Root" and "Lfoot" are one word each and have no side word, while "LFoot" (L|Foot)
//     pairs with "RFoot". When the swapped name belongs to more than one unpaired influence (the same
//     name in two namespaces), the name rule leaves them to positions.
//  3. Positions. Each pivot is reflected across the plane (the plane through the origin where the
//     axis coordinate is 0). An influence whose pivot lies within the tolerance of the plane pairs
//     with itself. The others are matched greedily by the distance between one's reflected pivot and
//     the other's pivot, smallest first, up to the tolerance. That distance is symmetric, so the
//     smallest remaining one always joins two mutual nearest neighbours: every pair taken is a mutual
//     nearest pair among the influences still unpaired.
//
// Pivots are the bind-time positions (the inverse of the influence's "bindPreMatrix" element), so a
// posed skeleton pairs as it was bound; an influence without a bind pre-matrix element uses its
// current position ("matrix"). The tolerance is 1% of the diagonal of the bounding box of all those
// pivots (at least 1e-6, so that a skeleton with a single position still has one): about 2 units on
// a character 170 units tall, which absorbs the drift of a hand-placed rig. Joints closer than that,
// such as fingers, still pair right because the nearer (true) partner is always taken first.
//
// Ties: two partners at the same distance (equal up to a millionth of the tolerance) go to the lower
// logical index, so the answer depends neither on float noise nor on the order of the "matrix" array.
//
// Labels and names win over positions: a label or name pair is kept even when the pivots are far from
// mirrored. They are what the rigger declared, and rigs are often asymmetric on purpose (a prop joint,
// a hand bound in a pose); an unmirrored name pair is still the right swap for the weights. Each pair
// records the distance between the reflected pivot and the partner's pivot so that a caller can warn
// about it.
//
// Influences that are not connected to a node ("disconnected") take part only in the position rule.
//
// Threads: reads the host graph, so it runs on the host's main thread; the result is plain data.
#pragma once

#include "core/VelmoraGlobal.h"
#include "core/transfer/InfluencesMapping.h"

#include <maya/MObject.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Transfer {

// The rule that found a pair.
enum class MirrorPairRule : std::int32_t { label = 0, name = 1, position = 2 };

// "label", "name", "position".
const char* toString(MirrorPairRule rule);

struct SuggestedMirrorPair {
    // Logical influence indices, first <= second; first == second for an influence on the plane.
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::string firstName;
    std::string secondName;
    MirrorPairRule rule = MirrorPairRule::position;
    // Distance between first's pivot reflected across the plane and second's pivot.
    double mirrorDistance = 0.0;
};

struct UnpairedInfluence {
    std::uint32_t logicalIndex = 0;
    std::string name;
};

struct MirrorPairSuggestions {
    // Every pair in both directions ((first, second) then (second, first)), a self pair once; in the
    // order of `pairs`.
    InfluencesMapping mapping;
    // By ascending first index.
    std::vector<SuggestedMirrorPair> pairs;
    // By ascending logical index.
    std::vector<UnpairedInfluence> unpaired;
    // The distance used by the position rule and for "on the plane".
    double tolerance = 0.0;
};

// Names in the result are the influence's shortest unique DAG path, the node name of a non-DAG
// influence, or "disconnected". `axis` UNDEFINED_AXIS counts as x. Throws StatusException
// (kInvalidParameter) when `skinCluster` is not a skin cluster.
MirrorPairSuggestions suggestMirrorPairs(const MObject& skinCluster, VelmoraGlobal::Axis axis);

// The names of rule 2 that `name` may pair with, lower-cased, one per side word swapped, in the order
// of the words: "|rig|ns:L_arm_01" gives {"r_arm_01"}. Empty when the name has no side word.
std::vector<std::string> sideSwappedNames(const std::string& name);

} // namespace Transfer
