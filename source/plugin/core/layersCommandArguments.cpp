/*
 * Declares the command's flags to the host and turns their text arguments into typed values. One
 * table, FLAGS, feeds both createSyntax and the long flag names used in error texts. List
 * arguments are cut at commas and trimmed, by splitList or by parseWeights' own scan, and each
 * number is then read by readNumber or readIndex, which only report failure. The parse functions
 * add the range rules and call refuse, which throws, so a caller gets a complete result or none.
 */
#include "core/layersCommandArguments.h"

#include "core/SkinLayer.h"
#include "core/StatusException.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace SkinLayerCmd {

namespace {

using namespace FlagNames;

// A flag without a row here is unknown to the syntax, and messages about it fall back to its short
// name.
const std::vector<FlagDeclaration> FLAGS = {
    {UNDO_ENABLED, "-undoEnabled", MSyntax::kBoolean},
    {ADD_LAYER, "-addLayer", MSyntax::kNoArg},
    {FORCE_EMPTY, "-forceEmpty", MSyntax::kBoolean},
    {REMOVE_LAYER, "-removeLayer", MSyntax::kNoArg},
    {LAYER_ATTRIBUTES_JSON, "-layerAttributesJson", MSyntax::kNoArg},
    {NAME, "-name", MSyntax::kString},
    {OPACITY, "-opacity", MSyntax::kDouble},
    {ENABLED, "-enabled", MSyntax::kBoolean},
    {LIST_LAYERS, "-listLayers", MSyntax::kNoArg},
    {LAYER_ID, "-layerId", MSyntax::kLong},
    {PARENT, "-parent", MSyntax::kLong},
    {CURRENT_LAYER, "-currentLayer", MSyntax::kLong},
    {PAINT_TARGET, "-paintTarget", MSyntax::kString},
    {HAS_PAINT_TARGET, "-hasPaintTarget", MSyntax::kBoolean},
    {LAYER_DATA_ATTACH, "-layerDataAttach", MSyntax::kNoArg},
    {LAYER_DATA_ATTACH_TARGET, "-layerDataAttachTarget", MSyntax::kNoArg},
    {LAYER_DATA_NODE, "-layerDataNode", MSyntax::kNoArg},
    {USED_INFLUENCES, "-usedInfluences", MSyntax::kNoArg},
    {INFLUENCES_MAPPING, "-influencesMapping", MSyntax::kString},
    {MANUAL_INFLUENCE_MAPPINGS, "-manualInfluenceMappings", MSyntax::kString},
    {CONFIGURE_MIRROR_EFFECT, "-configureMirrorEffect", MSyntax::kNoArg},
    {MIRROR_LAYER_WEIGHTS, "-mirrorLayerWeights", MSyntax::kBoolean},
    {MIRROR_LAYER_MASK, "-mirrorLayerMask", MSyntax::kBoolean},
    {MIRROR_LAYER_DQ, "-mirrorLayerDq", MSyntax::kBoolean},
    {MIRROR_WIDTH, "-mirrorWidth", MSyntax::kDouble},
    {MIRROR_AXIS, "-mirrorAxis", MSyntax::kString},
    {MIRROR_DIRECTION, "-mirrorDirection", MSyntax::kUnsigned},
    {CONFIGURE_MIRROR_MAPPING, "-configureMirrorMapping", MSyntax::kNoArg},
    {TRANSFER_SKIN_DATA, "-transferSkinData", MSyntax::kNoArg},
    {VERTEX_TRANSFER_MODE, "-vertexTransferMode", MSyntax::kString},
    {TRANSPARENCY_TO_MASK, "-transparencyToMask", MSyntax::kNoArg},
    {MASK_TO_TRANSPARENCY, "-maskToTransparency", MSyntax::kNoArg},
    {LAYER_INDEX, "-layerIndex", MSyntax::kLong},
    {NUM_CHILDREN, "-numChildren", MSyntax::kLong},
    {VERTEX_WEIGHTS, "-vertexWeights", MSyntax::kString},
    {CREATE_WEIGHTS_SNAPSHOT, "-createWeightsSnapshot", MSyntax::kNoArg},
    {VERTEX_COUNT, "-vertexCount", MSyntax::kLong},
    {INFLUENCE_LIMIT_PER_VERTEX, "-influenceLimitPerVertex", MSyntax::kLong},
    {INFLUENCE_INFO, "-influenceInfo", MSyntax::kNoArg},
    {SKIN_CLUSTER_WRITE_MODE, "-skinClusterWriteMode", MSyntax::kNoArg},
    {LAYER_MERGE_DOWN, "-layerMergeDown", MSyntax::kNoArg},
    {PRUNE_WEIGHTS, "-pruneWeights", MSyntax::kNoArg},
    {PRUNE_MASK, "-pruneMask", MSyntax::kNoArg},
    {PRUNE_WEIGHTS_THRESHOLD, "-pruneWeightsThreshold", MSyntax::kDouble},
    {PRUNE_WEIGHTS_FILTER_THRESHOLD, "-pruneWeightsFilterThreshold", MSyntax::kDouble},
    {VERTEX_SELECTION_WEIGHTS, "-vertexSelectionWeights", MSyntax::kNoArg},
    {WEIGHTS_BUFFER_SIZE, "-weightsBufferSize", MSyntax::kLong},
    {INDEXED_COLOR_INDEX, "-indexedColorIndex", MSyntax::kLong},
    {INDEXED_COLOR_VALUE, "-indexedColorValue", MSyntax::kString},
    {SUSPEND_UPDATES, "-suspendUpdates", MSyntax::kBoolean},
    {CLIPBOARD, "-clipboard", MSyntax::kString},
};

// Callers rely on this not returning: the code after a call uses the parsed value as accepted.
[[noreturn]] void refuse(const std::string& message) {
    throwStatusException(MString(message), MStatus::kInvalidParameter);
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// A fixed set, independent of the locale. Any other character stays part of the item.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The whole item as a number (strtod's forms, so "1e-3" and "inf" read; the caller decides on
// finiteness).
bool readNumber(const std::string& item, double& value) {
    // Without this test an empty item would pass as 0: strtod converts nothing and leaves end at
    // the start, which is also the end of an empty string. The middle item of "1,,2" is such a
    // case.
    if (item.empty()) {
        return false;
    }
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    value = std::strtod(item.c_str(), &end);
    // Requiring end at the full size rejects trailing text such as "0.5x"; ERANGE rejects overflow
    // such as "1e999".
    return end == item.c_str() + item.size() && errno != ERANGE;
}

// The whole item as a decimal integer of 0 or more that fits an int (influence indices are ints
// wherever the host hands them out).
bool readIndex(const std::string& item, unsigned int& value) {
    // strtoll itself would skip leading whitespace and take a sign, so demanding a digit first is
    // what keeps out "-1" and "+5".
    if (item.empty() || !(item[0] >= '0' && item[0] <= '9')) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(item.c_str(), &end, 10);
    // long long holds values beyond INT_MAX, so 2147483647 is accepted and 2147483648 is seen as
    // too large instead of wrapping.
    if (end != item.c_str() + item.size() || errno == ERANGE || parsed > INT_MAX) {
        return false;
    }
    value = static_cast<unsigned int>(parsed);
    return true;
}

} // namespace

const std::vector<FlagDeclaration>& flagDeclarations() {
    return FLAGS;
}

const char* longFlagName(const char* shortName) {
    for (const FlagDeclaration& flag : FLAGS) {
        // Compares the characters, not the pointers, so any copy of the short name finds its row.
        if (std::string(flag.shortName) == shortName) {
            return flag.longName;
        }
    }
    return shortName;
}

MSyntax createSyntax() {
    MSyntax syntax;
    for (const FlagDeclaration& flag : FLAGS) {
        syntax.addFlag(flag.shortName, flag.longName, flag.argument);
    }
    // Queries about one layer or one paint target name them.
    syntax.makeFlagQueryWithFullArgs(LAYER_ID, false);
    // In both calls false means the argument is not optional, so a query using either flag has to
    // supply its value.
    syntax.makeFlagQueryWithFullArgs(PAINT_TARGET, false);
    syntax.useSelectionAsDefault(true);
    syntax.setObjectType(MSyntax::kSelectionList, 0);
    syntax.enableQuery(true);
    syntax.enableEdit(true);
    return syntax;
}

// Empty items between or after commas are kept, so that the parsers can refuse them: "1, ,2" gives
// "1", "" and "2", and "1," gives "1" and "".
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    size_t first = 0;
    bool blank = true;
    for (char c : text) {
        blank = blank && isBlank(c);
    }
    // The loop below adds at least one item, so a blank text has to leave here to give an empty
    // list rather than one empty item.
    if (blank) {
        return items;
    }
    while (true) {
        const size_t comma = text.find(',', first);
        const size_t last = comma == std::string::npos ? text.size() : comma;
        size_t begin = first;
        size_t end = last;
        while (begin < end && isBlank(text[begin])) {
            ++begin;
        }
        while (end > begin && isBlank(text[end - 1])) {
            --end;
        }
        items.push_back(text.substr(begin, end - begin));
        if (comma == std::string::npos) {
            return items;
        }
        // After a trailing comma first equals the text size; find then returns npos and the next
        // pass adds the final empty item.
        first = comma + 1;
    }
}

