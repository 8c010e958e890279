#!/usr/bin/env bash
# tests/tools/install-test.sh <preset>: tools/install.sh installs for the user who ran sudo, with
# the files theirs, for root when run by root without sudo, and writes nothing for a user it cannot
# trust. Needs root (it hands files to another user id) and the preset's built deliverables.
set -uo pipefail
cd "$(dirname "$0")/../.."
preset="$1"

if [[ "$(id -u)" -ne 0 ]]; then
    echo "skipped: needs root"
    exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail()
{
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# The user who ran sudo, as the passwd database would give them: getent is answered by a stand-in.
user=lumora-install-test
uid=4242
mkdir -p "$work/bin"
cat > "$work/bin/getent" << 'STANDIN'
#!/usr/bin/env bash
[[ "$1 $2" == "passwd lumora-install-test" && -n "${TEST_PASSWD_LINE:-}" ]] || exit 2
echo "$TEST_PASSWD_LINE"
STANDIN
chmod +x "$work/bin/getent"

installed=(.vst3/LumoraRC.vst3/Contents .vst/LumoraRC.so .aax/LumoraRC-AAX.so)

# install <root's home> <passwd line> [VAR=value...]: runs the script as sudo would leave it.
install()
{
    local rootHome="$1" line="$2"
    shift 2
    env -u SUDO_USER -u SUDO_UID -u SUDO_GID PATH="$work/bin:$PATH" HOME="$rootHome" TEST_PASSWD_LINE="$line" "$@" \
        bash tools/install.sh "$preset" > "$work/output" 2>&1
}

# Through sudo: into the user's home, every file and made folder theirs; root's home untouched.
mkdir -p "$work/root-1" "$work/home-1/.vst"
chown -R "$uid:$uid" "$work/home-1"
if ! install "$work/root-1" "$user:x:$uid:$uid::$work/home-1:/bin/bash" SUDO_USER="$user" SUDO_UID="$uid" SUDO_GID="$uid"; then
    fail "through sudo: $(cat "$work/output")"
fi
for file in "${installed[@]}"; do
    [[ -e "$work/home-1/$file" ]] || fail "through sudo: no $file in the user's home"
done
[[ -z "$(find "$work/home-1" ! -uid "$uid" -o ! -gid "$uid")" ]] || fail "through sudo: files not the user's: $(find "$work/home-1" ! -uid "$uid" -o ! -gid "$uid" | head -3)"
[[ -z "$(ls -A "$work/root-1")" ]] || fail "through sudo: root's home got $(ls -A "$work/root-1")"
grep -q "for $user" "$work/output" && grep -qF "$work/home-1/.vst3/LumoraRC.vst3" "$work/output" ||
    fail "through sudo: the output does not say where: $(cat "$work/output")"

# Installed again over the first install: still the user's.
install "$work/root-1" "$user:x:$uid:$uid::$work/home-1:/bin/bash" SUDO_USER="$user" SUDO_UID="$uid" SUDO_GID="$uid" ||
    fail "again through sudo: $(cat "$work/output")"
[[ -z "$(find "$work/home-1" ! -uid "$uid")" ]] || fail "again through sudo: files not the user's"

# Root without sudo: for root, and it says so.
mkdir -p "$work/root-2"
install "$work/root-2" "" || fail "as root: $(cat "$work/output")"
[[ -e "$work/root-2/.vst3/LumoraRC.vst3/Contents" ]] || fail "as root: nothing in root's home"
grep -q "for root" "$work/output" || fail "as root: the output does not say for whom: $(cat "$work/output")"

# A user it cannot trust: nothing is written anywhere.
mkdir -p "$work/home-3" "$work/root-3"
chown "$uid:$uid" "$work/home-3"
mkdir -p "$work/not-theirs"
cases=(
    "unknown user|SUDO_USER=$user SUDO_UID=$uid SUDO_GID=$uid|"
    "SUDO_UID of another user|SUDO_USER=$user SUDO_UID=4243 SUDO_GID=$uid|$user:x:$uid:$uid::$work/home-3:/bin/bash"
    "SUDO_GID not a number|SUDO_USER=$user SUDO_UID=$uid SUDO_GID=x|$user:x:$uid:$uid::$work/home-3:/bin/bash"
    "relative home|SUDO_USER=$user SUDO_UID=$uid SUDO_GID=$uid|$user:x:$uid:$uid::home-3:/bin/bash"
    "home through ..|SUDO_USER=$user SUDO_UID=$uid SUDO_GID=$uid|$user:x:$uid:$uid::$work/home-3/../not-theirs:/bin/bash"
    "home of another owner|SUDO_USER=$user SUDO_UID=$uid SUDO_GID=$uid|$user:x:$uid:$uid::$work/not-theirs:/bin/bash"
    "missing home|SUDO_USER=$user SUDO_UID=$uid SUDO_GID=$uid|$user:x:$uid:$uid::$work/nowhere:/bin/bash"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name variables line <<< "$entry"
    read -ra assignments <<< "$variables"
    if install "$work/root-3" "$line" "${assignments[@]}"; then
        fail "$name: installed: $(cat "$work/output")"
    fi
    written="$(find "$work/home-3" "$work/root-3" "$work/not-theirs" -mindepth 1)"
    [[ -z "$written" ]] || fail "$name: wrote $written"
    [[ ! -e "$work/nowhere" ]] || fail "$name: made the missing home"
    find "$work/root-3" "$work/home-3" "$work/not-theirs" -mindepth 1 -delete
    rm -rf "$work/nowhere"
done

if [[ $failures -gt 0 ]]; then
    exit 1
fi
echo "install: ok"
