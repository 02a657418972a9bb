// vlm2Layers: the command through which the user interface drives a layer stack. It finds the stack from
// its objects (or the selection), then either answers a query, applies one of a few immediate settings
// (mirror configuration, manual influence associations, suspending updates, column reservation, the
// influence palette) or builds exactly one undoable change (SkinLayerChanges), executes it, and keeps it
// for the host's undo queue.
//
// Every failure is a StatusException caught in doIt/undoIt/redoIt: the host gets its status and the
// user its message; no argument can abort the host. Flags and their arguments: layersCommandArguments.h.
#pragma once

#include "core/SkinLayerChanges.h"

#include <maya/MArgDatabase.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <memory>
#include <vector>

class MArgList;
class SkinLayer;
class SkinLayerManager;

class vmSkinLayerCmd : public MPxCommand {
public:
    static const char* const COMMAND_NAME; // "vlm2Layers"

    static void* creator();
    static MSyntax syntaxCreator();

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    // True when this invocation built a change that stayed undoable.
    bool isUndoable() const override;

private:
    std::unique_ptr<SkinLayerChanges::SkinLayerChange> change;
    // The stack of the first of the first two objects that has one; not owned.
    SkinLayerManager* layerManager = nullptr;
    // The second object's stack, looked up only when the first has one ("-transferSkinData" target).
    SkinLayerManager* secondManager = nullptr;
    MSelectionList selection;
    // The parsed arguments; valid only while doIt runs.
    const MArgDatabase* arguments = nullptr;

    void run(const MArgList& args);
    void detectLayerManager();
    void handleQuery();
    bool applyImmediateSetting();
    std::unique_ptr<SkinLayerChanges::SkinLayerChange> createUndoableBit();

    // Queries.
    void queryVertexWeights(SkinLayer& layer, int paintTarget);
    void queryHasPaintTarget(SkinLayer& layer, int paintTarget);
    void queryManualInfluenceMappings();

    // Immediate settings.
    void configureMirrorMapping();
    // Pairs key, value, key, value ...; a trailing key without value is left out.
    static void setManualInfluenceMappings(SkinLayerManager& manager,
                                           const std::vector<unsigned int>& associations);
    void suspendUpdates(bool suspend);
    void reserveWeightsBuffer();
    void setPaletteColor();

    // Changes needing more than a lookup.
    std::unique_ptr<SkinLayerChanges::SkinLayerChange> addLayerChange();
    std::unique_ptr<SkinLayerChanges::SkinLayerChange> changeParentChange();
    std::unique_ptr<SkinLayerChanges::SkinLayerChange> currentLayerChange();
    std::unique_ptr<SkinLayerChanges::SkinLayerChange> setWeightsChange();
    std::unique_ptr<SkinLayerChanges::SkinLayerChange> clipboardChange();
    std::unique_ptr<SkinLayerChanges::SkinLayerChange> mirrorEffectChange();
    std::unique_ptr<SkinLayerChanges::SkinLayerChange> mirrorLayerChange();
    std::unique_ptr<SkinLayerChanges::SkinLayerChange> transferChange();
    std::unique_ptr<SkinLayerChanges::SkinLayerChange> pruneChange();
    void refuseEditModeFlagsOutsideEditMode() const;

    // Argument checks; each throws StatusException (see the messages in the .cpp).
    bool isSet(const char* flag) const;
    // The stack found; for an edit, bound to its skin cluster.
    SkinLayerManager& requireManager() const;
    SkinLayerManager& requireSecondManager() const;
    // Edits need a stack bound to its skin cluster; queries take any.
    void requireEditableIfEditing(const SkinLayerManager& manager) const;
    void requireFlag(const char* flag, const char* message) const;
    // The "-id" layer, or null when "-id" is absent or names no layer of the tree (the root, a removed or
    // detached layer).
    SkinLayer* getOptionalLayer() const;
    // The layer of the tree whose id the flag gives, or null.
    SkinLayer* optionalLayerFromArg(const char* flag) const;
    SkinLayer& requireLayer() const;
    // The "-id" layer, else the stack's current layer.
    SkinLayer& requireLayerOrCurrent() const;
    // "-pt" read as one paint target that the stack can edit: "mask", "dq" or an influence of its skin
    // cluster.
    int requireEditablePaintTarget(const SkinLayerManager& manager) const;
    // The skin cluster of the stack must have this logical influence.
    static void requireInfluence(const SkinLayerManager& manager, unsigned int logicalIndex,
                                 const char* flag);

    // Typed flag arguments (the flag must be set).
    bool boolArgument(const char* flag) const;
    int intArgument(const char* flag) const;
    unsigned int unsignedArgument(const char* flag) const;
    double doubleArgument(const char* flag) const;
    MString stringArgument(const char* flag) const;
    bool flagArgumentOrDefault(const char* flag, bool defaultValue) const;
};
