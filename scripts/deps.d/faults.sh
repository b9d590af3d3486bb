# Package group "faults": the fuzz target (scripts/fuzz) needs clang and its
# libFuzzer runtime; the fault tests drop root's capabilities with setpriv
# (util-linux) so that file modes hold for them as for a normal user.
groups[faults]="clang libclang-rt-14-dev util-linux"
