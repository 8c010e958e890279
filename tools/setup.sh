#!/usr/bin/env bash
# Installs what the project needs on a fresh Debian 12 machine (run as root or through sudo).
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config ccache
    juce-modules-source juce-tools fst-dev libcurl4-gnutls-dev
    libgtest-dev googletest
    clang clang-format libclang-rt-14-dev
    # Its symbolizer names the functions and lines in the clang builds' sanitizer reports.
    llvm-14
    iproute2 procps
    xvfb xauth xdotool
    # The window's typefaces: these font files, embedded as they are and read through FreeType.
    fonts-dejavu-core libfreetype-dev
    # A desktop's set of fonts (about 1900): the framework reads every font file of the machine
    # when a system font is first used on Linux, so the tests that time the message thread and
    # open windows run where that would show.
    fonts-noto-core fonts-noto-extra
    # The Windows cross-build and its test runs under wine (tools/build.sh windows).
    g++-mingw-w64-x86-64 libz-mingw-w64-dev wine64 dpkg-dev
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [[ ${#missing[@]} -gt 0 ]]; then
    sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
fi

# The Windows build compiles libpng and libjpeg-turbo from Debian's source packages: apt needs
# their source lists.
if ! apt-get indextargets --format '$(CREATED_BY)' 2> /dev/null | grep -q '^Sources$'; then
    sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    echo "Adding Debian's source package lists"
    $sudo tee /etc/apt/sources.list.d/lumora-deb-src.sources > /dev/null << 'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    $sudo apt-get update -qq
fi
