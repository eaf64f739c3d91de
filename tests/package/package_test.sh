#!/usr/bin/env bash
# Builds the Debian source and binary packages twice, from two copies of the source in
# differently named folders whose files carry different times, and checks that the two builds
# give the same bytes (with diffoscope's report of the difference when QUILLPRESS_DIFFOSCOPE
# names it). Then asks apt whether the package installs, unpacks it into a temporary root (it is
# never installed), and checks that its files are where its metadata says and that the desktop
# entry and the AppStream metainfo validate. Runs lintian on the source and binary packages when
# QUILLPRESS_LINTIAN names it. The installed program is the autopkgtest's to test.
#
#   package_test.sh SOURCE_DIR
#
# When QUILLPRESS_PACKAGE_DIR names a folder with the packages already built from this source on
# this release (by scripts/package, or by sbuild as a build daemon builds them, with the
# build-time tests), those are the first build, and only the second is made.
set -uo pipefail

source_dir=$1
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

work=$(mktemp -d /tmp/quillpress-package-test-XXXXXX)
cleanup() {
    rm -rf "$work"
}
trap cleanup EXIT

. "$source_dir/scripts/lib/copy_source.sh"
. "$source_dir/tests/package/metainfo.sh"

# Packages the copy in $1 into the build folder $2 and the output folder $3, with the variables
# after them set, and prints the path of the package. The time the package records comes from
# the copy itself, so the caller's SOURCE_DATE_EPOCH is not passed on. The build-time tests are
# not run (nocheck), whatever the variables say: the suite around this test runs them, and they
# leave no trace in the package.
build_package() {
    local options=()
    local assignment
    for assignment in "${@:4}"; do
        case "$assignment" in
            DEB_BUILD_OPTIONS=*nocheck*) ;;
            DEB_BUILD_OPTIONS=*) options+=(DEB_BUILD_OPTIONS="nocheck ${assignment#*=}") ;;
        esac
    done
    if ! env -u SOURCE_DATE_EPOCH DEB_BUILD_OPTIONS=nocheck "${@:4}" "${options[@]}" \
            "$1/scripts/package" --build-dir "$2" --output-dir "$3" >"$2.out" 2>"$2.err"; then
        cat "$2.out" "$2.err" >&2
        echo "FAIL: scripts/package failed in $1" >&2
        exit 1
    fi
    local built
    built=$(tail -n 1 "$2.out")
    if [ ! -f "$built" ] || [ "$(dirname "$built")" != "$3" ]; then
        echo "FAIL: scripts/package did not print the package in the output folder: '$built'" >&2
        exit 1
    fi
    echo "$built"
}

# Two copies whose folder names differ in length, and whose files differ in time: the first
# copy's files are as new as the copy, the second's are from 2001.
first=$work/first/quillpress
second=$work/second-copy-of-the-source/qp
copy_source "$source_dir" "$first" && copy_source "$source_dir" "$second" \
    || { echo "FAIL: the source could not be copied" >&2; exit 1; }
find "$second" -type f -exec touch -d '2001-02-03 04:05:06' {} +
if [ -n "${QUILLPRESS_PACKAGE_DIR:-}" ]; then
    deb=$(echo "$(cd "$QUILLPRESS_PACKAGE_DIR" && pwd)"/quillpress_*.deb)
    [ -f "$deb" ] || { echo "FAIL: no package in $QUILLPRESS_PACKAGE_DIR" >&2; exit 1; }
else
    deb=$(build_package "$first" "$work/first/build" "$work/first/out") || exit 1
fi
# The second build is made in the environment the first one records (its .buildinfo's
# Environment), as a rebuilder does: sbuild sets locale variables of its own. The time is left
# for the build to find.
recorded_environment=()
while IFS= read -r assignment; do
    recorded_environment+=("$assignment")
