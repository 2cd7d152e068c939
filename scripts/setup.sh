#!/usr/bin/env bash
# Installs what the build needs from Debian's packages, skipping what is present.
# Works as root or through sudo.
set -euo pipefail

packages=(cmake g++ ninja-build make libgtest-dev libgmock-dev googletest libbenchmark-dev nlohmann-json3-dev libcli11-dev clang libclang-rt-14-dev clang-format-14 jq xxd)
# One line per further need, so that additions stay apart.
packages+=(help2man)     # the man page, made from the built tool's help
packages+=(groff-base)   # the man page test renders it
packages+=(python3-jsonschema)  # the JSON schema test
packages+=(dpkg-dev file)  # cpack -G DEB: dpkg-shlibdeps finds the package's dependencies
packages+=(debootstrap)  # scripts/package-test.sh makes a fresh Debian with it
packages+=(gcc pkgconf)  # the test kit's C tests; the installed kit found by pkg-config
packages+=(nodejs)      # scripts/lint.sh checks the viewer page's script with node --check
packages+=(eslint)      # and with eslint's recommended rules (src/cli/view/.eslintrc.json)
packages+=(chromium chromium-driver python3-selenium)  # only for the record viewer page's browser test

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "setup: missing packages (${missing[*]}) and neither root nor sudo to install them" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
"${as_root[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
