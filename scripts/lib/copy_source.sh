# Copies the source's files in folder $1 as they are now into folder $2 (made if needed): the
# tracked and the new ones when $1 is the top of a git checkout, else all but the build folder.
# The copy is no git checkout, as a release's source is not; its files are as new as the copy.
copy_source() {
    local from to
    from=$(cd "$1" && pwd -P)
    mkdir -p "$2"
    to=$(cd "$2" && pwd -P)
    (
        cd "$from"
        if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$from" ]; then
            git ls-files -z --cached --others --exclude-standard
        else
            find . -path ./build -prune -o -type f -print0
        fi | while IFS= read -r -d '' file; do
            # A tracked file may be deleted in the working tree.
            [ -e "$file" ] && printf '%s\0' "$file"
        done | xargs -0 -r cp --parents -t "$to"
    )
}
