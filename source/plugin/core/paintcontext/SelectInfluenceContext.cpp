/*
 * Picks the paint target by pointing at the mesh or at a joint, and draws the picking aids. Mouse
 * moves store the hit and a pick frustum; from these a candidate list is built, joints near the
 * cursor first and then influences by their weight at the hit point. Clicks step through that
 * list, and the chosen influence becomes the current layer's paint target. The influence list
 * comes from the skin cluster, so managerChanged or samplingStarted has to fill it before joints
 * can be found or drawn.
 */
#include "core/paintcontext/SelectInfluenceContext.h"

#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"

#include <maya/MColor.h>
#include <maya/MFrameContext.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>
#include <maya/MPoint.h>
#include <maya/MRenderItem.h>
#include <maya/MUIDrawManager.h>

#include <algorithm>
#include <utility>

namespace {

const MColor CURRENT_INFLUENCE_COLOR(0.0f, 1.0f, 0.0f, 1.0f);
const MColor INACTIVE_INFLUENCE_COLOR(0.0f, 0.016f, 0.376f, 1.0f);

VectorMath::vector toVector(const MVector& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

} // namespace

// Also serves as a refresh for the same manager. Without a manager or a skin cluster the influence
// list stays empty. `lastInfluence` is kept.
void SelectInfluenceContext::managerChanged(SkinLayerManager* newManager) {
    manager = newManager;
    influences.clear();
    candidates.clear();
    candidateIndex = 0;
    if (manager != nullptr && manager->hasSkinCluster()) {
        SkinClusterInfo(manager->getSkinCluster()).listInfluences(influences);
    }
}

void SelectInfluenceContext::samplingStarted() {
    if (manager == nullptr) {
        return;
    }
    // The influences' current pivots move with the pose.
    managerChanged(manager);
    calcPriorityQueue();
}

// The position and frustum are stored even when sampling is off, so that samplingStarted and
// sampleCurrentInfluence have them to work from.
void SelectInfluenceContext::mouseMoved(const MouseInfo& info) {
    mouse = info;
    pickFrustum = info.calcFrustum(static_cast<int>(pickRadius));
    candidateIndex = 0;
    if (samplingActive && manager != nullptr) {
        calcPriorityQueue();
        setCurrentInfluence();
    }
}

void SelectInfluenceContext::mouseClicked() {
    if (candidates.empty()) {
        return;
    }
    // Wraps round: with 3 candidates the index goes 0, 1, 2, 0. The empty list is turned away
    // above, as the modulo would divide by zero.
    candidateIndex = (candidateIndex + 1) % candidates.size();
    setCurrentInfluence();
}

void SelectInfluenceContext::sampleCurrentInfluence() {
    SkinLayer* layer = manager != nullptr ? manager->getCurrentLayer() : nullptr;
    if (layer == nullptr) {
        return;
    }
    calcPriorityQueue();
    if (!candidates.empty()) {
        layer->setCurrPaintTarget(static_cast<int>(candidates.front()));
    }
}

int SelectInfluenceContext::calcCurrentInfluence() const {
    return candidateIndex < candidates.size() ? static_cast<int>(candidates[candidateIndex]) : -1;
}

void SelectInfluenceContext::setCurrentInfluence() {
    SkinLayer* layer = manager != nullptr ? manager->getCurrentLayer() : nullptr;
    if (layer == nullptr) {
        return;
    }
    const int influence = calcCurrentInfluence();
    // Keeps a mouse moving over one influence from setting the same target again and again. Moving
    // onto nothing records -1 but leaves the layer's target alone, so coming back to the influence
    // sets it anew.
    if (influence == lastInfluence) {
        return;
    }
    lastInfluence = influence;
    if (influence >= 0) {
        layer->setCurrPaintTarget(influence);
    }
}

// The order of the two steps is the priority: a joint inside the frustum comes before any surface
// hit. An influence found by both steps is listed twice.
void SelectInfluenceContext::calcPriorityQueue() {
    candidates.clear();
    addNearestJointsToPriorityQueue();
    addSurfaceHitsToPriorityQueue();
}

void SelectInfluenceContext::addNearestJointsToPriorityQueue() {
    std::vector<std::pair<float, uint32_t>> near;
    for (const SkinClusterInfo::Influence& influence : influences) {
        float d = 0.0f;
        if (pickFrustum.contains(toVector(influence.currentPivot), d)) {
            near.emplace_back(d, influence.logicalIndex);
        }
    }
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : near) {
        candidates.push_back(entry.second);
    }
}

