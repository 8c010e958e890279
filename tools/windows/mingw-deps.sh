#!/usr/bin/env bash
# Builds libpng and libjpeg-turbo for MinGW-w64 from Debian's source packages (Debian ships no
# MinGW builds of them, and Debian's JUCE leaves out its own copies) into a cache outside the
# clone, and prints the prefix. A second run with the same sources and compiler only prints it.
#
#   tools/windows/mingw-deps.sh        cache: $LUMORA_MINGW_CACHE, else ~/.cache/lumora/mingw-deps
set -euo pipefail
cd "$(dirname "$0")/../.."

cache_root="${LUMORA_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lumora/mingw-deps}"
toolchain="$PWD/cmake/toolchains/mingw-w64-x86_64.cmake"

source_version() { apt-cache showsrc "$1" 2> /dev/null | sed -n 's/^Version: //p' | sort -V | tail -1; }
png_version="$(source_version libpng1.6)"
jpeg_version="$(source_version libjpeg-turbo)"
if [[ -z "$png_version" || -z "$jpeg_version" ]]; then
    echo "mingw-deps: apt knows no source packages (tools/setup.sh adds the deb-src lines)" >&2
    exit 1
fi

# The cache key: both source versions, the compiler and this script.
key="$(
    {
        echo "$png_version $jpeg_version"
        x86_64-w64-mingw32-gcc-posix --version | head -1
        cat "$0"
    } | sha256sum | cut -c1-16
)"
prefix="$cache_root/$key"

if [[ -f "$prefix/.complete" ]]; then
    echo "$prefix"
    exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
jobs="$(nproc)"

(
    cd "$work"
    # apt's download user cannot write into a folder of root's; the download itself is unaffected.
    apt-get source -qq "libpng1.6=$png_version" "libjpeg-turbo=$jpeg_version" > sources.log 2>&1 || {
        cat sources.log >&2
        exit 1
    }
) >&2

rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib"

# Configures a source tree and builds one static library target of it.
build_library() {
    local source="$1" target="$2"
    shift 2
    cmake -S "$source" -B "$source/build-mingw" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" > "$source/configure.log" ||
        { cat "$source/configure.log" >&2; exit 1; }
    cmake --build "$source/build-mingw" --target "$target" -j "$jobs" > "$source/build.log" ||
        { tail -40 "$source/build.log" >&2; exit 1; }
}

# libjpeg-turbo: the static library only, without SIMD (the plug-in decodes one picture once).
jpeg_source="$(echo "$work"/libjpeg-turbo-*)"
build_library "$jpeg_source" jpeg-static -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
cp "$jpeg_source/build-mingw/libjpeg.a" "$prefix/lib/"
cp "$jpeg_source"/{jpeglib.h,jmorecfg.h,jerror.h} "$jpeg_source/build-mingw/jconfig.h" "$prefix/include/"
# JUCE's loader defines JPEG_INTERNALS, so jpeglib.h asks for the internal header as well.
cp "$jpeg_source/jpegint.h" "$prefix/include/"
# The library was built with "boolean" as unsigned char, as the Windows headers declare it. JUCE
# includes jpeglib.h inside a namespace after the Windows headers, where jconfig.h's guard would
# leave the namespace without the type: declare it there unconditionally (the same type).
sed -i 's|^#ifndef __RPCNDR_H__ .*$|#if 1 /* boolean: declared in every scope that includes this */|' "$prefix/include/jconfig.h"
grep -q '^#if 1 /\* boolean' "$prefix/include/jconfig.h" || {
    echo "mingw-deps: jconfig.h has no Windows boolean typedef to fix" >&2
    exit 1
}

# libpng: the static library against the MinGW zlib of libz-mingw-w64-dev.
png_source="$(echo "$work"/libpng1.6-*)"
build_library "$png_source" png_static -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -Dld-version-script=OFF
cp "$png_source/build-mingw/libpng16.a" "$prefix/lib/libpng.a"
cp "$png_source"/{png.h,pngconf.h} "$png_source/build-mingw/pnglibconf.h" "$prefix/include/"

touch "$prefix/.complete"
echo "$prefix"
