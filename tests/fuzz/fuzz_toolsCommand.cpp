// libFuzzer target: the JSON argument of vlm2Tools.
#include "fuzzTarget.h"
#include "toolsCommandFuzzInput.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzTarget::quietHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzTarget::stopIfBroken(toolsCommandFuzz::runInput(data, size));
    return 0;
}
