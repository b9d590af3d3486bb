# Package group "host", extended: the calibration's tests read the measured
# presses through Debian's tslib itself (ts_print, its waveshare raw module
# and linear filter) with the pointercal that touchpanel calibrate writes.
groups[host]+=" libts-bin"
# They read them through libinput too (its path backend, built against
# libinput-dev), on umockdev's emulated touchscreen; unshare and mount
# (util-linux, mount) give each run a /run of its own for udev's database.
groups[host]+=" libinput-dev util-linux mount"
# And through the X server: its dummy video driver, its libinput and evdev
# input drivers, and libxi-dev for the XInput2 client that reads where each
# press lands.
groups[host]+=" xserver-xorg-core xserver-xorg-video-dummy xserver-xorg-input-libinput"
groups[host]+=" xserver-xorg-input-evdev libxi-dev libx11-dev"
