// The function set of a plug-in module, used in its initializePlugin / uninitializePlugin on the
// MObject the host passes in. Everything registered through it is recorded against the plug-in, so
// that unloading can check the plug-in took it all away again.
#pragma once

#include <maya/MFnBase.h>
#include <maya/MPxData.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>
#include <maya/MTypeId.h>
#include <maya/MTypes.h>

class HOSTAPI_EXPORT MFnPlugin : public MFnBase {
public:
    MFnPlugin() = default;
    // The vendor and versions are taken while the plug-in is being initialized; later function sets
    // (in uninitializePlugin) leave them as they were.
    explicit MFnPlugin(MObject& plugin, const char* vendor = "Unknown", const char* version = "Unknown",
                       const char* requiredApiVersion = "Any", MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kPlugin; }

    MStatus registerCommand(const MString& commandName, MCreatorFunction creator,
                            MCreateSyntaxFunction syntaxCreator = nullptr);
    MStatus deregisterCommand(const MString& commandName);

    // The context command makes the tool context (an MPxContextCommand); the tool command is an
    // ordinary command that the context runs.
    MStatus registerContextCommand(const MString& commandName, MCreatorFunction creator,
                                   const MString& toolCommandName = MString(),
                                   MCreatorFunction toolCommandCreator = nullptr,
                                   MCreateSyntaxFunction toolCommandSyntax = nullptr);
    MStatus deregisterContextCommand(const MString& commandName, const MString& toolCommandName = MString());

    MStatus registerNode(const MString& typeName, const MTypeId& typeId, MCreatorFunction creator,
                         MInitializeFunction initialize, MPxNode::Type type = MPxNode::kDependNode,
                         const MString* classification = nullptr);
    // A surface shape with the class that draws it in the viewport.
    MStatus registerShape(const MString& typeName, const MTypeId& typeId, MCreatorFunction creator,
                          MInitializeFunction initialize, MCreatorFunction uiCreator,
                          const MString* classification = nullptr);
    // Node types and shapes.
    MStatus deregisterNode(const MTypeId& typeId);

    MStatus registerData(const MString& typeName, const MTypeId& typeId, MCreatorFunction creator,
                         MPxData::Type type = MPxData::kData);
    MStatus deregisterData(const MTypeId& typeId);

    MString name(MStatus* status = nullptr) const;
    MString vendor(MStatus* status = nullptr) const;
    MString version(MStatus* status = nullptr) const;
    MString apiVersion(MStatus* status = nullptr) const;
    // The directory the module was loaded from.
    MString loadPath(MStatus* status = nullptr) const;
};
