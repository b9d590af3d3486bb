# Package group "arm": cross-building for the device (arm-linux-gnueabi,
# Debian armel) and running the result under emulation. The armel libraries
# themselves are not installed: scripts/make-armel-sysroot downloads them into
# the build folder.
groups[arm]="g++-arm-linux-gnueabi binutils-arm-linux-gnueabi qemu-user
             pkg-config cmake dpkg apt"
