/*
 * Draws the painted mesh as a temporary shape, from shared caches instead of data of its own.
 * createDisplayNode builds the shape and connects it to the skin cluster. On a draw update,
 * updateDG reads fakeOutput, which lets compute refresh MeshCache::current, and then has the dirty
 * colours recalculated. isStreamDirty and isIndexingDirty tell the host what to request again;
 * fillGeometry fills requested streams whole and patches kept buffers with the vertices that moved
 * or were recoloured. It then clears those change lists, so they have to be used before that.
 */
#include "core/paintcontext/MeshDisplayNode.h"

#include "core/LayersDisplay.h"
#include "core/SkinLayerManager.h"
#include "core/StatusException.h"
#include "core/callbacks.h"
#include "core/entryPoint.h"
#include "core/paintcontext/MeshCache.h"
#include "core/paintcontext/PaintContext.h"
#include "core/paintcontext/PaintSettings.h"

#include <maya/MDagModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGeometry.h>
#include <maya/MGeometryRequirements.h>
#include <maya/MGeometryUtilities.h>
#include <maya/MPlug.h>
#include <maya/MRenderItem.h>
#include <maya/MRenderItemList.h>
#include <maya/MRenderer.h>
#include <maya/MShaderManager.h>

#include <algorithm>
#include <cstring>

using namespace MHWRender;

const MString MeshDisplayNode::NODENAME("vlm2MeshDisplay");
const MTypeId MeshDisplayNode::NODEID(0x115A83);
// The draw override has to be registered under this same classification string, or the renderer
// does not pair it with the node.
const MString MeshDisplayNode::kDrawDbClassification("drawdb/geometry/vlm2MeshDisplay");
const MString MeshDisplayNode::DRAW_REGISTRANT_ID("Velmora2");

MObject MeshDisplayNode::attrReferenceMesh;
MObject MeshDisplayNode::attrFakeOutput;

// The item names are also lookup keys: findOrCreateItem finds an existing item by name, and
// fillGeometry picks triangles or edges by it.
const MString MeshDisplayDrawOverride::WIREFRAME_ITEM("Velmora2preview_wireframe");
const MString MeshDisplayDrawOverride::FACES_ITEM("Velmora2preview_faces");

namespace {

const char* const DISPLAY_TRANSFORM_NAME = "Velmora2_temp_display";

// The 0 to 255 colour 179, 169, 133 as fractions, about 0.70, 0.66, 0.52, opaque.
const float WIREFRAME_COLOR[4] = {179.0f / 255.0f, 169.0f / 255.0f, 133.0f / 255.0f, 1.0f};
const float WIREFRAME_LINE_WIDTH[2] = {1.0f, 1.0f};
// Vertices the display has no colour for (it is sized for another mesh) are drawn grey.
const LayersDisplay::rgba NEUTRAL_COLOR{0.5f, 0.5f, 0.5f, 1.0f};

} // namespace

// ---- the node ----

void* MeshDisplayNode::creator() {
    return new MeshDisplayNode();
}

MStatus MeshDisplayNode::initialize() {
    return runEntryPoint("initialising the display mesh node", [] {
        MStatus status;
        MFnTypedAttribute typedAttribute;
        attrReferenceMesh = typedAttribute.create("referenceMesh", "referenceMesh", MFnData::kMesh,
                                                  MObject::kNullObj, &status);
        CHECK_STATUS("problem creating referenceMesh attribute", status);
        typedAttribute.setStorable(false);
        // Neither readable nor storable: the attribute only takes a connection in, and the mesh
        // that comes through it is not written to the scene file.
        typedAttribute.setReadable(false);
        CHECK_STATUS("problem adding referenceMesh attribute", addAttribute(attrReferenceMesh));

        MFnNumericAttribute numericAttribute;
        attrFakeOutput = numericAttribute.create("fakeOutput", "fakeOutput", MFnNumericData::kInt, 0.0, &status);
        CHECK_STATUS("problem creating fakeOutput attribute", status);
        numericAttribute.setWritable(false);
        numericAttribute.setStorable(false);
        CHECK_STATUS("problem adding fakeOutput attribute", addAttribute(attrFakeOutput));

        // Without this dependency a new mesh on referenceMesh would not dirty fakeOutput, and
        // reading fakeOutput would no longer run compute.
        CHECK_STATUS("problem declaring what referenceMesh affects",
                     attributeAffects(attrReferenceMesh, attrFakeOutput));
    });
}

