#!/usr/bin/env bash
# Static checks of the tree: fast, needing no build, run first by CI.
# Usage: scripts/lint.sh
# Each check is a function that prints every finding, one a line, and fails if it
# found any; every check runs, and the script fails when one of them did. A new
# check is a function here and its name in `checks`.
set -euo pipefail
cd "$(dirname "$0")/.."

# Every #include "folder/..." in src/ and include/ names a folder that the including
# file's folder may include, by the one table of the layering (cmake/layers.cmake),
# the table the build's include views are made from.
check_layering() {
  local -A allowed=()
  local folder uses
  while read -r folder uses; do
    allowed[$folder]=" $folder $uses "
  done < <(sed -nE 's/^qordd_layer\(([^)]*)\).*/\1/p' cmake/layers.cmake)
  local found=0 file line text from to
  local include='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"/]+)/'
  while IFS=: read -r file line text; do
    from=${file#*/}
    from=${from%%/*}
    [[ $text =~ $include ]] && to=${BASH_REMATCH[1]}
    if [[ -z ${allowed[$from]+set} ]]; then
      echo "$file:$line: $from/ has no entry in cmake/layers.cmake"
      found=1
    elif [[ ${allowed[$from]} != *" $to "* ]]; then
      echo "$file:$line: $from/ may not include $to/ (cmake/layers.cmake)"
      found=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' src include \
             --include='*.h' --include='*.cpp' --include='*.c' --include='*.in')
  return $found
}

# Every C and C++ file of the tree as .clang-format lays it out. The layout depends on
# the formatter's version, so the check takes the one the setup installs and no other.
check_formatting() {
  local format=clang-format-14
  if ! command -v "$format" >/dev/null; then
    echo "$format not found: scripts/setup.sh installs it"
    return 1
  fi
  local found=0 file
  while IFS= read -r file; do
    if ! "$format" --dry-run --Werror "$file" 2>/dev/null; then
      echo "$file: not as .clang-format lays it out (run: $format -i $file)"
      found=1
    fi
  done < <(git ls-files '*.h' '*.cpp' '*.c')
  return $found
}

# Every source file of src/ is named in docs/architecture.md's map of the tree, so that
# the map holds every file's job and a new file cannot come without its row.
check_architecture_map() {
  local found=0 file name stem tick='`'
  while IFS= read -r file; do
    name=${file##*/}
    stem=${name%%.*}
    if ! grep -qE "${tick}${stem}[./${tick}]" docs/architecture.md; then
      echo "$file: not named in docs/architecture.md's map of the tree"
      found=1
    fi
  done < <(git ls-files src | grep -E '\.(h|cpp|c|in)$')
  return $found
}

# The viewer page's script parses: a syntax error would leave the page blank, and no
# test but the browser test, skipped where chromium is missing, would see it.
check_page_script() {
  if ! command -v node >/dev/null; then
    echo "node not found: scripts/setup.sh installs it"
    return 1
  fi
  local found=0 file
  while IFS= read -r file; do
    if ! node --check "$file" 2>&1; then
      echo "$file: does not parse"
      found=1
    fi
  done < <(git ls-files 'src/*.js')
  return $found
}

# The viewer page's script by eslint's recommended rules, in the browser and the
# language the script is written for (src/cli/view/.eslintrc.json, the only settings
# taken: no other configuration, no plugin and nothing fetched).
check_page_script_rules() {
  if ! command -v eslint >/dev/null; then
    echo "eslint not found: scripts/setup.sh installs it"
    return 1
  fi
  local files
  mapfile -t files < <(git ls-files 'src/*.js')
  ((${#files[@]})) || return 0
  # Debian's eslint is made of Debian's node modules, which Debian's node finds by
  # itself and a node from elsewhere only through NODE_PATH.
  NODE_PATH=/usr/share/nodejs:/usr/lib/nodejs${NODE_PATH:+:$NODE_PATH} \
    eslint --no-eslintrc --config src/cli/view/.eslintrc.json --max-warnings 0 "${files[@]}"
}

checks=(check_layering check_formatting check_architecture_map check_page_script check_page_script_rules)

failed=0
for check in "${checks[@]}"; do
  if ! "$check"; then
    echo "lint: $check failed" >&2
    failed=1
  fi
done
exit $failed
