# Another architecture's programs run on this machine: natively where its kernel runs them (i386 on
# most amd64 kernels), else through QEMU's user-mode emulator, registered with the kernel's
# binfmt_misc for the architecture's ELF programs. Needs setup.sh.

# The QEMU binfmt_misc entries that Debian leaves out on machines that usually run the
# architecture natively: the ELF header's magic and mask, as in QEMU's own qemu-binfmt-conf.sh.
declare -A QEMU_BINFMT=(
    [i386]='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
)

# Makes the architecture $1's programs run here, as root; says how, and fails when they cannot.
# The emulator is registered with the flag F (fix binary), so that it also runs in the chroots
# and namespaces of mmdebstrap and sbuild, which do not hold it.
run_foreign_arch() {
    local arch=$1
    install_packages arch-test >&2
    if arch-test -n "$arch" >/dev/null; then
        echo "$arch programs run natively here" >&2
        return 0
    fi
    if ! arch-test "$arch" >/dev/null; then
        [ -n "${QEMU_BINFMT[$arch]:-}" ] || { echo "No emulator entry for $arch" >&2; return 1; }
        install_packages qemu-user-static >&2
        local binfmt=/proc/sys/fs/binfmt_misc
        [ -e "$binfmt/register" ] || as_root mount -t binfmt_misc binfmt_misc "$binfmt"
        [ -e "$binfmt/qemu-$arch" ] \
            || echo ":qemu-$arch:M::${QEMU_BINFMT[$arch]}:/usr/bin/qemu-$arch-static:F" \
                | as_root tee "$binfmt/register" >/dev/null
    fi
    arch-test "$arch" >/dev/null || { echo "$arch programs cannot run here" >&2; return 1; }
    echo "$arch programs run here through QEMU's emulator (slower than natively)" >&2
}
