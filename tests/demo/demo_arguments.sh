#!/usr/bin/env bash
# A demonstration called wrongly says so on standard error, with an exit code and before it does anything:
# without the installation folder or with too many arguments its usage line (2), with a folder that holds
# no installation the folder and its usage line (2), with an empty name for the folder for the cases that
# the name is empty (2: it once ended the C++ one with an uncaught exception), with a folder for the cases
# that cannot be made (a file's path) that folder (1).
#
# Usage: demo_arguments.sh <installation folder> <the demonstration's command>...
set -uo pipefail
installation=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/a file"

failures=0
expect() { # <exit code> <what standard error starts with> <arguments>...
  local code=$1 start=$2
  shift 2
  local out err status
  out=$(cd "$work" && "${demo[@]}" "$@" 2> "$work/err")
  status=$?
  err=$(cat "$work/err")
  if [ "$status" != "$code" ] || [ -n "$out" ] || [[ ${err,,} != "${start,,}"* ]]; then
    printf 'called with (%s): exit code %s, standard output:\n%s\nstandard error:\n%s\nexpected exit code %s and on standard error only, starting with: %s\n' \
      "$*" "$status" "$out" "$err" "$code" "$start"
    failures=$((failures + 1))
  fi
}
demo=("$@")
expect 2 "usage: "
expect 2 "usage: " "$installation" "$work/cases" extra
expect 2 "$work/nowhere is not an installation folder: it holds no FlumoDef.dat" "$work/nowhere"
expect 2 "$work/ is not an installation folder" "$work/"
expect 2 "the name of the folder for the case" "$installation" ""
expect 1 "cannot make the folder $work/a file/cases: " "$installation" "$work/a file/cases"
[ ! -e "$work/cases" ] || { echo "a call refused made the folder for the cases"; failures=$((failures + 1)); }
exit $((failures > 0))
