#!/usr/bin/env bash
# Fails when a header or source of a library or program folder declares a top-level namespace other than its
# folder's, so that a name says where it lives: `platform/drawing` is `platform::drawing`, `render_service/` is
# `render_service`. Nested namespaces (`platform::drawing::detail`), anonymous ones, aliases
# (`namespace fs = ...`) and blocks that only forward-declare another library's types are fine.
# Usage: scripts/check-namespaces.sh [ROOT]  (default: the repository; tests, benchmarks and fuzzers are not
# folders of their own namespace and are skipped)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

# The one folder that is not its path: the foundation is the platform layer's vocabulary (Result, Json, Date,
# ...), which every platform::x library finds unqualified through the enclosing namespace `platform`.
declare -A folder_namespace=([platform/foundation]=platform)

status=0
while IFS= read -r cmakelists; do
  folder=$(dirname "${cmakelists#./}")
  expected=${folder_namespace[$folder]:-${folder//\//::}}
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -f "$file" ] || continue
    # A top-level `namespace X {` (X not the folder's, nor inside it) is a fault unless its block holds only
    # forward declarations (`class X;`, `struct X;`), comments and blank lines. Blocks close with
    # `}  // namespace X` (clang-format's comment); a forward-declaring block may close with a bare `}`.
    awk -v own="$expected" -v file="$file" '
      function report() {
        printf "%s:%d: declares namespace %s; its folder'\''s is %s\n", file, start, name, own
        exit 1
      }
      foreign && /^}/ { foreign = 0; next }
      foreign && !/^[[:space:]]*((class|struct|enum class|enum) [A-Za-z_][A-Za-z_0-9]*( *: *[A-Za-z_:0-9]+)?;|\/\/.*)?[[:space:]]*$/ { report() }
      foreign { next }
      /^namespace *\{/ { depth++; next }
      /^namespace [A-Za-z_][A-Za-z_0-9:]* *\{/ {
        name = $2
        if (depth > 0 || name == own || index(name, own "::") == 1) { depth++; next }
        foreign = 1; start = NR
      }
      /^}  \/\/ namespace/ { depth-- }
    ' "$file" || status=1
  done
done < <(find . -name CMakeLists.txt -not -path './CMakeLists.txt' -not -path './tests/*' -not -path './bench/*' \
  -not -path './fuzz/*' -not -path './build/*' -not -path './.*' | sort)

if [ "$status" -ne 0 ]; then
  echo "check-namespaces: a folder's files declare its namespace (platform/x is platform::x, x/ is x)" >&2
  exit 1
fi
echo "check-namespaces: every folder's files declare its namespace"
