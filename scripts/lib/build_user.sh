# Debian's tools that make and use systems of other releases (mmdebstrap, sbuild in its unshare
# mode, autopkgtest's unshare testbed) run as an ordinary user with subordinate user and group
# ids, in user namespaces of their own. That is the user who runs the script; for root (as CI
# runs) it is a user of the project's own, made on first use with the subordinate ids that
# useradd gives every ordinary user.
BUILD_USER=quillpress-build
# The tools, newuidmap and newgidmap with which they map the subordinate ids, and arch-test, with
# which mmdebstrap finds that this machine runs another architecture natively (i386 on amd64).
DEBIAN_TOOL_PACKAGES=(mmdebstrap sbuild autopkgtest uidmap arch-test)

# Installs the tools where they are missing, and makes the build user when the script runs as
# root and the user is not there yet.
make_build_user() {
    install_packages "${DEBIAN_TOOL_PACKAGES[@]}" >&2
    [ "$(id -u)" -eq 0 ] || return 0
    id "$BUILD_USER" >/dev/null 2>&1 && return 0
    useradd --create-home --home-dir "/var/lib/$BUILD_USER" --shell /usr/sbin/nologin \
        --comment 'Quillpress package builds and tests' "$BUILD_USER"
}

# Runs the command as the build user, in the current folder, which that user must be able to
# read.
as_build_user() {
    make_build_user
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u "$BUILD_USER" -- "$@"
    else
        "$@"
    fi
}

# Prints the path of a new empty folder under /var/tmp that the build user owns, named after $1.
build_user_folder() {
    make_build_user
    local folder
    folder=$(mktemp -d "${TMPDIR:-/var/tmp}/quillpress-$1-XXXXXX")
    [ "$(id -u)" -ne 0 ] || chown "$BUILD_USER:" "$folder"
    echo "$folder"
}

# The build user's cache folder, where the release tarballs are kept.
build_user_cache() {
    make_build_user
    if [ "$(id -u)" -eq 0 ]; then
        echo "$(getent passwd "$BUILD_USER" | cut -d: -f6)/.cache/quillpress"
    else
        echo "${XDG_CACHE_HOME:-$HOME/.cache}/quillpress"
    fi
}
