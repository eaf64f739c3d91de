# Validates the AppStream metainfo of the unpacked package in the folder $1 as lintian validates
# an unpacked package (appstreamcli validate-tree): errors and warnings fail. AppStream 1.0
# (Debian 13) warns that the metainfo names no home page; the program has none yet, so that one
# finding is made a note there with the validator's own --override. Earlier validators ask for no
# home page and refuse an override of a tag they do not know.
validate_metainfo() {
    local overrides=() version
    version=$(appstreamcli --version | sed -n 's/^AppStream version: //p')
    if dpkg --compare-versions "$version" ge 1.0; then
        overrides=(--override=url-homepage-missing=info)
    fi
    appstreamcli validate-tree --no-net "${overrides[@]}" "$1"
}
