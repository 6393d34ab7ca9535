// libFuzzer target: the sequencer on raw event streams.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize) {
    FuzzSequencerStream({pData, uSize});
    return 0;
}
