#!/usr/bin/env bash
# Installs the Debian packages the build needs; does nothing when they are all present. With --library, only what
# the library and the example host need (a build configured with -DBUILD_TESTING=OFF -DPELORIN_BENCHMARKS=OFF):
# no test, benchmark or sanitizer packages.
set -euo pipefail

packages=(cmake ninja-build clang libomp-dev libboost-context-dev libfmt-dev libpng-dev)
if [ "${1:-}" != "--library" ]; then
  packages+=(libclang-rt-14-dev libboost-fiber-dev libgtest-dev libbenchmark-dev libqhull-dev pkg-config clang-format)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
