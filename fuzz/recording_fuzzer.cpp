// libFuzzer entry for the readers of recordings and scripts; the kind of
// input is chosen when it is built (RECORDING_CHECK). See recording_checks.h.
#include <stdio.h>
#include <stdlib.h>

#include "recording_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string failure = check_recording_input(RECORDING_CHECK, data, size);
    if (!failure.empty()) {
        fprintf(stderr, "%s: %s\n", recording_check_folder(RECORDING_CHECK), failure.c_str());
        abort();
    }
    return 0;
}
