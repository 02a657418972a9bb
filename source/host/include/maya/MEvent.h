// A mouse event given to a tool context: where (port pixels, origin bottom-left, y up), which button,
// the modifier keys held, and the pressure of a tablet pen. The host builds events
// (host::ViewportFactory); a plug-in only reads them. Main thread only.
#pragma once

#include <maya/MStatus.h>
#include <maya/MTypes.h>

namespace host {
struct ViewportFactory;
}

class HOSTAPI_EXPORT MEvent {
public:
    enum MouseButtonType { kLeftMouse = 1, kMiddleMouse = 2, kRightMouse = 4 };
    // Modifier keys, combined as bits.
    enum ModifierType { kNoModifier = 0, shiftKey = 1, controlKey = 2, altKey = 4 };

    MEvent() = default;

    MStatus getPosition(short& x, short& y) const;
    MouseButtonType mouseButton(MStatus* status = nullptr) const;

    bool isModifierNone() const { return modifiers_ == kNoModifier; }
    bool isModifierShift() const { return (modifiers_ & shiftKey) != 0; }
    bool isModifierControl() const { return (modifiers_ & controlKey) != 0; }
    bool isModifierAlt() const { return (modifiers_ & altKey) != 0; }

    bool isTabletEvent() const { return tablet_; }
    // The pen's pressure in [0, 1]; 1 when the event does not come from a tablet.
    float tabletPressure() const { return tablet_ ? pressure_ : 1.0f; }

private:
    friend struct host::ViewportFactory;

    short x_ = 0;
    short y_ = 0;
    MouseButtonType button_ = kLeftMouse;
    unsigned int modifiers_ = kNoModifier;
    bool tablet_ = false;
    float pressure_ = 1.0f;
};
