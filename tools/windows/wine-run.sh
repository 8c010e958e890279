#!/usr/bin/env bash
# Runs a Windows program of ours under wine64, only inside the namespace runner's studio namespace
# (tools/netns/run-in-netns.sh). ctest uses it as the cross-build's emulator.
#
#   tools/windows/wine-run.sh program.exe [args...]
#
# wine's sockets are made by its wineserver, in the namespace the wineserver was started in. So
# each runner session gets a wine prefix of its own (hard links to a template prefix made once per
# machine), whose wineserver starts inside that session's studio namespace and lives until the
# runner ends the session.
#
# The shell's local application-data and Documents folders of the prefix follow the variables
# LUMORA_LOCAL_APPDATA and LUMORA_DOCUMENTS (Windows paths), so that each test can have its own.
#
# With LUMORA_WINE_USER=name the program runs as a Windows user of that name instead, in a second
# prefix of the session made for that user (from a template of its own), whose shell folders are
# the profile's real ones, C:\users\<name>\...: for names the ANSI code page cannot spell. wine
# names the profile after $USER and makes none without a UTF-8 locale.
set -euo pipefail

if [[ $# -eq 0 ]]; then
    echo "usage: $0 program.exe [args...]" >&2
    exit 2
fi

studio="${LUMORA_NETNS_STUDIO:-}"
if [[ -z "$studio" || "$(ip netns identify 2> /dev/null)" != "$studio" ]]; then
    echo "wine-run: refuses to start $1 outside the namespace runner's studio namespace" >&2
    exit 3
fi

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
user_folder="C:\\users\\$(id -un)"

wine_version="$("$wine" --version 2> /dev/null || echo unknown)"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/lumora"
variant=""
if [[ -n "${LUMORA_WINE_USER:-}" ]]; then
    export USER="$LUMORA_WINE_USER" LOGNAME="$LUMORA_WINE_USER" LANG=C.UTF-8 LC_ALL=C.UTF-8
    variant=".user-$(printf '%s' "$LUMORA_WINE_USER" | sha256sum | cut -c1-12)"
fi
template="$cache/wine-prefix-${wine_version// /-}$variant"
sessions="${TMPDIR:-/tmp}/lumora-wine"
# The runner removes "$studio" and every "$studio.*" when the session ends.
prefix="$sessions/$studio$variant"
mkdir -p "$cache" "$sessions"

# The template: made once, in a network namespace of its own with loopback only. Its settings:
# the shell folders follow the two variables above, and wine's null display driver gives the
# plug-in's hidden message windows (the framework's timers need them) without an X display.
settings='
folders="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"
"$1" reg add "$folders" /v "Local AppData" /t REG_EXPAND_SZ /d "%LUMORA_LOCAL_APPDATA%" /f > /dev/null
"$1" reg add "$folders" /v Personal /t REG_EXPAND_SZ /d "%LUMORA_DOCUMENTS%" /f > /dev/null
"$1" reg add "HKCU\\Software\\Wine\\Drivers" /v Graphics /d null /f > /dev/null
'
if [[ -n "$variant" ]]; then
    settings='
"$1" reg add "HKCU\\Software\\Wine\\Drivers" /v Graphics /d null /f > /dev/null
'
fi
settings_mark=".lumora-settings-$(echo "$settings" | sha256sum | cut -c1-12)"
exec 8> "$cache/wine-prefix.lock"
flock 8
if [[ ! -f "$template/.complete" ]]; then
    rm -rf "$template"
    WINEPREFIX="$template" unshare -n bash -c '"$1" wineboot --init > /dev/null 2>&1; "$2" -w' _ "$wine" "$wineserver"
    touch "$template/.complete"
fi
if [[ ! -f "$template/$settings_mark" ]]; then
    WINEPREFIX="$template" unshare -n bash -c "set -e; $settings"' "$2" -w' _ "$wine" "$wineserver"
    touch "$template/$settings_mark"
fi
flock -u 8

# This session's prefix: hard links, except the registry files, which wine rewrites.
exec 9> "$prefix.lock"
flock 9
if [[ ! -d "$prefix" ]]; then
    cp -al "$template" "$prefix.new"
    for hive in "$prefix.new"/*.reg; do
        cp --remove-destination "$template/$(basename "$hive")" "$hive"
    done
    mv "$prefix.new" "$prefix"
fi
# The session's wineserver and the service processes wine starts with it (services, explorer,
# winedevice and others) keep the standard error of the program that started them open until the
# session's last wine program has ended, and ctest waits for a test's output to close: so the
# session starts them here, with their output going nowhere, and keeps them (-p) until the runner
# ends the session. wineserver -p answers 2 when the session's server runs already.
if WINEPREFIX="$prefix" "$wineserver" -p < /dev/null > /dev/null 2>&1; then
    WINEPREFIX="$prefix" "$wine" wineboot < /dev/null > /dev/null 2>&1
fi
flock -u 9

export WINEPREFIX="$prefix"
export LUMORA_LOCAL_APPDATA="${LUMORA_LOCAL_APPDATA:-$user_folder\\AppData\\Local}"
export LUMORA_DOCUMENTS="${LUMORA_DOCUMENTS:-$user_folder\\Documents}"
# Arguments that name existing files of this machine reach the program as paths of wine's Z: drive.
arguments=()
for argument in "$@"; do
    if [[ "$argument" == /* && -e "$argument" ]]; then
        argument="Z:${argument//\//\\}"
    fi
    arguments+=("$argument")
done
exec "$wine" "${arguments[@]}"
