#!/usr/bin/env bash
# Configures the tree in a scratch folder with CMake's default generator, Unix Makefiles, which the
# README's CMake line uses with a parallel build, and checks that no build step of it is run by two
# targets that nothing orders. The configure arguments given turn every part of the build on, so that
# the check sees every target.
#
# Usage: makefile_build_steps.sh <check script> <cmake> <source dir> [configure arguments...]
set -euo pipefail
check=$1 cmake=$2 source=$3
shift 3
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT

"$cmake" -S "$source" -B "$build" -G "Unix Makefiles" "$@" > "$build/configure.log" 2>&1 ||
    { echo "failed: cmake -S $source -G 'Unix Makefiles' $*"; cat "$build/configure.log"; exit 1; }
bash "$check" "$build"
