// libFuzzer target: Standard MIDI Files imported as songs and checked.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize) {
    FuzzMidiFile({pData, uSize});
    return 0;
}
