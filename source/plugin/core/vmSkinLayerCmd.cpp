/*
 * Runs one Maya command that queries, configures or edits a stack of skin layers. A call parses
 * its arguments, finds up to two layer managers in the selection, then takes one of three paths:
 * answer a query, apply a setting at once, or build a change object and execute it. The change
 * stays in the command, which is how undo and redo reach it later; queries and settings leave it
 * null. The argument pointer is valid only while a call runs, and the checking helpers read the
 * managers found at its start, so detection has to come first. Bad input is reported by throwing.
 */
#include "core/vmSkinLayerCmd.h"

#include "core/JsonSerialization.h"
#include "core/SelectionWeight.h"
#include "core/SkinClusterInfo.h"
#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/SkinLayerPaintGlobals.h"
#include "core/StatusException.h"
#include "core/entryPoint.h"
#include "core/layersCommandArguments.h"
#include "core/tools/copypaste.h"
#include "core/vmSkinLayerDataNode.h"

#include <maya/MArgList.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>

#include <algorithm>
#include <climits>
#include <string>

using namespace SkinLayerCmd::FlagNames;
using SkinLayerChanges::SkinLayerChange;
using SkinLayerCmd::longFlagName;

const char* const vmSkinLayerCmd::COMMAND_NAME = "vlm2Layers";

namespace {

// Marked noreturn because callers rely on it: requireLayer, for one, dereferences its pointer
// straight after the null check that ends in this call. The status is kInvalidParameter, for
// arguments that are wrong; a selection without a layer manager is reported as kFailure instead.
[[noreturn]] void refuse(const std::string& message) {
    throwStatusException(MString(message), MStatus::kInvalidParameter);
}

std::string flagText(const char* flag) {
    return longFlagName(flag);
}

// Formats through MString, since std::to_string would print a double with six decimals, 1.5 as
// 1.500000, in messages meant for the user.
std::string numberText(double value) {
    MString text;
    text += value;
    return text.str();
}

// The logical indices the skin cluster has influences at (its "matrix" elements).
unsigned int influenceCount(const SkinLayerManager& manager) {
    // An unbound stack has no skin cluster to read, so it counts as zero influences and is not an
    // error here.
    if (!manager.hasSkinCluster()) {
        return 0;
    }
    MStatus status;
    const MPlug matrix = MFnDependencyNode(manager.getSkinCluster()).findPlug("matrix", true, &status);
    CHECK_STATUS("could not read the influences of the skin cluster", status);
    // Array attributes in Maya are sparse, so the result is the number of existing elements and
    // not the highest index plus one: elements 0, 1 and 5 give 3.
    MIntArray indices;
    matrix.getExistingArrayAttributeIndices(indices, &status);
    CHECK_STATUS("could not read the influences of the skin cluster", status);
    return indices.length();
}

// Clears the command's pointer to its parsed arguments when doIt ends, however it ends.
class ArgumentsInUse {
public:
    // The guard takes the pointer by reference, so it writes to the command's own member. In run
    // it is declared after the database and is therefore destroyed before it, which means the
    // member never points at a destroyed database, even while an exception unwinds.
    ArgumentsInUse(const MArgDatabase*& slot, const MArgDatabase& arguments) : slot(slot) {
        slot = &arguments;
    }
    ~ArgumentsInUse() { slot = nullptr; }
    ArgumentsInUse(const ArgumentsInUse&) = delete;
    ArgumentsInUse& operator=(const ArgumentsInUse&) = delete;

private:
    // Refers to the command's member, not to a copy of it; the destructor could not clear the
    // member otherwise.
    const MArgDatabase*& slot;
};

} // namespace

void* vmSkinLayerCmd::creator() {
    // Maya asks for a new command object for each invocation and owns it afterwards. That gives
    // every call its own change to undo, with no state shared between calls.
    return new vmSkinLayerCmd();
}

MSyntax vmSkinLayerCmd::syntaxCreator() {
    return SkinLayerCmd::createSyntax();
}

MStatus vmSkinLayerCmd::doIt(const MArgList& args) {
    // run has no return value and signals failure by exception; runEntryPoint supplies the MStatus
    // that Maya receives. Code called from run can therefore throw at any depth without passing a
    // status back by hand.
    return runEntryPoint(COMMAND_NAME, [&] { run(args); });
}

MStatus vmSkinLayerCmd::undoIt() {
    return runEntryPoint(COMMAND_NAME, [&] {
        // The check covers calls that ended without a change, such as queries and immediate
        // settings, where dereferencing the pointer would crash.
        if (isUndoable()) {
            change->undo();
        }
    });
}

MStatus vmSkinLayerCmd::redoIt() {
    return runEntryPoint(COMMAND_NAME, [&] {
        if (isUndoable()) {
            change->redo();
        }
    });
}

bool vmSkinLayerCmd::isUndoable() const {
    // Maya asks this after doIt to decide whether the command goes on its undo queue. The answer
    // is false while no change is stored, and also when the caller switched undo off for this
    // call.
    return change != nullptr && change->undoable;
}

