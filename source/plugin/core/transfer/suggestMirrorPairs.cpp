/*
 * Proposes which influences of a skin cluster mirror each other across a plane through the origin.
 * The influences are read into a list sorted by logical index, and a tolerance is derived from the
 * spread of their pivots. PairFinder then applies three rules to that shared list, joint labels
 * first, then names, then positions, each working only on what the earlier ones left unpaired. The
 * outcome is turned into reported pairs, a list of leftovers and a mapping that holds both
 * directions of each pair.
 */
#include "core/transfer/suggestMirrorPairs.h"

#include "core/MayaCompatibility.h"
#include "core/SkinClusterInfo.h"
#include "core/StatusException.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MIntArray.h>
#include <maya/MString.h>
#include <maya/MVector.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Transfer {

namespace {

// Values of a joint's "side" and "type" attributes.
constexpr int SIDE_CENTRE = 0;
constexpr int SIDE_LEFT = 1;
constexpr int SIDE_RIGHT = 2;
constexpr int TYPE_NONE = 0;
// Only with this type is the free text of "otherType" read; it then becomes part of the key that
// labels are matched by.
constexpr int TYPE_OTHER = 18;

// Tolerance of the position rule, relative to the diagonal of the pivots' bounding box, and its floor.
constexpr double RELATIVE_TOLERANCE = 0.01;
// Keeps the tolerance above 0 when all pivots coincide or there is a single influence;
// pairByPositions divides by a fraction of it.
constexpr double MINIMUM_TOLERANCE = 1e-6;
// Distances closer than this fraction of the tolerance count as equal, so that ties go by index.
constexpr double TIE_RESOLUTION = 1e-6;

// The largest 32-bit value, which cannot be confused with a real position in the candidate list.
constexpr std::uint32_t UNPAIRED = ~std::uint32_t(0);

// otherType stays empty for the other types, so it does not split joints of equal type into
// different groups.
struct JointLabel {
    int side = SIDE_CENTRE;
    int type = TYPE_NONE;
    std::string otherType;
};

// One influence as the rules see it.
struct Candidate {
    std::uint32_t logicalIndex = 0;
    std::string name;      // as reported
    std::string shortName; // node name without DAG path and namespace; empty: no node
    std::string nameKey;   // shortName lower-cased: names match ignoring case
    bool hasLabel = false; // a joint with a type other than "None"
    JointLabel label;
    // The bind pose position where the cluster stores one, otherwise the current position; see
    // readCandidates.
    MVector pivot;
    std::uint32_t partner = UNPAIRED; // position in the candidate list once paired
    // Has meaning only once the candidate is paired; the initial value is just a placeholder.
    MirrorPairRule rule = MirrorPairRule::position;

