# The benchmark (scripts/bench): valgrind's callgrind and memcheck, and a
# 16-bit X screen to time the passes on besides SDL's dummy driver; the
# build of touchpanel that scripts/bench-recordings times (nlohmann-json, and
# libpng and Xlib for its plot).
groups[bench]="valgrind xvfb bubblewrap cmake g++ make pkg-config libsdl1.2-dev
               libsdl-ttf2.0-dev fonts-liberation time nlohmann-json3-dev libpng-dev libx11-dev"
