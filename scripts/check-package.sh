#!/usr/bin/env bash
# Builds the Debian packages from a build tree and checks them as a user's system would see
# them: lintian without errors, the desktop entry and AppStream metainfo valid, the udev rule
# in place, and every file where it belongs once the packages are unpacked into a scratch root.
# chipquill-virtual is built and checked whenever the build tree has its launcher (umockdev).
#   scripts/check-package.sh [build-dir]     (default build/release, configured if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j"$(nproc)"
out="$build/packages"
rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_file() {
  [ -f "$root/$1" ] || fail "$1 missing from the package"
}

shopt -s nullglob
debs=("$out"/*.deb)
[ ${#debs[@]} -gt 0 ] || { echo "FAIL: cpack made no package" >&2; exit 1; }
for deb in "${debs[@]}"; do
  echo "== $(basename "$deb")"
  dpkg-deb --field "$deb" Package Version Section Depends
  # Lintian refuses nothing but errors; its warnings are printed for whoever reads the log.
  lintian --fail-on error --suppress-tags initial-upload-closes-no-bugs "$deb" ||
    fail "lintian reports errors for $(basename "$deb")"
  dpkg -x "$deb" "$root"
done

echo "== files in the unpacked root"
expect_file usr/bin/chipquill
desktop=usr/share/applications/org.chipquill.Chipquill.desktop
metainfo=usr/share/metainfo/org.chipquill.Chipquill.metainfo.xml
rule=usr/lib/udev/rules.d/70-chipquill-ch341a.rules
for f in "$desktop" "$metainfo" "$rule" \
  usr/share/chipquill/translations/qhexedit_de.qm \
  usr/share/icons/hicolor/scalable/apps/chipquill.svg \
  usr/share/doc/chipquill/copyright usr/share/doc/chipquill/changelog.Debian.gz \
  usr/share/man/man1/chipquill.1.gz; do
  expect_file "$f"
done
for size in 16 22 24 32 48 64 128 256; do
  expect_file "usr/share/icons/hicolor/${size}x${size}/apps/chipquill.png"
done
expect_file usr/bin/chipquill-cli
expect_file usr/share/man/man1/chipquill-cli.1.gz

if [ -x "$build/emulator/chipquill-virtual" ]; then
  echo "== chipquill-virtual"
  virtual=("$out"/chipquill-virtual_*.deb)
  if [ ${#virtual[@]} -eq 1 ]; then
    for f in usr/bin/chipquill-virtual usr/share/man/man1/chipquill-virtual.1.gz \
      usr/share/doc/chipquill-virtual/copyright usr/share/doc/chipquill-virtual/changelog.Debian.gz; do
      expect_file "$f"
    done
    # It preloads umockdev's library without linking it, so shlibdeps cannot find that one.
    dpkg-deb --field "${virtual[0]}" Depends | grep -qE '(^|, )umockdev(,|$| )' ||
      fail "chipquill-virtual does not depend on umockdev"
    [ "$(dpkg-deb --field "${virtual[0]}" Section)" = devel ] || fail "chipquill-virtual section"
    # The launcher must come up from the scratch root and tell its usage.
    status=0
    "$root/usr/bin/chipquill-virtual" >/dev/null 2>&1 || status=$?
    [ "$status" -eq 2 ] || fail "the unpacked launcher without arguments exited with $status"
  else
    fail "no chipquill-virtual package although the build tree has its launcher"
  fi
fi

echo "== desktop entry and metainfo"
desktop-file-validate "$root/$desktop" || fail "desktop entry invalid"
grep -qx 'Categories=Development;Electronics;' "$root/$desktop" || fail "desktop categories"
exec_line=$(sed -n 's/^Exec=//p' "$root/$desktop")
[ -x "$root/usr/bin/${exec_line%% *}" ] || fail "desktop Exec '$exec_line' is not in usr/bin"
appstreamcli validate --no-net "$root/$metainfo" || fail "AppStream metainfo invalid"

echo "== udev rule"
# uaccess only applies to rules ordered before 73-seat-late.rules.
number=$(basename "$rule" | cut -d- -f1)
[ "$number" -lt 73 ] || fail "udev rule number $number is not below 73"
grep -q 'ATTR{idVendor}=="1a86", ATTR{idProduct}=="5512", TAG+="uaccess"' "$root/$rule" ||
  fail "udev rule does not tag 1a86:5512 with uaccess"

echo "== unpacked program"
# libcrypto is opened when a digest is first asked for, never loaded at start.
for program in chipquill chipquill-cli; do
  ! readelf -d "$root/usr/bin/$program" | grep -q 'NEEDED.*libcrypto' ||
    fail "$program links libcrypto"
done
main_deb=("$out"/chipquill_*.deb)
dpkg-deb --field "${main_deb[0]}" Recommends | grep -qE '(^|, )libssl3( |,|$)' ||
  fail "chipquill does not recommend libssl3 (libcrypto)"
missing_libs=$(ldd "$root/usr/bin/chipquill" | grep 'not found' || true)
[ -z "$missing_libs" ] || fail "unresolved libraries: $missing_libs"
# It must come up and keep running from the scratch root (killed by timeout: status 124).
home=$(mktemp -d -p "$root")
status=0
HOME=$home XDG_CONFIG_HOME=$home QT_QPA_PLATFORM=offscreen LANG=de_DE.UTF-8 \
  timeout 3 "$root/usr/bin/chipquill" >/dev/null 2>&1 || status=$?
[ "$status" -eq 124 ] || fail "the unpacked program exited with status $status"

if [ "$failures" -gt 0 ]; then
  echo "package check: $failures failure(s)" >&2
  exit 1
fi
echo "package check passed: ${debs[*]}"
