/*
 * Turns the stored brush records into the settings a stroke paints with. A record is built from
 * its mode's defaults on first request, and the shared fields are copied over it at each request,
 * so a change to sharedSettings reaches it the next time it is fetched. variationForInput picks
 * the mode from the modifier keys, takes a copy of that mode's record and adjusts only the copy.
 */
#include "core/paintcontext/PaintSettings.h"

#include "core/callbacks.h"

PaintSettings PaintSettings::global;

PaintModeSettings PaintSettings::buildDefaultSettings(PaintMode mode) {
    PaintModeSettings record;
    record.mode = mode;
    record.intensity = 1.0f;
    record.opacity = 1.0f;
    record.brushShape = BrushShape::solid;
    record.iterations = 1;
    record.brushRadius = 2.0;
    record.screenBrushRadius = 50.0;
    record.tabletMode = TabletMode::none;
    record.fixedInfluencesPerVertex = false;
    switch (mode) {
    case PaintMode::replace:
        break;
    case PaintMode::add:
        record.intensity = 0.1f;
        break;
    case PaintMode::scale:
        record.intensity = 0.95f;
        break;
    case PaintMode::smooth:
    case PaintMode::sharpen:
        record.intensity = 0.2f;
        record.brushShape = BrushShape::smooth;
        break;
    }
    return record;
}

void PaintSettings::copySharedFields(PaintModeSettings& record) const {
    record.interactiveMirror = sharedSettings.interactiveMirror;
    record.redistributeRemovedWeight = sharedSettings.redistributeRemovedWeight;
    record.influencesLimit = sharedSettings.influencesLimit;
    record.brushProjectionMode = sharedSettings.brushProjectionMode;
    record.sampleJointOnStrokeStart = sharedSettings.sampleJointOnStrokeStart;
}

PaintModeSettings& PaintSettings::getSettingsForMode(PaintMode mode) {
    auto found = modes.find(mode);
    // Defaults are built only for a missing mode; an existing record keeps the values set on it.
    if (found == modes.end()) {
        found = modes.emplace(mode, buildDefaultSettings(mode)).first;
    }
    copySharedFields(found->second);
    return found->second;
}

namespace {

PaintMode invertedMode(PaintMode mode) {
    switch (mode) {
    case PaintMode::add:
        return PaintMode::scale;
    case PaintMode::scale:
        return PaintMode::add;
    case PaintMode::smooth:
        return PaintMode::sharpen;
    case PaintMode::sharpen:
        return PaintMode::smooth;
    case PaintMode::replace:
        break;
    }
    return mode;
}

} // namespace

PaintModeSettings PaintSettings::variationForInput(bool control, bool shift) {
    // A modifier changes the mode but not the size of the surface brush under the cursor.
    const double currentRadius = currentPaintModeSettings().brushRadius;

    // Shift is resolved before control, so control inverts smooth rather than the current mode:
    // with add current, both keys give smooth and then sharpen.
    PaintMode effectiveMode = shift ? PaintMode::smooth : currentPaintMode;
    if (control) {
        effectiveMode = invertedMode(effectiveMode);
    }
    PaintModeSettings variation = getSettingsForMode(effectiveMode);
    if (control && effectiveMode == PaintMode::replace) {
        variation.intensity = 0.0f;
    }
    // Must come after the copy, which carries the effective mode's own radius, and before the
    // pressure step, which scales this value: radius 2.0 at pressure 0.5 paints with 1.0.
    variation.brushRadius = currentRadius;

    // The tablet mode is that of the effective mode's record, not of the current one.
    switch (variation.tabletMode) {
    case TabletMode::none:
        break;
    case TabletMode::intensity:
        variation.intensity *= Callbacks::getStylusPressure();
        break;
    case TabletMode::opacity:
        variation.opacity *= Callbacks::getStylusPressure();
        break;
    case TabletMode::radius:
        variation.brushRadius *= Callbacks::getStylusPressure();
        break;
    }
    return variation;
}
