#include "core/entryPoint.h"

#include "core/StatusException.h"

#include <maya/MGlobal.h>
#include <maya/MString.h>

#include <exception>

namespace EntryPoint {

namespace {

const char* const UNKNOWN_ERROR_MESSAGE = "an unknown error occurred";

struct Failure {
    MStatus status;
    MString message;
};

Failure failureOfCurrentException() {
    try {
        throw;
    } catch (const StatusException& error) {
        // A status that says success would tell the host that the call worked.
        const MStatus status =
            error.getStatus().error() ? error.getStatus() : MStatus(MStatus::kFailure, error.getMessage());
        return Failure{status, error.getMessage()};
    } catch (const std::exception& error) {
        return Failure{MStatus(MStatus::kFailure, error.what()), error.what()};
    } catch (...) {
        return Failure{MStatus(MStatus::kFailure, UNKNOWN_ERROR_MESSAGE), UNKNOWN_ERROR_MESSAGE};
    }
}

} // namespace

MStatus statusOfCurrentException(const char* context) noexcept {
    try {
        const Failure failure = failureOfCurrentException();
        MGlobal::displayError(MString("Velmora: ") + context + ": " + failure.message);
        return failure.status;
    } catch (...) {
        // Out of memory while reporting: the host still learns that the call failed.
        return MStatus::kFailure;
    }
}

} // namespace EntryPoint
