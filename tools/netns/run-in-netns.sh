#!/usr/bin/env bash
# Runs a command inside a private "studio" network namespace that this script creates, joined by
# veth pairs to one private namespace per simulated unit, and removes them all afterwards, also on
# failure. Nothing here touches the machine's own interfaces.
#
#   run-in-netns.sh [--units N] -- command [args...]
#
# Inside the command:
#   LUMORA_NETNS_INTERFACES  the interfaces the runner made for the studio namespace (comma list)
#   LUMORA_NETNS_STUDIO      the studio namespace's name
#   LUMORA_NETNS_UNITS       the unit namespaces' names (blank separated), unit i at 10.201.i.2
#   LUMORA_NETNS_STUDIO_IPS  the studio's address on each unit link, 10.201.i.1
set -euo pipefail

units=2
while [[ $# -gt 0 ]]; do
    case "$1" in
        --units) units="$2"; shift 2 ;;
        --) shift; break ;;
        *) break ;;
    esac
done

if [[ $# -eq 0 ]]; then
    echo "usage: $0 [--units N] -- command [args...]" >&2
    exit 2
fi

if [[ $(id -u) -ne 0 ]]; then
    echo "run-in-netns: network namespaces need root" >&2
    exit 2
fi

prefix="lrc$$"
studio="${prefix}-studio"
namespaces=("$studio")

cleanup() {
    for ns in "${namespaces[@]}"; do
        ip netns pids "$ns" 2>/dev/null | xargs -r kill -9 2>/dev/null || true
        ip netns del "$ns" 2>/dev/null || true
    done
    # The wine prefixes of this session (tools/windows/wine-run.sh), if any, and their locks.
    rm -rf "${TMPDIR:-/tmp}/lumora-wine/$studio" "${TMPDIR:-/tmp}/lumora-wine/$studio".*
}
trap cleanup EXIT
trap 'exit 130' INT TERM

ip netns add "$studio"
ip -n "$studio" link set lo up

interfaces="lo"
unitNames=""
studioIps=""

for ((i = 1; i <= units; ++i)); do
    unit="${prefix}-unit$i"
    namespaces+=("$unit")
    ip netns add "$unit"
    ip -n "$unit" link set lo up

    # Both ends are created directly inside the private namespaces.
    ip link add "s$i" netns "$studio" type veth peer name "u$i" netns "$unit"
    ip -n "$studio" addr add "10.201.$i.1/24" broadcast "10.201.$i.255" dev "s$i"
    ip -n "$unit" addr add "10.201.$i.2/24" broadcast "10.201.$i.255" dev "u$i"
    ip -n "$studio" link set "s$i" up
    ip -n "$unit" link set "u$i" up

    interfaces+=",s$i"
    unitNames+="${unitNames:+ }$unit"
    studioIps+="${studioIps:+ }10.201.$i.1"
done

export LUMORA_NETNS_INTERFACES="$interfaces"
export LUMORA_NETNS_STUDIO="$studio"
export LUMORA_NETNS_UNITS="$unitNames"
export LUMORA_NETNS_STUDIO_IPS="$studioIps"

set +e
ip netns exec "$studio" "$@"
status=$?
set -e
exit "$status"
