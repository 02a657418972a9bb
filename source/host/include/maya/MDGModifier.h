// Records changes to the dependency graph (create, rename, connect, set, delete) and applies them
// with doIt. undoIt restores the scene exactly as it was (the same node objects come back); doIt after
// undoIt applies the same changes again. Operations added after a doIt run at the next doIt. When an
// operation fails, doIt rolls back what that call had applied and reports the failure.
#pragma once

#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MTypes.h>

#include <functional>
#include <memory>

namespace host {
class Journal;
}

class HOSTAPI_EXPORT MDGModifier {
public:
    MDGModifier();
    virtual ~MDGModifier();
    MDGModifier(const MDGModifier&) = delete;
    MDGModifier& operator=(const MDGModifier&) = delete;

    // The node object exists at once (its name is made unique when doIt adds it to the scene).
    MObject createNode(const MString& typeName, MStatus* status = nullptr);
    MObject createNode(const MTypeId& typeId, MStatus* status = nullptr);
    MStatus deleteNode(const MObject& node);
    MStatus renameNode(const MObject& node, const MString& newName);
    MStatus connect(const MPlug& source, const MPlug& destination);
    MStatus connect(const MObject& sourceNode, const MObject& sourceAttribute, const MObject& destinationNode,
                    const MObject& destinationAttribute);
    MStatus disconnect(const MPlug& source, const MPlug& destination);
    MStatus disconnect(const MObject& sourceNode, const MObject& sourceAttribute,
                       const MObject& destinationNode, const MObject& destinationAttribute);
    MStatus newPlugValue(const MPlug& plug, const MObject& value);
    MStatus newPlugValueBool(const MPlug& plug, bool value);
    MStatus newPlugValueInt(const MPlug& plug, int value);
    MStatus newPlugValueShort(const MPlug& plug, short value);
    MStatus newPlugValueFloat(const MPlug& plug, float value);
    MStatus newPlugValueDouble(const MPlug& plug, double value);
    MStatus newPlugValueString(const MPlug& plug, const MString& value);

    MStatus doIt();
    MStatus undoIt();

    // Host side: an operation that applies its changes through the scene, recording them in the journal.
    using Operation = std::function<MStatus(host::Journal& journal)>;
    MStatus addOperation(Operation operation);

protected:
    // A node object of a registered type, not yet in the scene (null, with the error logged, if unknown).
    static MObject makeNode(const MString* typeName, const MTypeId* typeId, MStatus* status);

private:
    struct State;
    std::unique_ptr<State> state_;
};