void vmSkinLayerCmd::run(const MArgList& args) {
    MStatus status;
    // The database lives on the stack of this method, while the helpers reach it through the
    // member pointer that the next object sets. Helpers such as isSet must not be called from
    // undoIt or redoIt, where that pointer is null.
    const MArgDatabase database(syntax(), args, &status);
    CHECK_STATUS("initialize arg data", status);
    const ArgumentsInUse inUse(arguments, database);

    // Must precede everything below, because requireManager and requireSecondManager only look at
    // the two pointers set here. Finding no manager is not yet an error: attaching layer data and
    // some queries work without one.
    detectLayerManager();
    if (database.isQuery()) {
        handleQuery();
        return;
    }
    if (applyImmediateSetting()) {
        return;
    }
    // A null result means that no flag asked for a change. The call then succeeds without storing
    // anything, so it leaves no undo step.
    std::unique_ptr<SkinLayerChange> built = createUndoableBit();
    if (built == nullptr) {
        return;
    }
    // The change is built without knowing its context, so the manager, the command and the undo
    // setting are filled in before execute runs. The manager may still be null here, as when layer
    // data is being attached for the first time.
    built->manager = layerManager;
    built->command = this;
    built->undoable = flagArgumentOrDefault(UNDO_ENABLED, true);
    // Ownership moves to the command before execution, since the object has to outlive this call
    // for undo and redo to use it.
    change = std::move(built);
    change->execute();
}

void vmSkinLayerCmd::detectLayerManager() {
    CHECK_STATUS("arg data: get objects", arguments->getObjects(selection));
    // Both pointers are cleared first because the callback tells the first manager from the second
    // by testing for null. The order of the selection matters: for a transfer the first manager
    // found is the source and the second is the target.
    layerManager = nullptr;
    secondManager = nullptr;
    SkinLayerManager::findManagers(selection, 2, [this](SkinLayerManager* manager) {
        if (layerManager == nullptr) {
            layerManager = manager;
        } else {
            secondManager = manager;
        }
    });
}

// ---- queries ----

void vmSkinLayerCmd::handleQuery() {
    // The first matching branch wins and the rest of the flags are ignored, so one call returns
    // one answer. Where a branch goes through requireManager, a stack that is not bound to a skin
    // cluster is accepted, because the edit check is skipped in query mode.
    if (isSet(LIST_LAYERS)) {
        setResult(JsonSerialization::listLayers(requireManager(), 0));
    } else if (isSet(LAYER_ATTRIBUTES_JSON)) {
        setResult(JsonSerialization::serialize(requireLayer(), 0));
    } else if (isSet(INFLUENCE_INFO)) {
        const MObject skinCluster = vmSkinLayerDataNode::findCandidateSkinCluster(selection, 1);
        if (skinCluster.isNull()) {
            refuse("no skin cluster found for the selection");
        }
        std::vector<SkinClusterInfo::Influence> influences;
        SkinClusterInfo(skinCluster).listInfluences(influences);
        setResult(JsonSerialization::serialize(influences));
    } else if (isSet(SKIN_CLUSTER_WRITE_MODE)) {
        setResult(requireManager().getFlattener().writesViaPlugs() ? "plug" : "skinClusterFn");
    } else if (isSet(LAYER_DATA_ATTACH)) {
        // Asks whether a manager was detected, so its absence is a valid answer, false, and
        // requireManager must not be used here.
        setResult(layerManager != nullptr);
    } else if (isSet(LAYER_DATA_NODE)) {
        MObject first;
        vmSkinLayerDataNode* node = nullptr;
        // Only the first selected item is examined, and the length is tested before it is read. An
        // empty selection and an item of another kind both leave the node null and end in the same
        // error below.
        if (selection.length() > 0 && selection.getDependNode(0, first)) {
            node = vmSkinLayerDataNode::getNodeFromObject(first);
        }
        if (node == nullptr) {
            throwStatusException("no layer data node found for the selection", MStatus::kFailure);
        }
        setResult(node->name());
    } else if (isSet(CURRENT_LAYER)) {
        const SkinLayer* current = requireManager().getCurrentLayer();
        // Having no current layer is a normal state, reported by the reserved id so that scripts
        // get a number in both cases.
        setResult(current != nullptr ? current->getId() : SkinLayer::UNDEFINED_LAYER_ID);
    } else if (isSet(USED_INFLUENCES)) {
        MIntArray used;
        requireLayer().influenceWeightList.enumerateUsedInfluences(
            [&used](unsigned int logical) { used.append(static_cast<int>(logical)); });
        setResult(used);
    } else if (isSet(VERTEX_WEIGHTS) && isSet(PAINT_TARGET)) {
        // Weights are returned only when the paint target is given as well. With the weights flag
        // alone this branch is passed over, and the call is refused at the end unless a later
        // query flag matches.
        SkinLayer& layer = requireLayer();
        queryVertexWeights(layer,
                           SkinLayerCmd::parsePaintTarget(stringArgument(PAINT_TARGET).str(), PAINT_TARGET));
    } else if (isSet(HAS_PAINT_TARGET)) {
        SkinLayer& layer = requireLayer();
        requireFlag(PAINT_TARGET, "-hasPaintTarget needs the paint target (-paintTarget) to look for");
        queryHasPaintTarget(layer,
                            SkinLayerCmd::parsePaintTarget(stringArgument(PAINT_TARGET).str(), PAINT_TARGET));
    } else if (isSet(LAYER_DATA_ATTACH_TARGET)) {
        clearResult();
        const MObject skinCluster = vmSkinLayerDataNode::findCandidateSkinCluster(selection, 1);
        // Unlike the influence listing above, which refuses when there is no skin cluster, this
        // query answers with an empty name, so a script can probe a selection without handling an
        // error.
        setResult(skinCluster.isNull() ? MString() : MFnDependencyNode(skinCluster).name());
    } else if (isSet(NUM_CHILDREN)) {
        // The cast selects the integer overload of setResult; passing the size_t directly would be
        // ambiguous between the numeric overloads.
        setResult(static_cast<int>(requireLayer().getChildren().size()));
    } else if (isSet(VERTEX_COUNT)) {
        setResult(static_cast<int>(requireManager().getMeshVertCount()));
    } else if (isSet(INFLUENCE_LIMIT_PER_VERTEX)) {
        setResult(static_cast<int>(requireManager().getInfluenceLimitPerVert()));
    } else if (isSet(PRUNE_WEIGHTS_FILTER_THRESHOLD)) {
        setResult(static_cast<double>(requireManager().getPruneWeightsFilterThreshold()));
    } else if (isSet(VERTEX_SELECTION_WEIGHTS)) {
        SkinLayerManager& manager = requireManager();
        SelectionWeight selectionWeight;
        if (!manager.getTargetMesh().isNull()) {
            selectionWeight.init(manager.getTargetMesh());
        }
        if (!selectionWeight.allVerts()) {
            MDoubleArray weights;
            selectionWeight.getWeights(weights);
            setResult(weights);
        }
    } else if (isSet(MIRROR_WIDTH)) {
        setResult(requireManager().getMirrorConfiguration().mirrorWidth);
    } else if (isSet(MIRROR_AXIS)) {
        setResult(MString(VelmoraGlobal::axisToString(requireManager().getMirrorConfiguration().mirrorAxis)));
    } else if (isSet(VERTEX_TRANSFER_MODE)) {
        setResult(MString(Transfer::str(requireManager().getMirrorConfiguration().vertexTransferMode)));
    } else if (isSet(MANUAL_INFLUENCE_MAPPINGS)) {
        queryManualInfluenceMappings();
    } else {
        refuse("nothing to query: give one of the command's query flags");
    }
}

