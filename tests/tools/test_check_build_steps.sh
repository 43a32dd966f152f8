#!/usr/bin/env bash
# The check of shared build steps on a small Makefile build: it lists a custom command's rule that two
# unordered targets both carry, whether they need its output directly or through a command of their own,
# and passes one that targets ordered through a third share.
#
# Usage: test_check_build_steps.sh <check script> <cmake>
set -euo pipefail
check=$1 cmake=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

mkdir -p "$tree/source/sub"
cat > "$tree/source/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.20)
project(steps NONE)
add_custom_command(OUTPUT shared.txt COMMAND ${CMAKE_COMMAND} -E touch shared.txt)
add_custom_target(first ALL DEPENDS shared.txt)
add_custom_target(second ALL DEPENDS shared.txt)

# "user" comes after "maker" through "middle": the step they share never runs twice at once. The
# generator leaves such a step out of "user" by itself, unless a project keeps the older behaviour, as
# this one does, where the check must pass it still.
cmake_policy(SET CMP0113 OLD)
add_custom_command(OUTPUT ordered.txt COMMAND ${CMAKE_COMMAND} -E touch ordered.txt)
add_custom_target(maker ALL DEPENDS ordered.txt)
add_custom_target(middle ALL)
add_custom_target(user ALL DEPENDS ordered.txt)
add_dependencies(middle maker)
add_dependencies(user middle)
add_subdirectory(sub)
PROJECT
cat > "$tree/source/sub/CMakeLists.txt" <<'PROJECT'
add_custom_command(OUTPUT made.txt COMMAND ${CMAKE_COMMAND} -E touch made.txt)
add_custom_command(OUTPUT copied.txt COMMAND ${CMAKE_COMMAND} -E copy made.txt copied.txt DEPENDS made.txt)
add_custom_target(made ALL DEPENDS made.txt)
add_custom_target(copied ALL DEPENDS copied.txt)
PROJECT
"$cmake" -S "$tree/source" -B "$tree/build" -G "Unix Makefiles" > "$tree/configure.log" 2>&1 ||
    { cat "$tree/configure.log"; exit 1; }

if out=$(bash "$check" "$tree/build"); then
    echo "shared steps of unordered targets passed: $out"; exit 1
fi
expected='shared.txt: run by the targets first and second, neither of which depends on the other
sub/made.txt: run by the targets copied and made, neither of which depends on the other
2 build step(s) that two unordered targets run: build the output in one target and make the others depend on that target (add_dependencies)'
[ "$out" = "$expected" ] || { printf 'listed:\n%s\nexpected:\n%s\n' "$out" "$expected"; exit 1; }
echo "ok"
