#!/usr/bin/env bash
# A short tour of the pxu tool: runs each subcommand on built-in sample input.
# Usage: tools/pxu/demo.sh PATH_TO_PXU. Exits non-zero if any command fails unexpectedly.
# Add a family's tour as a few `run`/`feed`/`fails` lines at the end.
set -uo pipefail
bin=${1:?usage: demo.sh PATH_TO_PXU}
status=0

# The command line as one would type it: words that need it are single-quoted.
show() {
    local line="pxu" a
    for a in "$@"; do
        if [[ $a =~ ^[A-Za-z0-9_./:=,+@%-]+$ ]]; then
            line+=" $a"
        else
            line+=" '${a//\'/\'\\\'\'}'"
        fi
    done
    printf '\n$ %s\n' "$line"
}
# run ARGS...: runs pxu ARGS, which must succeed.
run() {
    show "$@"
    "$bin" "$@" || { echo "demo: 'pxu $*' failed with exit code $?" >&2; status=1; }
}
# feed INPUT ARGS...: runs pxu ARGS with INPUT (lines separated by \n) on stdin; must succeed.
feed() {
    local input
    input=$(printf '%b' "$1")
    shift
    show "$@"
    printf '%s\n' "$input" | sed 's/^/  < /'
    printf '%s\n' "$input" | "$bin" "$@" ||
        { echo "demo: 'pxu $*' failed with exit code $?" >&2; status=1; }
}
# fails CODE ARGS...: runs pxu ARGS, which must end with exit code CODE (shows an error path).
fails() {
    local want=$1 got=0
    shift
    show "$@"
    "$bin" "$@" 2>&1 || got=$?
    echo "(exit code $got)"
    [ "$got" -eq "$want" ] || { echo "demo: 'pxu $*' exited $got, expected $want" >&2; status=1; }
}

echo "== pxu tour"
run --help
run version
run version --json
run checksum --text abc
run checksum --double 1.0 --bytes 000000000000f03f
run checksum --text ab --wtext ab --value "[0x98500190, 0xB04FD23C, 0x7D3F96D6, 0x727FE128]" --json
feed 'double 1.5\ntext model/sub\nwtext ∑ ok\nbytes 00ff' checksum
fails 2 checksum --bytes 0g
run path encode 'top/Ref|1' child sub/blk
feed 'top/Ref~|1|child/sub/blk\na/R1@m1/b/R2|m2/c\n' path normal --json
run expr vector '[1 [2 3] a(1, 2)]'
feed 'speed\n2nd\na b\na-b\n' mangle --prefix sig
run revision --increment 'v1.%<AutoIncrement:41>'
run release-version compare 6.4 6.4.1
run split 'a, [1 2; 3 4]; x = f(1, 2) % done'
feed 'a % one\nb = {1, 2} % two' split --comments
run parse 's(1).a + 2'
run struct-ref 's(2).a.b'
run names list-field 'a, b ,c' 1
fails 1 args 2 1 0 0 -1
run eval --set 'x=[1 2; 3 4]' 'x(end, :) * 2'

exit $status