void vmSkinLayerCmd::queryVertexWeights(SkinLayer& layer, int paintTarget) {
    // The array starts empty and stays so when the layer holds no data for the target, which lets
    // a caller tell missing weights from weights that are all zero. A target that is neither the
    // mask nor dual quaternion is taken as a logical influence index.
    MDoubleArray values;
    if (paintTarget == PAINT_TARGET_MASK) {
        if (layer.maskWeights.isInitialized()) {
            layer.maskWeights.getWeights(values);
        }
    } else if (paintTarget == PAINT_TARGET_DQ) {
        if (layer.dqWeights.isInitialized()) {
            layer.dqWeights.getWeights(values);
        }
    } else if (layer.influenceWeightList.hasLogicalInfluence(static_cast<unsigned int>(paintTarget))) {
        layer.influenceWeightList.getLogicalInfluenceWeights(static_cast<unsigned int>(paintTarget), values);
    }
    setResult(values);
}

void vmSkinLayerCmd::queryHasPaintTarget(SkinLayer& layer, int paintTarget) {
    // Dual-quaternion weights are painted only on layers without children, and only mean something when the
    // skin cluster blends linear and dual-quaternion skinning by them.
    if (paintTarget == PAINT_TARGET_DQ) {
        setResult(layer.getChildren().empty() && layer.getManager().isDqBlendMode());
        return;
    }
    setResult(true);
}

void vmSkinLayerCmd::queryManualInfluenceMappings() {
    // The pairs are flattened into one list, each influence followed by its partner: associations
    // 1 to 2 and 5 to 7 come back as 1, 2, 5, 7. A reader has to step through it two entries at a
    // time.
    MIntArray pairs;
    for (const auto& association : requireManager().getMirrorInfluenceAssociations()) {
        pairs.append(static_cast<int>(association.first));
        pairs.append(static_cast<int>(association.second));
    }
    setResult(pairs);
}

// ---- immediate settings ----

bool vmSkinLayerCmd::applyImmediateSetting() {
    // Returns true when the call is finished and false when run should go on to look for an
    // undoable change. What is applied here creates no change object, so Maya's undo does not
    // revert it.
    if (isSet(CONFIGURE_MIRROR_MAPPING) || isSet(MANUAL_INFLUENCE_MAPPINGS)) {
        SkinLayerManager& manager = requireManager();
        // Read before the mirror configuration changes, so that a refusal changes nothing.
        std::vector<unsigned int> associations;
        if (isSet(MANUAL_INFLUENCE_MAPPINGS)) {
            associations = SkinLayerCmd::parseIndexList(stringArgument(MANUAL_INFLUENCE_MAPPINGS),
                                                        MANUAL_INFLUENCE_MAPPINGS);
        }
        if (isSet(CONFIGURE_MIRROR_MAPPING)) {
            configureMirrorMapping();
        }
        if (isSet(MANUAL_INFLUENCE_MAPPINGS)) {
            setManualInfluenceMappings(manager, associations);
        }
        return true;
    }
    // Suspending or resuming goes together with whatever else the call asks for.
    if (isSet(SUSPEND_UPDATES)) {
        // There is no return after this, so a call can suspend updates and edit a layer together.
        // With no other flag, createUndoableBit returns null and the call ends there.
        suspendUpdates(boolArgument(SUSPEND_UPDATES));
    }
    if (isSet(WEIGHTS_BUFFER_SIZE)) {
        reserveWeightsBuffer();
        return true;
    }
    if (isSet(INDEXED_COLOR_INDEX)) {
        setPaletteColor();
        return true;
    }
    return false;
}