void MeshDisplayNode::postConstructor() {
    // The node shows one skin cluster's output; once that is gone the host removes the node.
    setExistWithoutInConnections(false);
}

MStatus MeshDisplayNode::compute(const MPlug& plug, MDataBlock& block) {
    if (plug != attrFakeOutput) {
        return MStatus::kSuccess;
    }
    return runEntryPoint("computing the display mesh", [&] {
        MStatus status;
        MDataHandle referenceMesh = block.inputValue(attrReferenceMesh, &status);
        CHECK_STATUS("could not read the display mesh's reference mesh", status);
        // Taken before the update, so that the comparison below shows whether this evaluation read
        // the triangles and edges again. When only points moved, the renderer is told that the
        // topology stayed the same.
        const uint64_t topology = MeshCache::current.topologyRevision;
        if (MeshCache::current.updatePointsFromInputData(referenceMesh)) {
            MRenderer::setGeometryDrawDirty(thisMObject(), MeshCache::current.topologyRevision != topology);
        }
        // No value is ever written to fakeOutput; reading it matters only for the cache update.
        // Marking it clean keeps further reads from running compute again until the input changes.
        block.setClean(plug);
    });
}

MStatus MeshDisplayNode::preEvaluation(const MDGContext&, const MEvaluationNode&) {
    // This runs ahead of the node's evaluation, when it is not yet known whether the topology will
    // change, so it is reported as changed.
    return MRenderer::setGeometryDrawDirty(thisMObject(), true);
}

void* MeshDisplayNodeUI::creator() {
    return new MeshDisplayNodeUI();
}

bool MeshDisplayNodeUI::select(MSelectInfo&, MSelectionList&, MPointArray&) const {
    return false;
}

// ---- creating the display mesh ----

namespace {

// Adds the display mesh to the scene through `modifier`, which keeps what it did for undoIt.
void buildDisplayNode(MDagModifier& modifier, bool& applied, const MObject& skinCluster, MObject& transform,
                      MObject& displayNode) {
    MStatus status;
    // The transform is created first because it is the parent of the display node.
    transform = modifier.createNode("transform", MObject::kNullObj, &status);
    CHECK_STATUS("could not create the display transform", status);
    CHECK_STATUS("could not name the display transform", modifier.renameNode(transform, DISPLAY_TRANSFORM_NAME));
    displayNode = modifier.createNode(MeshDisplayNode::NODEID, transform, &status);
    CHECK_STATUS("could not create the display mesh node", status);
    // The nodes have to exist in the scene before the connection is made, so the modifier runs
    // twice. The second doIt carries out only what was added since this one, and a single undoIt
    // takes back both.
    CHECK_STATUS("could not add the display mesh to the scene", modifier.doIt());
    // Set straight after the first doIt: a failure in any later step then tells createDisplayNode
    // that there are nodes to remove.
    applied = true;

    const MPlug outputGeometry = MFnDependencyNode(skinCluster).findPlug("outputGeometry", true, &status);
    CHECK_STATUS("the skin cluster has no outputGeometry", status);
    // outputGeometry is an array plug with one element per deformed shape; only element 0 is
    // shown.
    const MPlug firstOutput = outputGeometry.elementByLogicalIndex(0, &status);
    CHECK_STATUS("the skin cluster has no outputGeometry[0]", status);
    const MPlug referenceMesh = MFnDependencyNode(displayNode).findPlug(MeshDisplayNode::attrReferenceMesh, true,
                                                                        &status);
    CHECK_STATUS("the display mesh node has no referenceMesh", status);
    CHECK_STATUS("could not connect the skin cluster's output to the display mesh",
                 modifier.connect(firstOutput, referenceMesh));
    CHECK_STATUS("could not connect the skin cluster's output to the display mesh", modifier.doIt());
}

} // namespace

