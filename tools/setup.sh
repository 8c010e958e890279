#!/usr/bin/env bash
# Installs what the project needs on a fresh Debian 12 machine (run as root or through sudo).
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    juce-modules-source juce-tools fst-dev libcurl4-gnutls-dev
    libgtest-dev googletest
    clang clang-format libclang-rt-14-dev
    iproute2 procps
    xvfb xauth
    fonts-dejavu-core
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
