#!/usr/bin/env bash
# The layering check on a small tree: it lists each upward include, in either include form and from a
# test or a shared helper, and passes includes that point down, sideways or from outside the house.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

put() { mkdir -p "$(dirname "$tree/$1")"; printf '%s\n' "$2" > "$tree/$1"; }
put container/zunto_file.h    '#include <string>'
put definitions/flumo_def.h   '#include "container/zunto_file.h"'
put items/flumo_item.h        '#include "definitions/flumo_def.h"
#include "items/internal/x.h"'
put model/flumo_model.h       '#include "items/flumo_item.h"'
put demo/flumo_demo.cpp       '#include "python/module.h"'
put standins/zunto/zunto.cpp  '#include "zunto.h"'
put build-test/gen/model.cpp  '#include "python/module.h"'

# A clean tree passes.
out=$(bash "$check" "$tree")
[ "$out" = "layers: no upward include in 5 files" ] || { echo "clean tree: $out"; exit 1; }

put definitions/type_lookups.cpp '  #  include <items/flumo_item.h>'
put items/flumo_node.cpp         '#include "model/flumo_model.h"'
put tests/definitions/test_x.cpp '#include "items/flumo_item.h"'
put tests/support/helper.h       '#include "container/zunto_file.h"'
put standins/builder/build.cpp   '#include "container/zunto_file.h"'
put tests/standins/test_y.cpp    '#include "simulation/flumo_engine.h"'
if out=$(bash "$check" "$tree"); then
    echo "upward includes passed: $out"; exit 1
fi
expected='definitions/type_lookups.cpp:1: includes the higher floor items:   #  include <items/flumo_item.h>
items/flumo_node.cpp:1: includes the higher floor model: #include "model/flumo_model.h"
standins/builder/build.cpp:1: includes the higher floor container: #include "container/zunto_file.h"
tests/definitions/test_x.cpp:1: includes the higher floor items: #include "items/flumo_item.h"
tests/support/helper.h:1: includes the higher floor container: #include "container/zunto_file.h"
5 upward include(s): move the code that needs the upper floor up, or hand the lower floor an interface'
[ "$out" = "$expected" ] || { printf 'listed:\n%s\nexpected:\n%s\n' "$out" "$expected"; exit 1; }
echo "ok"