MStatus createDisplayNode(const MObject& skinCluster, MObject& transform, MObject& displayNode) {
    // The modifier lives only for this call. It is used to roll back a failed creation, not to
    // undo a successful one later.
    MDagModifier modifier;
    bool applied = false;
    // Work goes into local objects, so the caller's transform and displayNode stay untouched when
    // creation fails.
    MObject newTransform;
    MObject newNode;
    const MStatus status = runEntryPoint("creating the display mesh", [&] {
        buildDisplayNode(modifier, applied, skinCluster, newTransform, newNode);
    });
    if (!status) {
        // When the first doIt did not succeed, applied is still false and undoIt is not called.
        if (applied) {
            modifier.undoIt();
        }
        return status;
    }
    transform = newTransform;
    displayNode = newNode;
    // The tool picks the mesh from the cache before anything draws it: evaluate the node once now.
    MPlug(displayNode, MeshDisplayNode::attrFakeOutput).asInt();
    // Comes last, so the interface hears of the node only once it is connected and has been
    // evaluated. The name is read back from the node because the host may have changed it to keep
    // it unique.
    Callbacks::displayNodeCreated(MFnDependencyNode(transform).name());
    return MStatus::kSuccess;
}

// ---- the draw override ----

namespace {

// Whether the display mesh is drawn at all.
bool displayActive() {
    const PaintContext* context = PaintContext::currentInstance;
    // The context test comes first, since there may be no paint context at all. An empty cache
    // means that there are no positions to draw.
    return context != nullptr && context->isDisplayNodeVisible() && !MeshCache::current.points.empty();
}

// The item of that name in the list; made (with `setUp` run once on it) when missing. Null when the
// host refuses it.
template <typename SetUp>
MRenderItem* findOrCreateItem(MRenderItemList& list, const MString& name, MRenderItem::RenderItemType type,
                              MGeometry::Primitive primitive, SetUp setUp) {
    // indexOf gives a negative number when the list has no item of that name.
    const int index = list.indexOf(name);
    if (index >= 0) {
        return list.itemAt(index);
    }
    MRenderItem* item = MRenderItem::Create(name, type, primitive);
    if (item == nullptr) {
        return nullptr;
    }
    // Runs before the item joins the list and never again for that item. Whatever can change
    // between draws, such as enable, therefore has to be set by the caller on each update.
    setUp(*item);
    if (!list.append(item)) {
        // The list owns an item once append succeeds. After a refusal it still belongs to this
        // function, which has to destroy it.
        MRenderItem::Destroy(item);
        return nullptr;
    }
    return item;
}

// Gives the item an instance of the stock shader, with `configure` run on it; the item keeps its own
// reference.
template <typename Configure>
void assignStockShader(MRenderItem& item, MShaderManager::MStockShader stockShader, Configure configure) {
    const MRenderer* renderer = MRenderer::theRenderer();
    const MShaderManager* shaders = renderer != nullptr ? renderer->getShaderManager() : nullptr;
    MShaderInstance* shader = shaders != nullptr ? shaders->getStockShader(stockShader) : nullptr;
    // Without a renderer or shader the item simply stays without one. As setUp runs once per item,
    // this is not tried again while the item remains in the list.
    if (shader == nullptr) {
        return;
    }
    configure(*shader);
    item.setShader(shader);
    // getStockShader hands over a reference that the caller must give back; without this line each
    // new item would leak one.
    shaders->releaseShader(shader);
}

// A float stream of `dimension` components per vertex for `count` vertices, filled by fill(float*).
template <typename Fill>
void fillFloatStream(MGeometry& data, const MVertexBufferDescriptor& descriptor, int dimension, size_t count,
                     Fill fill) {
    // A stream of another type or size is left alone, since fill writes exactly `dimension` floats
    // per vertex and would overrun or misplace data in a different layout.
    if (descriptor.dataType() != MGeometry::kFloat || descriptor.dimension() != dimension) {
        return;
    }
    MVertexBuffer* buffer = data.createVertexBuffer(descriptor);
    // The true asks for write-only memory, whose old contents cannot be relied on, so fill has to
    // write every value.
    auto* values = buffer != nullptr ? static_cast<float*>(buffer->acquire(static_cast<unsigned int>(count), true))
                                     : nullptr;
    if (values == nullptr) {
        return;
    }
    fill(values);
    buffer->commit(values);
}

void fillPositions(float* out, const MeshCache& cache) {
    for (size_t v = 0; v < cache.points.size; v++) {
        const VectorMath::vector& p = *cache.points.get(v);
        out[3 * v] = p.x;
        out[3 * v + 1] = p.y;
        out[3 * v + 2] = p.z;
    }
}

void fillColors(float* out, const LayersDisplay& display, size_t count) {
    // With 100 colours and 120 vertices, known is 100: vertices 0 to 99 take their own colour and
    // 100 to 119 the neutral one. Surplus colours are ignored.
    const size_t known = std::min(display.colors.size, count);
    for (size_t v = 0; v < count; v++) {
        const LayersDisplay::rgba& color = v < known ? *display.colors.get(v) : NEUTRAL_COLOR;
        out[4 * v] = color.r;
        out[4 * v + 1] = color.g;
        out[4 * v + 2] = color.b;
        out[4 * v + 3] = color.a;
    }
}

// The geometry's buffer of the semantic that the host kept from the last population, or null.
MVertexBuffer* keptBuffer(MGeometry& data, MGeometry::Semantic semantic, unsigned int vertexCount) {
    for (int i = 0; i < data.vertexBufferCount(); i++) {
        MVertexBuffer* buffer = data.vertexBuffer(i);
        // The vertex count has to match as well, because the callers write at offsets up to
        // vertexCount - 1. A buffer kept from a mesh of another size is passed over.
        if (buffer != nullptr && buffer->descriptor().semantic() == semantic && buffer->vertexCount() == vertexCount) {
            return buffer;
        }
    }
    return nullptr;
}

// Writes the listed vertices (ascending, no repeats) of `values` (`stride` floats per vertex, laid out as the
// buffer's vertices) into the buffer, one update per run of consecutive vertices.
void updateRuns(MVertexBuffer& buffer, const std::vector<unsigned int>& sorted, const float* values, size_t stride) {
    size_t first = 0;
    while (first < sorted.size()) {
        size_t end = first + 1;
        while (end < sorted.size() && sorted[end] == sorted[end - 1] + 1) {
            end++;
        }
        // For sorted = {4, 5, 6, 9} and stride 3 the first update takes values + 12 and writes 3
        // vertices from vertex 4, the second takes values + 27 and writes 1 at vertex 9. The false
        // keeps the buffer at its full size although less is written.
        buffer.update(values + sorted[first] * stride, sorted[first], static_cast<unsigned int>(end - first), false);
        first = end;
    }
}

// A 32-bit index buffer holding `count` indices from `indices` (empty for none), associated with the item.
void associateIndices(MGeometry& data, const MRenderItem& item, const unsigned int* indices, size_t count) {
    MIndexBuffer* buffer = data.createIndexBuffer(MGeometry::kUnsignedInt32);
    if (buffer == nullptr) {
        return;
    }
    // With no indices the buffer stays empty but is still associated below, so the item does not
    // go on using indices from an earlier population.
    if (count > 0) {
        void* out = buffer->acquire(static_cast<unsigned int>(count), true);
        if (out == nullptr) {
            return;
        }
        std::memcpy(out, indices, count * sizeof(unsigned int));
        buffer->commit(out);
    }
    item.associateWithIndexBuffer(buffer);
}

} // namespace