    bool isPaired() const { return partner != UNPAIRED; }
};

// Changes bytes one for one, so offsets found in the original text also fit the result, which
// sideSwappedNames depends on. The lambda takes unsigned char because std::tolower is undefined
// for negative values.
std::string toLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Cuts after the last '|' or ':', so "|root|rig:L_arm" becomes "L_arm". A name without either is
// returned whole.
std::string shortNodeName(const std::string& name) {
    const std::size_t start = name.find_last_of("|:");
    return start == std::string::npos ? name : name.substr(start + 1);
}

// False means the label must not be used: an attribute could not be read, or the type is "None".
// `label` may be partly filled by then, so callers go by the result, kept as hasLabel.
bool readJointLabel(const MObject& node, JointLabel& label) {
    if (!MayaCompatibility::getValue(node, "side", label.side) ||
        !MayaCompatibility::getValue(node, "type", label.type)) {
        return false;
    }
    if (label.type == TYPE_OTHER) {
        MString text;
        if (!MayaCompatibility::getValue(node, "otherType", text)) {
            return false;
        }
        label.otherType = text.asChar();
    }
    return label.type != TYPE_NONE;
}

// Words of a name: '_' separates, and a word also ends before an upper-case letter that follows a
// lower-case one ("leftHand"), before the last capital of a run followed by lower case ("LFoot" ->
// L|Foot) and between letters and digits ("L1").
std::vector<std::pair<std::size_t, std::size_t>> splitWords(const std::string& name) {
    std::vector<std::pair<std::size_t, std::size_t>> words; // [begin, end)
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(name[i]); };
    std::size_t begin = 0;
    // Runs one step past the end so that the last word is closed by the same branch as a '_'. The
    // begin test there drops the empty words that leading or doubled underscores would give.
    for (std::size_t i = 0; i <= name.size(); i++) {
        if (i == name.size() || name[i] == '_') {
            if (i > begin) {
                words.emplace_back(begin, i);
            }
            begin = i + 1;
            continue;
        }
        // The first character of a word has no predecessor inside the word; skipping it also keeps
        // at(i - 1) from reading before the name.
        if (i == begin) {
            continue;
        }
        const bool caseRises = std::islower(at(i - 1)) && std::isupper(at(i));
        // In "LFoot1" this cuts at 1, where 'F' follows a capital and precedes 'o'; the digit test
        // then cuts at 5, giving L, Foot and 1.
        const bool capitalRunEnds =
            std::isupper(at(i - 1)) && std::isupper(at(i)) && i + 1 < name.size() && std::islower(at(i + 1));
        const bool digitChange = (std::isdigit(at(i - 1)) != 0) != (std::isdigit(at(i)) != 0);
        if (caseRises || capitalRunEnds || digitChange) {
            words.emplace_back(begin, i);
            begin = i;
        }
    }
    return words;
}

// The lower-cased word with one side token swapped, for each way the word can be read as one.
std::vector<std::string> swappedWords(const std::string& word) {
    static const std::pair<const char*, const char*> wholeWords[] = {
        {"l", "r"}, {"r", "l"}, {"lf", "rt"}, {"rt", "lf"}, {"left", "right"}, {"right", "left"}};
    static const std::pair<std::string, std::string> longTokens[] = {{"left", "right"}, {"right", "left"}};

    // The short tokens count only as whole words, so "leg" is not read as a left-side "l" plus
    // "eg". A whole-word match has just one reading and ends the search.
    for (const auto& [token, opposite] : wholeWords) {
        if (word == token) {
            return {opposite};
        }
    }
    std::vector<std::string> swapped;
    for (const auto& [token, opposite] : longTokens) {
        // Words no longer than the token are done with: an exact match has returned above. The
        // longer ones are tried at both ends, so "leftarm" gives "rightarm" and "armleft" gives
        // "armright". A word without any token gives an empty list.
        if (word.size() <= token.size()) {
            continue;
        }
        if (word.compare(0, token.size(), token) == 0) {
            swapped.push_back(opposite + word.substr(token.size()));
        }
        if (word.compare(word.size() - token.size(), token.size(), token) == 0) {
            swapped.push_back(word.substr(0, word.size() - token.size()) + opposite);
        }
    }
    return swapped;
}

// The coordinate that the mirror negates; UNDEFINED_AXIS (or any other value) counts as x.
unsigned int axisIndex(VelmoraGlobal::Axis axis) {
    return axis == VelmoraGlobal::Y || axis == VelmoraGlobal::Z ? static_cast<unsigned int>(axis) : 0u;
}

// The plane passes through the origin, so negating one coordinate is enough: (3, 1, 0) mirrored on
// x is (-3, 1, 0).
MVector reflect(MVector point, VelmoraGlobal::Axis axis) {
    point[axisIndex(axis)] *= -1.0;
    return point;
}

// Works on the caller's list by reference and stores partners as positions in it, so the list must
// outlive the finder and must not be reordered or resized once pairing has begun. The three rules
// skip candidates that are already paired, which makes the order of the calls their order of
// precedence.
class PairFinder {
public:
    PairFinder(std::vector<Candidate>& candidates, VelmoraGlobal::Axis axis, double tolerance)
        : candidates(candidates), axis(axis), tolerance(tolerance) {}