namespace {

// One item of a number list, [begin, end) with blanks trimmed, read whole. The common decimal forms
// go through from_chars, which is several times faster than strtod (a weight list holds a number per
// vertex of the mesh); anything else (a leading '+', hexadecimal) takes readNumber's route, so both
// accept the same texts.
bool readNumber(const char* begin, const char* end, double& value) {
    // from_chars takes no leading '+', so such an item goes straight to the strtod route.
    if (begin != end && *begin != '+') {
        const std::from_chars_result read = std::from_chars(begin, end, value);
        // Both tests count: for "0x10" from_chars succeeds on "0" and stops at the x, so the item
        // must still go on to strtod.
        if (read.ec == std::errc() && read.ptr == end) {
            return true;
        }
    }
    // The copy supplies the terminating null strtod needs; inside the list the item is followed by
    // a comma or blanks.
    return readNumber(std::string(begin, end), value);
}

} // namespace

// Scans the text in place instead of calling splitList, which would build a string for each
// vertex. The item rules are the same: "0.5, 1,0" gives 0.5, 1 and 0, while an empty item is
// refused.
MDoubleArray parseWeights(const MString& text, const char* flag) {
    const std::string& list = text.str();
    const bool blank = std::all_of(list.begin(), list.end(), isBlank);
    MDoubleArray weights;
    if (blank) {
        return weights;
    }
    // One more item than commas, so the loop below meets exactly this many items and the array
    // never has to grow.
    weights.setLength(static_cast<unsigned int>(std::count(list.begin(), list.end(), ',') + 1));
    const char* position = list.data();
    const char* const listEnd = list.data() + list.size();
    for (unsigned int vertex = 0; vertex < weights.length(); ++vertex) {
        const char* itemEnd = std::find(position, listEnd, ',');
        const char* begin = position;
        const char* end = itemEnd;
        while (begin < end && isBlank(*begin)) {
            ++begin;
        }
        while (end > begin && isBlank(end[-1])) {
            --end;
        }
        double value = 0.0;
        // The isfinite test is needed for NaN too, since NaN < 0.0 is false and would let it
        // through.
        if (!readNumber(begin, end, value) || !std::isfinite(value) || value < 0.0) {
            refuse(std::string(longFlagName(flag)) + ": the weight of vertex " + std::to_string(vertex) +
                   ", " + quoted(std::string(begin, end)) + ", is not a number of 0 or more");
        }
        weights[vertex] = value;
        // After the last item this points past the end of the text, but the loop stops there
        // because the length came from the comma count.
        position = itemEnd + 1;
    }
    return weights;
}

