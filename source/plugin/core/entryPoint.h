// Every call the host makes into the plug-in that can throw (node and data overrides, command doIt,
// undoIt and redoIt, the module's initialise and uninitialise) runs its body through runEntryPoint: an
// exception must never reach the host, so it becomes a failed MStatus and an error the user sees.
#pragma once

#include <maya/MStatus.h>

#include <type_traits>
#include <utility>

namespace EntryPoint {

// Shows the exception being handled as "Velmora: <context>: <message>" (MGlobal::displayError) and
// gives the status for the host: a StatusException's own status (kFailure if it holds a success), kFailure
// with the message for any other std::exception (std::bad_alloc included), kFailure with a generic
// message for anything else. Call only inside a catch block.
MStatus statusOfCurrentException(const char* context) noexcept;

} // namespace EntryPoint

// Runs body() and returns its MStatus (kSuccess for a body that returns nothing); an exception it throws
// is shown and turned into a status by EntryPoint::statusOfCurrentException. `context` says what the
// host asked for, as the user should read it ("saving layer data").
template <typename Body> MStatus runEntryPoint(const char* context, Body&& body) noexcept {
    try {
        if constexpr (std::is_void_v<decltype(std::forward<Body>(body)())>) {
            std::forward<Body>(body)();
            return MStatus::kSuccess;
        } else {
            return std::forward<Body>(body)();
        }
    } catch (...) {
        return EntryPoint::statusOfCurrentException(context);
    }
}
