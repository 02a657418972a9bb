// libFuzzer target: .ma (ASCII) scene files, opened from memory with the plug-in loaded.
#include "fuzzTarget.h"
#include "sceneFileFuzzInput.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzTarget::quietHost();
    if (!sceneFileFuzz::loadPlugin()) {
        fuzzTarget::stopIfBroken("the plug-in module beside the program does not load");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzTarget::stopIfBroken(sceneFileFuzz::runInput(host::SceneFileForm::Ascii, data, size));
    return 0;
}