    void pairByLabels() {
        // Label key (type, other text) -> the unpaired left and right joints that carry it.
        std::map<std::pair<int, std::string>, std::pair<std::vector<std::size_t>, std::vector<std::size_t>>>
            bySide;
        for (std::size_t i = 0; i < candidates.size(); i++) {
            const Candidate& candidate = candidates[i];
            if (candidate.isPaired() || !candidate.hasLabel) {
                continue;
            }
            const JointLabel& label = candidate.label;
            // A centre label alone is not enough: the joint must also lie on the plane to become
            // its own partner. One that lies off the plane is left for the later rules.
            if (label.side == SIDE_CENTRE && isOnPlane(candidate)) {
                pair(i, i, MirrorPairRule::label);
            } else if (label.side == SIDE_LEFT || label.side == SIDE_RIGHT) {
                auto& sides = bySide[{label.type, label.otherType}];
                (label.side == SIDE_LEFT ? sides.first : sides.second).push_back(i);
            }
        }
        for (const auto& [key, sides] : bySide) {
            // A key is used only when exactly one left and one right joint carry it. Two left
            // joints and one right joint with the same label are ambiguous, so all three stay open
            // for the name rule.
            if (sides.first.size() == 1 && sides.second.size() == 1) {
                pair(sides.first[0], sides.second[0], MirrorPairRule::label);
            }
        }
    }

    // Looks up each name with its side swapped among the unpaired candidates, ignoring case, and
    // takes the first swapped form that leads to exactly one of them. A swapped form always
    // differs from the name it came from, so no candidate finds itself here.
    void pairByNames() {
        std::multimap<std::string, std::size_t> byName;
        for (std::size_t i = 0; i < candidates.size(); i++) {
            if (!candidates[i].isPaired() && !candidates[i].shortName.empty()) {
                byName.emplace(candidates[i].nameKey, i);
            }
        }
        for (std::size_t i = 0; i < candidates.size(); i++) {
            if (candidates[i].isPaired() || candidates[i].shortName.empty()) {
                continue;
            }
            for (const std::string& partnerName : sideSwappedNames(candidates[i].shortName)) {
                // The index is built once and is not updated as pairs form; findSingleUnpaired
                // skips the entries that have been paired since.
                const std::size_t partner = findSingleUnpaired(byName, partnerName);
                if (partner != candidates.size()) {
                    pair(i, partner, MirrorPairRule::name);
                    break;
                }
            }
        }
    }

    void pairByPositions() {
        for (std::size_t i = 0; i < candidates.size(); i++) {
            // Influences on the plane become their own partners before distances are compared, so
            // two of them lying close together are not paired with each other.
            if (!candidates[i].isPaired() && isOnPlane(candidates[i])) {
                pair(i, i, MirrorPairRule::position);
            }
        }
        // (distance in steps of the tie resolution, i, j) with i < j. Candidates are in ascending logical
        // index, so of two equally near partners the lower index comes first.
        std::vector<std::tuple<long long, std::size_t, std::size_t>> links;
        // Rounding to whole steps makes nearly equal distances compare as equal. With tolerance
        // 0.5 the step is 5e-7, and distances of 0.1 and 0.1000000001 both become 200000, leaving
        // the indices to decide.
        const double step = tolerance * TIE_RESOLUTION;
        for (std::size_t i = 0; i < candidates.size(); i++) {
            for (std::size_t j = i + 1; j < candidates.size(); j++) {
                if (candidates[i].isPaired() || candidates[j].isPaired()) {
                    continue;
                }
                const double distance = mirrorDistance(candidates[i], candidates[j]);
                if (distance <= tolerance) {
                    links.emplace_back(std::llround(distance / step), i, j);
                }
            }
        }
        std::sort(links.begin(), links.end());
        // Greedy, nearest link first: a link is dropped when either end was already taken by an
        // earlier one, so a candidate may settle for a farther partner or stay unpaired.
        for (const auto& [distance, i, j] : links) {
            if (!candidates[i].isPaired() && !candidates[j].isPaired()) {
                pair(i, j, MirrorPairRule::position);
            }
        }
    }