done < <(sed -n '/^Environment:$/,/^[^ ]/s/^ \([A-Z_]*\)="\(.*\)"$/\1=\2/p' \
             "$(dirname "$deb")"/*.buildinfo | grep -v '^SOURCE_DATE_EPOCH=')
other_deb=$(build_package "$second" "$work/second-copy-of-the-source/other-build" \
                          "$work/second-copy-of-the-source/packages" \
                          "${recorded_environment[@]}") || exit 1
out=$(dirname "$deb")
other_out=$(dirname "$other_deb")
changes=$(echo "$out"/*.changes)
echo "package: $(basename "$deb")"
(cd "$out" && sha256sum -- *)

# Reproducible: the same bytes of every package from either copy, and every file dated by the
# changelog's first entry.
for file in "$out"/*.deb "$out"/*.dsc "$out"/*.tar.xz; do
    other=$other_out/$(basename "$file")
    if ! cmp -s "$file" "$other"; then
        fail "the two builds of $(basename "$file") differ"
        if [ -n "${QUILLPRESS_DIFFOSCOPE:-}" ]; then
            "$QUILLPRESS_DIFFOSCOPE" "$file" "$other" >&2
        else
            echo "diffoscope not found: no report of the difference" >&2
        fi
    fi
done
# The two builds' records differ in the time of the build, and in the build's folder only where
# Debian records it (a folder under /build/, as its build daemons use). The first build may have
# run its tests, which the second leaves out (nocheck in DEB_BUILD_OPTIONS), and it may come from
# a build daemon's system, which holds the Build-Depends alone, while this one holds the suite's
# packages too, some of which the second record names among the installed packages (dbus-x11
# provides a session bus, as dbus-user-session does): the bytes of the packages, compared above,
# show that neither leaves a trace. Every package the first record names is in the second, in
# the same version.
without_nocheck() {
    sed -E '/^ DEB_BUILD_OPTIONS="/{s/ ?\bnocheck\b ?/ /g; s/=" /="/; s/ "$/"/; /^ DEB_BUILD_OPTIONS=""$/d}' \
        "$1"
}
buildinfo_diff=$(diff <(without_nocheck "$out"/*.buildinfo) \
                      <(without_nocheck "$other_out"/*.buildinfo))
echo "the .buildinfo files differ in:"
echo "$buildinfo_diff" | grep '^[<>]'
installed_only_here='^>  [a-z0-9][a-z0-9.+-]*(:[a-z0-9]+)? \(= [^)]+\),?$'
grep '^[<>]' <<<"$buildinfo_diff" | grep -Ev '^[<>] (Build-Date|Build-Path): ' \
    | grep -Ev "$installed_only_here" >/dev/null \
    && fail "the .buildinfo files differ in more than the build's time and folder"
# The first entry's date, sed ending at it itself: a head after it in a pipe would end first,
# and sed's SIGPIPE would fail the pipeline (pipefail).
changelog_date=$(sed -n 's/^ -- .*>  \(.*\)$/\1/; T; p; q' "$source_dir/debian/changelog")
expected_time=$(date -u -d "$changelog_date" '+%Y-%m-%d %H:%M:%S')
misdated=$( (dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time
             dpkg-deb --ctrl-tarfile "$deb" | TZ=UTC tar -tv --full-time) \
           | awk -v expected="$expected_time" '$4 " " $5 != expected { print $6 }')
[ -z "$misdated" ] || fail "not dated $expected_time: $(echo $misdated)"

# Installable: apt finds every dependency and would install the package without removing
# anything (--reinstall: also where it is installed already).
apt_out=$(apt-get install --simulate --reinstall "$deb" 2>&1)
apt_status=$?
if [ "$apt_status" -ne 0 ] || ! grep -q '^Inst quillpress ' <<<"$apt_out" \
        || grep -q '^Remv ' <<<"$apt_out"; then
    echo "$apt_out" >&2
    fail "apt would not install the package cleanly (status $apt_status)"
fi

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillpress ] || fail "Package is '$(field Package)'"
[ "$(field Section)" = otherosfs ] || fail "Section is '$(field Section)'"
[ "$(field Priority)" = optional ] || fail "Priority is '$(field Priority)'"
depends=", $(field Depends),"
for needed in xterm genisoimage fonts-dejavu-extra 'libqt6widgets6 ' 'libc6 '; do
    case "$depends" in
        *", $needed"*) ;;
        *) fail "Depends lacks ${needed% }: $depends" ;;
    esac
done
maintainer=$(field Maintainer) && grep -Eq '^[^<]+ <[^@>]+@[^>]+>$' <<<"$maintainer" \
    || fail "Maintainer is '$maintainer'"
# The project has no public home yet, so the package names none.
[ -z "$(field Homepage)" ] || fail "the package names a home page: $(field Homepage)"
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
# Nothing of the folders it was built in reaches the package.
leaks=$(grep -rlF "$work" "$root") && fail "the build's folder $work is named in: $leaks"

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
# The manual page's sections and the changelog's first entry, each read whole first: a grep -q
# or a head reading zcat through a pipe would end before it, and zcat's SIGPIPE would fail the
# pipeline (pipefail) at random. What cannot be read fails every check of it.
if [ -f "$manual" ]; then
    manual_text=$(zcat "$manual") || manual_text=
    for section in NAME SYNOPSIS DESCRIPTION FILES 'EXIT STATUS' ENVIRONMENT 'SEE ALSO'; do
        grep -q "^\.SH \"\?$section\"\?\$" <<<"$manual_text" || fail "the manual page lacks $section"
    done
fi
if [ -f "$doc/changelog.gz" ]; then
    version=$(field Version)
    changelog=$(zcat "$doc/changelog.gz") || changelog=
    grep -q "^quillpress ($version) " <<<"${changelog%%$'\n'*}" \
        || fail "changelog.gz does not start with version $version"
fi
grep -q '^License: GPL-2.0-or-later$' "$doc/copyright" || fail "copyright names no GPL-2.0-or-later"

# The desktop entry and the metainfo validate and name each other.
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
# The metainfo beside the desktop entry it launches.
validate_metainfo "$root" || fail "appstreamcli rejects the metainfo"
grep -q '^Exec=quillpress$' "$desktop" || fail "the desktop entry does not run quillpress"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -q '<launchable type="desktop-id">quillpress.desktop</launchable>' "$metainfo" \
    || fail "the metainfo does not launch quillpress.desktop"
grep -Eq '<url|<screenshot' "$metainfo" && fail "the metainfo names a web address"

# lintian on the source and binary packages, with its pedantic, informational and experimental
# tags: nothing to report but what one release's lintian or another says of a package made for
# all of them (lintian_check.sh).
if [ -n "${QUILLPRESS_LINTIAN:-}" ]; then
    bash "$source_dir/tests/package/lintian_check.sh" "$changes" \
        || fail "lintian reports tags"
else
    echo "lintian not found: not run"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package test passed"
