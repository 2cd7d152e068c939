#!/usr/bin/env bash
# The Debian packages on a fresh Debian machine: builds them (`cpack -G DEB`: qordd,
# the tool, and qordd-dev, the interface and the test kit), makes a minimal Debian 12
# (bookworm) in a folder with debootstrap from this machine's own apt mirror, installs
# the packages there with apt inside a chroot, runs the tool and checks its files there,
# and builds and runs a C program against the kit with nothing but pkg-config and cc. The fresh Debian is made once and kept as a tarball
# under build/package-test/; every run unpacks a new one from it. Needs root.
# Usage: scripts/package-test.sh   (QORDD_DEBIAN_MIRROR=URL names another mirror)
set -euo pipefail
cd "$(dirname "$0")/.."

say() { echo "package-test: $*"; }
die() {
  echo "package-test: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || die "needs root, to make a Debian with debootstrap and enter it with chroot; run it as root"
for tool in debootstrap chroot cpack dpkg-deb timeout; do
  command -v "$tool" >/dev/null || die "$tool not found (scripts/setup.sh installs it)"
done

work=build/package-test
mkdir -p "$work"

# The first Debian mirror this machine's apt takes bookworm from, in either form of
# sources: deb822 stanzas (URIs and Suites) or one-line "deb URI bookworm ..." entries.
apt_mirror() {
  local files=() file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && files+=("$file")
  done
  ((${#files[@]})) || return 0
  awk '
    function stanza() {
      if (!found && uris != "" && suites ~ / bookworm /) { print uris; found = 1 }
      uris = ""; suites = ""
    }
    found { exit }
    FNR == 1 { stanza() }
    /^[[:space:]]*#/ { next }
    FILENAME ~ /[.]sources$/ {
      if (/^[[:space:]]*$/) stanza()
      else if ($1 == "URIs:") uris = $2
      else if ($1 == "Suites:") { suites = " " $0 " " }
      next
    }
    $1 == "deb" {
      i = 2
      if ($i ~ /^\[/) while (i <= NF && $i !~ /\]$/) i++
      if ($i ~ /\]$/) i++
      if ($(i + 1) == "bookworm") { print $i; found = 1 }
    }
    END { stanza() }
  ' "${files[@]}"
}

mirror=${QORDD_DEBIAN_MIRROR:-$(apt_mirror)}
[ -n "$mirror" ] || die "no Debian bookworm mirror in this machine's apt sources; name one with QORDD_DEBIAN_MIRROR=URL"

# The package, from the release build, which ships; the kit's program from the default
# build's configuration, which writes out the tests (the release build has none).
say "building the package"
{ cmake --preset release && cmake --build --preset release -j "$(nproc)" && cmake --preset default; } >"$work/build.log" 2>&1 || {
  tail -20 "$work/build.log" >&2
  die "the build failed (the whole log: $work/build.log)"
}
rm -rf "$work/deb"
cpack --config build/release/CPackConfig.cmake -B "$work/deb" >"$work/cpack.log" 2>&1 || {
  tail -20 "$work/cpack.log" >&2
  die "cpack failed (the whole log: $work/cpack.log)"
}
debs=("$work"/deb/qordd_*.deb)
[ -f "${debs[0]}" ] || die "cpack made no qordd_*.deb in $work/deb"
deb=${debs[0]}
devs=("$work"/deb/qordd-dev_*.deb)
[ -f "${devs[0]}" ] || die "cpack made no qordd-dev_*.deb in $work/deb"
dev=${devs[0]}
version=$(dpkg-deb -f "$deb" Version)
upstream=${version%-*} # the project's version, without the packaging's revision
say "$(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends)"
say "$(basename "$dev"): Depends: $(dpkg-deb -f "$dev" Depends)"
# The kit's program: the test of docs/kit.md's tutorial, as the default build's
# configuration wrote it out.
program=build/default/tests/kit/tutorial/probe_test.c
[ -f "$program" ] || die "no $program: the default build's configuration writes it (QORDD_TESTS on)"

# A minimal Debian, made once, with the reader of man pages and bash's completion loader
# that a user's machine has, so that the checks find the files as those do, and the C
# compiler and pkg-config of a calling driver's author's; then lintian, installed with apt
# in it, as debootstrap cannot resolve lintian's dependencies on virtual packages. Its
# package lists are removed after, so that apt there has nothing but a fresh Debian's
# packages to meet the qordd packages' dependencies with.
extras=man-db,bash-completion,gcc,libc6-dev,pkgconf
later=lintian
tarball=$work/bookworm-minbase-${extras//,/-}-${later//,/-}.tar.gz
if [ ! -f "$tarball" ]; then
  say "making a minimal Debian bookworm with $extras and $later from $mirror, once, into $tarball"
  made=$(mktemp -d "$work/made.XXXXXX")
  if ! { timeout 900 debootstrap --variant=minbase --include="$extras" bookworm "$made/root" "$mirror" &&
    timeout 900 chroot "$made/root" /usr/bin/env -i PATH=/usr/bin:/bin:/usr/sbin:/sbin DEBIAN_FRONTEND=noninteractive \
      sh -c "apt-get update && apt-get install -y --no-install-recommends ${later//,/ } && apt-get clean &&
             rm -rf /var/lib/apt/lists/*"; } >"$work/debootstrap.log" 2>&1; then
    tail -20 "$work/debootstrap.log" >&2
    rm -rf --one-file-system "$made"
    die "making the Debian failed (the whole log: $work/debootstrap.log)"
  fi
  tar -C "$made/root" -czf "$tarball.part" .
  mv "$tarball.part" "$tarball"
  rm -rf --one-file-system "$made"
fi

root=$(mktemp -d "$work/root.XXXXXX")
trap 'rm -rf --one-file-system "$root"' EXIT
tar -C "$root" -xzf "$tarball"
cp "$deb" "$root/tmp/qordd.deb"
cp "$dev" "$root/tmp/qordd-dev.deb"
mkdir "$root/tmp/probe-test"
cp "$program" "$root/tmp/probe-test/probe_test.c"
cp tests/package/doc_tree_check.sh "$root/tmp/doc_tree_check.sh"

# A command in the fresh Debian, with a clean environment and a bound time.
in_debian() {
  timeout 120 chroot "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME=/root \
    LANG=C.UTF-8 "$@"
}

failures=0
check() {
  local what=$1
  shift
  local out
  if out=$("$@" 2>&1); then
    say "ok: $what"
  else
    say "FAILED: $what" >&2
    printf '%s\n' "$out" | tail -20 | sed 's/^/  /' >&2
    failures=$((failures + 1))
  fi
}
expect_output() {
  local want=$1
  shift
  local out
  out=$("$@") && [ "$out" = "$want" ] || {
    echo "printed: $out"
    echo "expected: $want"
    return 1
  }
}

# apt, as docs/building.md installs it, with no package lists to fetch from: what it depends on
# must be there already, in a fresh Debian.
check "apt installs the packages, their dependencies met by a fresh Debian" in_debian \
  env DEBIAN_FRONTEND=noninteractive apt-get install -y -o Dpkg::Use-Pty=0 /tmp/qordd.deb /tmp/qordd-dev.deb
check "qordd --version prints qordd $upstream" expect_output "qordd $upstream" in_debian qordd --version
check "qordd run runs the built-in scenario and is done" in_debian sh -c 'qordd run >/tmp/run.txt && grep -q "delivered: " /tmp/run.txt'
check "the man page's examples work: format a probe to a record file, decode it" in_debian sh -c \
  'cd /tmp && qordd format /usr/share/doc/qordd/examples/probe-alert.json --output alert.bin >/dev/null &&
   qordd decode alert.bin --json >/dev/null'
for file in /usr/bin/qordd /usr/share/man/man1/qordd.1.gz /usr/share/bash-completion/completions/qordd \
  /usr/share/doc/qordd/README.md.gz /usr/share/doc/qordd/examples/default-scenario.json; do
  check "qordd installs $file" in_debian sh -c "dpkg -L qordd | grep -qx '$file' && test -s '$file'"
done
for file in /usr/include/qordd/qordd.h /usr/include/qordd/kit.h /usr/lib/libqordd-kit.so.0 /usr/lib/libqordd-kit.a \
  /usr/lib/pkgconfig/qordd-kit.pc /usr/lib/cmake/qordd/qorddConfig.cmake; do
  check "qordd-dev installs $file" in_debian sh -c "dpkg -L qordd-dev | grep -qx '$file' && test -s '$file'"
done
# A calling driver's test, which includes only <qordd/kit.h>, built with what pkg-config
# names and nothing else, then run: the real driver on the stand-in, from the package.
check "a C99 program built with cc and pkg-config --cflags --libs qordd-kit passes against the kit" in_debian sh -c \
  'cd /tmp/probe-test && cc -std=c99 -Wall -Wextra -pedantic -Werror -o probe_test probe_test.c \
     $(pkg-config --cflags --libs qordd-kit) && ./probe_test'
check "the shared kit's shlibs and ldconfig trigger are registered" in_debian sh -c \
  "grep -qx 'libqordd-kit 0 qordd-dev (>= $version)' /var/lib/dpkg/info/qordd-dev.shlibs &&
   grep -qx 'activate-noawait ldconfig' /var/lib/dpkg/info/qordd-dev.triggers"
check "the program found the shared kit by its soname" in_debian sh -c \
  'ldd /tmp/probe-test/probe_test | grep "libqordd-kit.so.0 => .*/lib/libqordd-kit.so.0 "'

# What Debian asks of every package: its copyright in the machine-readable form, and
# the changelog of this version, compressed without a name or a time stamp.
for package in qordd qordd-dev; do
  check "$package has its copyright in Debian's machine-readable form" in_debian sh -c \
    "head -1 /usr/share/doc/$package/copyright | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
     grep -qx 'License: Expat' /usr/share/doc/$package/copyright"
  check "$package has its changelog for $version, compressed by gzip -9n" in_debian sh -c \
    "zcat /usr/share/doc/$package/changelog.Debian.gz | head -1 | grep -q '^qordd ($version) ' &&
     file=/usr/share/doc/$package/changelog.Debian.gz && gzip -lv \$file >/dev/null &&
     [ \"\$(od -An -tu4 -j4 -N4 \$file | tr -d ' ')\" = 0 ] && [ \$(( \$(od -An -tu1 -j3 -N1 \$file) & 8 )) = 0 ]"
done
# Hardened as Debian builds its own packages (the release preset's QORDD_HARDEN): the
# relocations read-only and bound before main, canaries on the stack, checked calls of
# the C library where sizes are known, and the tool a position-independent executable.
# readelf came with gcc.
check "the tool and the shared kit have RELRO, BIND_NOW, the stack protector and fortified calls" in_debian sh -c \
  'for f in /usr/bin/qordd /usr/lib/libqordd-kit.so.0; do
     readelf -lW $f | grep -q GNU_RELRO && readelf -dW $f | grep -q "(FLAGS) *BIND_NOW" &&
     readelf --dyn-syms -W $f | grep -q " __stack_chk_fail@" && readelf --dyn-syms -W $f | grep -qE " __[a-z]+_chk@" ||
       { echo "$f: $(readelf -dW $f | grep FLAGS; readelf --dyn-syms -W $f | grep -o " __[a-z_]*chk[a-z_]*@" | xargs)"; exit 1; }
   done
   readelf -hW /usr/bin/qordd | grep -q "Type: *DYN (Position-Independent Executable"'
check "the headers are in qordd-dev alone" in_debian sh -c \
  '! dpkg -L qordd | grep "^/usr/include" && dpkg -L qordd-dev | grep -qx /usr/include/qordd/qordd.h'
check "the documents are a tree, compressed when larger than 4 KB, every link resolving" in_debian \
  sh /tmp/doc_tree_check.sh /usr/share/doc/qordd
# lintian, Debian's own check of a package: no error and no warning but those each
# package's overrides name, every override after a comment that says why.
check "lintian finds no error and no warning in either package" in_debian \
  lintian --fail-on error,warning /tmp/qordd.deb /tmp/qordd-dev.deb
check "every lintian override says why, in a comment before it" awk '
  /^#/ { said = 1; next }
  /^[[:space:]]*$/ { said = 0; next }
  !said { print FILENAME ": " $0 " has no comment before it"; bad = 1 }
  { said = 0 }
  END { exit bad }' /dev/null cmake/debian/*.lintian-overrides

check "man -w qordd finds the man page" expect_output /usr/share/man/man1/qordd.1.gz in_debian man -w qordd
check "man qordd shows qordd $upstream, without a warning" in_debian sh -c \
  "man --warnings qordd 2>/tmp/man.err | grep -q 'qordd $upstream' && ! test -s /tmp/man.err || { cat /tmp/man.err; false; }"
check "bash-completion loads the completion of qordd when asked for it" expect_output "complete -F _qordd qordd" \
  in_debian bash -c '. /usr/share/bash-completion/bash_completion && _completion_loader qordd; complete -p qordd'
check "dpkg removes the packages and leaves none of their files" in_debian sh -c \
  'test -e /usr/bin/qordd && dpkg -r qordd qordd-dev >/dev/null && ! test -e /usr/bin/qordd &&
   ! test -e /usr/share/man/man1/qordd.1.gz && ! test -e /usr/include/qordd && ! test -e /usr/lib/libqordd-kit.so.0'

if ((failures > 0)); then
  die "$failures check(s) failed"
fi
say "the packages install and work on a fresh Debian bookworm"
