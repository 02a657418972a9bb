// Picking the influence to paint inside the paint tool. While the sampling hotkey is held, moving the
// mouse makes the most likely influence under the cursor the paint target and each click steps to the
// next candidate; with "sample joint on stroke start" the first candidate is taken silently at every
// press.
//
// Candidates, in order: the influences whose current pivot lies in a cone of pickRadius pixels around
// the cursor ray, nearest to the ray first; then the influences of the current layer that weigh on the
// point under the cursor (weights interpolated over the hit triangle), heaviest first. Main thread only.
#pragma once

#include "core/SkinClusterInfo.h"
#include "core/paintcontext/MouseInfo.h"
#include "core/paintcontext/VectorMath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class SkinLayerManager;
namespace MHWRender {
class MUIDrawManager;
class MFrameContext;
} // namespace MHWRender

class SelectInfluenceContext {
public:
    MouseInfo mouse;
    VectorMath::ConicalFrustum pickFrustum;
    SkinLayerManager* manager = nullptr;
    std::vector<SkinClusterInfo::Influence> influences;
    std::vector<uint32_t> candidates;
    size_t candidateIndex = 0;
    bool samplingActive = false;
    // The influence sampling last made the paint target.
    int32_t lastInfluence = 0;
    double pickRadius = 10.0;

    void managerChanged(SkinLayerManager* newManager);
    // The sampling hotkey was pressed: pivots refreshed, candidates computed.
    void samplingStarted();
    void mouseMoved(const MouseInfo& info);
    void mouseClicked();
    // Makes the first candidate the current layer's paint target (at a stroke's start).
    void sampleCurrentInfluence();
    int calcCurrentInfluence() const;
    void setCurrentInfluence();
    void calcPriorityQueue();
    const SkinClusterInfo::Influence* getInflByIndex(unsigned int logicalIndex) const;

    // Announces the current layer's painted influence in the view and highlights it (clears the
    // highlight when the target is no influence).
    void currentPaintTargetChanged() const;

    // The pivots, the current candidate's line to the cursor, and a cross at the cursor.
    void updateScreen(const MouseInfo& info, MHWRender::MUIDrawManager& drawManager,
                      const MHWRender::MFrameContext& frame) const;

private:
    void addNearestJointsToPriorityQueue();
    void addSurfaceHitsToPriorityQueue();
};
