#!/usr/bin/env bash
# Runs lintian on the packages that CHANGES lists (the source package too, when it is listed),
# with its pedantic, informational and experimental tags, and fails on any tag it reports but
# those that one release's lintian or another gives a package made for all of them. The lintian
# run is QUILLPRESS_LINTIAN's, or the one on the search path.
#
#   lintian_check.sh CHANGES
set -euo pipefail
changes=$1
lintian=${QUILLPRESS_LINTIAN:-lintian}
. "$(dirname "$0")/metainfo.sh"

# Each says that the package and the lintian are of different times, which no one package can
# mend for every release it is built on.
accepted=(
    # Debian 12's lintian knows the policy up to 4.6.2, Debian 13's up to 4.7.2.
    newer-standards-version
    # The package builds with Debian 12's debhelper, whose highest stable compat level is 13; the
    # lintian of testing recommends a higher one.
    package-uses-old-debhelper-compat-version
    # Debian 12's lintian asks for Rules-Requires-Root (silent-on-rules-requiring-root) and for
    # Priority (recommended-field); the lintian of testing, whose dpkg takes "no" and "optional"
    # as the defaults, calls both fields redundant.
    redundant-rules-requires-root-no-field
    redundant-priority-optional-field
)

# Debian 12's lintian leaves files of its ELF index behind in its temporary folder.
work=$(mktemp -d /tmp/quillpress-lintian-XXXXXX)
trap 'rm -rf "$work"' EXIT
report=$(TMPDIR=$work "$lintian" --pedantic -I -E --fail-on none "$changes") \
    || { echo "$report"; echo "lintian failed on $changes" >&2; exit 1; }
[ -z "$report" ] || echo "$report"

# Lintian reports any finding of appstreamcli validate-tree without naming it, among them
# AppStream 1.0's warning that the metainfo names no home page (metainfo.sh). The tag is
# accepted when the binary packages' metainfo validates with that warning made a note.
metainfo_validates() {
    local deb root=$work/root
    for deb in $(awk '/^Files:/ { files = 1; next } /^[^ ]/ { files = 0 }
                      files && $5 ~ /\.deb$/ { print $5 }' "$changes"); do
        dpkg-deb -x "$(dirname "$changes")/$deb" "$root" || return 1
    done
    validate_metainfo "$root"
}

# Whether the tag $1 is one of the accepted ones. Looked up in the list itself: a grep -q that
# read the list through a pipe would end at its first match, and the writer's next line, killed
# by SIGPIPE, would fail the pipeline (pipefail) and reject the tag at random.
is_accepted() {
    local accepted_tag
    for accepted_tag in "${accepted[@]}"; do
        [ "$accepted_tag" = "$1" ] && return 0
    done
    return 1
}

# A tag line reads "W: PACKAGE[ TYPE]: TAG[ DETAILS]".
failed=0
for tag in $(sed -n 's/^[A-Z]: [^:]*: \([^ ]*\).*/\1/p' <<<"$report" | sort -u); do
    if is_accepted "$tag"; then
        continue
    fi
    if [ "$tag" = appstream-metadata-validation-failed ] && metainfo_validates; then
        continue
    fi
    echo "lintian reports $tag" >&2
    failed=1
done
exit "$failed"
