#!/bin/sh
# Runs one scenario script and compares its JSON output with the expected output beside it.
#
#   run_scenario.sh VELMORA SCRIPT TESTPLUGIN
#
# The script runs as `VELMORA run --json --keep-going --plugin TESTPLUGIN SCRIPT` in a fresh temporary
# directory: scripts write their scene files there with relative paths, and the files of NAME.data/
# (if there is one beside NAME.mel) are copied there first. The test plug-in's directory is on the
# plug-in path. Standard output must equal SCRIPT with .expected in place of .mel; a difference is
# shown as a unified diff. Exit codes 0 and 1 of the program are part of the scenario (1: a statement
# failed, as error scenarios expect); anything above 1 is a crash or a usage error and fails the
# scenario. Sanitizer reports (which would exit with 1 by default) exit with 86 here, and a report on
# standard error fails the scenario whatever the exit code.
#
# To accept the current output as the expected one (then read it before committing it):
#   VELMORA_UPDATE_EXPECTED=1 run_scenario.sh VELMORA SCRIPT TESTPLUGIN
set -u

if [ "$#" -ne 3 ]; then
    echo "usage: $0 VELMORA SCRIPT TESTPLUGIN" >&2
    exit 2
fi

velmora=$1
script=$2
plugin=$3

# Absolute paths: the program runs in another directory.
case $velmora in /*) ;; *) velmora=$(pwd)/$velmora ;; esac
case $script in /*) ;; *) script=$(pwd)/$script ;; esac
case $plugin in /*) ;; *) plugin=$(pwd)/$plugin ;; esac

expected=${script%.mel}.expected
workdir=$(mktemp -d "${TMPDIR:-/tmp}/velmora-scenario.XXXXXX") || exit 2
trap 'rm -rf "$workdir"' EXIT
trap 'exit 1' HUP INT TERM

# Files a scenario reads (say a damaged scene file) live in NAME.data/ beside NAME.mel.
data=${script%.mel}.data
if [ -d "$data" ]; then
    cp -R "$data/." "$workdir/" || exit 1
fi

# Scripts that unload the test plug-in load it again by name: its directory is on the plug-in path.
VELMORA_PLUG_IN_PATH=$(dirname "$plugin")${VELMORA_PLUG_IN_PATH:+:$VELMORA_PLUG_IN_PATH}
export VELMORA_PLUG_IN_PATH

ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=86
UBSAN_OPTIONS=${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}exitcode=86
export ASAN_OPTIONS UBSAN_OPTIONS

(cd "$workdir" && "$velmora" run --json --keep-going --plugin "$plugin" "$script") \
    >"$workdir/.actual" 2>"$workdir/.stderr"
status=$?

if [ "$status" -gt 1 ] || grep -q -e 'Sanitizer' -e 'runtime error:' "$workdir/.stderr"; then
    echo "velmora crashed or reported a sanitizer error on $(basename "$script")" \
        "(exit code $status); standard error:" >&2
    cat "$workdir/.stderr" >&2
    exit 1
fi

if [ "${VELMORA_UPDATE_EXPECTED:-0}" = 1 ]; then
    cp "$workdir/.actual" "$expected" || exit 1
    echo "wrote $expected (exit code $status)"
    exit 0
fi

if [ ! -f "$expected" ]; then
    echo "no expected output $expected; run with VELMORA_UPDATE_EXPECTED=1 to write it" >&2
    exit 1
fi

if ! diff -u "$expected" "$workdir/.actual"; then
    echo "output of $(basename "$script") differs from $(basename "$expected")" >&2
    if [ -s "$workdir/.stderr" ]; then
        echo "standard error:" >&2
        cat "$workdir/.stderr" >&2
    fi
    exit 1
fi
exit 0
