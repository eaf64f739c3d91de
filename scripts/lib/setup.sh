# Shared by the scripts in this folder: the Debian packages the project needs, their
# installation, the build, and an X server of the scripts' own.

# The packages that debian/control's binary package depends on, without versions, alternatives
# past the first and substitution variables (filled in when the package is built).
control_depends() {
    awk '/^Package:/ { binary = 1 }
         binary && /^[^ ]/ { depends = /^Depends:/; sub(/^Depends:/, "") }
         binary && depends' debian/control \
        | tr ',' '\n' | sed 's/[|(].*//; s/[[:space:]]//g; /^\$/d; /^$/d'
}

# debian/control holds what building the program needs (Build-Depends, with the tests' own) and
# what it runs (the binary package's Depends); the lists below are what the scripts alone need.
# The presets' generator.
SCRIPT_BUILD_PACKAGES=(ninja-build)
# What the program runs besides the shared libraries.
RUNTIME_PACKAGES=($(control_depends))
# The terminal's fixed fonts: xterm only recommends them, and --no-install-recommends leaves them
# out, so that every held terminal would say it cannot load its font.
TERMINAL_PACKAGES=(xfonts-base)
# An X server of the scripts' own and the tool that drives its windows.
X_PACKAGES=(xvfb xauth xdotool)
# What the tests need besides debian/control's Build-Depends: tools that read windows, the
# package checkers, the accessibility bus with its Python client, dbus-launch (with which libdbus
# would start a bus through X11 when there is none, as a desktop has it), a Wayland compositor
# with Qt's Wayland plugin, and a Qt Designer plugin that the window must not load; the format
# check's clang-format.
TEST_PACKAGES=("${X_PACKAGES[@]}" x11-utils xclip lintian
               desktop-file-utils appstream diffoscope-minimal at-spi2-core python3-pyatspi
               dbus-daemon dbus-x11 locales weston qt6-wayland designer-qt6 clang-format git)
# The desktops' platform themes and fonts that the window is tested under are Build-Depends, as
# the build-time tests take them, but for KDE's: its Qt 6 platform theme is in plasma-integration
# from its version 6 on (Debian 13 and later; Debian 12's 5.27 is for Qt 5, and Qt 6 takes its own
# KDE theme there), found out from the candidate version because testing and unstable name no
# VERSION_ID.
plasma_integration=$(apt-cache policy plasma-integration 2>/dev/null | awk '/Candidate:/ { print $2 }')
if [ -n "$plasma_integration" ] && [ "$plasma_integration" != "(none)" ] \
    && dpkg --compare-versions "$plasma_integration" ge 6; then
    TEST_PACKAGES+=(plasma-integration)
fi

# Runs the command as root: through sudo when the script is not run as root.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# Installs the named packages that are missing, through sudo when not run as root; with
# --build-depends first, also debian/control's Build-Depends and build-essential (apt-get
# build-dep reads them from the checkout) when dpkg-checkbuilddeps finds one missing or is not
# there yet. Does nothing when all are installed.
install_packages() {
    local build_depends=false
    if [ "${1:-}" = --build-depends ]; then
        shift
        command -v dpkg-checkbuilddeps >/dev/null && dpkg-checkbuilddeps 2>/dev/null \
            || build_depends=true
    fi
    local missing=()
    local package package_status
    for package in "$@"; do
        # Read whole first: a grep -q through a pipe may end before its writer has written all,
        # and the writer's SIGPIPE would fail the pipeline (pipefail).
        package_status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null) || true
        if ! grep -q 'install ok installed' <<<"$package_status"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && [ "$build_depends" = false ] && return 0
    as_root apt-get update
    if [ "$build_depends" = true ]; then
        echo "Installing the build dependencies of debian/control"
        DEBIAN_FRONTEND=noninteractive as_root apt-get build-dep -y \
            --no-install-recommends ./
    fi
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y --no-install-recommends "${missing[@]}"
}

# Runs the script at $1 again, with the other arguments, inside a D-Bus session bus of its own
# that ends with it (dbus-run-session). Without a session bus in the environment, every Qt
# program the tests start would launch one through the X server, and those outlive the run.
run_in_own_session_bus() {
    [ -n "${QUILLPRESS_OWN_SESSION_BUS:-}" ] && return 0
    QUILLPRESS_OWN_SESSION_BUS=1 exec dbus-run-session -- "$@"
}

# Makes the locale with a decimal comma that the tests set, unless it is there already, the
# Debian way: its line in /etc/locale.gen, then locale-gen. Exports its name for the tests, which
# then fail rather than skip when it cannot be set.
make_comma_locale() {
    export QUILLPRESS_COMMA_LOCALE=de_DE.UTF-8
    # grep reads the whole list, so that locale is not cut short by a closed pipe.
    locale -a 2>/dev/null | grep -x 'de_DE.utf8' >/dev/null && return 0
    if grep -Eq '^[# ]*de_DE.UTF-8 UTF-8$' /etc/locale.gen 2>/dev/null; then
        as_root sed -i -E 's/^[# ]*(de_DE.UTF-8 UTF-8)$/\1/' /etc/locale.gen
    else
        echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
    fi
    as_root locale-gen
}

# Fails, naming the file and line of each difference, when a tracked C++ file is not as
# .clang-format writes it.
check_format() {
    git ls-files -z '*.cpp' '*.h' | xargs -0 --no-run-if-empty clang-format --dry-run --Werror
}

# Configures and builds one of the CMake presets (default, sanitize, run).
build_preset() {
    cmake --preset "$1"
    cmake --build --preset "$1"
}

# Starts Xvfb on a free display, exports DISPLAY for it and stops it when the script ends.
# -noreset: by default the server resets when its last client leaves and refuses the
# connections that arrive meanwhile, so a program started just as another ended could not open
# the display.
start_xvfb() {
    local display
    for display in $(seq 90 199); do
        [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ] && continue
        Xvfb ":${display}" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
        XVFB_PID=$!
        local waited
        for waited in $(seq 1 100); do
            [ -e "/tmp/.X11-unix/X${display}" ] && break
            kill -0 "$XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        if [ -e "/tmp/.X11-unix/X${display}" ]; then
            export DISPLAY=":${display}"
            trap clean_up EXIT
            return 0
        fi
    done
    echo "No X server could be started" >&2
    return 1
}

# A private runtime folder, which Qt wants and a fresh machine's root session lacks, removed
# when the script ends.
make_runtime_dir() {
    if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "${XDG_RUNTIME_DIR}" ]; then
        XDG_RUNTIME_DIR=$(mktemp -d /tmp/quillpress-runtime-XXXXXX)
        chmod 700 "$XDG_RUNTIME_DIR"
        export XDG_RUNTIME_DIR
        MADE_RUNTIME_DIR=$XDG_RUNTIME_DIR
        trap clean_up EXIT
    fi
}

# Stops the X server and removes the runtime folder that the functions above started and made.
clean_up() {
    [ -z "${XVFB_PID:-}" ] || kill "$XVFB_PID" 2>/dev/null || true
    [ -z "${MADE_RUNTIME_DIR:-}" ] || rm -rf "$MADE_RUNTIME_DIR"
}
