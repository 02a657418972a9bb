// libFuzzer target: script text through the command language parser (parsed only: running the
// statements could write files).
#include "fuzzTarget.h"
#include "scriptFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzTarget::stopIfBroken(scriptFuzz::runInput(data, size));
    return 0;
}
