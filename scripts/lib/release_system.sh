# A fresh system of a Debian release, unpacked from one of scripts/release-tarball's tarballs
# into a folder of a script's own and entered as root with chroot, for scripts/test-on and
# scripts/build-as-buildd. Needs build_user.sh and background.sh.
#
# The system runs in a mount and process namespace of its own, so that from the script its
# folder is plain files and removing it cannot reach through a mount into this machine's /dev.

# The folder that holds the system (root/ in it) and whatever else the script keeps there; the
# process id of the command that runs in the system, while one does.
SYSTEM_WORK=
SYSTEM_RUNNING=

# Ends what runs in the system and in the background, and removes the folder. A second
# interruption does not cut the removal short.
remove_release_system() {
    trap '' INT TERM
    if [ -n "$SYSTEM_RUNNING" ]; then
        # unshare ignores SIGTERM while it waits for the system's first process; its end ends
        # that process (--kill-child), and with it every process of the system.
        kill -KILL "$SYSTEM_RUNNING" 2>/dev/null || true
        wait "$SYSTEM_RUNNING" 2>/dev/null || true
    fi
    stop_background
    [ -z "$SYSTEM_WORK" ] || rm -rf --one-file-system "$SYSTEM_WORK"
}

# Makes a folder for the build user named after $1 and sets SYSTEM_WORK to it; the folder goes
# when the script ends, also when it is interrupted.
make_system_folder() {
    SYSTEM_WORK=$(build_user_folder "$1")
    trap remove_release_system EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

# Unpacks the tarball $1 into root/ in SYSTEM_WORK.
unpack_release_system() {
    mkdir "$SYSTEM_WORK/root"
    tar -C "$SYSTEM_WORK/root" --numeric-owner -xf "$1"
    # The system is thrown away after the run, so dpkg need not wait for every file to reach the
    # disk, as in Debian's own build systems.
    echo force-unsafe-io >"$SYSTEM_WORK/root/etc/dpkg/dpkg.cfg.d/quillpress-unsafe-io"
}

# Runs the command in the system, in the folder $1 there. In the background, so that an
# interruption is handled at once rather than after the command.
in_system() {
    unshare --mount --pid --fork --kill-child --propagation private -- \
        scripts/lib/run-in-chroot "$SYSTEM_WORK/root" "$@" &
    SYSTEM_RUNNING=$!
    local status=0
    wait "$SYSTEM_RUNNING" || status=$?
    SYSTEM_RUNNING=
    return "$status"
}

# Makes the source package of the source in the folder $1 with the system's own dpkg-source, from
# a copy that is no git checkout, as a release's source is not (copy_source.sh), and prints the
# path of its .dsc (in the system's /root/source).
make_source_package() {
    local version
    version=$(dpkg-parsechangelog -l "$1/debian/changelog" -S Version)
    copy_source "$1" "$SYSTEM_WORK/root/root/source/quillpress-$version"
    in_system /root/source dpkg-source --build "quillpress-$version" >/dev/null
    echo "$SYSTEM_WORK/root/root/source/quillpress_$version.dsc"
}
