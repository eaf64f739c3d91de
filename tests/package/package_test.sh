#!/usr/bin/env bash
# Builds the Debian package into a temporary folder, unpacks it into a temporary root (it is
# never installed), and checks that its files are where its metadata says, that the desktop
# entry and the AppStream metainfo validate, and that the unpacked program opens its window on
# $DISPLAY. Runs lintian on the package when QUILLPRESS_LINTIAN names it.
#
#   package_test.sh SOURCE_DIR
set -uo pipefail

source_dir=$1
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

work=$(mktemp -d /tmp/quillpress-package-test-XXXXXX)
program_pid=
cleanup() {
    if [ -n "$program_pid" ]; then
        kill "$program_pid" 2>/dev/null
        wait "$program_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The package, from a build of its own.
if ! "$source_dir/scripts/package" --build-dir "$work/build" --output-dir "$work/out" \
        >"$work/package.out" 2>"$work/package.err"; then
    cat "$work/package.out" "$work/package.err" >&2
    echo "FAIL: scripts/package failed" >&2
    exit 1
fi
deb=$(tail -n 1 "$work/package.out")
if [ ! -f "$deb" ] || [ "$(dirname "$deb")" != "$work/out" ]; then
    echo "FAIL: scripts/package did not print the package in the output folder: '$deb'" >&2
    exit 1
fi
echo "package: $(basename "$deb")"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillpress ] || fail "Package is '$(field Package)'"
[ "$(field Section)" = otherosfs ] || fail "Section is '$(field Section)'"
[ "$(field Priority)" = optional ] || fail "Priority is '$(field Priority)'"
depends=", $(field Depends),"
for needed in xterm genisoimage 'libqt6widgets6 ' 'libc6 '; do
    case "$depends" in
        *", $needed"*) ;;
        *) fail "Depends lacks ${needed% }: $depends" ;;
    esac
done
field Maintainer | grep -Eq '^[^<]+ <[^@>]+@[^>]+>$' || fail "Maintainer is '$(field Maintainer)'"
# A short description and a long one below it.
[ "$(field Description | wc -l)" -ge 3 ] || fail "the description has no long part"

# Ownership and permissions of every entry: root, 0755 for folders and the program, else 0644.
while read -r mode owner _ _ _ path; do
    [ "$owner" = root/root ] || fail "$path is owned by $owner"
    case "$mode:$path" in
        drwxr-xr-x:*/ | -rwxr-xr-x:./usr/bin/quillpress | -rw-r--r--:*) ;;
        *) fail "$path has mode $mode" ;;
    esac
done < <(dpkg-deb -c "$deb")

root=$work/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x failed" >&2; exit 1; }

id=io.github.quillpress.Quillpress
program=$root/usr/bin/quillpress
desktop=$root/usr/share/applications/quillpress.desktop
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
manual=$root/usr/share/man/man1/quillpress.1.gz
doc=$root/usr/share/doc/quillpress
[ -x "$program" ] || fail "usr/bin/quillpress is missing or not executable"
for file in "$desktop" "$metainfo" "$manual" "$doc/copyright" "$doc/changelog.gz" \
            "$root/usr/share/icons/hicolor/scalable/apps/quillpress.svg"; do
    [ -f "$file" ] || fail "${file#"$root"/} is missing"
done

# A stripped program without a run path.
if [ -x "$program" ]; then
    if ! sections=$(readelf -S "$program") || ! dynamic=$(readelf -d "$program"); then
        fail "readelf cannot read usr/bin/quillpress"
    else
        grep -q '\.symtab' <<<"$sections" && fail "usr/bin/quillpress is not stripped"
        grep -Eq 'RPATH|RUNPATH' <<<"$dynamic" && fail "usr/bin/quillpress has a run path"
    fi
fi

# Compressed reproducibly (gzip -9n): no file name stored, no time stamp.
for file in "$manual" "$doc/changelog.gz"; do
    [ -f "$file" ] || continue
    gzip -t "$file" || fail "${file#"$root"/} is not a good gzip file"
    header=$(od -An -tx1 -N8 "$file" | tr -d ' \n')
    flags=${header:6:2}
    mtime=${header:8:8}
    (( 0x$flags & 0x08 )) && fail "${file#"$root"/} stores a file name"
    [ "$mtime" = 00000000 ] || fail "${file#"$root"/} stores a time stamp"
done
# The manual page's sections and the changelog's first entry.
if [ -f "$manual" ]; then
    for section in NAME SYNOPSIS DESCRIPTION FILES 'EXIT STATUS' ENVIRONMENT 'SEE ALSO'; do
        zcat "$manual" | grep -q "^\.SH \"\?$section\"\?\$" || fail "the manual page lacks $section"
    done
fi
if [ -f "$doc/changelog.gz" ]; then
    version=$(field Version)
    zcat "$doc/changelog.gz" | head -n 1 | grep -q "^quillpress ($version) " \
        || fail "changelog.gz does not start with version $version"
fi
grep -q '^License: GPL-2.0-or-later$' "$doc/copyright" || fail "copyright names no GPL-2.0-or-later"

# The desktop entry and the metainfo validate and name each other.
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"
grep -q '^Exec=quillpress$' "$desktop" || fail "the desktop entry does not run quillpress"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -q '<launchable type="desktop-id">quillpress.desktop</launchable>' "$metainfo" \
    || fail "the metainfo does not launch quillpress.desktop"

# lintian: no errors and no warnings.
if [ -n "${QUILLPRESS_LINTIAN:-}" ]; then
    "$QUILLPRESS_LINTIAN" --pedantic --fail-on error,warning "$deb" \
        || fail "lintian reports errors or warnings"
else
    echo "lintian not found: not run"
fi

# The unpacked program opens its window.
if [ -z "${DISPLAY:-}" ]; then
    fail "DISPLAY is not set: the window cannot be checked"
elif [ -x "$program" ]; then
    if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "${XDG_RUNTIME_DIR}" ]; then
        export XDG_RUNTIME_DIR=$work/runtime
        mkdir -m 700 "$XDG_RUNTIME_DIR"
    fi
    "$program" >"$work/program.log" 2>&1 &
    program_pid=$!
    if window=$(timeout 20 xdotool search --sync --pid "$program_pid" --name '^Quillpress$'); then
        echo "window: $(echo $window)"
    else
        cat "$work/program.log" >&2
        fail "the unpacked program showed no window titled Quillpress"
    fi
    kill -0 "$program_pid" 2>/dev/null || fail "the unpacked program ended on its own"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package test passed"