    // Gives the same value in both directions, because reflection preserves lengths; testing each
    // couple once, with i < j, is therefore enough. For a candidate and itself it is twice the
    // distance from the plane.
    double mirrorDistance(const Candidate& from, const Candidate& to) const {
        return (reflect(from.pivot, axis) - to.pivot).length();
    }

private:
    bool isOnPlane(const Candidate& candidate) const {
        // Compares the distance from the plane, not the mirror distance. With tolerance 0.1 a
        // pivot at 0.08 counts as on the plane, though its pair is reported with a distance of
        // 0.16.
        return std::abs(candidate.pivot[axisIndex(axis)]) <= tolerance;
    }

    // The one unpaired candidate with this name; candidates.size() when there is none or several.
    std::size_t findSingleUnpaired(const std::multimap<std::string, std::size_t>& byName,
                                   const std::string& name) const {
        std::size_t found = candidates.size();
        const auto [begin, end] = byName.equal_range(name);
        for (auto it = begin; it != end; ++it) {
            if (candidates[it->second].isPaired()) {
                continue;
            }
            // A second unpaired match makes the name ambiguous, and that is reported the same way
            // as no match.
            if (found != candidates.size()) {
                return candidates.size();
            }
            found = it->second;
        }
        return found;
    }

    // Writes both ends so that the relation stays symmetric; i equal to j makes the candidate its
    // own partner.
    void pair(std::size_t i, std::size_t j, MirrorPairRule rule) {
        candidates[i].partner = static_cast<std::uint32_t>(j);
        candidates[j].partner = static_cast<std::uint32_t>(i);
        candidates[i].rule = rule;
        candidates[j].rule = rule;
    }

    std::vector<Candidate>& candidates;
    VelmoraGlobal::Axis axis;
    double tolerance;
};

std::vector<Candidate> readCandidates(SkinClusterInfo& info) {
    MIntArray boundIndices;
    info.bindPreMatrixPlug.getExistingArrayAttributeIndices(boundIndices);
    const auto hasBindPreMatrix = [&](std::uint32_t logicalIndex) {
        for (unsigned int k = 0; k < boundIndices.length(); k++) {
            // The sign is tested first, since a negative index would turn into a large unsigned
            // value in the cast.
            if (boundIndices[k] >= 0 && static_cast<std::uint32_t>(boundIndices[k]) == logicalIndex) {
                return true;
            }
        }
        return false;
    };

    std::vector<SkinClusterInfo::Influence> influences;
    info.listInfluences(influences);
    std::vector<Candidate> candidates;
    candidates.reserve(influences.size());
    for (const SkinClusterInfo::Influence& influence : influences) {
        Candidate candidate;
        candidate.logicalIndex = influence.logicalIndex;
        // The bind pivot is used only when the cluster has a bindPreMatrix element at this logical
        // index; otherwise the current pivot stands in.
        candidate.pivot = hasBindPreMatrix(influence.logicalIndex) ? influence.pivot : influence.currentPivot;
        if (influence.path.isValid()) {
            const MObject node = influence.path.node();
            candidate.name = influence.path.partialPathName().asChar();
            candidate.shortName = shortNodeName(MFnDependencyNode(node).name().asChar());
            candidate.hasLabel = readJointLabel(node, candidate.label);
        } else {
            candidate.name = influence.name.asChar();
            // A "matrix" element without a node is named "disconnected": that name must match nothing.
            const bool connected = candidate.name != "disconnected";
            candidate.shortName = connected ? shortNodeName(candidate.name) : std::string();
        }
        candidate.nameKey = toLower(candidate.shortName);
        candidates.push_back(std::move(candidate));
    }
    // Has to happen before any pairing, since partners are stored as positions, and the tie order
    // in pairByPositions relies on ascending logical indices.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.logicalIndex < b.logicalIndex; });
    return candidates;
}

