#!/usr/bin/env bash
# Builds the libraries of the browser build from Debian's own source packages, once per set of
# versions, into $SUSHI_WEB_CACHE/<key>/prefix. Prints that prefix.
# Needs deb-src lines for the machine's suite (scripts/deps.sh web adds them).
set -euo pipefail
source "$(dirname "$0")/env.sh"

mkdir -p "$SUSHI_WEB_CACHE"
exec 9>"$SUSHI_WEB_CACHE/lock"
flock 9  # two clones building at once share one result
sushi_web_emenv

key=$(sushi_web_key)
dir="$SUSHI_WEB_CACHE/$key"
prefix="$dir/prefix"
if [[ -f "$dir/done" ]]; then
  echo "$prefix"
  exit 0
fi
echo "Building the web libraries from Debian sources into $dir (once)" >&2
rm -rf "$dir"
mkdir -p "$dir/src" "$dir/build" "$prefix"
log="$dir/build.log"

(cd "$dir/src" && for p in "${SUSHI_WEB_SOURCES[@]}"; do apt-get source -qq "$p"; done) >>"$log" 2>&1 || {
  echo "apt-get source failed (are there deb-src lines? see $log)" >&2
  exit 1
}

# src_dir NAME: the unpacked tree of a source package.
src_dir() { find "$dir/src" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | head -n1; }

# build NAME SRC [cmake options...]: configure, build and install one static library.
build() {
  local name=$1 src=$2
  shift 2
  echo "  $name" >&2
  emcmake cmake -S "$src" -B "$dir/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" "$@" >>"$log" 2>&1
  cmake --build "$dir/build/$name" -j"${SUSHI_WEB_JOBS:-8}" >>"$log" 2>&1
  cmake --install "$dir/build/$name" >>"$log" 2>&1
}

trap 'echo "web library build failed; the log is $log" >&2; tail -n 30 "$log" >&2' ERR
build sdl2 "$(src_dir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
build freetype "$(src_dir freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
# Sprites are SVG (nanosvg, built in); PNG and JPEG go through stb_image, the rest is off.
build sdl2_image "$(src_dir libsdl2-image)" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
  -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_SVG=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON
# No text needs shaping, so no harfbuzz.
build sdl2_ttf "$(src_dir libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_HARFBUZZ=OFF
build box2d "$(src_dir box2d)" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
build pugixml "$(src_dir pugixml)" -DPUGIXML_BUILD_TESTS=OFF
# Debian's sqlite3 source has no amalgamation: a native configure generates sqlite3.c (with
# tclsh), which is then compiled for the browser. A page is the database's only user, so locking
# is exclusive, and WAL then needs no shared memory.
echo "  sqlite3" >&2
mkdir -p "$dir/build/sqlite3"
(cd "$dir/build/sqlite3" && "$(src_dir sqlite3)/configure" --disable-tcl && make sqlite3.c) >>"$log" 2>&1
emcc -O2 -c "$dir/build/sqlite3/sqlite3.c" -o "$dir/build/sqlite3/sqlite3.o" -DSQLITE_THREADSAFE=0 \
  -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_LOCKING_MODE=1 -DSQLITE_DQS=0 >>"$log" 2>&1
mkdir -p "$prefix/lib" "$prefix/include"
emar rcs "$prefix/lib/libsqlite3.a" "$dir/build/sqlite3/sqlite3.o"
cp "$dir/build/sqlite3/sqlite3.h" "$prefix/include/"
trap - ERR

# The static add-ons' package files still ask for the codec libraries that stb_image replaces.
find "$prefix" -name 'SDL2_image*.cmake' -exec sed -i -E '/find_dependency\((JPEG|PNG)/d' {} +

# Header-only libraries come from the same Debian packages the native build uses (stb_vorbis.h
# carries the Ogg decoder the sound mixer compiles once).
mkdir -p "$prefix/include/stb"
cp -r /usr/include/nlohmann /usr/include/CLI "$prefix/include/"
cp /usr/include/stb/stb_vorbis.h "$prefix/include/stb/"

rm -rf "$dir/src" "$dir/build"  # keep the cache small: only the installed prefix is used
touch "$dir/done"
echo "$prefix"