void vmSkinLayerCmd::configureMirrorMapping() {
    SkinLayerManager& manager = requireManager();
    Transfer::LocalMirrorConfiguration& configuration = manager.getMirrorConfiguration();

    // Everything is read and checked before anything changes, so a refused call changes nothing.
    Transfer::InfluencesMapping mapping;
    if (isSet(INFLUENCES_MAPPING)) {
        mapping =
            SkinLayerCmd::parseInfluencesMapping(stringArgument(INFLUENCES_MAPPING), INFLUENCES_MAPPING);
        // Mirroring maps influences within one skin cluster, so both ends of a pair are checked
        // against the same manager. A transfer checks each end against a different one.
        mapping.forEach([&](unsigned int from, unsigned int to) {
            requireInfluence(manager, from, INFLUENCES_MAPPING);
            requireInfluence(manager, to, INFLUENCES_MAPPING);
        });
    }
    // Starts from the stored width, so the variable holds a valid value even when the flag is
    // absent. A width of exactly 0 is accepted.
    double width = configuration.mirrorWidth;
    if (isSet(MIRROR_WIDTH)) {
        width = doubleArgument(MIRROR_WIDTH);
        if (width < 0.0) {
            refuse(flagText(MIRROR_WIDTH) + ": the seam width must be 0 or more, not " + numberText(width));
        }
    }

    if (isSet(MIRROR_AXIS)) {
        const VelmoraGlobal::Axis axis = SkinLayerCmd::parseMirrorAxis(stringArgument(MIRROR_AXIS));
        if (axis != configuration.mirrorAxis) {
            configuration.mirrorAxis = axis;
            // The vertex mapping depends on the axis, so a new axis makes the cached one stale.
            // Because of the comparison above, repeating the current axis keeps the cache and
            // sends no notification.
            configuration.vertexMapping.dropCache();
            manager.mirrorConfigurationChanged();
        }
    }
    if (isSet(VERTEX_TRANSFER_MODE)) {
        const Transfer::VertexMappingMode mode =
            Transfer::fromStr(stringArgument(VERTEX_TRANSFER_MODE).str());
        if (mode != configuration.vertexTransferMode) {
            configuration.vertexTransferMode = mode;
            // The transfer mode also decides how vertices are matched, so the cache is dropped
            // here too. The influence pairs and the seam width set below leave the vertex mapping
            // cached.
            configuration.vertexMapping.dropCache();
            manager.mirrorConfigurationChanged();
        }
    }
    if (isSet(INFLUENCES_MAPPING)) {
        // Replaces the whole mapping and does not merge: pairs from an earlier call that are not
        // repeated in this one are gone.
        configuration.influencesMapping = mapping;
        manager.mirrorConfigurationChanged();
    }
    if (isSet(MIRROR_WIDTH)) {
        configuration.mirrorWidth = width;
        manager.mirrorConfigurationChanged();
    }
}

void vmSkinLayerCmd::setManualInfluenceMappings(SkinLayerManager& manager,
                                                const std::vector<unsigned int>& associations) {
    MIntArray pairs;
    for (unsigned int index : associations) {
        pairs.append(static_cast<int>(index));
    }
    manager.setMirrorInfluenceAssociations(pairs);
}

void vmSkinLayerCmd::suspendUpdates(bool suspend) {
    // Suspension is counted, so nested scripts can each suspend and resume. Two suspends followed
    // by one resume leave the count at 1 and updates still suspended.
    FlattenerSuspendState& state = requireManager().getSuspendState();
    if (suspend) {
        state.addRef();
        return;
    }
    // A resume without a matching suspend is a mistake of the calling script (the count cannot go below 0):
    // it is refused, and nothing is flushed.
    if (state.getRefCount() == 0) {
        refuse("-suspendUpdates false: updates are not suspended, there is nothing to resume");
    }
    state.removeRef();
}

void vmSkinLayerCmd::reserveWeightsBuffer() {
    SkinLayerManager& manager = requireManager();
    InfluenceWeightsMap& weights = requireLayer().influenceWeightList;
    const int count = intArgument(WEIGHTS_BUFFER_SIZE);
    // A column per influence is all a layer can use: a larger count would only reserve memory, up to
    // gigabytes for a mistyped number.
    if (count < 0) {
        refuse(flagText(WEIGHTS_BUFFER_SIZE) + ": the column count must be 0 or more, not " +
               std::to_string(count));
    }
    const unsigned int influences = influenceCount(manager);
    // The limit is the larger of the skin cluster's influence count and the layer's present column
    // count, so a layer that already holds more columns than the cluster has influences can still
    // ask for its own size. The cast is valid because negative counts were refused above.
    if (static_cast<unsigned int>(count) > std::max(influences, weights.getNumInfluences())) {
        refuse(flagText(WEIGHTS_BUFFER_SIZE) + ": " + std::to_string(count) +
               " columns cannot be reserved; the skin cluster has " + std::to_string(influences) +
               " influences");
    }
    if (weights.getNumVerts() == 0) {
        refuse(flagText(WEIGHTS_BUFFER_SIZE) + ": the layer has no vertices to reserve columns for");
    }
    // A request below the present column count succeeds and does nothing. With 40 influences and
    // 10 columns in use, 60 is refused, 30 reserves memory and 5 leaves the layer as it is.
    if (static_cast<unsigned int>(count) >= weights.getNumInfluences()) {
        weights.reserveInfluenceMappingMemory(static_cast<unsigned int>(count), true);
    }
}

