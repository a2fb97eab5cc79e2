# What the peer-check scripts share, sourced by them: the peer tool's presence, our side's tool built in Release,
# and a temporary folder removed on exit. Sets tool and work.

# needs_command <command> <Debian package>: stops with the install line when the peer tool is missing.
needs_command() {
  command -v "$1" >/dev/null || { echo "needs Debian's $2: apt-get install $2" >&2; exit 2; }
}

# build_peer_check_tool <name>: builds tools/<name> in build/ and sets tool to its path.
build_peer_check_tool() {
  "$root/scripts/configure.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$root/build" --target "$1"
  tool="$root/build/tools/$1"
}

# ehdr_header <file.hdr> <size> <cell> <x of the first column's centre> <y of the first row's centre>: the header
# of a square raw little-endian float32 DEM, row 0 north.
ehdr_header() {
  cat >"$1" <<HEADER
BYTEORDER I
LAYOUT BIL
NROWS $2
NCOLS $2
NBANDS 1
NBITS 32
PIXELTYPE FLOAT
ULXMAP $4
ULYMAP $5
XDIM $3
YDIM $3
HEADER
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
