#include "core/LayersDisplay.h"

#include <algorithm>

namespace {

// The newest live display, the head of the list the displays link. Displays belong to managers, which
// live on the host's main thread; so does this list.
LayersDisplay* newestDisplay = nullptr;

} // namespace

LayersDisplay::LayersDisplay() : olderDisplay(newestDisplay) {
    if (olderDisplay != nullptr) {
        olderDisplay->newerDisplay = this;
    }
    newestDisplay = this;
}

LayersDisplay::~LayersDisplay() {
    if (newerDisplay != nullptr) {
        newerDisplay->olderDisplay = olderDisplay;
    } else {
        newestDisplay = olderDisplay;
    }
    if (olderDisplay != nullptr) {
        olderDisplay->newerDisplay = newerDisplay;
    }
}

void LayersDisplay::resize(size_t vertexCount) {
    colors.resize(vertexCount);
    colors.setValues(rgba{0.0f, 0.0f, 0.0f, 1.0f});
    markAll();
}

void LayersDisplay::setSettings(const Settings& newSettings) {
    if (newSettings == settings) {
        return;
    }
    settings = newSettings;
    markAll();
    refreshScreen();
}

std::vector<LayersDisplay*> LayersDisplay::liveDisplays() {
    std::vector<LayersDisplay*> displays;
    for (LayersDisplay* display = newestDisplay; display != nullptr; display = display->olderDisplay) {
        displays.push_back(display);
    }
    std::reverse(displays.begin(), displays.end());
    return displays;
}

void LayersDisplay::paletteChanged() {
    // Redraws are asked for once every display is marked: a redraw that draws at once then finds
    // every display ready, and may create or destroy displays without upsetting this loop.
    std::vector<void (*)()> redraws;
    for (LayersDisplay* display = newestDisplay; display != nullptr; display = display->olderDisplay) {
        display->influenceColorsOutdated = true;
        display->markAll();
        if (display->redrawCallback != nullptr &&
            std::find(redraws.begin(), redraws.end(), display->redrawCallback) == redraws.end()) {
            redraws.push_back(display->redrawCallback);
        }
    }
    for (void (*redraw)() : redraws) {
        redraw();
    }
}
