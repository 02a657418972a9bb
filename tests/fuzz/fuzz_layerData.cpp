// libFuzzer target: stored layer data in both scene file forms, decoded into a fresh layer stack.
#include "fuzzTarget.h"
#include "layerDataFuzzInput.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzTarget::quietHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    host::Application::instance().clearLog();
    fuzzTarget::stopIfBroken(layerDataFuzz::runInput(data, size));
    return 0;
}
