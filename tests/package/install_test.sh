#!/usr/bin/env bash
# `cmake --install` lays the tool out as Debian expects it, under any prefix: each file
# where it belongs, and the installed tool, man page and completion found from there.
# Usage: install_test.sh BUILD_DIR VERSION
set -uo pipefail
source "$(dirname "$0")/lib.sh"
build=$1 version=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"

for file in bin/qordd share/man/man1/qordd.1.gz share/bash-completion/completions/qordd include/qordd/qordd.h \
  include/qordd/probe_block.h share/doc/qordd/README.md.gz share/doc/qordd/docs/architecture.md.gz \
  share/doc/qordd/examples/default-scenario.json share/doc/qordd/copyright share/doc/qordd/changelog.Debian.gz \
  share/doc/qordd-dev/copyright share/doc/qordd-dev/changelog.Debian.gz; do
  [[ -s $prefix/$file ]] || fail "nothing installed at $file"
done
out=$(sh "$(dirname "$0")/doc_tree_check.sh" "$prefix/share/doc/qordd" 2>&1) || fail "the installed documents: $out"
[[ -x $prefix/bin/qordd ]] || fail "bin/qordd is not executable"
# Every header of the interface, and nothing of the build's own.
diff <(cd "$(dirname "$0")/../../include/qordd" && printf "%s\n" *.h) <(cd "$prefix/include/qordd" && ls) >/dev/null ||
  fail "include/qordd holds other files than the interface's headers: $(ls "$prefix/include/qordd" | xargs)"

out=$("$prefix/bin/qordd" --version) && [[ $out == "qordd $version" ]] || fail "the installed qordd --version printed '$out'"
found=$(MANPATH=$prefix/share/man man -w qordd 2>&1)
[[ $found == "$prefix/share/man/man1/qordd.1.gz" ]] || fail "man -w qordd with the prefix's MANPATH: $found"
out=$(bash -c 'source "$1" && complete -p qordd' _ "$prefix/share/bash-completion/completions/qordd" 2>&1)
[[ $out == "complete -F _qordd qordd" ]] || fail "the installed completion: $out"
finish
