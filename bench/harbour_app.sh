# The generated Harbour application of the benchmarks, and where its Harbour
# is; sourced by bench/harbour.sh and bench/launcher.sh, which set `root`.

find_harbour() {
  local given=${TOLVEX_HARBOUR:-} dir
  if [ -n "$given" ]; then
    if [ -d "$given" ]; then echo "$given"; else "$given" linux; fi
    return
  fi
  dir=$(dirname "$root")
  while [ "$dir" != / ]; do
    if [ -x "$dir/shared/harbour/build.sh" ]; then "$dir/shared/harbour/build.sh" linux; return; fi
    dir=$(dirname "$dir")
  done
  echo "bench: no Harbour; set TOLVEX_HARBOUR" >&2
  return 1
}

# make_harbour_app DIR MODULES C_FILES: the application's sources in DIR.
# Module k holds a public function Mk(n) and two static helpers; main calls
# every module and every C function and prints the total, which the script
# computes too: it sets `expected_output` to what the program must print and
# `sources` to the file names, main.prg first.
make_harbour_app() {
  local src=$1 modules=$2 c_files=$3 k c i name sum expected=0 main_calls=""
  mkdir -p "$src"
  for ((k = 1; k <= modules; k++)); do
    name=$(printf 'm%03d' "$k")
    cat > "$src/$name.prg" <<PRG
FUNCTION $name( n )
   LOCAL i, nSum := 0, cText := "", aItems := {}
   FOR i := 1 TO n
      nSum += ( i * $k ) % 101
      cText += Chr( 65 + ( i + $k ) % 26 )
      AAdd( aItems, { i, cText } )
   NEXT
   RETURN nSum + Len( aItems ) + ${name}_Square( $k ) - ${name}_Kind( cText )

STATIC FUNCTION ${name}_Square( k )
   RETURN k * k

STATIC FUNCTION ${name}_Kind( cText )
   LOCAL nKind
   DO CASE
   CASE Empty( cText )
      nKind := 1
   CASE Len( cText ) > 5
      nKind := 2
   OTHERWISE
      nKind := 3
   ENDCASE
   RETURN nKind
PRG
    main_calls+="   nTotal += $name( 10 )"$'\n'
    # 10 steps, a text of 10 letters: kind 2.
    sum=0
    for ((i = 1; i <= 10; i++)); do sum=$((sum + (i * k) % 101)); done
    expected=$((expected + sum + 10 + k * k - 2))
  done
  for ((c = 1; c <= c_files; c++)); do
    cat > "$src/cfun$c.c" <<C
#include "hbapi.h"

HB_FUNC( CFUN$c )
{
   hb_retnl( hb_parnl( 1 ) * $c + 1 );
}
C
    main_calls+="   nTotal += CFUN$c( 7 )"$'\n'
    expected=$((expected + 7 * c + 1))
  done
  cat > "$src/main.prg" <<PRG
REQUEST HB_GT_CGI_DEFAULT

PROCEDURE Main()
   LOCAL nTotal := 0
$main_calls   OutStd( "checksum " + hb_ntos( Int( nTotal ) ) + hb_eol() )
   RETURN
PRG
  expected_output="checksum $expected"
  sources=(main.prg)
  for ((k = 1; k <= modules; k++)); do sources+=("$(printf 'm%03d.prg' "$k")"); done
  for ((c = 1; c <= c_files; c++)); do sources+=("cfun$c.c"); done
}