// Order and duplicates are kept, as parseInfluencesMapping pairs the items by position. Positions
// in the message count from 0: "3,x" is refused at item 1.
std::vector<unsigned int> parseIndexList(const MString& text, const char* flag) {
    const std::vector<std::string> items = splitList(text.str());
    std::vector<unsigned int> indices(items.size(), 0);
    for (size_t position = 0; position < items.size(); ++position) {
        if (!readIndex(items[position], indices[position])) {
            refuse(std::string(longFlagName(flag)) + ": item " + std::to_string(position) + ", " +
                   quoted(items[position]) + ", is not an influence index (a whole number of 0 or more)");
        }
    }
    return indices;
}

Transfer::InfluencesMapping parseInfluencesMapping(const MString& text, const char* flag) {
    const std::vector<unsigned int> indices = parseIndexList(text, flag);
    Transfer::InfluencesMapping mapping;
    // Testing i + 1 also covers an empty list, where size() - 1 would wrap around. "3,7,4" adds
    // only the pair (3, 7), yet a malformed last item is still refused, since the whole list is
    // read first.
    for (size_t i = 0; i + 1 < indices.size(); i += 2) {
        mapping.add(indices[i], indices[i + 1]);
    }
    return mapping;
}

// The text is used untrimmed, and the two names must match exactly, in lower case; only the list
// form below strips blanks first.
int parsePaintTarget(const std::string& text, const char* flag) {
    const int target = strToPaintTarget(text);
    // Negative numbers would alias the named targets ("-2" for the mask); only the names name those.
    const bool named = text == "mask" || text == "dq";
    if (target == PAINT_TARGET_UNDEFINED || (target < 0 && !named)) {
        refuse(std::string(longFlagName(flag)) + ": " + quoted(text) +
               " is not a paint target (an influence index, \"mask\" or \"dq\")");
    }
    return target;
}

// An empty text gives no targets; the first bad item throws, so no partial list is returned.
std::vector<int> parsePaintTargets(const MString& text, const char* flag) {
    std::vector<int> targets;
    for (const std::string& item : splitList(text.str())) {
        targets.push_back(parsePaintTarget(item, flag));
    }
    return targets;
}

// Takes no flag name, as a text without an axis is not refused: UNDEFINED_AXIS is replaced here
// and does not reach the caller.
VelmoraGlobal::Axis parseMirrorAxis(const MString& text) {
    const VelmoraGlobal::Axis axis = VelmoraGlobal::stringToAxis(text.toLowerCase().str());
    return axis == VelmoraGlobal::UNDEFINED_AXIS ? VelmoraGlobal::X : axis;
}

MColor parseColor(const MString& text) {
    const std::vector<std::string> items = splitList(text.str());
    double channels[3] = {0.0, 0.0, 0.0};
    bool valid = items.size() == 3;
    // Starting from the count test keeps items[i] in bounds when there are fewer than three items.
    // The range test also drops NaN and infinity, which readNumber lets through.
    for (size_t i = 0; valid && i < 3; ++i) {
        valid = readNumber(items[i], channels[i]) && channels[i] >= 0.0 && channels[i] <= 1.0;
    }
    if (!valid) {
        refuse("invalid color value");
    }
    // Alpha is not read from the text; it is fixed at 1.
    return MColor(static_cast<float>(channels[0]), static_cast<float>(channels[1]),
                  static_cast<float>(channels[2]), 1.0f);
}

} // namespace SkinLayerCmd
