#!/usr/bin/env bash
# Builds Box2D 2.4.1 for the web toolchain from Debian's own source package, into build-web/box2d (a cache:
# nothing is rebuilt when the library is already there). The source comes through a private apt
# configuration whose deb-src entry is derived from the machine's own debian.sources, so no archive host
# is written here; the upstream tarball is checked against a known checksum before it is used.
#   scripts/web-box2d.sh            prints the install prefix (for CMAKE_PREFIX_PATH) on its last line
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cache=$root/build-web/box2d
prefix=$cache/install
version=2.4.1-3
orig_sha256=d6b4650ff897ee1ead27cf77a5933ea197cbeef6705638dd181adc2e816b23c2
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

if [ -f "$prefix/lib/libbox2d.a" ] && [ -f "$prefix/lib/cmake/box2d/box2dConfig.cmake" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache/apt/lists/partial" "$cache/apt/archives/partial" "$cache/apt/parts" "$cache/src"
sources=/etc/apt/sources.list.d/debian.sources
[ -r "$sources" ] || { echo "web-box2d: $sources not found; cannot locate Debian's source archive" >&2; exit 1; }

# The first deb822 stanza of the main archive (not the security one) gives the URI, suite and keyring.
read -r uri suite keyring < <(awk '
  /^[[:space:]]*$/ { if (u != "" && s != "") { print u, s, k; found = 1; exit } u = s = k = ""; next }
  /^URIs:/ { if ($2 !~ /security/) u = $2 }
  /^Suites:/ { s = $2 }
  /^Signed-By:/ { k = $2 }
  END { if (!found && u != "" && s != "") print u, s, k }' "$sources")
[ -n "${uri:-}" ] || { echo "web-box2d: no usable entry in $sources" >&2; exit 1; }
line="deb-src"
[ -n "${keyring:-}" ] && line="$line [signed-by=$keyring]"
echo "$line $uri $suite main" > "$cache/apt/sources.list"

apt_opts=(
  -o "Dir::Etc::SourceList=$cache/apt/sources.list"
  -o "Dir::Etc::SourceParts=$cache/apt/parts"
  -o "Dir::State::Lists=$cache/apt/lists"
  -o "Dir::Cache=$cache/apt"
  -o "Debug::NoLocking=1"
)
log=$cache/fetch.log
fail() { cat "$log" >&2; echo "web-box2d: $1" >&2; exit 1; }
apt-get "${apt_opts[@]}" update -qq >"$log" 2>&1 || fail "apt-get update failed"
(cd "$cache/src" && apt-get "${apt_opts[@]}" source --download-only -qq "box2d=$version") >>"$log" 2>&1 ||
  fail "could not fetch the box2d $version source package"

orig=$cache/src/box2d_2.4.1.orig.tar.gz
echo "$orig_sha256  $orig" | sha256sum -c --quiet - || { echo "web-box2d: checksum mismatch on $orig" >&2; exit 1; }
rm -rf "$cache/src/box2d-2.4.1"
# dpkg-source checks every file against the checksums in the .dsc (the signature cannot be checked
# without Debian's keyring, which the tarball's own checksum above stands in for) and applies the patches.
(cd "$cache/src" && dpkg-source -x "box2d_$version.dsc" box2d-2.4.1) >>"$log" 2>&1 || fail "dpkg-source failed"

emcmake cmake -S "$cache/src/box2d-2.4.1" -B "$cache/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBUILD_SHARED_LIBS=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix" >>"$log" 2>&1 || fail "configuring Box2D for the web failed"
cmake --build "$cache/build" -j "$(nproc 2>/dev/null || echo 2)" >>"$log" 2>&1 || fail "building Box2D for the web failed"
cmake --install "$cache/build" >>"$log" 2>&1 || fail "installing Box2D for the web failed"
echo "$prefix"
