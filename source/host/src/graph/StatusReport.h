// How an API call reports its outcome: through the optional MStatus* argument, when the caller gave one.
// Shared by the API classes of the host, each in its own file.
#pragma once

#include <maya/MStatus.h>

namespace host {

inline void report(MStatus* status, MStatus::MStatusCode code) {
    if (status != nullptr) {
        *status = code;
    }
}

} // namespace host
