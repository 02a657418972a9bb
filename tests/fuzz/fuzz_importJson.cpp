// libFuzzer target: JSON file imported as the reference mesh.
#include "fuzzTarget.h"
#include "importJsonFuzzInput.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzTarget::quietHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    host::Application::instance().clearLog();
    fuzzTarget::stopIfBroken(importJsonFuzz::runInput(data, size));
    return 0;
}
