#!/usr/bin/env bash
# Builds the Debian package twice, from two copies of the source in differently named folders
# whose files carry different times, and checks that the two packages are the same bytes (with
# diffoscope's report of the difference when QUILLPRESS_DIFFOSCOPE names it). Then asks apt
# whether the package installs, unpacks it into a temporary root (it is never installed), and
# checks that its files are where its metadata says, that the desktop entry and the AppStream
# metainfo validate, and that the unpacked program opens its window on $DISPLAY. Runs lintian
# on the package when QUILLPRESS_LINTIAN names it.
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

# The source's files as they are now: the tracked and the new ones of a git checkout, else all
# but the build folder. The copies are no git checkouts, as a release's source is not.
list_source_files() {
    if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
        git -C "$source_dir" ls-files -z --cached --others --exclude-standard
    else
        (cd "$source_dir" && find . -path ./build -prune -o -type f -print0)
    fi
}
copy_source() {
    mkdir -p "$1"
    list_source_files | (cd "$source_dir" && while IFS= read -r -d '' file; do
        [ -e "$file" ] && printf '%s\0' "$file"
    done) | (cd "$source_dir" && xargs -0 -r cp --parents -t "$1") \
        || { echo "FAIL: the source could not be copied to $1" >&2; exit 1; }
}

# Packages the copy in $1 into the build folder $2 and the output folder $3, and prints the
# path of the package. The time the package records comes from the copy itself, so the
# caller's SOURCE_DATE_EPOCH is not passed on.
build_package() {
    if ! env -u SOURCE_DATE_EPOCH "$1/scripts/package" --build-dir "$2" --output-dir "$3" \
            >"$2.out" 2>"$2.err"; then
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
copy_source "$first"
copy_source "$second"
find "$second" -type f -exec touch -d '2001-02-03 04:05:06' {} +
deb=$(build_package "$first" "$work/first/build" "$work/first/out") || exit 1
other_deb=$(build_package "$second" "$work/second-copy-of-the-source/other-build" \
                          "$work/second-copy-of-the-source/packages") || exit 1
echo "package: $(basename "$deb")"
sha256sum "$deb" "$other_deb"

# Reproducible: the same bytes from either copy, and every file dated by the changelog's first
# entry, since the copies are no git checkouts.
if ! cmp -s "$deb" "$other_deb"; then
    fail "the two builds of the package differ"
    if [ -n "${QUILLPRESS_DIFFOSCOPE:-}" ]; then
        "$QUILLPRESS_DIFFOSCOPE" "$deb" "$other_deb" >&2
    else
        echo "diffoscope not found: no report of the difference" >&2
    fi
fi
changelog_date=$(sed -n 's/^ -- .*>  \(.*\)$/\1/p' "$source_dir/data/changelog" | head -n 1)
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
field Maintainer | grep -Eq '^[^<]+ <[^@>]+@[^>]+>$' || fail "Maintainer is '$(field Maintainer)'"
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
# AppStream 1.0 (Debian 13) warns that the metainfo names no home page; the program has none
# yet, so that one finding is accepted there, as a note. Earlier validators do not ask for one.
appstream_overrides=()
appstream_version=$(appstreamcli --version | sed -n 's/^AppStream version: //p')
if dpkg --compare-versions "$appstream_version" ge 1.0; then
    appstream_overrides=(--override=url-homepage-missing=info)
fi
appstreamcli validate --no-net "${appstream_overrides[@]}" "$metainfo" \
    || fail "appstreamcli rejects the metainfo"
grep -q '^Exec=quillpress$' "$desktop" || fail "the desktop entry does not run quillpress"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -q '<launchable type="desktop-id">quillpress.desktop</launchable>' "$metainfo" \
    || fail "the metainfo does not launch quillpress.desktop"
grep -Eq '<url|<screenshot' "$metainfo" && fail "the metainfo names a web address"

# lintian, with its pedantic, informational and experimental tags: nothing to report.
if [ -n "${QUILLPRESS_LINTIAN:-}" ]; then
    "$QUILLPRESS_LINTIAN" --pedantic -I -E --fail-on error,warning,info,pedantic,experimental \
        "$deb" || fail "lintian reports tags"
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
