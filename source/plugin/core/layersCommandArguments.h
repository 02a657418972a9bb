// The flags of the layers command (vlm2Layers) and the readers of its text arguments.
//
// Text arguments are read strictly: an item that is not what the flag takes is refused with a
// StatusException (kInvalidParameter) whose message names the flag, the item and where it stands, so a
// typing mistake in a script never turns into a silent 0 or a wrong influence.
#pragma once

#include "core/VelmoraGlobal.h"
#include "core/transfer/InfluencesMapping.h"

#include <maya/MColor.h>
#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <string>
#include <vector>

namespace SkinLayerCmd {

// Short flag names; every flag takes at most one argument.
namespace FlagNames {
constexpr const char* UNDO_ENABLED = "-ue";
constexpr const char* ADD_LAYER = "-add";
constexpr const char* FORCE_EMPTY = "-fe";
constexpr const char* REMOVE_LAYER = "-rm";
constexpr const char* LAYER_ATTRIBUTES_JSON = "-la";
constexpr const char* NAME = "-n";
constexpr const char* OPACITY = "-o";
// Same short name as the host's edit flag: "-e" followed by a boolean is this flag, a bare "-e" the mode.
constexpr const char* ENABLED = "-e";
constexpr const char* LIST_LAYERS = "-ll";
constexpr const char* LAYER_ID = "-id";
constexpr const char* PARENT = "-p";
constexpr const char* CURRENT_LAYER = "-cl";
constexpr const char* PAINT_TARGET = "-pt";
constexpr const char* HAS_PAINT_TARGET = "-hi";
constexpr const char* LAYER_DATA_ATTACH = "-lda";
constexpr const char* LAYER_DATA_ATTACH_TARGET = "-ldt";
constexpr const char* LAYER_DATA_NODE = "-ldn";
constexpr const char* USED_INFLUENCES = "-lui";
constexpr const char* INFLUENCES_MAPPING = "-im";
constexpr const char* MANUAL_INFLUENCE_MAPPINGS = "-mim";
constexpr const char* CONFIGURE_MIRROR_EFFECT = "-cme";
constexpr const char* MIRROR_LAYER_WEIGHTS = "-mlw";
constexpr const char* MIRROR_LAYER_MASK = "-mlm";
constexpr const char* MIRROR_LAYER_DQ = "-mld";
constexpr const char* MIRROR_WIDTH = "-mw";
constexpr const char* MIRROR_AXIS = "-ma";
constexpr const char* MIRROR_DIRECTION = "-md";
constexpr const char* CONFIGURE_MIRROR_MAPPING = "-cmm";
constexpr const char* TRANSFER_SKIN_DATA = "-tsd";
constexpr const char* VERTEX_TRANSFER_MODE = "-vtm";
constexpr const char* TRANSPARENCY_TO_MASK = "-ttm";
constexpr const char* MASK_TO_TRANSPARENCY = "-mtt";
constexpr const char* LAYER_INDEX = "-li";
constexpr const char* NUM_CHILDREN = "-nch";
constexpr const char* VERTEX_WEIGHTS = "-w";
constexpr const char* CREATE_WEIGHTS_SNAPSHOT = "-ws";
constexpr const char* VERTEX_COUNT = "-vc";
constexpr const char* INFLUENCE_LIMIT_PER_VERTEX = "-il";
constexpr const char* INFLUENCE_INFO = "-ini";
constexpr const char* SKIN_CLUSTER_WRITE_MODE = "-swm";
constexpr const char* LAYER_MERGE_DOWN = "-lmd";
constexpr const char* PRUNE_WEIGHTS = "-pw";
constexpr const char* PRUNE_MASK = "-plm";
constexpr const char* PRUNE_WEIGHTS_THRESHOLD = "-pwt";
constexpr const char* PRUNE_WEIGHTS_FILTER_THRESHOLD = "-pft";
constexpr const char* VERTEX_SELECTION_WEIGHTS = "-vsw";
constexpr const char* WEIGHTS_BUFFER_SIZE = "-wbs";
constexpr const char* INDEXED_COLOR_INDEX = "-ici";
constexpr const char* INDEXED_COLOR_VALUE = "-icv";
constexpr const char* SUSPEND_UPDATES = "-bu";
constexpr const char* CLIPBOARD = "-cpb";
} // namespace FlagNames

struct FlagDeclaration {
    const char* shortName;
    const char* longName;
    MSyntax::MArgType argument;
};

// Every flag of the command, in the order the syntax declares them.
const std::vector<FlagDeclaration>& flagDeclarations();

// "-vertexWeights" for "-w"; the short name itself for a name that is not declared.
const char* longFlagName(const char* shortName);

// The command's syntax: the flags above, objects as a selection list (none required, the selection by
// default), query and edit modes. In query mode only "-id" and "-pt" take their argument.
MSyntax createSyntax();

// ---- text arguments ----

// The items of a comma-separated list, each without the blanks around it; an empty (or blank) text has
// no items.
std::vector<std::string> splitList(const std::string& text);

// One weight per item: finite numbers of 0 or more (values above 1 are capped later, by the edit).
// A refusal names the first bad vertex (its position in the list) and its text.
MDoubleArray parseWeights(const MString& text, const char* flag);

// Whole numbers of 0 or more: influence indices. A refusal names the first bad item.
std::vector<unsigned int> parseIndexList(const MString& text, const char* flag);

// Pairs of influence indices (first, second), (third, fourth), ...; a trailing unpaired index is
// ignored.
Transfer::InfluencesMapping parseInfluencesMapping(const MString& text, const char* flag);

// A paint target: "mask", "dq" or a logical influence index. Anything else (including text that only
// starts with a number) is refused, naming the text.
int parsePaintTarget(const std::string& text, const char* flag);
// A comma-separated list of paint targets, each read as above.
std::vector<int> parsePaintTargets(const MString& text, const char* flag);

// The mirror axis text, lower-cased; any text that names no axis is the x axis.
VelmoraGlobal::Axis parseMirrorAxis(const MString& text);

// Three comma-separated numbers from 0 to 1, red, green and blue; anything else is refused with
// "invalid color value".
MColor parseColor(const MString& text);

} // namespace SkinLayerCmd
