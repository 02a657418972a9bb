// The paint tool's brush settings: one record per paint mode (each mode remembers its own intensity,
// shape, radius...), the mode in use, the settings every mode shares, and how the painted mesh shows
// its weights. One process-wide instance, PaintSettings::global, lives as long as the module and is
// never saved: the user interface pushes its stored preferences through vlm2PaintSettingsCmd.
//
// Only the host's main thread reads or writes it; strokes work on copies (variationForInput).
#pragma once

#include "core/LayersDisplay.h"
#include "core/paintcontext/Signal.h"

#include <cstdint>
#include <map>

// The numbers are those the settings command takes and returns.
enum class PaintMode : int32_t {
    replace = 1, // new value = intensity
    add = 2,     // new value = old + intensity
    scale = 3,   // new value = old x intensity
    smooth = 4,  // blend toward the neighbours' weighted average
    sharpen = 5, // push values toward 0 or 1
};

// Falloff of the brush's opacity from its centre to its rim.
enum class BrushShape : int32_t { solid = 0, smooth = 1, gaussian = 2 };

// surface: a sphere of brushRadius scene units walked along the surface; screen: a cone through the
// view from the cursor, screenBrushRadius pixels wide.
enum class BrushProjectionMode : int32_t { surface = 0, screen = 1 };

// What stylus pressure multiplies.
enum class TabletMode : int32_t { none = 0, intensity = 1, opacity = 2, radius = 3 };

// The valid numbers of each enumeration, for whoever turns outside numbers into them.
struct EnumRange {
    int first;
    int last;
    bool contains(int value) const { return value >= first && value <= last; }
};
constexpr EnumRange PAINT_MODE_RANGE{1, 5};
constexpr EnumRange BRUSH_SHAPE_RANGE{0, 2};
constexpr EnumRange BRUSH_PROJECTION_MODE_RANGE{0, 1};
constexpr EnumRange TABLET_MODE_RANGE{0, 3};
constexpr EnumRange WEIGHTS_DISPLAY_MODE_RANGE{0, 2};

// The settings of one paint mode, copied by value into every stroke. The shared fields (marked) are
// not meaningful in a stored record: PaintSettings overwrites them from its sharedSettings whenever it
// hands a record out.
struct PaintModeSettings {
    PaintMode mode = PaintMode::replace;
    // replace: the target value; add: the amount; scale: the factor; smooth and sharpen: the strength.
    float intensity = 1.0f;
    // Multiplies the falloff; scaled by pressure in TabletMode::opacity. Not settable by command.
    float opacity = 1.0f;
    BrushShape brushShape = BrushShape::solid;
    // How many times each stamp is applied; at least 1.
    int32_t iterations = 1;
    // Surface brush radius, scene units.
    double brushRadius = 2.0;
    // Screen brush radius, pixels.
    double screenBrushRadius = 50.0;
    TabletMode tabletMode = TabletMode::none;
    bool interactiveMirror = false;         // shared: mirror each stamp while painting
    bool redistributeRemovedWeight = false; // shared: weight taken away goes to the other influences
    // Smoothing only gives weight to influences that already have weight on the vertex.
    bool fixedInfluencesPerVertex = false;
    uint32_t influencesLimit = 0;                                           // shared; 0: no limit
    BrushProjectionMode brushProjectionMode = BrushProjectionMode::surface; // shared
    bool sampleJointOnStrokeStart = false; // shared: a stroke starts by picking the influence under it
};

class PaintSettings {
public:
    static PaintSettings global;

    // Records appear on first use and are never removed; map nodes never move, so references to them
    // stay valid.
    std::map<PaintMode, PaintModeSettings> modes;
    // The mode painted with when no modifier key is held.
    PaintMode currentPaintMode = PaintMode::replace;
    LayersDisplay::Settings displaySettings;
    // Holds the shared fields of every mode; its other fields are not read.
    PaintModeSettings sharedSettings;
    // Fired by the settings command when it changed something.
    Signal settingsChanged;

    // The record of `mode`, created with buildDefaultSettings on first use, carrying the current
    // shared values.
    PaintModeSettings& getSettingsForMode(PaintMode mode);
    PaintModeSettings& currentPaintModeSettings() { return getSettingsForMode(currentPaintMode); }

    // What to paint with for the modifier keys held, stylus pressure included (a copy):
    // shift paints smooth, control inverts the mode (add <-> scale, smooth <-> sharpen) and makes
    // replace erase (intensity 0); both give sharpen. The surface radius stays that of the current
    // mode. With a tablet mode, the user interface is asked for the stylus pressure, which scales the
    // intensity, the opacity or the surface radius.
    PaintModeSettings variationForInput(bool control, bool shift);

    // A new record of `mode` with its defaults; a number that is no mode gets the common values.
    static PaintModeSettings buildDefaultSettings(PaintMode mode);

private:
    void copySharedFields(PaintModeSettings& record) const;
};