MPxGeometryOverride* MeshDisplayDrawOverride::creator(const MObject& object) {
    return new MeshDisplayDrawOverride(object);
}

MeshDisplayDrawOverride::MeshDisplayDrawOverride(const MObject& object) : MPxGeometryOverride(object), node(object) {}

DrawAPI MeshDisplayDrawOverride::supportedDrawAPIs() const {
    return static_cast<DrawAPI>(kOpenGL | kDirectX11 | kOpenGLCoreProfile);
}

void MeshDisplayDrawOverride::updateDG() {
    // Has to come before the recolouring: the read brings the mesh cache up to date, and the
    // colours are then recalculated for the mesh about to be drawn.
    MPlug(node, MeshDisplayNode::attrFakeOutput).asInt();
    runEntryPoint("colouring the display mesh", [&] {
        PaintContext* context = PaintContext::currentInstance;
        if (context != nullptr && context->manager != nullptr) {
            context->manager->getDisplay().recalcDirtyRange(context->manager->getCurrentLayer());
        }
    });
}

bool MeshDisplayDrawOverride::isStreamDirty(const MVertexBufferDescriptor& descriptor) {
    if (descriptor.semantic() == MGeometry::kPosition) {
        // False means that the host keeps the old buffer and does not request the stream;
        // fillGeometry then writes the listed vertices into it.
        return MeshCache::current.movedForDisplay.all;
    }
    if (descriptor.semantic() == MGeometry::kColor) {
        const PaintContext* context = PaintContext::currentInstance;
        if (context == nullptr || context->manager == nullptr) {
            return true;
        }
        const LayersDisplay& display = context->manager->getDisplay();
        // Patching needs one colour per point and a list of recoloured vertices. When either is
        // missing, the whole stream has to be requested.
        return display.colors.size != MeshCache::current.points.size || !display.recoloured.isIndexed();
    }
    return true;
}

