// Callbacks on named host events ("SelectionChanged", ...).
#pragma once

#include <maya/MMessage.h>
#include <maya/MString.h>

class MStringArray;

class HOSTAPI_EXPORT MEventMessage : public MMessage {
public:
    // Calls `function` with `clientData` every time the event happens. An unknown event name fails
    // with kInvalidParameter and returns 0.
    static MCallbackId addEventCallback(const MString& eventName, MBasicFunction function,
                                        void* clientData = nullptr, MStatus* status = nullptr);
    static void getEventNames(MStringArray& names);
};
