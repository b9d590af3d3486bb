// libFuzzer entry for the record path; see tests/faults/record_path_check.h.
#include <stdio.h>
#include <stdlib.h>

#include "record_path_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string failure = check_record_path(data, size);
    if (!failure.empty()) {
        fprintf(stderr, "record path: %s\n", failure.c_str());
        abort();
    }
    return 0;
}
