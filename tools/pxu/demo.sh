#!/usr/bin/env bash
# A short tour of the pxu tool: runs each subcommand on built-in sample input.
# Usage: tools/pxu/demo.sh PATH_TO_PXU. Exits non-zero if any command fails unexpectedly.
# Add a family's tour as a few `run`/`feed`/`fails` lines at the end.
set -uo pipefail
bin=${1:?usage: demo.sh PATH_TO_PXU}
# Sample files are named relative to the repository root, so run from there.
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
cd "$(dirname "${BASH_SOURCE[0]}")/../.." || exit 1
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
# section TITLE: a heading before a family's lines.
section() {
    printf '\n## %s\n' "$1"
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

echo "## pxu tour"
run --help
section "The library's build identity"
run version
run version --json
section "Model checksums: items folded into MD5 in a fixed byte order"
run checksum --text abc
run checksum --double 1.0 --bytes 000000000000f03f
run checksum --text ab --wtext ab --value "[0x98500190, 0xB04FD23C, 0x7D3F96D6, 0x727FE128]" --json
feed 'double 1.5\ntext model/sub\nwtext ∑ ok\nbytes 00ff' checksum
fails 2 checksum --bytes 0g
run checksum --array 'struct("gain", {2, int8(3)}, "name", "x")'
run checksum --explain --text v1 --array '{1.5, "ab", sparse([1 2], [1 1], [3 4], 2, 2), complex(1, 2), @sin}'
section "Explainable model checksums: a model's described items, their details, and a diff"
run checksum --model examples/models/controller_a.json
run checksum --model examples/models/controller_a.json --details
fails 1 checksum --diff examples/models/controller_a.json examples/models/controller_b.json
# Why a checksum changed, down to the item: an array element, a structure field inside a cell,
# a type two nested checksums down, and an item that only moved.
run checksum --model examples/models/explain_a.json --details
fails 1 checksum --diff examples/models/explain_a.json examples/models/explain_b.json
section "Block paths: a path into a referenced model, and back to one plain path"
run path encode 'top/Ref|1' child sub/blk
run path decode 'top/Ref~|1|child/sub/blk'
feed 'top/Ref~|1|child/sub/blk\na/R1@m1/b/R2|m2/c\n' path normal --json
section "Literal tests and vector literals (count, then one element per line)"
run expr number ' 1.5e3' 0x10 1e999
run expr vector '[1 [2 3] a(1, 2)]'
section "Unique structure field names"
feed 'speed\n2nd\na b\na-b\n' mangle --prefix sig
section "Revision tags and release numbers"
run revision --increment 'v1.%<AutoIncrement:41>'
run release-version compare 6.4 6.4.1
section "Top-level expressions, parse trees and structure references (host parser)"
run split 'a, [1 2; 3 4]; x = f(1, 2) % done'
feed 'a % one\nb = {1, 2} % two' split --comments
run parse 's(1).a + 2'
run struct-ref 's(2).a.b'
section "Names, name lists and argument counts"
run names list-field 'a, b ,c' 1
fails 1 args 2 1 0 0 -1
section "Evaluation in a fresh workspace"
run eval --set 'x=[1 2; 3 4]' 'x(end, :) * 2'
section "Colours: standard names and indices, colour text, the shared cache"
run color name red LightSeaGreen
run color index 273
run color text '[0.2, 0.4, 0.6]' RED
run color text --by-bytes '[0.999 0.999 0.999]'
fails 1 color text '[1., 0, 0]'
run color stats --json '[0.5 0.5 0.25]' '[0.5;0.5;0.25]'
section "Block path objects: names of a plain path, and comparisons under the case mode"
run blockpath parse 'model/sub//system/block'
run blockpath print top 'a/b' c
run blockpath equal 'model/a' 'MODEL/a'
run blockpath equal --mode on 'model/a' 'MODEL/a'
section "Feature switches, grid snapping and number text"
run features get TuningAssistant StepThroughTool
run features set TuningAssistant 0
run grid snap 7 8 -8
run number 0.1 1 inf
fails 2 grid snap inf
section "Case rules of block diagram names (warnings and log lines)"
run bdname compare engine Engine
run bdname compare --mode on engine Engine
run bdname compare --mode 7 abc ABC

exit $status
