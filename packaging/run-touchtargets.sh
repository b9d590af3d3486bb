#!/bin/sh
# Starts touchtargets, the guided touch test, from its own folder: it opens
# ./arial.ttf in its working directory, and launchers start programs from
# anywhere. Options (--targets 9, --json ...) are passed on.
cd "$(dirname "$0")" || exit 1
exec ./touchtargets "$@"