void vmSkinLayerCmd::setPaletteColor() {
    // The palette is reached through a static call and does not belong to a layer stack, so no
    // manager is required and the call works with nothing selected.
    const MColor color = SkinLayerCmd::parseColor(
        isSet(INDEXED_COLOR_VALUE) ? stringArgument(INDEXED_COLOR_VALUE) : MString());
    SkinLayerPaintGlobals::setPaletteColor(intArgument(INDEXED_COLOR_INDEX), color);
}

// ---- the undoable change ----

std::unique_ptr<SkinLayerChange> vmSkinLayerCmd::createUndoableBit() {
    using namespace SkinLayerChanges;
    // The order of the tests decides what a flag means when several are given. Adding a layer
    // comes before the parent test because it takes the parent as an argument; weights and
    // clipboard come before the paint target for the same reason, and the mirror effect before the
    // mirror flags. Moving a branch can turn an argument into an operation of its own.
    const bool editMode = arguments->isEdit();

    if (isSet(ADD_LAYER)) {
        return addLayerChange();
    }
    if (isSet(PARENT)) {
        return changeParentChange();
    }
    if (isSet(REMOVE_LAYER)) {
        requireManager();
        return removeLayer(&requireLayer());
    }
    if (editMode && isSet(NAME)) {
        SkinLayer& layer = requireLayer();
        return changeLayerName(layer, stringArgument(NAME).str());
    }
    if (editMode && isSet(OPACITY)) {
        SkinLayer& layer = requireLayer();
        const double opacity = doubleArgument(OPACITY);
        // Both ends are allowed: 0 and 1 pass, 1.01 is refused. The test runs on the double,
        // before the value is narrowed to float.
        if (opacity < 0.0 || opacity > 1.0) {
            refuse(flagText(OPACITY) + ": the opacity must be from 0 to 1, not " + numberText(opacity));
        }
        return changeLayerOpacity(layer, static_cast<float>(opacity));
    }
    if (editMode && isSet(ENABLED)) {
        SkinLayer& layer = requireLayer();
        return changeLayerEnabled(layer, boolArgument(ENABLED));
    }
    if (isSet(CURRENT_LAYER)) {
        return currentLayerChange();
    }
    if (isSet(VERTEX_WEIGHTS)) {
        return setWeightsChange();
    }
    if (isSet(CREATE_WEIGHTS_SNAPSHOT)) {
        return createLayerWeightsSnapshot(requireLayer());
    }
    if (isSet(CLIPBOARD)) {
        return clipboardChange();
    }
    if (isSet(PAINT_TARGET)) {
        SkinLayerManager& manager = requireManager();
        SkinLayer& layer = requireLayerOrCurrent();
        // Reached only when neither weights nor clipboard claimed the paint target. Here the flag
        // itself is the operation, and it applies to the current layer if no layer id is given.
        return std::make_unique<ChangeCurrentInfluence>(layer, requireEditablePaintTarget(manager));
    }
    if (isSet(LAYER_DATA_ATTACH)) {
        // No manager is required, since the purpose is to attach layer data to a selection that
        // may not have any yet.
        const MObject skinCluster = vmSkinLayerDataNode::findCandidateSkinCluster(selection, 1);
        if (skinCluster.isNull()) {
            refuse("could not attached skin cluster to selection");
        }
        return attachData(skinCluster);
    }
    if (isSet(CONFIGURE_MIRROR_EFFECT)) {
        return mirrorEffectChange();
    }
    if (isSet(MIRROR_LAYER_WEIGHTS) || isSet(MIRROR_LAYER_MASK) || isSet(MIRROR_LAYER_DQ)) {
        // The presence of a flag leads here, whatever its value. A call with weights true and mask
        // false mirrors the weights only, because the values are read when the options are filled.
        return mirrorLayerChange();
    }
    if (isSet(TRANSPARENCY_TO_MASK)) {
        return std::make_unique<TransparencyToMask>(requireLayer());
    }
    if (isSet(MASK_TO_TRANSPARENCY)) {
        return std::make_unique<MaskToTransparency>(requireLayer());
    }
    if (isSet(LAYER_INDEX)) {
        requireManager();
        SkinLayer* layer = getOptionalLayer();
        if (layer == nullptr) {
            refuse("no layer specified");
        }
        return changeLayerIndex(*layer, intArgument(LAYER_INDEX));
    }
    if (isSet(INFLUENCE_LIMIT_PER_VERTEX)) {
        requireManager();
        const int limit = intArgument(INFLUENCE_LIMIT_PER_VERTEX);
        if (limit < 0) {
            refuse(flagText(INFLUENCE_LIMIT_PER_VERTEX) + ": the limit must be 0 (no limit) or more, not " +
                   std::to_string(limit));
        }
        return std::make_unique<SetMaxInfluencesPerVert>(static_cast<unsigned int>(limit));
    }
    if (isSet(PRUNE_WEIGHTS_FILTER_THRESHOLD)) {
        requireManager();
        const double threshold = doubleArgument(PRUNE_WEIGHTS_FILTER_THRESHOLD);
        if (threshold < 0.0 || threshold > 1.0) {
            refuse(flagText(PRUNE_WEIGHTS_FILTER_THRESHOLD) + ": the threshold must be from 0 to 1, not " +
                   numberText(threshold));
        }
        return std::make_unique<SetPruneFilterValue>(static_cast<float>(threshold));
    }
    if (isSet(TRANSFER_SKIN_DATA)) {
        return transferChange();
    }
    if (editMode && isSet(LAYER_MERGE_DOWN)) {
        return std::make_unique<MergeLayerChange>(requireLayer());
    }
    if (editMode && (isSet(PRUNE_WEIGHTS) || isSet(PRUNE_MASK))) {
        return pruneChange();
    }
    // Reached only after every branch above has declined. A name given together with a new layer
    // was already used there and is not refused.
    refuseEditModeFlagsOutsideEditMode();
    return nullptr;
}