MeshDisplayDrawOverride::IndexedTopology MeshDisplayDrawOverride::currentTopology() {
    IndexedTopology topology;
    topology.meshRevision = MeshCache::current.topologyRevision;
    topology.selectedOnly = PaintSettings::global.displaySettings.showSelectedVertsOnly;
    const PaintContext* context = PaintContext::currentInstance;
    // With the filter off selectionRevision stays 0, so a selection change from revision 5 to 6
    // compares equal and does not cause the indices of the whole mesh to be given again.
    if (topology.selectedOnly && context != nullptr) {
        topology.selectionRevision = context->selection.revision;
    }
    return topology;
}

bool MeshDisplayDrawOverride::isIndexingDirty(const MRenderItem&) {
    // Before the first population indexed is false, and indexedTopology holds only default values
    // that must not be taken for a match.
    return !indexed || !(indexedTopology == currentTopology());
}

void MeshDisplayDrawOverride::updateRenderItems(const MDagPath& path, MRenderItemList& list) {
    const bool enabled = displayActive();

    MRenderItem* wireframe = findOrCreateItem(
        list, WIREFRAME_ITEM, MRenderItem::NonMaterialSceneItem, MGeometry::kLines, [](MRenderItem& item) {
            item.setDrawMode(MGeometry::kAll);
            assignStockShader(item, MShaderManager::k3dSolidShader, [](MShaderInstance& shader) {
                shader.setParameter("solidColor", WIREFRAME_COLOR);
                shader.setParameter("lineWidth", WIREFRAME_LINE_WIDTH);
            });
        });
    if (wireframe != nullptr) {
        // Set on every update rather than in setUp, because the shape's display status can change
        // while the item lives on.
        wireframe->setDepthPriority(MGeometryUtilities::displayStatus(path) == kDormant
                                        ? MRenderItem::sDormantWireDepthPriority
                                        : MRenderItem::sActiveWireDepthPriority);
        wireframe->enable(enabled);
    }

    MRenderItem* faces = findOrCreateItem(
        list, FACES_ITEM, MRenderItem::MaterialSceneItem, MGeometry::kTriangles, [](MRenderItem& item) {
            // Or-ing the two draw modes gives an integer, hence the cast. The faces show in shaded
            // and textured views, while the wireframe item uses kAll and shows in every mode.
            item.setDrawMode(static_cast<MGeometry::DrawMode>(MGeometry::kShaded | MGeometry::kTextured));
            item.setDepthPriority(MRenderItem::sDormantFilledDepthPriority);
            // This stock shader takes its colour from the vertex colour stream, which is what
            // makes the host request kColor in fillGeometry.
            assignStockShader(item, MShaderManager::k3dCPVSolidShader,
                              [](MShaderInstance& shader) { shader.setIsTransparent(false); });
        });
    if (faces != nullptr) {
        faces->enable(enabled);
    }
}

void MeshDisplayDrawOverride::populateGeometry(const MGeometryRequirements& requirements,
                                               const MRenderItemList& renderItems, MGeometry& data) {
    runEntryPoint("drawing the display mesh", [&] { fillGeometry(requirements, renderItems, data); });
}

