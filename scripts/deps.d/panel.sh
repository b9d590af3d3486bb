# Package group "panel": the demo (scripts/demo, with the group "build") and
# the touchpanel tools beyond building: the sandbox, a virtual X screen for the
# demo without a display, and xdotool, which drives the panel window in its
# tests and in scripts/make-recording.
groups[panel]="bubblewrap xvfb xauth xdotool fonts-liberation"
