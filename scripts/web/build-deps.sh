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
# No text needs shaping, so no harfbuzz. The page ships its sounds as Ogg Vorbis (stb_vorbis, built in).
build sdl2_ttf "$(src_dir libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_HARFBUZZ=OFF
build sdl2_mixer "$(src_dir libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_MP3=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVPACK=OFF
build box2d "$(src_dir box2d)" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
build pugixml "$(src_dir pugixml)" -DPUGIXML_BUILD_TESTS=OFF
trap - ERR

# The static add-ons' package files still ask for the codec libraries that stb_image replaces.
find "$prefix" -name 'SDL2_image*.cmake' -exec sed -i -E '/find_dependency\((JPEG|PNG)/d' {} +

# Header-only libraries come from the same Debian packages the native build uses.
mkdir -p "$prefix/include"
cp -r /usr/include/nlohmann /usr/include/CLI "$prefix/include/"

rm -rf "$dir/src" "$dir/build"  # keep the cache small: only the installed prefix is used
touch "$dir/done"
echo "$prefix"
