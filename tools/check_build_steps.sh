#!/usr/bin/env bash
# Lists every build step of a Makefile build that two targets both run while neither depends on the other,
# and fails when there is one.
#
# CMake's Makefile generator copies the rule of a custom command into each target of its folder that
# needs the command's output, directly or through a command of its own, unless the target depends on
# one that has the rule already. Two such targets that nothing orders may run the same rule at once under
# a parallel make, both writing the one output: the build then fails at random, or leaves a file that
# one writer cut short. A step that two targets share is safe only when one of them depends, directly or
# through others, on the other, which then always runs it first.
#
# Usage: tools/check_build_steps.sh <build folder configured with the Unix Makefiles generator>
set -euo pipefail
export LC_ALL=C
build=${1:?usage: check_build_steps.sh <Makefile build folder>}
cd "$build"
[ -f CMakeFiles/Makefile2 ] || { echo "build steps: $build is no Makefile build (no CMakeFiles/Makefile2)"; exit 1; }

# Each target's folder and the targets it depends on directly, as the generated Makefile2 orders them.
mapfile -t targets < <(sed -n 's|^\([^ ]*CMakeFiles/[^/ ]*\.dir\)/all:.*|\1|p' CMakeFiles/Makefile2 | sort -u)
[ ${#targets[@]} -gt 0 ] || { echo "build steps: no target in $build/CMakeFiles/Makefile2"; exit 1; }
rules=()
for target in "${targets[@]}"; do
    [ -f "$target/build.make" ] && rules+=("$target/build.make")
done

awk '
    # The name of a target from its folder: standins/cases/CMakeFiles/sample_case.dir -> sample_case.
    function name_of(dir,    n, parts) {
        n = split(dir, parts, "/")
        sub(/\.dir$/, "", parts[n])
        return parts[n]
    }
    # Whether target "from" depends on target "to", directly or through others.
    function reaches(from, to,    stack, seen, top, here, i, n, next_ones) {
        top = 1
        stack[1] = from
        while (top > 0) {
            here = stack[top--]
            if (here == to) return 1
            if (here in seen) continue
            seen[here] = 1
            n = split(depends[here], next_ones, " ")
            for (i = 1; i <= n; ++i) stack[++top] = next_ones[i]
        }
        return 0
    }
    FILENAME ~ /Makefile2$/ {
        if (match($0, /^[^ ]*CMakeFiles\/[^\/ ]*\.dir\/all: [^ ]*CMakeFiles\/[^\/ ]*\.dir\/all$/)) {
            split($0, sides, ": ")
            sub(/\/all$/, "", sides[1])
            sub(/\/all$/, "", sides[2])
            depends[sides[1]] = depends[sides[1]] " " sides[2]
        }
        next
    }
    FNR == 1 {
        target = FILENAME
        sub(/\/build\.make$/, "", target)
        ++target_count
        rule = ""
    }
    # A recipe line: the rule above it is a step that this target runs.
    /^\t/ {
        if (rule != "" && !((rule, target) in runs)) {
            runs[rule, target] = 1
            owners[rule] = owners[rule] SUBSEP target
        }
        next
    }
    /^#/ || /^[ \t]*$/ { next }
    # A rule line "output: prerequisite"; its recipe, if any, follows the last of its lines.
    /^[^ =]+:( |$)/ {
        rule = $0
        sub(/:( .*)?$/, "", rule)
        next
    }
    { rule = "" }
    END {
        found = 0
        for (step in owners) {
            n = split(substr(owners[step], 2), who, SUBSEP)
            for (i = 1; i < n; ++i)
                for (j = i + 1; j <= n; ++j)
                    if (!reaches(who[i], who[j]) && !reaches(who[j], who[i])) {
                        first = name_of(who[i]); second = name_of(who[j])
                        if (first > second) { t = first; first = second; second = t }
                        printf "%s: run by the targets %s and %s, neither of which depends on the other\n", \
                            step, first, second | "sort"
                        ++found
                    }
        }
        close("sort")
        if (found > 0) {
            printf "%d build step(s) that two unordered targets run: build the output in one target and make " \
                "the others depend on that target (add_dependencies)\n", found
            exit 1
        }
        printf "build steps: none run by two unordered targets in %d targets\n", target_count
    }' CMakeFiles/Makefile2 "${rules[@]}"
