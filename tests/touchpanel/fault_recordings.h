// Recordings made to show one fault each, and what the judgement must find
// in them: a table of fault, the codes that must be found (at marginal or
// fail) and the verdict. The records are made on the spot from screen
// positions (a pen-up at raw 200,200 first, so that the utility shows each
// press exactly at its pixel) and read as the panel would deliver them.
#ifndef TOUCHPANEL_TESTS_FAULT_RECORDINGS_H
#define TOUCHPANEL_TESTS_FAULT_RECORDINGS_H

#include <string>
#include <vector>

#include "figures.h"
#include "findings.h"
#include "recording.h"

struct fault_case {
    const char *fault;
    std::vector<timed_record> (*make)();
    bool ruler;
    std::vector<std::string> codes; // found at marginal or fail, in any order
    severity verdict;
};

extern const std::vector<fault_case> fault_cases;

// Recordings of an evdev device, which sends only what changed: the device
// their header describes, and how many still-finger pauses stats counts.
struct evdev_fault_case {
    const char *fault;
    std::vector<timed_record> (*make)();
    recording_device (*device)();
    std::vector<std::string> codes; // found at marginal or fail
    severity verdict;
    size_t still_pauses;
};

extern const std::vector<evdev_fault_case> evdev_fault_cases;

#endif
