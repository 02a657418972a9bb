// Base of the host's message classes: callbacks registered with them are removed here.
#pragma once

#include <maya/MStatus.h>
#include <maya/MTypes.h>

// Identifies a registered callback.
using MCallbackId = unsigned long;

class HOSTAPI_EXPORT MMessage {
public:
    using MBasicFunction = void (*)(void* clientData);

    // Fails with kInvalidParameter for an id that is not registered (or was removed already).
    static MStatus removeCallback(MCallbackId id);
};
