#!/usr/bin/env bash
# Runs two tolvexc programs on the same projects in every mode and compares
# what each printed, its exit status, and the files it left (names and
# bytes; a program made is compared by name only): a change of the code that
# must not change behaviour shows here as a difference.
#
#   scripts/compare-output.sh OLD_TOLVEXC NEW_TOLVEXC
#
# The projects: examples/hello (C), and, with a Harbour (TOLVEX_HARBOUR, or
# shared/harbour/build.sh beside the repository), examples/harbour and a
# program of twelve Harbour modules with a library sub-project and a C file.
# Modes: serial, -jobs, make mode (first build, no-op, one module edited),
# -creatscr, -compdb, -clean, and a build that fails. Each program runs from
# the same path, so that the paths it prints are the same.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
old=$(realpath "$1")
new=$(realpath "$2")
harbour=${TOLVEX_HARBOUR:-}
if [ -z "$harbour" ] && [ -x "$repo/../shared/harbour/build.sh" ]; then
  harbour=$("$repo/../shared/harbour/build.sh" linux 2>/dev/null | tail -1) || harbour=
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/tolvex-compare.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$root"' EXIT
bin="$root/bin"
work="$root/work"

# The twelve-module program: main.prg calls into eleven modules and into
# the library sub-project (a .prg and a C function).
make_app() {
  local dir=$1
  mkdir -p "$dir/lib"
  {
    echo 'PROCEDURE Main()'
    for i in $(seq 1 11); do echo "   ? M$i()"; done
    echo '   ? LibPrg(), LibC()'
    echo '   RETURN'
  } >"$dir/main.prg"
  for i in $(seq 1 11); do
    printf 'FUNCTION M%d()\n   RETURN %d\n' "$i" "$i" >"$dir/m$i.prg"
  done
  printf 'FUNCTION LibPrg()\n   RETURN "lib"\n' >"$dir/lib/libprg.prg"
  cat >"$dir/lib/libc.c" <<'EOF'
#include "hbapi.h"
HB_FUNC( LIBC ) { hb_retni( 42 ); }
EOF
  {
    echo '{unix}def_cflags=-c -Wall'
    echo 'guilib='
    echo 'gtlib=gtstd'
    echo 'objpath=obj'
    echo 'libspath=lib'
    echo 'libs=mylib'
    echo 'main.prg'
    for i in $(seq 1 11); do echo "m$i.prg"; done
    echo ':project'
    echo 'target=lib'
    echo 'srcpath=lib'
    echo 'outpath=lib'
    echo 'outname=mylib'
    echo 'libprg.prg'
    echo 'libc.c'
  } >"$dir/app.wdprj"
}

# transcript NAME ARGS...: tolvexc (in $bin) run with ARGS in $work; what
# it printed and its exit status.
transcript() {
  local name=$1
  shift
  echo "### $name: $*"
  set +e
  (cd "$work" && "$bin/tolvexc" "$@" 2>&1)
  printf '\n### exit %d\n' "$?"
  set -e
}

# The files the case made, and the text of the scripts and databases.
tree() {
  (cd "$work" && find . -type f ! -name '*.o' -newer "$root/stamp" -print | LC_ALL=C sort)
  (cd "$work" && find . -type f -newer "$root/stamp" \( -name '*.sh' -o -name '*.bat' -o -name '*.json' \) \
     -exec sh -c 'echo "--- $1"; cat "$1"' _ {} \;)
}

fresh() {
  rm -rf "$work"
  mkdir -p "$work"
  cp -r "$1/." "$work/"
  # Each case starts from no configuration of the program's own.
  rm -f "$bin/tolvex.ini"
  touch -d '2 seconds ago' "$root/stamp"
}

# cases TOLVEXC: every case with that program, to standard output.
cases() {
  unset HB_PATH
  rm -rf "$bin"
  mkdir -p "$bin"
  cp "$1" "$bin/tolvexc"
  local hello="$repo/examples/hello"
  for args in "hello.c greet.c" "-jobs=4 hello.c greet.c" "-creatscr hello.c greet.c" \
    "-compdb hello.c greet.c" "-clean hello.c greet.c" "nothere.c"; do
    fresh "$hello"
    # shellcheck disable=SC2086
    transcript hello $args
    tree
  done
  fresh "$repo/examples/project"
  transcript project app
  tree
  fresh "$hello"
  transcript hello-inc -inc -ob=obj hello.c greet.c
  transcript hello-inc-again -inc -ob=obj hello.c greet.c
  tree
  [ -n "$harbour" ] || return 0
  export HB_PATH=$harbour
  for dir in "$repo/examples/harbour" app; do
    local src=$dir project=shop
    if [ "$dir" = app ]; then
      src="$root/app"
      project=app
    fi
    for args in "" "-jobs=4" "-creatscr" "-compdb" "-clean"; do
      fresh "$src"
      # shellcheck disable=SC2086
      transcript "$project" $args $project
      tree
    done
    fresh "$src"
    transcript "$project-inc" -inc $project
    transcript "$project-inc-noop" -inc $project
    transcript "$project-inc-noop-jobs" -inc -jobs=4 $project
    tree
  done
  # A failing build: a Harbour syntax error in one module, serial and -jobs,
  # with make mode and without.
  for args in "app" "-jobs=4 app" "-inc app" "-inc -jobs=4 app"; do
    fresh "$root/app"
    printf 'FUNCTION M5(\n   RETURN 5\n' >"$work/m5.prg"
    # shellcheck disable=SC2086
    transcript app-failing $args
    # Make mode keeps what finished beside the failure with -jobs: which
    # modules those are depends on timing, so those files are not compared.
    [ "$args" = "-inc -jobs=4 app" ] || tree
  done
  # A sub-project that fails its extension check beside its old library.
  fresh "$root/app"
  transcript app-first app
  mv "$work/lib/libc.c" "$work/lib/libc.cc"
  sed -i 's/^libc\.c$/libc.cc/' "$work/app.wdprj"
  transcript app-sub-check app
  tree
}

make_app "$root/app"
cases "$old" >"$root/old.txt"
cases "$new" >"$root/new.txt"
if diff -u "$root/old.txt" "$root/new.txt"; then
  echo "same output: $(grep -c '^### exit' "$root/new.txt") runs"
else
  echo "the outputs differ" >&2
  exit 1
fi
