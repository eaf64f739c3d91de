#!/usr/bin/env bash
# Runs lintian on the packages that CHANGES lists (the source package too, when it is listed),
# with its pedantic, informational and experimental tags, and fails on any tag it reports but
# those that a release's lintian gives a package newer than it, found out from the tools here.
# The lintian run is QUILLPRESS_LINTIAN's, or the one on the search path.
#
#   lintian_check.sh SOURCE_DIR CHANGES
set -euo pipefail
source_dir=$1
changes=$2
lintian=${QUILLPRESS_LINTIAN:-lintian}

accepted=()
lintian_data=/usr/share/lintian/data
# Debian 12's lintian knows the policy up to 4.6.2, Debian 13's up to 4.7.2: both warn of a newer
# Standards-Version.
standards=$(sed -n 's/^Standards-Version: *//p' "$source_dir/debian/control")
grep -q "\"version\" : \"$standards\(\.0\)*\"" "$lintian_data/debian-policy/releases.json" \
    || accepted+=(newer-standards-version)
# The package must build with Debian 12's debhelper, whose highest stable compat level is 13; the
# lintian of testing recommends a higher one and calls 13 old.
compat=$(sed -n 's/.*debhelper-compat (= \([0-9]*\)).*/\1/p' "$source_dir/debian/control")
recommended=$(sed -n 's/^recommended=//p' "$lintian_data/debhelper/compat-level")
[ "$recommended" -le "$compat" ] || accepted+=(package-uses-old-debhelper-compat-version)
# Debian 12's lintian asks for Rules-Requires-Root (silent-on-rules-requiring-root) and for
# Priority (recommended-field); the lintian of testing, whose dpkg takes "no" and "optional" as
# the defaults, calls both fields redundant. A lintian that knows these tags reports them for this
# package.
for tag in redundant-rules-requires-root-no-field redundant-priority-optional-field; do
    lintian-explain-tags "$tag" >/dev/null 2>&1 && accepted+=("$tag")
done
# AppStream 1.0 (Debian 13) warns that the metainfo names no home page, which the program has
# none of yet; lintian reports that warning of appstreamcli validate-tree, which the package test
# runs itself, with the home page's warning made a note and any other finding failing.
appstream_version=$(appstreamcli --version | sed -n 's/^AppStream version: //p')
if dpkg --compare-versions "$appstream_version" ge 1.0; then
    accepted+=(appstream-metadata-validation-failed)
fi

# Debian 12's lintian leaves files of its ELF index behind in its temporary folder.
work=$(mktemp -d /tmp/quillpress-lintian-XXXXXX)
trap 'rm -rf "$work"' EXIT
list=$(IFS=,; echo "${accepted[*]}")
TMPDIR=$work "$lintian" --pedantic -I -E --fail-on error,warning,info,pedantic,experimental \
    ${list:+--suppress-tags "$list"} "$changes"
