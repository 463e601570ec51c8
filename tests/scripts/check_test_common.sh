# Shared by the tests of the project's own checks (sourced): a temporary tree
# to plant lines in, one verdict line per case, and the summary as the exit
# status. The sourcing test defines run_check, which runs the check under
# test on "$work" the way that check reads a tree.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0
planted=()

plant() { # file line
    mkdir -p "$work/tree/$(dirname "$1")"
    printf '%s\n' "$2" >> "$work/tree/$1"
}
verdict() { # name ok-or-not output
    if [ "$2" -eq 0 ]; then
        echo "ok   $1"; passed=$((passed + 1))
    else
        echo "FAIL $1, output:"; echo "$3"; failures=$((failures + 1))
    fi
}
expect() { # name status pattern
    local out status
    out=$(run_check 2>&1); status=$?
    [ "$status" -eq "$2" ] && grep -q -- "$3" <<<"$out"
    verdict "$1 (status $status)" $? "$out"
}
# Plant once, check many: each offence goes into a file of its own, and one
# run of the check (check_offences) must name every one of them.
offence() { # name file line [pattern, by default the file's first line]
    plant "$2" "$3"
    planted+=("$1"$'\t'"$2"$'\t'"${4:-$2:1: }")
}
# Runs the check once over the offences planted since the last call: it must
# fail, say each offence's pattern, and name no file but theirs (the clean
# part of the tree stays clean beside them; the check's own summary lines
# start with its name). Their files are removed after, so the tree is clean
# again.
check_offences() {
    local out status entry name file pattern files=() line
    out=$(run_check 2>&1); status=$?
    for entry in "${planted[@]}"; do
        IFS=$'\t' read -r name file pattern <<<"$entry"
        files+=("$file")
        [ "$status" -eq 1 ] && grep -q -- "$pattern" <<<"$out"
        verdict "$name (status $status)" $? "$out"
    done
    local stray=""
    while IFS= read -r line; do
        [[ -z "$line" || "$line" == check-* ]] && continue
        for file in "${files[@]}"; do
            [[ "$line" == *"$file"* ]] && continue 2
        done
        stray+="$line"$'\n'
    done <<<"$out"
    [ -z "$stray" ]
    verdict "nothing but the ${#files[@]} planted offences is reported" $? "$stray"
    for file in "${files[@]}"; do rm -f "$work/tree/$file"; done
    planted=()
}
finish() {
    [ ${#planted[@]} -eq 0 ] || { echo "FAIL offences planted but never checked"; failures=$((failures + 1)); }
    echo "$passed passed, $failures failed"
    [ "$failures" -eq 0 ]
}