std::unique_ptr<SkinLayerChange> vmSkinLayerCmd::addLayerChange() {
    SkinLayerManager& manager = requireManager();
    // The name is demanded before the parent is looked up, so a call without it fails before any
    // change object exists.
    requireFlag(NAME, "layer name is required when adding layer");
    // A "-parent" that names no layer adds the layer at the top level.
    SkinLayer* parent = isSet(PARENT) ? optionalLayerFromArg(PARENT) : nullptr;
    if (parent == nullptr) {
        parent = manager.getRootLayer();
    }
    return SkinLayerChanges::addLayer(stringArgument(NAME).str(), parent,
                                      flagArgumentOrDefault(FORCE_EMPTY, false));
}

std::unique_ptr<SkinLayerChange> vmSkinLayerCmd::changeParentChange() {
    SkinLayerManager& manager = requireManager();
    // The root needs its own comparison below because optionalLayerFromArg returns null for it, as
    // it does for unknown ids.
    SkinLayer& layer = requireLayer();
    // Parent 0 is the root: the layer moves to the top level.
    SkinLayer* parent = intArgument(PARENT) == manager.getRootLayer()->getId() ? manager.getRootLayer()
                                                                               : optionalLayerFromArg(PARENT);
    if (parent == nullptr) {
        refuse("no parent under given ID");
    }
    // Refused here, before the change switches the new parent's paint target.
    if (parent == &layer || parent->hasParent(&layer)) {
        // If A contains B, moving A under B would cut both off from the root and make them each
        // other's ancestor. Moving a layer under itself is refused by the same test.
        refuse("Can't create circular dependency");
    }
    return SkinLayerChanges::changeLayerParent(layer, *parent);
}

std::unique_ptr<SkinLayerChange> vmSkinLayerCmd::currentLayerChange() {
    SkinLayerManager& manager = requireManager();
    // The root's id clears the current layer.
    if (intArgument(CURRENT_LAYER) == manager.getRootLayer()->getId()) {
        // Null is passed on purpose and stands for no current layer; an id that matches no layer
        // is refused below instead of clearing it.
        return SkinLayerChanges::changeCurrentLayer(nullptr);
    }
    SkinLayer* layer = optionalLayerFromArg(CURRENT_LAYER);
    if (layer == nullptr) {
        refuse("no layer under given ID");
    }
    return SkinLayerChanges::changeCurrentLayer(layer);
}

std::unique_ptr<SkinLayerChange> vmSkinLayerCmd::setWeightsChange() {
    SkinLayerManager& manager = requireManager();
    SkinLayer& layer = requireLayer();
    requireFlag(PAINT_TARGET, "-vertexWeights needs the paint target (-paintTarget) the weights are for");
    // The target is checked against the skin cluster before the list of weights is parsed, so a
    // wrong influence index is reported first.
    const int target = requireEditablePaintTarget(manager);
    const MDoubleArray weights = SkinLayerCmd::parseWeights(stringArgument(VERTEX_WEIGHTS), VERTEX_WEIGHTS);
    return SkinLayerChanges::setLayerWeights(layer, weights, target);
}

std::unique_ptr<SkinLayerChange> vmSkinLayerCmd::clipboardChange() {
    SkinLayerManager& manager = requireManager();
    SkinLayer& layer = requireLayer();
    const std::string operation = stringArgument(CLIPBOARD).str();
    if (operation == "copy" || operation == "cut") {
        const std::vector<int> targets = SkinLayerCmd::parsePaintTargets(
            isSet(PAINT_TARGET) ? stringArgument(PAINT_TARGET) : MString(), PAINT_TARGET);
        if (targets.empty()) {
            refuse("no targets");
        }
        // Negative targets, such as the mask, are not influences and have no index to look up. One
        // unknown influence refuses the whole operation before anything is copied or cut.
        for (int target : targets) {
            if (target >= 0) {
                requireInfluence(manager, static_cast<unsigned int>(target), PAINT_TARGET);
            }
        }
        return SkinLayerChanges::cutCopyLayerWeights(layer, targets, operation == "cut");
    }
    // The initial value is only a placeholder for the output parameter: when the word is not
    // recognised the call is refused, so it is not used as a fallback.
    VelmoraClipboard::PasteOperation paste = VelmoraClipboard::pasteReplace;
    if (!VelmoraClipboard::pasteOperationFromWord(operation, paste)) {
        refuse("invalid clipboard operation");
    }
    return SkinLayerChanges::pasteLayerWeights(layer, paste);
}

std::unique_ptr<SkinLayerChange> vmSkinLayerCmd::mirrorEffectChange() {
    SkinLayer& layer = requireLayer();
    // Starts from the layer's present options, so flags that are not given keep their setting. If
    // the mask is mirrored now and the call only turns weights off, the mask stays mirrored.
    Transfer::MirrorOptions options = layer.getEffects().mirrorOptions;
    options.mirrorMask = flagArgumentOrDefault(MIRROR_LAYER_MASK, options.mirrorMask);
    options.mirrorDq = flagArgumentOrDefault(MIRROR_LAYER_DQ, options.mirrorDq);
    options.mirrorWeights = flagArgumentOrDefault(MIRROR_LAYER_WEIGHTS, options.mirrorWeights);
    return SkinLayerChanges::setLayerMirrorEffectOptions(layer, options);
}

