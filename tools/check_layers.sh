#!/usr/bin/env bash
# Lists every #include that points to a higher floor of the house and fails when there is one.
#
# Floors, bottom to top: container < definitions < items < model < storage < simulation < python. A
# source file sits on the floor of its folder, and a test on the floor its folder under tests/ mirrors.
# The stand-ins sit below every floor: they are the package's own pieces, which know nothing of this
# library. Shared test helpers (tests/support/) serve every floor and so include none. The tests of the
# stand-ins hold them to the contract the library expects of them, the demonstration, the benchmarks and
# the tools use the library from outside: they stand above the house and are not checked.
#
# Usage: tools/check_layers.sh [source root]   (default: the repository holding this script)
set -euo pipefail
export LC_ALL=C
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"

mapfile -d '' sources < <(find . \( -path './build*' -o -path './.git' \) -prune -o -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' -o -name '*.cc' \) -print0 | sort -z)
[ ${#sources[@]} -gt 0 ] || { echo "layers: no source files under $root"; exit 1; }
awk '
    BEGIN {
        split("container definitions items model storage simulation python", names, " ")
        for (i = 1; i <= 7; ++i) rank[names[i]] = i
        upward = 0
        files = 0
    }
    # The floor of a file from its path, or -1 when the file is not checked.
    function floor_of(path,    parts, n) {
        sub(/^\.\//, "", path)
        n = split(path, parts, "/")
        if (n < 2) return -1
        if (parts[1] == "tests") {
            if (n < 3) return -1
            if (parts[2] in rank) return rank[parts[2]]
            if (parts[2] == "support") return 0
            return -1
        }
        if (parts[1] in rank) return rank[parts[1]]
        if (parts[1] == "standins") return 0
        return -1
    }
    FNR == 1 {
        here = floor_of(FILENAME)
        if (here >= 0) ++files
    }
    here >= 0 && /^[ \t]*#[ \t]*include[ \t]*["<]/ {
        line = $0
        sub(/^[ \t]*#[ \t]*include[ \t]*["<]/, "", line)
        if (match(line, /^[A-Za-z_]+\//)) {
            target = substr(line, 1, RLENGTH - 1)
            if ((target in rank) && rank[target] > here) {
                file = FILENAME
                sub(/^\.\//, "", file)
                printf "%s:%d: includes the higher floor %s: %s\n", file, FNR, target, $0
                ++upward
            }
        }
    }
    END {
        if (upward > 0) {
            printf "%d upward include(s): move the code that needs the upper floor up, or hand the lower floor an interface\n", upward
            exit 1
        }
        printf "layers: no upward include in %d files\n", files
    }' "${sources[@]}"
