# The Debian releases the project is tested on, in their order in Debian (testing, where the next
# stable release is made, last): the package built on each must install and work on the next, as
# it does for a user who upgrades. Adding a release is adding its code name here.
TESTED_RELEASES=(bookworm trixie forky)

# This machine's release, by its code name (testing and unstable have no VERSION_ID).
host_release() {
    (. /etc/os-release && echo "$VERSION_CODENAME")
}

# Fails with a message unless $1 is one of the tested releases.
check_tested_release() {
    local release
    for release in "${TESTED_RELEASES[@]}"; do
        [ "$release" = "$1" ] && return 0
    done
    echo "'$1' is not a tested release (${TESTED_RELEASES[*]})" >&2
    return 1
}
