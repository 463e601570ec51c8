#!/usr/bin/env bash
# Moving a class's registration moves class ids and nothing else: the probe
# writes every node class and a set of scenes in the registration blocks'
# order and again with the ids moved, and the two texts are the same.
set -u
probe="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$probe" > "$work/blocks.txt" || { echo "FAIL: the probe failed in the blocks' order"; exit 1; }
"$probe" --moved > "$work/moved.txt" || { echo "FAIL: the probe failed with the ids moved"; exit 1; }
if [ "$(grep -c '^== class ' "$work/blocks.txt")" -lt 100 ]; then
    echo "FAIL: the probe wrote fewer than 100 classes"; exit 1
fi
if ! diff -u "$work/blocks.txt" "$work/moved.txt" > "$work/diff.txt"; then
    echo "FAIL: moving class ids changed what the engine writes:"
    head -60 "$work/diff.txt"
    exit 1
fi
echo "ok   $(grep -c '^== class ' "$work/blocks.txt") classes and $(grep -c '^== scene ' "$work/blocks.txt") scenes written alike with the ids moved"
