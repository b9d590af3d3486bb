#!/bin/sh
# Starts touchtest from its own folder: it opens ./arial.ttf in its working
# directory, and launchers start programs from anywhere.
cd "$(dirname "$0")" || exit 1
exec ./touchtest "$@"
