// libFuzzer target: JSON layer descriptions read into a layer stack.
#include "fuzzTarget.h"
#include "jsonLayersFuzzInput.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzTarget::quietHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    host::Application::instance().clearLog();
    fuzzTarget::stopIfBroken(jsonLayersFuzz::runInput(data, size));
    return 0;
}