void MeshDisplayDrawOverride::fillGeometry(const MGeometryRequirements& requirements,
                                           const MRenderItemList& renderItems, MGeometry& data) {
    PaintContext* context = PaintContext::currentInstance;
    MeshCache& cache = MeshCache::current;
    // Returns before any change list is cleared or the index state is touched, so a later
    // population still finds everything that changed.
    if (context == nullptr || cache.points.empty() || context->manager == nullptr) {
        return;
    }
    LayersDisplay& display = context->manager->getDisplay();
    // Must run before the colours and the recoloured list are read below, so that both include the
    // latest dirty vertices.
    display.recalcDirtyRange(context->manager->getCurrentLayer());

    const MeshTopology* topology = &cache;
    if (PaintSettings::global.displaySettings.showSelectedVertsOnly) {
        selectionCache.calculate(cache, context->selection);
        // Only the index lists are exchanged. The vertex streams below still hold every point of
        // the mesh, so the indices keep naming the same vertices.
        topology = &selectionCache;
    }

    // Streams the host asks for are filled whole.
    const size_t pointCount = cache.points.size;
    bool positionsFilled = false;
    bool colorsFilled = false;
    const MVertexBufferDescriptorList& streams = requirements.vertexRequirements();
    for (int s = 0; s < streams.length(); s++) {
        MVertexBufferDescriptor descriptor;
        if (!streams.getDescriptor(s, descriptor)) {
            continue;
        }
        if (descriptor.semantic() == MGeometry::kPosition) {
            fillFloatStream(data, descriptor, 3, pointCount, [&](float* out) { fillPositions(out, cache); });
            positionsFilled = true;
        } else if (descriptor.semantic() == MGeometry::kColor) {
            fillFloatStream(data, descriptor, 4, pointCount,
                            [&](float* out) { fillColors(out, display, pointCount); });
            colorsFilled = true;
        }
    }

    // Kept streams take only the vertices that moved or were recoloured (all of them when too many did).
    const auto count = static_cast<unsigned int>(pointCount);
    MVertexBuffer* positions = positionsFilled ? nullptr : keptBuffer(data, MGeometry::kPosition, count);
    if (positions != nullptr && cache.movedForDisplay.all) {
        positions->update(cache.points.get(), 0, count, false);
    } else if (positions != nullptr && !cache.movedForDisplay.empty()) {
        std::vector<unsigned int>& moved = cache.movedForDisplay.vertices;
        // A vertex that moved in several evaluations since the last draw is listed several times.
        // Sorting and removing repeats turns {9, 4, 5, 4} into {4, 5, 9}, the form updateRuns
        // needs to join neighbours into one update.
        std::sort(moved.begin(), moved.end());
        moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
        updateRuns(*positions, moved, &cache.points.get()->x, 3);
    }
    // Reordering the list in place above does no harm, as it is emptied here. Clearing it earlier
    // would lose the moves, and the kept buffer would show old positions.
    cache.movedForDisplay.clear();
    // Colours that do not match the point count are not copied, since the update below would read
    // past their end. isStreamDirty requests the whole stream in that case, and fillColors handles
    // the difference.
    MVertexBuffer* colors = colorsFilled || display.colors.size != pointCount
                                ? nullptr
                                : keptBuffer(data, MGeometry::kColor, count);
    if (colors != nullptr && !display.recoloured.isIndexed()) {
        colors->update(display.colors.get(), 0, count, false);
    } else if (colors != nullptr && !display.recoloured.empty()) {
        // sortedValues is only current after this call, and updateRuns relies on its ascending
        // order.
        display.recoloured.rebuildSortedCache();
        updateRuns(*colors, display.recoloured.sortedValues, &display.colors.get()->r, 4);
    }
    display.recoloured.reset();

    // Indices when the topology changed, or when the host kept none (a new geometry).
    const IndexedTopology drawnTopology = currentTopology();
    // All three have to hold. A matching topology alone is not enough, because a new geometry
    // arrives without index buffers even when the mesh and selection stayed the same.
    if (indexed && indexedTopology == drawnTopology && data.indexBufferCount() > 0) {
        return;
    }
    for (int i = 0; i < renderItems.length(); i++) {
        const MRenderItem& item = *renderItems.itemAt(i);
        if (item.name() == FACES_ITEM) {
            // The triangles lie one after another as three indices each, so the first one's
            // address serves as a flat list: 200 triangles give 600 indices. An empty list has no
            // first element to point at, hence the null.
            associateIndices(data, item, topology->triangles.empty() ? nullptr : *topology->triangles.get(),
                             topology->triangles.size * 3);
        } else if (item.name() == WIREFRAME_ITEM) {
            associateIndices(data, item, topology->edges.empty() ? nullptr : *topology->edges.get(),
                             topology->edges.size * 2);
        }
    }
    // Recorded only after the items were given their indices, so that isIndexingDirty compares
    // against what was really handed over.
    indexed = true;
    indexedTopology = drawnTopology;
}

void MeshDisplayDrawOverride::addUIDrawables(const MDagPath&, MUIDrawManager& drawManager,
                                             const MFrameContext& frameContext) {
    if (PaintContext::currentInstance != nullptr) {
        PaintContext::currentInstance->helpContext.updateScreen(drawManager, frameContext);
    }
}
