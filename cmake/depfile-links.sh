#!/usr/bin/env bash
# Compiler launcher of the Ninja builds: cmake/depfile-links.sh <links folder> <compiler...> [args...]
#
# Ninja (1.11) ends a path of a compiler's depfile at a '&', and its depfile syntax has no escape
# for one: a header under "Globale module/Load&Safe" or "TCP & IP.h" would reach it as two paths
# that never exist, and every object including it would compile again at every build. So after a
# successful compile each depfile path holding a '&' is replaced by a symbolic link without one, in
# the links folder, that mirrors the file's absolute path with '%' and '&' written as "%25" and
# "%26". Ninja follows the link when it checks the time, so a changed header still rebuilds exactly
# what includes it. A link's name says where it points, so one made by a parallel compile is right.
set -uo pipefail

links="$1"
shift

depfile=""
previous=""
for arg in "$@"; do
    case "$previous,$arg" in
        -MF,*) depfile="$arg" ;;
        *,-MF?*) depfile="${arg#-MF}" ;;
    esac
    previous="$arg"
done

"$@" || exit

[[ -n "$depfile" && -f "$depfile" ]] || exit 0
text=""
IFS= read -r -d '' text < "$depfile"
[[ "$text" == *'&'* ]] || exit 0

# Sets 'normalised' to the absolute form of $1 with "." and ".." taken away by name, as Ninja does.
normalise()
{
    local path="$1" part
    [[ "$path" == /* ]] || path="$PWD/$path"
    local -a parts=() kept=()
    IFS=/ read -r -a parts <<< "$path"
    for part in "${parts[@]}"; do
        case "$part" in
            "" | .) ;;
            ..) [[ ${#kept[@]} -eq 0 ]] || unset 'kept[-1]' ;;
            *) kept+=("$part") ;;
        esac
    done
    local IFS=/
    normalised="/${kept[*]}"
}

# Sets 'written' to the path of the link for the depfile word $1 (as the compiler escaped it), made
# if missing, escaped again for the depfile.
linkFor()
{
    local file="$1"
    file="${file//\\ / }"
    file="${file//\\#/#}"
    file="${file//\$\$/\$}"
    normalise "$file"
    local mirrored="${normalised//\%/%25}"
    local link="$links${mirrored//&/%26}"
    if [[ ! -L "$link" ]]; then
        mkdir -p "${link%/*}" && { ln -s "$normalised" "$link" 2> /dev/null || [[ -L "$link" ]]; } || {
            echo "depfile-links: cannot make $link" >&2
            return 1
        }
    fi
    written="${link//\$/\$\$}"
    written="${written//\#/\\#}"
    written="${written// /\\ }"
}

# The prerequisites follow the first ':' and a blank; the target before it, the object, needs no
# link. A prerequisite is a word of escaped characters and anything but blanks; those holding a '&'
# are replaced.
prerequisites="${text#*:[[:space:]]}"
rewritten="${text:0:${#text}-${#prerequisites}}"
word='(\\.|[^[:space:]\\])*&(\\.|[^[:space:]\\])*'
while [[ "$prerequisites" =~ $word ]]; do
    found="${BASH_REMATCH[0]}"
    linkFor "$found" || exit
    rewritten+="${prerequisites%%"$found"*}$written"
    prerequisites="${prerequisites#*"$found"}"
done
printf '%s' "$rewritten$prerequisites" > "$depfile"
