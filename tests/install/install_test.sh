#!/usr/bin/env bash
# The pack installed: `staged` installs the build into a staging folder (DESTDIR), `package`
# builds the Debian package and unpacks it; either way every show of the table must be
# there with its menu entry and icons, and the installed capture tool must record an
# installed show exactly as the build tree's does.
# install_test.sh staged|package BUILD_DIR SOURCE_DIR LIBDIR
set -euo pipefail
mode=$1 build=$2 src=$3 libdir=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mapfile -t shows <"$build/shows.txt"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

if [ "$mode" = staged ]; then
    DESTDIR=$tmp/stage cmake --install "$build" --prefix /usr/local >/dev/null
    root=$tmp/stage/usr/local
else
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/deb" >"$tmp/cpack.log" || { cat "$tmp/cpack.log"; exit 1; }
    deb=$(echo "$tmp"/deb/*.deb)
    dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/list"
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "package $(basename "$deb"), $(stat -c %s "$deb") bytes; Depends: $depends"
    # worked out from the programs' libraries, plus the SDL 1.2 the shows are made for
    for p in libc6 libpng16-16 libsdl1.2debian libsdl1.2-compat-shim libgl1; do
        [[ ", $depends," == *", $p"[\ ,]* ]] || fail "the package does not depend on $p"
    done
    want=(./usr/bin/capture "./usr/$libdir/shows/libcapture_preload.so" ./usr/share/doc/shows/README.md)
    for s in "${shows[@]}"; do
        want+=("./usr/bin/$s" "./usr/share/applications/$s.desktop"
               "./usr/share/icons/hicolor/48x48/apps/$s.png" "./usr/share/icons/hicolor/128x128/apps/$s.png")
    done
    for f in "${want[@]}"; do
        grep -qxF -- "$f" "$tmp/list" || fail "the package lacks $f"
    done
    dpkg-deb -x "$deb" "$tmp/stage"
    root=$tmp/stage/usr
fi

# Nothing but the shows and the capture tool goes on the PATH, nothing but the preload
# library into the pack's library folder.
diff <(printf '%s\n' "${shows[@]}" capture | sort) <(ls "$root/bin") >/dev/null ||
    fail "bin holds $(ls "$root/bin" | tr '\n' ' ')instead of the shows and capture"
[ "$(ls "$root/$libdir/shows")" = libcapture_preload.so ] ||
    fail "$libdir/shows holds '$(ls "$root/$libdir/shows" | tr '\n' ' ')'"
cmp -s "$src/tools/capture/README.md" "$root/share/doc/shows/capture.md" || fail "the documentation lacks capture.md"
for f in "$src"/README.md "$src"/docs/*.png; do
    cmp -s "$f" "$root/share/doc/shows/${f#"$src"/}" || fail "the documentation lacks ${f#"$src"/}"
done

# Each entry: valid without a single remark, starting the show by name with its own icon,
# and commented with what the README's table says the show draws.
sums=()
for s in "${shows[@]}"; do
    e=$root/share/applications/$s.desktop
    out=$(desktop-file-validate "$e" 2>&1) || fail "$s.desktop does not validate"
    [ -z "$out" ] || fail "$s.desktop: $out"
    comment=$(sed -n "s/^| $s | [^:|]*: \([^|]*\) |.*/\1/p" "$src/README.md")
    for line in "Name=${s^}" "Exec=$s" "Icon=$s" "Comment=${comment^}"; do
        grep -qxF -- "$line" "$e" || fail "$s.desktop has no line '$line'"
    done
    [ -n "$comment" ] || fail "README.md's table of shows has no row for $s"
    for n in 48 128; do
        i=$root/share/icons/hicolor/${n}x$n/apps/$s.png
        file -b "$i" | grep -q "^PNG image data, $n x $n, 8-bit/color RGBA" || fail "$s's ${n}px icon: $(file -b "$i")"
        sums+=("$(md5sum <"$i")")
    done
done
# a still of each show: no two icons alike
[ "$(printf '%s\n' "${sums[@]}" | sort -u | wc -l)" -eq "${#sums[@]}" ] || fail "two icons are the same picture"

# The installed capture, started by name from the PATH, finds its library and the
# installed show and records what the build tree's records.
args=(quintar --frames 0,45 --quiet)
(cd "$tmp" && "$build/capture" "${args[@]}" --out "$tmp/built") || fail "the build tree's capture failed"
(cd "$tmp" && PATH=$root/bin:$PATH capture "${args[@]}" --out "$tmp/installed") || fail "the installed capture failed"
diff -r "$tmp/built" "$tmp/installed" >/dev/null || fail "the installed quintar does not record as the built one"
ls "$tmp/installed"/frame-000045.png "$tmp/installed"/sound.wav >/dev/null || fail "the recording lacks its frames or sound"
# a show that is not installed is named with the place looked in
rm "$root/bin/${shows[0]}"
msg=$("$root/bin/capture" "${shows[0]}" --frames 0 --out "$tmp/gone" 2>&1) && fail "capture ran a show that is not installed"
[[ $msg == *"$root/bin/${shows[0]}"* ]] || fail "capture's message on a missing show: $msg"

[ "$failures" -eq 0 ]
