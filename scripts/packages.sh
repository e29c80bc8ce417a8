#!/usr/bin/env bash
# Builds the two packages as the README says, then uses them as a user
# would: the Debian package unpacked into a scratch root (so that the
# machine's /usr stays as it is) and its tolvexc run as a user who cannot
# write its directory, on examples/harbour with the real Harbour
# (TOLVEX_HARBOUR; without it that part is skipped, and fails under CI);
# the Windows zip unpacked and its tolvexc.exe run under Wine (WINEPREFIX,
# or a prefix of its own).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvex-packages.XXXXXX")
own_wine_prefix=
cleanup() {
  if [ -n "$own_wine_prefix" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
chmod 755 "$scratch"

fail() {
  echo "packages: $*" >&2
  exit 1
}

echo "--- building the packages"
cmake -S . -B build-pkg -G Ninja -DTOLVEX_BUILD_TESTS=OFF >/dev/null
cmake --build build-pkg --target package
cmake -S . -B build-winpkg -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DTOLVEX_BUILD_TESTS=OFF >/dev/null
cmake --build build-winpkg --target package
deb=$(ls build-pkg/tolvex_*.deb)
zip=$(ls build-winpkg/tolvex-*-win64.zip)

echo "--- $deb"
contents=$(dpkg-deb --contents "$deb")
for file in ./usr/bin/tolvexc ./usr/share/doc/tolvex/README.md \
  ./usr/share/doc/tolvex/doc/command-line.md ./usr/share/doc/tolvex/DEVELOPING.md \
  ./usr/share/doc/tolvex/tolvex-example.ini ./usr/share/tolvex/installed; do
  grep -q " $file\$" <<<"$contents" || fail "$deb holds no $file"
done
root=$scratch/root
dpkg-deb -x "$deb" "$root"
chmod 755 "$root"
tolvexc=$root/usr/bin/tolvexc

# The user: nobody when this runs as root, else this user with the
# program's directory made read-only.
home=$scratch/home
work=$scratch/work
mkdir -p "$home"
cp -r examples/harbour "$work"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || fail "setpriv (util-linux) is needed to run as a user"
  chown -R 65534:65534 "$home" "$work"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  chmod a-w "$root/usr/bin"
fi
# run_installed ARGS...: the installed tolvexc in the work directory, with a
# clean environment of the user's.
run_installed() {
  (cd "$work" && "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" "$@")
}

user_ini=$home/.config/tolvex/tolvex.ini
said=$(run_installed "$tolvexc")
echo "$said"
grep -qx "Update options in $user_ini" <<<"$said" || fail "the first run wrote no $user_ini"
grep -q "Error. Can't write" <<<"$said" && fail "the first run could not write its tolvex.ini"
[ -f "$user_ini" ] || fail "no $user_ini"
[ ! -e "$root/usr/bin/tolvex.ini" ] || fail "tolvex.ini written beside the installed program"

# The program's own user (root, where this runs as root) gets a file of its
# own too: an installed program writes nothing beside itself, whoever runs it.
own_home=$scratch/own-home
mkdir -p "$own_home"
said=$(cd "$work" && env -i PATH=/usr/bin:/bin HOME="$own_home" "$tolvexc")
grep -qx "Update options in $own_home/.config/tolvex/tolvex.ini" <<<"$said" ||
  fail "the run as $(id -un) wrote no tolvex.ini of its own: $said"
[ ! -e "$root/usr/bin/tolvex.ini" ] || fail "tolvex.ini written beside the installed program"

# The same for what cmake --install puts in place.
prefix=$scratch/prefix
cmake --install build-pkg --prefix "$prefix" >/dev/null
said=$(cd "$work" && env -i PATH=/usr/bin:/bin HOME="$own_home" "$prefix/bin/tolvexc")
grep -qx "Read options from $own_home/.config/tolvex/tolvex.ini" <<<"$said" ||
  fail "cmake --install's tolvexc did not read the user's tolvex.ini: $said"
[ -z "$(ls "$prefix/bin" | grep -v '^tolvexc$')" ] ||
  fail "cmake --install's tolvexc wrote beside itself: $(ls "$prefix/bin")"

if [ -z "${TOLVEX_HARBOUR:-}" ]; then
  echo "packages: examples/harbour skipped: TOLVEX_HARBOUR is not set"
  [ "${CI:-}" = true ] && fail "CI needs the real Harbour"
else
  # After the run without Harbour, HB_PATH fills every Harbour path.
  said=$(run_installed HB_PATH="$TOLVEX_HARBOUR" "$tolvexc" shop)
  echo "$said"
  grep -qx "=== shop created successfully! ===" <<<"$said" || fail "examples/harbour did not build"
  receipt=$(run_installed ./shop)
  echo "$receipt"
  grep -q "^Total  *13.35\$" <<<"$receipt" || fail "shop printed no total of 13.35"
  grep -q "^harbour_lib_path=$TOLVEX_HARBOUR/" "$user_ini" ||
    fail "no Harbour library path in $user_ini"
fi

echo "--- $zip"
unpacked=$scratch/zip
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$repo/$zip")
for file in tolvexc.exe README.md doc/command-line.md DEVELOPING.md tolvex-example.ini; do
  [ -f "$unpacked/$file" ] || fail "$zip holds no $file"
done
if [ -z "${WINEPREFIX:-}" ]; then
  own_wine_prefix=$scratch/wine
  export WINEPREFIX=$own_wine_prefix WINEDEBUG=-all
  env -u DISPLAY -u WAYLAND_DISPLAY WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
fi
said=$(cd "$unpacked" && env -u DISPLAY -u WAYLAND_DISPLAY wine ./tolvexc.exe | tr -d '\r')
echo "$said"
grep -qx "Tolvex - Wendix Builder 1.21" <<<"$said" || fail "tolvexc.exe printed no usage text"
grep -q "^Update options in .*tolvex.ini\$" <<<"$said" || fail "tolvexc.exe wrote no tolvex.ini"
[ -f "$unpacked/tolvex.ini" ] || fail "no tolvex.ini beside tolvexc.exe"
echo "packages: both built, installed and run"