std::unique_ptr<SkinLayerChange> vmSkinLayerCmd::mirrorLayerChange() {
    requireManager();
    if (isSet(MIRROR_WIDTH)) {
        refuse("Mirror width has to be preconfigured via separate call");
    }
    SkinLayer& layer = requireLayerOrCurrent();
    // In contrast to the mirror effect, this starts from fresh options and turns off every kind of
    // data the call does not name, so stored effect settings do not leak into a single mirror
    // operation.
    Transfer::MirrorOptions options;
    options.mirrorWeights = flagArgumentOrDefault(MIRROR_LAYER_WEIGHTS, false);
    options.mirrorMask = flagArgumentOrDefault(MIRROR_LAYER_MASK, false);
    options.mirrorDq = flagArgumentOrDefault(MIRROR_LAYER_DQ, false);
    if (isSet(MIRROR_DIRECTION)) {
        // The clamp comes before the cast to int because larger unsigned values would turn
        // negative: 4294967295 would become -1, but arrives as 2147483647.
        options.direction = Transfer::MirrorOptions::directionFromCommandValue(static_cast<int>(
            std::min(unsignedArgument(MIRROR_DIRECTION), static_cast<unsigned int>(INT_MAX))));
    }
    return SkinLayerChanges::mirrorLayer(layer, options);
}

std::unique_ptr<SkinLayerChange> vmSkinLayerCmd::transferChange() {
    SkinLayerManager& source = requireManager();
    // Both stacks go through the edit check, so source and target must each be bound to a skin
    // cluster. The comparison below is by address and catches one manager being used in both
    // roles.
    SkinLayerManager& target = requireSecondManager();
    if (&source == &target) {
        throwStatusException("cannot transfer onto self", MStatus::kFailure);
    }
    auto transfer = std::make_unique<SkinLayerChanges::TransferWeightsChange>();
    transfer->targetManager = &target;
    if (isSet(VERTEX_TRANSFER_MODE)) {
        transfer->vertexTransferMode = Transfer::fromStr(stringArgument(VERTEX_TRANSFER_MODE).str());
    }
    // Without pairs the change matches influences by node.
    if (isSet(INFLUENCES_MAPPING)) {
        transfer->influencesMapping =
            SkinLayerCmd::parseInfluencesMapping(stringArgument(INFLUENCES_MAPPING), INFLUENCES_MAPPING);
        // The first index of a pair belongs to the source skin cluster and the second to the
        // target, so each is looked up in its own. The same number can be valid in one and unknown
        // in the other.
        transfer->influencesMapping.forEach([&](unsigned int from, unsigned int to) {
            requireInfluence(source, from, INFLUENCES_MAPPING);
            requireInfluence(target, to, INFLUENCES_MAPPING);
        });
    }
    return transfer;
}

std::unique_ptr<SkinLayerChange> vmSkinLayerCmd::pruneChange() {
    requireManager();
    requireFlag(PRUNE_WEIGHTS_THRESHOLD, "prune threshold is required");
    SkinLayer& layer = requireLayer();
    const double threshold = doubleArgument(PRUNE_WEIGHTS_THRESHOLD);
    if (threshold < 0.0 || threshold > 1.0) {
        refuse(flagText(PRUNE_WEIGHTS_THRESHOLD) + ": the threshold must be from 0 to 1, not " +
               numberText(threshold));
    }
    auto prune = std::make_unique<SkinLayerChanges::PruneWeightsChange>(layer);
    // Weights and mask can be pruned in one call with the same threshold. At least one of the two
    // is set here, since createUndoableBit tests for that before calling.
    prune->pruneWeights = isSet(PRUNE_WEIGHTS);
    prune->pruneMask = isSet(PRUNE_MASK);
    prune->threshold = static_cast<float>(threshold);
    return prune;
}

// Flags that act only in edit mode would otherwise be ignored without a word.
void vmSkinLayerCmd::refuseEditModeFlagsOutsideEditMode() const {
    if (arguments->isEdit()) {
        return;
    }
    for (const char* flag : {NAME, OPACITY, ENABLED, LAYER_MERGE_DOWN, PRUNE_WEIGHTS, PRUNE_MASK}) {
        if (isSet(flag)) {
            refuse(flagText(flag) + " changes a layer only in edit mode (-edit)");
        }
    }
}

// ---- argument checks ----

bool vmSkinLayerCmd::isSet(const char* flag) const {
    return arguments->isFlagSet(flag);
}

SkinLayerManager& vmSkinLayerCmd::requireManager() const {
    // Every access to the primary manager that needs one should come through here, because this is
    // where both the missing manager and the unbound stack are caught. The same call is lenient
    // for queries and strict otherwise.
    if (layerManager == nullptr) {
        throwStatusException("no layer info detected", MStatus::kFailure);
    }
    requireEditableIfEditing(*layerManager);
    return *layerManager;
}

SkinLayerManager& vmSkinLayerCmd::requireSecondManager() const {
    if (secondManager == nullptr) {
        throwStatusException("no second mesh detected", MStatus::kFailure);
    }
    requireEditableIfEditing(*secondManager);
    return *secondManager;
}

