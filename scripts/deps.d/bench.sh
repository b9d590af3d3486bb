# The benchmark (scripts/bench): valgrind's callgrind and memcheck, and a
# 16-bit X screen to time the passes on besides SDL's dummy driver; libpng and
# Xlib for touchpanel's plot, which scripts/bench-recordings times.
groups[bench]="valgrind xvfb bubblewrap cmake g++ make pkg-config libsdl1.2-dev
               libsdl-ttf2.0-dev fonts-liberation time libpng-dev libx11-dev"
