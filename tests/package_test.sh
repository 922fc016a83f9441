#!/bin/bash
# Builds the Debian package with CPack into a scratch directory, checks its control fields and
# contents, unpacks it and runs the unpacked programs: what `apt-get install ./zebu_*.deb` would
# put on a machine, without installing anything here. Where lintian is installed, the package
# must also pass it without an error or a warning. A hardened build (third argument "hardened":
# every hardening flag in an optimised build type) must show its hardening to lintian and, where
# it is installed, to hardening-check (Debian package devscripts).
# Usage: package_test.sh BUILD_DIR VERSION [hardened|plain]
set -u
build=$1 version=$2 hardening=${3:-plain}

. "$(dirname "$0")/check_helpers.sh"
require cpack=cmake dpkg-deb=dpkg dpkg man=man-db
expect_field() {  # expect_field NAME VALUE
    local value
    value=$(dpkg-deb -f "$deb" "$1")
    [ "$value" = "$2" ] || fail "control field $1 is '$value', expected '$2'"
}

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack"
    exit 1
fi
arch=$(dpkg --print-architecture)
deb=$work/out/zebu_${version}_${arch}.deb
if [ ! -f "$deb" ]; then
    ls -l "$work/out"
    echo "FAIL: no package named $(basename "$deb")"
    exit 1
fi

# The control fields that apt and the package archive read.
expect_field Package zebu
expect_field Version "$version"
expect_field Architecture "$arch"
expect_field Section utils
dpkg-deb -f "$deb" Maintainer | grep -Eq '^[^<]+ <[^@ ]+@[^> ]+>$' ||
    fail "Maintainer is not 'Name <address>': $(dpkg-deb -f "$deb" Maintainer)"
depends=$(dpkg-deb -f "$deb" Depends)
depended=$(echo "$depends" | tr ',' '\n' | awk '{ print $1 }')
for package in libc6 libstdc++6; do
    echo "$depended" | grep -qxF "$package" || fail "Depends lacks $package: $depends"
done
# sort and gzip come from essential packages, which every Debian system has.
for package in coreutils gzip; do
    echo "$depended" | grep -qxF "$package" && fail "Depends lists the essential package $package: $depends"
done
expect_field Recommends "bzip2, xz-utils, zstd, unzip"
[[ $depends == *libasan* || $depends == *libubsan* ]] &&
    echo "note: this build is instrumented; its package depends on the sanitizer runtimes"
dpkg-deb -f "$deb" Description | sed -n 2p | grep -q . || fail "Description has no long text"

# The contents: the programs, the compressed manual pages and the documentation Debian requires,
# owned by root, nothing outside /usr.
dpkg-deb -c "$deb" >"$work/contents"
while read -r mode owner path; do
    entry=$(awk -v p="$path" '$6 == p { print $1, $2 }' "$work/contents")
    [ "$entry" = "$mode $owner" ] || fail "$path: expected '$mode $owner', the package has '${entry:-nothing}'"
done <<'LIST'
-rwxr-xr-x root/root ./usr/bin/zebu
-rwxr-xr-x root/root ./usr/bin/zebusplt
-rw-r--r-- root/root ./usr/share/man/man1/zebu.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/zebusplt.1.gz
-rw-r--r-- root/root ./usr/share/man/man5/zebu.5.gz
-rw-r--r-- root/root ./usr/share/doc/zebu/copyright
-rw-r--r-- root/root ./usr/share/doc/zebu/changelog.gz
LIST
awk '$6 != "./" && $6 !~ /^\.\/usr\// { print "FAIL: entry outside /usr: " $6; bad = 1 } END { exit bad }' \
    "$work/contents" || failures=$((failures + 1))
awk '$2 != "root/root" { print "FAIL: not owned by root: " $6; bad = 1 } END { exit bad }' \
    "$work/contents" || failures=$((failures + 1))

dpkg-deb -x "$deb" "$work/root"
bin=$work/root/usr/bin
man1=$work/root/usr/share/man/man1

# The unpacked zebu runs: the help in a pipe is plain text with status 0.
mkdir "$work/run"
(cd "$work/run" && "$bin/zebu" -H </dev/null >"$work/help" 2>"$work/help.err")
status=$?
[ "$status" -eq 0 ] || fail "zebu -H ended with status $status"
grep -q '^Use:   ZEBU \[<-switch>\] \[LOG=logfilename\]$' "$work/help" || fail "zebu -H shows no usage line"
grep -q $'\e' "$work/help" && fail "zebu -H wrote escape sequences into a pipe"
[ -s "$work/help.err" ] && fail "zebu -H wrote to standard error: $(cat "$work/help.err")"

