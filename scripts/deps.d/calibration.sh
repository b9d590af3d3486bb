# Package group "host", extended: the calibration's tests read the measured
# presses through Debian's tslib itself (ts_print, its waveshare raw module
# and linear filter) with the pointercal that touchpanel calibrate writes.
groups[host]+=" libts-bin"
