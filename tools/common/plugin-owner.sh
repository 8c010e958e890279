# Sourced by tools/install.sh and tools/main.sh: whose plug-in folders the deliverables go to.
#
# plugin_owner sets owner_name, owner_uid, owner_gid and owner_home. Run by root through sudo,
# the owner is the user who ran sudo (SUDO_USER; sudo sets HOME to root's), whose home comes from
# the passwd database and is checked before anything is written there; otherwise it is the user
# running it, with HOME. Prints why and returns 1 when the user who ran sudo cannot be trusted.
plugin_owner()
{
    owner_uid="$(id -u)"
    owner_gid="$(id -g)"
    owner_name="$(id -un)"
    owner_home="$HOME"
    if [[ "$owner_uid" -ne 0 || -z "${SUDO_USER:-}" || "$SUDO_USER" == root ]]; then
        return 0
    fi

    local entry name uid gid home
    if ! entry="$(getent passwd "$SUDO_USER")"; then
        echo "the user who ran sudo, \"$SUDO_USER\", is not in the passwd database" >&2
        return 1
    fi
    IFS=: read -r name _ uid gid _ home _ <<< "$entry"
    if [[ ! "${SUDO_UID:-}" =~ ^[0-9]+$ || ! "${SUDO_GID:-}" =~ ^[0-9]+$ || "$SUDO_UID" != "$uid" ]]; then
        echo "SUDO_UID and SUDO_GID do not name the user \"$SUDO_USER\" (passwd: $uid:$gid)" >&2
        return 1
    fi
    if [[ "$home" != /* || "/$home/" == */../* || ! -d "$home" || "$(stat -L -c %u "$home")" != "$uid" ]]; then
        echo "the home folder of \"$SUDO_USER\" ($home) is not a folder of theirs" >&2
        return 1
    fi

    owner_name="$name"
    owner_uid="$SUDO_UID"
    owner_gid="$SUDO_GID"
    owner_home="$home"
}