// One hundredth of the diagonal of the pivots' bounding box, so the rule scales with the size of
// the skeleton: a box of 3 by 4 by 0 has the diagonal 5 and gives 0.05.
double toleranceFor(const std::vector<Candidate>& candidates) {
    if (candidates.empty()) {
        return MINIMUM_TOLERANCE;
    }
    MVector low = candidates.front().pivot;
    MVector high = low;
    for (const Candidate& candidate : candidates) {
        for (int k = 0; k < 3; k++) {
            low[k] = std::min(low[k], candidate.pivot[k]);
            high[k] = std::max(high[k], candidate.pivot[k]);
        }
    }
    return std::max(RELATIVE_TOLERANCE * (high - low).length(), MINIMUM_TOLERANCE);
}

} // namespace

const char* toString(MirrorPairRule rule) {
    switch (rule) {
    case MirrorPairRule::label:
        return "label";
    case MirrorPairRule::name:
        return "name";
    case MirrorPairRule::position:
        return "position";
    }
    return "";
}

// Returns lower-case names, to be compared with nameKey, each with a single word swapped.
// "L_armLeft" gives "r_armleft" and "l_armright", but no form with both sides changed. A name
// without a side token gives an empty list.
std::vector<std::string> sideSwappedNames(const std::string& name) {
    const std::string shortName = shortNodeName(name);
    const std::string lowered = toLower(shortName);
    std::vector<std::string> names;
    // The words are found in the original spelling because capitals mark their borders; lowered
    // first, "LFoot" would be one word and its "L" would go unnoticed.
    for (const auto& [begin, end] : splitWords(shortName)) {
        for (const std::string& word : swappedWords(lowered.substr(begin, end - begin))) {
            std::string swapped = lowered.substr(0, begin) + word + lowered.substr(end);
            if (std::find(names.begin(), names.end(), swapped) == names.end()) {
                names.push_back(std::move(swapped));
            }
        }
    }
    return names;
}

// Throws a StatusException when the object is not a skin cluster. Without influences the result
// has no pairs and the minimum tolerance.
MirrorPairSuggestions suggestMirrorPairs(const MObject& skinCluster, VelmoraGlobal::Axis axis) {
    if (!skinCluster.hasFn(MFn::kSkinClusterFilter)) {
        throwStatusException("suggestMirrorPairs: the object is not a skin cluster",
                             MStatus::kInvalidParameter);
    }
    SkinClusterInfo info(skinCluster);
    std::vector<Candidate> candidates = readCandidates(info);

    MirrorPairSuggestions result;
    result.tolerance = toleranceFor(candidates);
    PairFinder finder(candidates, axis, result.tolerance);
    finder.pairByLabels();
    finder.pairByNames();
    finder.pairByPositions();

    for (std::size_t i = 0; i < candidates.size(); i++) {
        const Candidate& candidate = candidates[i];
        if (!candidate.isPaired()) {
            result.unpaired.push_back({candidate.logicalIndex, candidate.name});
            continue;
        }
        // Each pair is reported from its lower position. The strict comparison lets a candidate
        // that is its own partner through.
        if (candidate.partner < i) {
            continue; // reported with its partner
        }
        const Candidate& partner = candidates[candidate.partner];
        result.pairs.push_back({candidate.logicalIndex, partner.logicalIndex, candidate.name, partner.name,
                                candidate.rule, finder.mirrorDistance(candidate, partner)});
        result.mapping.add(candidate.logicalIndex, partner.logicalIndex);
        // Both directions are added so that the mapping works from either side; a self-pair needs
        // just the one entry.
        if (partner.logicalIndex != candidate.logicalIndex) {
            result.mapping.add(partner.logicalIndex, candidate.logicalIndex);
        }
    }
    return result;
}

} // namespace Transfer
