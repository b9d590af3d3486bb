// What the tests of touchpanel's commands run and play: this build's
// touchpanel, started as a user starts it, and the recording the project
// keeps in data/.
#ifndef TOUCHPANEL_TESTS_TOUCHPANEL_PROGRAM_H
#define TOUCHPANEL_TESTS_TOUCHPANEL_PROGRAM_H

#include <string>

const std::string touchpanel_binary = TOUCHPANEL_BINARY;
const std::string kept_recording = TOUCHTEST_SOURCE_DIR "/data/recording.tps";

#endif