void SelectInfluenceContext::addSurfaceHitsToPriorityQueue() {
    SkinLayer* layer = manager != nullptr ? manager->getCurrentLayer() : nullptr;
    if (layer == nullptr || !mouse.hit) {
        return;
    }
    const InfluenceWeightsMap& weights = layer->influenceWeightList;
    if (!weights.isInitialized()) {
        return;
    }
    // A triangle reaching past the stored vertices would index outside the weights, so surface
    // hits are given up and the joints found before remain.
    for (const uint32_t corner : mouse.triangle) {
        if (corner >= weights.getNumVerts()) {
            return;
        }
    }
    // Barycentric weight of the first corner. With u 0.5 and v 0.2 it is 0.3, so corner weights
    // 1.0, 0.5 and 0 interpolate to 0.3 + 0.25 + 0 = 0.55.
    const float w0 = 1.0f - mouse.u - mouse.v;
    std::vector<std::pair<float, uint32_t>> heavy;
    for (unsigned int column = 0; column < weights.getNumMappedInfluences(); column++) {
        const float w = weights.getVertWeights(mouse.triangle[0])[column] * w0 +
                        weights.getVertWeights(mouse.triangle[1])[column] * mouse.u +
                        weights.getVertWeights(mouse.triangle[2])[column] * mouse.v;
        if (w > 0.000001f) {
            heavy.emplace_back(w, weights.getLogicalIndex(column));
        }
    }
    std::stable_sort(heavy.begin(), heavy.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& entry : heavy) {
        candidates.push_back(entry.second);
    }
}

// With no layer, no target or a target that is no listed influence, the highlight list stays
// empty, and setting it clears the host's highlighting.
void SelectInfluenceContext::currentPaintTargetChanged() const {
    MSelectionList highlight;
    SkinLayer* layer = manager != nullptr ? manager->getCurrentLayer() : nullptr;
    const int target = layer != nullptr ? layer->getCurrPaintTarget() : PAINT_TARGET_UNDEFINED;
    const SkinClusterInfo::Influence* influence =
        target >= 0 ? getInflByIndex(static_cast<unsigned int>(target)) : nullptr;
    if (influence != nullptr) {
        const MString name = influence->path.isValid() ? influence->path.partialPathName() : influence->name;
        MString message;
        message.format("Selected influence: <hl>^1s</hl>", name);
        MGlobal::executeCommand("inViewMessage -msg \"" + message + "\" -position \"midCenterTop\" -dragKill;");
        if (influence->path.isValid()) {
            highlight.add(influence->path);
        }
    }
    MGlobal::setHiliteList(highlight);
}

// The pointer leads into `influences` and is good only until managerChanged refills the list.
const SkinClusterInfo::Influence* SelectInfluenceContext::getInflByIndex(unsigned int logicalIndex) const {
    for (const SkinClusterInfo::Influence& influence : influences) {
        if (influence.logicalIndex == logicalIndex) {
            return &influence;
        }
    }
    return nullptr;
}

void SelectInfluenceContext::updateScreen(const MouseInfo& info, MHWRender::MUIDrawManager& drawManager,
                                          const MHWRender::MFrameContext& frame) const {
    const MPoint cursor(info.position.x, info.position.y, 0.0);
    drawManager.beginDrawable();
    drawManager.setDepthPriority(MHWRender::MRenderItem::sDormantWireDepthPriority);
    std::vector<MPoint> pixels;
    pixels.reserve(influences.size());
    // All white discs are drawn before any coloured one. The second pass reads pixels[i] for
    // influences[i], so this loop has to add one pixel per influence, in order.
    for (const SkinClusterInfo::Influence& influence : influences) {
        double x = 0.0, y = 0.0;
        frame.worldToViewport(MPoint(influence.currentPivot), x, y);
        pixels.emplace_back(x, y, 0.0);
        drawManager.setColor(MColor(1.0f, 1.0f, 1.0f, 1.0f));
        drawManager.circle2d(pixels.back(), pickRadius, true);
    }
    for (size_t i = 0; i < influences.size(); i++) {
        const bool current = static_cast<int32_t>(influences[i].logicalIndex) == lastInfluence;
        drawManager.setColor(current ? CURRENT_INFLUENCE_COLOR : INACTIVE_INFLUENCE_COLOR);
        // Two pixels smaller, which leaves a white rim around the disc.
        drawManager.circle2d(pixels[i], pickRadius - 2.0, true);
        if (current) {
            drawManager.setLineStyle(MHWRender::MUIDrawManager::kDashed);
            drawManager.setLineWidth(1.0f);
            drawManager.line2d(pixels[i], cursor);
            // Back to solid so that what is drawn after this line does not inherit the dashes.
            drawManager.setLineStyle(MHWRender::MUIDrawManager::kSolid);
        }
    }
    drawManager.endDrawable();

    drawManager.beginDrawable();
    drawManager.setColor(MColor(1.0f, 0.0f, 0.0f, 1.0f));
    drawManager.circle2d(cursor, 3.0, true);
    drawManager.line2d(MPoint(cursor.x - 20, cursor.y), MPoint(cursor.x + 20, cursor.y));
    drawManager.line2d(MPoint(cursor.x, cursor.y - 20), MPoint(cursor.x, cursor.y + 20));
    drawManager.endDrawable();
}
