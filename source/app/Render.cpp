/*
 * Opens a scene in a fresh Session, picks the mesh to show, then builds one script that selects
 * it, sets its layer and paint target, enters the paint context and takes a viewport snapshot.
 * Without a requested mesh, the scene's nodes are searched for layer data connected to a skin
 * cluster. Each stage needs the one before it, so a failure returns 1 at once.
 */
#include "Render.h"

#include "Output.h"
#include "Session.h"

#include <host/graph/Node.h>
#include <host/graph/Scene.h>
#include <host/values/NumberText.h>

#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnSkinCluster.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

namespace {

const char* const LAYER_DATA_TYPE = "vlm2SkinLayerData";

// The transform of the first mesh, in scene order, whose skin cluster carries a layer stack; "" when none.
std::string firstLayeredMesh() {
    const std::vector<std::shared_ptr<host::Node>> nodes = host::currentScene().nodes();
    for (const std::shared_ptr<host::Node>& node : nodes) {
        if (node->type().name != LAYER_DATA_TYPE) {
            continue;
        }
        MPlugArray plugs;
        MFnDependencyNode(node->object()).getConnections(plugs);
        for (unsigned int p = 0; p < plugs.length(); ++p) {
            MPlugArray sources;
            // Both directions are asked for, so the cluster is found whether it feeds the layer
            // node or is fed by it.
            plugs[p].connectedTo(sources, true, true);
            for (unsigned int s = 0; s < sources.length(); ++s) {
                MStatus status;
                // Attaching to a node that is not a skin cluster fails, so the status filters out
                // the other connections.
                const MFnSkinCluster cluster(sources[s].node(), &status);
                MDagPath shape;
                if (status && cluster.getPathAtIndex(0, shape)) {
                    // The cluster's output path ends at the shape; popping it leaves the
                    // transform.
                    shape.pop();
                    return shape.partialPathName().asChar();
                }
            }
        }
    }
    return std::string();
}

} // namespace

int renderJob(const CommandLine& commandLine) {
    const RenderRequest& request = commandLine.render;
    Output output(commandLine.json, std::cout, std::cerr, standardErrorIsTerminal());
    // Declared after the Output it refers to, so it is destroyed first.
    Session session(output);
    if (!session.loadPlugin(commandLine.pluginPath)) {
        return 1;
    }
    // Paths and names go into statements as quoted strings, so nothing in them can change what runs.
    if (!session.runText("file -f -o " + host::quoteString(request.scene) + ";", "render", false)) {
        return 1;
    }
    std::string mesh = request.mesh;
    if (mesh.empty()) {
        mesh = firstLayeredMesh();
        if (mesh.empty()) {
            std::cerr << "// Error: render: the scene has no mesh with a layer stack (attach one with vlm2Layers "
                         "-lda) //\n";
            return 1;
        }
    }
    const std::string quotedMesh = host::quoteString(mesh);
    std::string script = "select -r " + quotedMesh + ";\n";
    if (!request.layer.empty()) {
        script += "vlm2Layers -cl " + request.layer + " " + quotedMesh + ";\n";
    }
    if (!request.target.empty()) {
        // Layer 2 with target T gives "-id 2 -pt T"; without a layer, the -id flag is left out.
        const std::string layer = request.layer.empty() ? std::string() : "-id " + request.layer + " ";
        script += "vlm2Layers " + layer + "-pt " + request.target + " " + quotedMesh + ";\n";
    }
    script += "vlm2PaintSettingsCmd -wdm " + std::to_string(request.mode) + ";\n";
    script += "setToolTo `vlm2PaintContext`;\n";
    script += "viewport -size " + std::to_string(request.width) + " " + std::to_string(request.height) + " -fit;\n";
    script += "viewport -snapshot " + host::quoteString(request.out) + ";\n";
    // Leaves the paint context only after the snapshot, which needs its display mesh.
    script += "setToolTo selectSuperContext;\n";
    if (!session.runText(script, "render", false)) {
        return 1;
    }
    // In JSON mode standard output holds one object a line, so this plain line is left out.
    if (!commandLine.json) {
        std::cout << "Wrote " << request.out << " (" << mesh << ")\n";
    }
    return 0;
}

} // namespace velmora
