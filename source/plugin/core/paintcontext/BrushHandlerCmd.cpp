/*
 * Drives a brush stroke through a Maya command whose separate invocations begin, stamp and end it.
 * The stroke lives in a function-local static and so outlasts each invocation. The beginning
 * invocation creates the neighbour cloud and the undo record and shares both with the static;
 * later stamps write into that same record, so undoing the beginning invocation takes back the
 * whole stroke. A stamp is accepted only while a stroke is in progress on the same layer stack and
 * its layer is still there.
 */
#include "core/paintcontext/BrushHandlerCmd.h"

#include "core/SelectionWeight.h"
#include "core/SkinLayerManager.h"
#include "core/SkinLayerUndoRedo.h"
#include "core/StatusException.h"
#include "core/entryPoint.h"
#include "core/paintcontext/BrushHandler.h"
#include "core/paintcontext/PaintSettings.h"
#include "core/paintcontext/SurfaceNeighbourPointCloud.h"

#include <maya/MArgDatabase.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>

#include <cerrno>
#include <cstdlib>
#include <type_traits>

const char* const BrushHandlerCmd::COMMAND_NAME = "vlm2BrushHandlerCmd";

namespace {

const char* const BEGIN_STROKE = "-bst";
const char* const END_STROKE = "-est";
const char* const STAMP = "-stm";
const char* const VERTS = "-vts";

// The stroke in progress: the handler every invocation uses, and what it points into that the
// invocations own. The cloud and the undo record stay here until the next -beginStroke, even when the
// host drops the invocation that began the stroke (undo switched off).
struct SharedStroke {
    BrushHandler handler;
    std::shared_ptr<SurfaceNeighbourPointCloud> cloud;
    std::shared_ptr<LayerWeightsChange> change;
    // Separate from the handler's own validity: a stroke that cannot paint is still in progress,
    // so its stamps do nothing instead of failing.
    bool inProgress = false;
};

SharedStroke& shared() {
    static SharedStroke stroke;
    return stroke;
}

// Throws rather than returning null, so callers can use the reference without a check.
SkinLayerManager& requireManager(const MSelectionList& objects) {
    SkinLayerManager* manager = SkinLayerManager::findManager(objects);
    if (manager == nullptr) {
        throwStatusException("no layer stack found for the given objects; name the skinned mesh",
                             MStatus::kFailure);
    }
    return *manager;
}

// Strips spaces and tabs only, so " 12 " becomes "12", while a line break stays in the text and is
// later refused as no digit.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

void* BrushHandlerCmd::creator() {
    return new BrushHandlerCmd();
}

MSyntax BrushHandlerCmd::syntaxCreator() {
    MSyntax syntax;
    // A minimum of zero objects lets -endStroke run without any. The current selection is not used
    // in their place, so -beginStroke and -stamp have to name the mesh or they fail in
    // requireManager.
    syntax.setObjectType(MSyntax::kSelectionList, 0);
    syntax.useSelectionAsDefault(false);
    syntax.addFlag(BEGIN_STROKE, "-beginStroke");
    syntax.addFlag(END_STROKE, "-endStroke");
    syntax.addFlag(STAMP, "-stamp");
    syntax.addFlag(VERTS, "-verts", MSyntax::kString);
    return syntax;
}

BrushHandler& BrushHandlerCmd::handler() {
    return shared().handler;
}

void BrushHandlerCmd::resetSharedStroke() {
    SharedStroke& stroke = shared();
    // The handler is replaced first, which drops its raw pointers before the cloud and record they
    // refer to are released. Invocations that share the record keep it for their undo.
    stroke.handler = BrushHandler();
    stroke.cloud.reset();
    stroke.change.reset();
    stroke.inProgress = false;
}

// Blank text gives an empty list, but a blank item among others is an error, so "3,,5" is refused.
// Order and duplicates are kept; the order matters because stamp centres the brush on the first
// entry.
std::vector<int32_t> BrushHandlerCmd::parseVertexList(const std::string& text, unsigned int vertexCount) {
    std::vector<int32_t> vertices;
    if (trimmed(text).empty()) {
        return vertices;
    }
    size_t begin = 0;
    // The <= catches a comma at the end: for "3," begin reaches 2, the text's size, and the empty
    // item there is refused. After the last real item begin is size + 1, which ends the loop.
    while (begin <= text.size()) {
        size_t end = text.find(',', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string part = trimmed(text.substr(begin, end - begin));
        const bool digitsOnly = !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
        // A leading minus is let through here so that "-4" is reported as outside the mesh rather
        // than as no index.
        if (!digitsOnly && !(part.size() > 1 && part[0] == '-' &&
                             part.find_first_not_of("0123456789", 1) == std::string::npos)) {
            throwStatusException("-verts: \"" + part + "\" is not a vertex index (write decimal integers "
                                 "separated by commas)",
                                 MStatus::kInvalidParameter);
        }
        // strtoll sets errno on overflow but does not clear it on success, so a leftover ERANGE
        // would make a good index fail.
        errno = 0;
        const long long value = std::strtoll(part.c_str(), nullptr, 10);
        // With 8 vertices, 7 passes and 8 is refused. The same bound keeps the narrowing to 32
        // bits lossless, since the count comes from an int.
        if (errno == ERANGE || value < 0 || value >= static_cast<long long>(vertexCount)) {
            throwStatusException("-verts: vertex " + part + " is outside the mesh, which has " +
                                     std::to_string(vertexCount) + " vertices",
                                 MStatus::kInvalidParameter);
        }
        vertices.push_back(static_cast<int32_t>(value));
        begin = end + 1;
    }
    return vertices;
}

MStatus BrushHandlerCmd::doIt(const MArgList& args) {
    return runEntryPoint("vlm2BrushHandlerCmd", [&]() -> MStatus {
        MStatus status;
        MArgDatabase arguments(syntax(), args, &status);
        CHECK_STATUS("reading the arguments", status);
        MSelectionList objects;
        // The flags are tested in a fixed order and the first match wins: -beginStroke together
        // with -stamp only begins a stroke.
        if (arguments.isFlagSet(BEGIN_STROKE)) {
            CHECK_STATUS("reading the objects", arguments.getObjects(objects));
            beginStroke(objects);
            return MStatus::kSuccess;
        }
        if (arguments.isFlagSet(END_STROKE)) {
            // Needs no objects and no stroke in progress; ending twice is harmless.
            shared().handler.endStroke();
            shared().inProgress = false;
            return MStatus::kSuccess;
        }
        if (arguments.isFlagSet(STAMP)) {
            CHECK_STATUS("reading the objects", arguments.getObjects(objects));
            MString verts;
            const bool hasVerts = arguments.isFlagSet(VERTS);
            if (hasVerts) {
                CHECK_STATUS("reading -verts", arguments.getFlagArgument(VERTS, 0, verts));
            }
            stamp(objects, hasVerts ? &verts : nullptr);
            return MStatus::kSuccess;
        }
        throwStatusException("give one of -beginStroke, -stamp or -endStroke", MStatus::kInvalidParameter);
    });
}

void BrushHandlerCmd::beginStroke(const MSelectionList& objects) {
    SkinLayerManager& manager = requireManager(objects);
    SkinLayer* layer = manager.getCurrentLayer();
    if (layer == nullptr) {
        throwStatusException("the layer stack has no current layer to paint", MStatus::kFailure);
    }
    const PaintModeSettings settings = PaintSettings::global.variationForInput(false, false);
    // Checked before the stroke in progress is given up.
    PaintKernels::checkedPaintMode(static_cast<int>(settings.mode));

    auto newCloud = std::make_shared<SurfaceNeighbourPointCloud>();
    newCloud->init(manager.getInputMesh());
    // The handler sizes its cache by the layer stack and its neighbour graph by the cloud, and
    // indexes both with the same vertex numbers, so the counts have to agree.
    if (newCloud->vertexCount != manager.getMeshVertCount()) {
        throwStatusException("the skin cluster's input mesh has " + std::to_string(newCloud->vertexCount) +
                                 " vertices, the layer stack " + std::to_string(manager.getMeshVertCount()),
                             MStatus::kFailure);
    }
    SharedStroke& stroke = shared();
    // Reached only after the checks that can refuse the new stroke, so a failed begin leaves the
    // earlier one running. Ending comes before the assignments below, which may release the cloud
    // and record the handler still points to.
    stroke.handler.endStroke();
    // The cloud and record are held by this invocation as well as by the static, so its undo still
    // has its record after a later stroke has replaced the shared one.
    cloud = std::move(newCloud);
    change = std::make_shared<LayerWeightsChange>();
    // handler.beginStroke also sets the layer, but it can return before doing so, for instance
    // without a valid paint target, and the record would then name none.
    change->setLayer(*layer);
    stroke.cloud = cloud;
    stroke.change = change;
    stroke.handler.startTool(manager, *cloud);
    stroke.handler.beginStroke(*change, settings);
    stroke.inProgress = true;
    if (!stroke.handler.isStrokeValid()) {
        MGlobal::displayWarning("Velmora: this stroke cannot paint: the current mode needs a paint target, or "
                                "the painted list has no values to scale, smooth or sharpen");
    }
}

void BrushHandlerCmd::stamp(const MSelectionList& objects, const MString* verts) {
    SkinLayerManager& manager = requireManager(objects);
    SharedStroke& stroke = shared();
    // Checked before the manager, because the handler keeps its manager pointer after a stroke has
    // ended.
    if (!stroke.inProgress) {
        throwStatusException("no stroke in progress; begin one with -beginStroke", MStatus::kFailure);
    }
    BrushHandler& handler = stroke.handler;
    if (handler.manager != &manager) {
        throwStatusException("the stroke in progress paints another layer stack", MStatus::kFailure);
    }
    // Has to precede collecting and stamping, since the handler's stamp works through its stored
    // layer pointer.
    if (!handler.strokeLayerIsInStack()) {
        throwStatusException("the layer of the stroke in progress is no longer in its layer stack; begin a "
                             "new stroke",
                             MStatus::kFailure);
    }

    MStatus status;
    MFnMesh mesh(manager.getTargetMesh(), &status);
    CHECK_STATUS("reading the target mesh", status);
    const auto vertexCount = static_cast<unsigned int>(mesh.numVertices());
    const std::vector<int32_t> vertices =
        parseVertexList(verts != nullptr ? std::string(verts->asChar()) : std::string(), vertexCount);
    // A missing -verts and a blank one both end here. Returning also protects vertices.front()
    // below, which needs at least one entry.
    if (vertices.empty()) {
        MGlobal::displayWarning("Velmora: vlm2BrushHandlerCmd: no vertices given with -verts; nothing stamped");
        return;
    }
    SelectionWeight selection;
    selection.init(manager.getTargetMesh());
    // Points into Maya's own mesh data rather than a copy, so it is used within this call and not
    // kept.
    const float* raw = mesh.getRawPoints(&status);
    CHECK_STATUS("reading the mesh positions", status);
    // The host hands out three floats per vertex, laid out as VectorMath::vector.
    static_assert(sizeof(VectorMath::vector) == 3 * sizeof(float) &&
                      std::is_standard_layout<VectorMath::vector>::value,
                  "positions are read in place");
    const auto* positions = reinterpret_cast<const VectorMath::vector*>(raw);

    BrushHandler::StampInput input;
    input.projectionMode = BrushProjectionMode::surface;
    input.lockMirrorSide = true;
    // The first listed vertex sets the centre and the others only add starting points: "17,3"
    // centres the sphere on vertex 17, and 3 is painted only if it lies within the radius.
    input.centre = positions[vertices.front()];
    input.vertices = vertices.data();
    input.vertexCount = vertices.size();
    handler.collectStampRange(positions, vertexCount, input, selection);
    handler.stamp();
}

MStatus BrushHandlerCmd::undoIt() {
    return runEntryPoint("undoing vlm2BrushHandlerCmd", [&] {
        if (change == nullptr) {
            return;
        }
        SharedStroke& stroke = shared();
        // Compares records, so undoing an older stroke leaves a newer one in progress untouched.
        if (stroke.change == change && stroke.inProgress) {
            // Stamps after this undo would record into a step that is no longer done.
            stroke.handler.endStroke();
            stroke.inProgress = false;
        }
        change->undo();
    });
}

MStatus BrushHandlerCmd::redoIt() {
    return runEntryPoint("redoing vlm2BrushHandlerCmd", [&] {
        if (change != nullptr) {
            // Restores the recorded result instead of running doIt again, so paint settings
            // changed in the meantime play no part. It does not reopen the stroke for stamps.
            change->redo();
        }
    });
}
