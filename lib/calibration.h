// The guided test's measured presses (each target's screen position and its
// median raw reading) made into the calibration of each stack that reads a
// touchscreen, in the very form and with the very semantics its consumer
// has: tslib's pointercal, libinput's udev property, the X server's
// libinput and evdev drivers' options, a device tree's touchscreen
// properties, and this utility's own terms. Each is applied back to the
// presses by its consumer's own arithmetic, so that the error it leaves at
// every target is known before it is installed. docs/calibration-formats.md
// states every rule with its source.
#ifndef TOUCHTEST_CALIBRATION_H
#define TOUCHTEST_CALIBRATION_H

#include <string>
#include <vector>

#include "target_result.h"

enum calibration_format {
    calibration_tslib,
    calibration_libinput,
    calibration_xorg,
    calibration_devicetree,
    calibration_touchtest,
    calibration_format_count
};

// "tslib", "libinput", ... by calibration_format.
extern const char *const calibration_format_names[calibration_format_count];
bool find_calibration_format(const std::string &name, calibration_format &format);
// "tslib, libinput, xorg, devicetree or touchtest", for messages.
std::string calibration_format_list();

// The range of ABS_X and ABS_Y that the kernel's event device announces,
// which libinput and the X server normalise by. The device's driver
// announces 0 to 4095 on both axes.
struct device_range {
    int min_x = 0, max_x = 4095, min_y = 0, max_y = 4095;
};
// A range whose ends are from 0 to 65535, each minimum below its maximum:
// the ranges a calibration can be made for. False with `error` saying what
// is wrong, and `range` untouched.
bool make_device_range(long min_x, long max_x, long min_y, long max_y, device_range &range,
                       std::string &error);
// "XMIN:XMAX,YMIN:YMAX", whole numbers, a range as make_device_range takes it.
bool read_device_range(const std::string &text, device_range &range, std::string &error);

// Where one consumer puts each measured press, and how far that is from
// the target's pixel.
struct consumer_check {
    std::string consumer;      // "tslib's linear filter"
    bool whole_pixels = false; // it gives whole pixels (else positions in px)
    std::vector<double> x, y;  // by measured press
    std::vector<double> error_px;
    double largest_px = 0;
};

// What make_calibration says.
const int calibration_made = 0;
const int calibration_untrusted = 1; // too few targets, too little spread, no form for it
const int calibration_too_far = 3;   // the error left is above the limit

struct calibration {
    calibration_format format = calibration_tslib;
    int status = calibration_untrusted;
    std::string why;  // when it is refused
    std::string text; // the file, as its consumer reads it
    // The measured presses it is made from: the reached targets.
    std::vector<screen_point> targets;
    std::vector<raw_point> raw;
    std::vector<consumer_check> checks;
    double max_error_px = 0;
};

// The calibration in `format` from the targets of a judged run. Refused
// (status 1, `why` saying why) when fewer than four targets were reached,
// when the reached ones span less than half the screen either way, when
// the readings change by less than a raw unit a pixel, or when the form
// cannot say it; refused with status 3 when a consumer would still leave
// a target more than `max_error_px` off. The text is made either way, so
// that a refusal can show what it would have been.
calibration make_calibration(calibration_format format, const std::vector<target_result> &results,
                             const device_range &range, double max_error_px);

// The error left at each target by each consumer, as a table, with the
// largest and the limit (for a refusal too, when it got that far).
std::string calibration_check_text(const calibration &made);

#endif
