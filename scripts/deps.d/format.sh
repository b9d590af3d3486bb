# Package group "format": scripts/check-format lists the sources with git and
# checks their layout with clang-format.
groups[format]="git clang-format"