# Both programs name the version the report shows and this package's release.
for program in zebu zebusplt; do
    line=$(cd "$work/run" && "$bin/$program" --version </dev/null 2>&1)
    [ "$line" = "$program 1.01e (Linux release $version)" ] ||
        fail "$program --version says '$line', not the release $version"
done

# -SN patches the first "P^" of the program file; stripping must have kept the name field first.
field_offset=$(LC_ALL=C grep -obUaF 'P^' "$bin/zebu" | head -n 1 | cut -d: -f1)
field=$(tail -c +$((${field_offset:-0} + 1)) "$bin/zebu" | head -c 44)
[ "$field" = "P^Not Defined@^&^&^&^&^&^&^&^&^&^&^&^&^&^&^&" ] ||
    fail "the first 'P^' of the packaged zebu is not the system name field: '$field'"

# The unpacked programs on a small log: a report, then its parts.
printf -- '----------  Thu 04 Jul 91, FrontDoor 2.02\r\n+ 10:00:00  Calling 1:234/5\r\n' >"$work/run/FD.LOG"
(cd "$work/run" && "$bin/zebu" </dev/null >"$work/run.out" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "zebu on a log ended with status $status: $(cat "$work/run.out")"
[ "$(cat "$work/run.out")" = "Finished Output: ZEBURpt.Txt" ] || fail "zebu printed: $(cat "$work/run.out")"
(cd "$work/run" && "$bin/zebusplt" </dev/null >"$work/split.out" 2>&1)
tr -d '\r' <"$work/split.out" | grep -qx 'Finished!' || fail "zebusplt printed: $(cat "$work/split.out")"
[ -f "$work/run/ZEBURpt5.Txt" ] || fail "zebusplt wrote no fifth part"

# The packaged manual pages: the sources, compressed, of this version, documenting every switch,
# keyword and option that the packaged zebu's help lists.
for page in zebu zebusplt; do
    gzip -t "$man1/$page.1.gz" || fail "$page.1.gz is no gzip file"
    zcat "$man1/$page.1.gz" | grep -q "^\.TH [A-Z]* 1 [0-9-]* \"zebu $version\"" ||
        fail "$page.1 does not carry version $version in its title line"
done
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$man1/zebu.1.gz" >"$work/zebu.txt" 2>&1 || fail "man -l zebu.1.gz fails"
sed -n '/^OPTIONS$/,/^[A-Z]/p' "$work/zebu.txt" >"$work/options"
switches=$(sed -n 's/^ \{0,1\}\(-[A-Z]*\|[A-Z]*=\|--[a-z]*\) *= .*/\1/p' "$work/help")
[ -n "$switches" ] || fail "no switches found in the help"
for switch in $switches; do
    grep -Eq "^ {7}$switch([ ,]|[a-z]|\$)" "$work/options" || fail "zebu.1 has no OPTIONS entry for $switch"
done

# The documentation Debian requires: a copyright file in the machine-readable format, and the
# changelog of a package that is its own upstream, whose latest entry is this version.
doc=$work/root/usr/share/doc/zebu
head -n 1 "$doc/copyright" | grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in the machine-readable format: $(head -n 1 "$doc/copyright")"
gzip -t "$doc/changelog.gz" || fail "changelog.gz is no gzip file"
latest=$(zcat "$doc/changelog.gz" | head -n 1)
[[ $latest == "zebu ($version) "* ]] || fail "the changelog's latest entry is not version $version: $latest"

if command -v lintian >/dev/null 2>&1; then
    if lintian --fail-on error,warning --display-info "$deb" >"$work/lintian" 2>&1; then
        echo "lintian: no errors, no warnings"
    else
        fail "lintian finds errors or warnings"
        grep -v 'root privileges' "$work/lintian"
    fi
    if [ "$hardening" = hardened ] && grep ' hardening-' "$work/lintian"; then
        fail "lintian finds the hardening of a hardened build missing"
    fi
else
    echo "skipped the lintian check: lintian is not installed (Debian package lintian)"
fi

# Control-flow protection is left out of the check: it is marked only when the C library's own
# start-up files are marked, which Debian 12's are not (its own packages fail that check too).
if [ "$hardening" = not-gcc ]; then
    echo "skipped hardening-check: the programs were not built with GCC, whose marks it reads"
elif [ "$hardening" != hardened ]; then
    echo "skipped hardening-check: not a hardened optimised build"
elif command -v hardening-check >/dev/null 2>&1; then
    hardening-check --nocfprotection "$bin/zebu" "$bin/zebusplt" >"$work/hardening" 2>&1 ||
        { fail "hardening-check finds hardening missing"; cat "$work/hardening"; }
else
    echo "skipped hardening-check: it is not installed (Debian package devscripts)"
fi

[ "$failures" -eq 0 ] || exit 1
echo "package $(basename "$deb") checked"
