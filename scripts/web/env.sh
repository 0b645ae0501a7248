# Sourced by the web build scripts: where the dependency cache lives and how Debian's emscripten
# is made to work offline.
# SUSHI_WEB_CACHE overrides the cache root; it is kept outside the clone so every clone on the
# machine shares one build of the libraries.
SUSHI_WEB_CACHE=${SUSHI_WEB_CACHE:-/var/cache/sushi-counter-web}
SUSHI_WEB_SCRIPTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The source packages the browser build links, by their Debian names.
SUSHI_WEB_SOURCES=(libsdl2 libsdl2-image libsdl2-ttf freetype box2d pugixml sqlite3)

# The cache key: the exact Debian source versions, the emscripten version and the recipe itself,
# so a point release or a change of the recipe builds a new set beside the old one.
sushi_web_key() {
  {
    for p in "${SUSHI_WEB_SOURCES[@]}"; do
      apt-get source --print-uris -qq "$p" | grep -o "[^/']*\.dsc" | head -n1
    done
    dpkg-query -W -f='${Version}\n' emscripten
    cat "$SUSHI_WEB_SCRIPTS/build-deps.sh"
  } | sha256sum | cut -c1-16
}

# Debian's emscripten ships a frozen, prebuilt cache under /usr/share; a writable copy lets it
# build the few library variants it is missing without ever downloading anything.
sushi_web_emenv() {
  local emver
  emver=$(dpkg-query -W -f='${Version}' emscripten)
  export EM_CACHE="$SUSHI_WEB_CACHE/emcache-$emver"
  export EM_FROZEN_CACHE=
  export NODE_PATH=/usr/share/nodejs
  if [[ ! -f "$EM_CACHE/.copied" ]]; then
    mkdir -p "$SUSHI_WEB_CACHE"
    rm -rf "$EM_CACHE.tmp"
    cp -a /usr/share/emscripten/cache "$EM_CACHE.tmp"
    rm -rf "$EM_CACHE"
    mv "$EM_CACHE.tmp" "$EM_CACHE"
    touch "$EM_CACHE/.copied"
  fi
}