void vmSkinLayerCmd::requireEditableIfEditing(const SkinLayerManager& manager) const {
    // A stack that could not be bound (its mesh's vertex count changed since it was saved) keeps its stored
    // layers unread and writes them back unchanged; an edit would replace them with the edited stack and
    // could not reach the skin cluster anyway. It can still be queried.
    if (!arguments->isQuery() && !manager.hasSkinCluster()) {
        throwStatusException(
            "the layer stack is not bound to its skin cluster (its mesh may have changed since "
            "it was saved), so it cannot be edited",
            MStatus::kFailure);
    }
}

void vmSkinLayerCmd::requireFlag(const char* flag, const char* message) const {
    if (!isSet(flag)) {
        refuse(message);
    }
}

SkinLayer* vmSkinLayerCmd::getOptionalLayer() const {
    // Null has two causes, no layer id given or an id that matches no layer in the tree. A caller
    // that must tell them apart, as requireLayerOrCurrent does, tests the flag itself.
    return isSet(LAYER_ID) ? optionalLayerFromArg(LAYER_ID) : nullptr;
}

SkinLayer* vmSkinLayerCmd::optionalLayerFromArg(const char* flag) const {
    const SkinLayerManager& manager = requireManager();
    SkinLayer* layer = manager.getLayerByID(intArgument(flag));
    // Only layers of the tree: the root is no user layer, and a removed or detached layer is not
    // there for the user.
    return layer != nullptr && layer->hasParent(manager.getRootLayer()) ? layer : nullptr;
}

SkinLayer& vmSkinLayerCmd::requireLayer() const {
    // Called for its checks alone, so that a missing manager is reported as such and not as an
    // unavailable layer when no layer id was given.
    requireManager();
    SkinLayer* layer = getOptionalLayer();
    if (layer == nullptr) {
        refuse("target layer is not available");
    }
    return *layer;
}

SkinLayer& vmSkinLayerCmd::requireLayerOrCurrent() const {
    SkinLayerManager& manager = requireManager();
    // A "-layerId" that names no layer is a mistake, not a request for the current layer.
    SkinLayer* layer = isSet(LAYER_ID) ? getOptionalLayer() : manager.getCurrentLayer();
    if (layer == nullptr) {
        refuse("target layer is not available");
    }
    return *layer;
}

int vmSkinLayerCmd::requireEditablePaintTarget(const SkinLayerManager& manager) const {
    const int target = SkinLayerCmd::parsePaintTarget(stringArgument(PAINT_TARGET).str(), PAINT_TARGET);
    // Only influence targets are checked; the mask and dual-quaternion targets are negative and do
    // not refer to a skin cluster element.
    if (target >= 0) {
        requireInfluence(manager, static_cast<unsigned int>(target), PAINT_TARGET);
    }
    return target;
}

void vmSkinLayerCmd::requireInfluence(const SkinLayerManager& manager, unsigned int logicalIndex,
                                      const char* flag) {
    // Tested first because the lookup below needs a skin cluster object to search.
    if (!manager.hasSkinCluster()) {
        refuse(flagText(flag) + ": the layer stack is not bound to a skin cluster, so it has no influence " +
               std::to_string(logicalIndex));
    }
    if (logicalIndex > static_cast<unsigned int>(INT_MAX) ||
        !SkinLayerChanges::skinClusterHasLogicalInfluence(manager.getSkinCluster(),
                                                          static_cast<int>(logicalIndex))) {
        // Indices above INT_MAX are turned away before the lookup casts them to int, where
        // 4294967295 would become -1 and search for a different index.
        refuse(flagText(flag) + ": the skin cluster has no influence " + std::to_string(logicalIndex));
    }
}

// ---- typed arguments ----

bool vmSkinLayerCmd::boolArgument(const char* flag) const {
    // This and the readers below fetch argument 0, the first one of the flag. The initial value is
    // no default: if reading fails, the status check raises an error that names the flag. Use
    // flagArgumentOrDefault where the flag may be absent.
    bool value = false;
    CHECK_STATUS(MString("cannot read the argument of ") + longFlagName(flag),
                 arguments->getFlagArgument(flag, 0, value));
    return value;
}

int vmSkinLayerCmd::intArgument(const char* flag) const {
    int value = 0;
    CHECK_STATUS(MString("cannot read the argument of ") + longFlagName(flag),
                 arguments->getFlagArgument(flag, 0, value));
    return value;
}

unsigned int vmSkinLayerCmd::unsignedArgument(const char* flag) const {
    unsigned int value = 0;
    CHECK_STATUS(MString("cannot read the argument of ") + longFlagName(flag),
                 arguments->getFlagArgument(flag, 0, value));
    return value;
}

double vmSkinLayerCmd::doubleArgument(const char* flag) const {
    double value = 0.0;
    CHECK_STATUS(MString("cannot read the argument of ") + longFlagName(flag),
                 arguments->getFlagArgument(flag, 0, value));
    return value;
}

MString vmSkinLayerCmd::stringArgument(const char* flag) const {
    MString value;
    CHECK_STATUS(MString("cannot read the argument of ") + longFlagName(flag),
                 arguments->getFlagArgument(flag, 0, value));
    return value;
}

bool vmSkinLayerCmd::flagArgumentOrDefault(const char* flag, bool defaultValue) const {
    // The default applies only when the flag is missing. A flag given as false returns false even
    // if the default is true, which is how a caller turns undo off.
    return isSet(flag) ? boolArgument(flag) : defaultValue;
}
