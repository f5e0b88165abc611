#!/usr/bin/env bash
# The integrator's road, from a finished build tree:
#  1. install the sdk component into a fresh prefix;
#  2. configure and build the plugin on its own against that prefix only, and
#     install it there (the plugin folder and the translations);
#  3. install the host component into the same prefix;
#  4. run the installed host on a page that makes one request of each kind
#     and check that every request arrives as with the in-tree build, in
#     English and in Chinese;
#  5. move the installed tree and run it again;
#  6. make the packages and check that each one holds what its component
#     installs, and that their dependencies were computed.
# Usage: install-road.sh BUILD_DIR SOURCE_DIR CMAKE CPACK
set -euo pipefail

build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
cmake=$3
cpack=$4
page=$source/tests/install/data/every-request.html

# Runs by hand need a display for the web engine; under make test there is one.
if [[ -z "${DISPLAY:-}" ]]; then
    exec "$source/scripts/with-display" "$0" "$@"
fi
if [[ $(id -u) -eq 0 ]]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
unset QT_QPA_PLATFORM LD_LIBRARY_PATH

work=$(realpath "$(mktemp -d "${TMPDIR:-/tmp}/install-road.XXXXXX")")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() { echo "== $*"; }

# The events that carry what reached the host, sorted: the pages' requests
# arrive in the order of their calls, but the two pages load side by side.
received() {
    grep -E '^\{"event":"(plugin|rejected|pageUrl|panel|tab|signal|showImage|showEdb|box|openUrl|quit)"' "$1" |
        sort
}

# run_host PROGRAM NAME [OPTIONS...]: one scripted run on the test page;
# leaves NAME.events and NAME.log in the work folder.
run_host() {
    local program=$1 name=$2
    shift 2
    local status=0
    (cd "$work" && "$program" --page-url "$page" --prefix http://files.test/ \
        --auto-close-boxes --exit-on-title done --timeout 120000 \
        --events "$work/$name.events" --log "$work/$name.log" "$@") || status=$?
    [[ $status -eq 0 ]] || fail "$program ($name) exited with $status; log: $(cat "$work/$name.log")"
}

# same_as_in_tree NAME REFERENCE: the run NAME received what the in-tree run did.
same_as_in_tree() {
    if ! diff <(received "$work/$2.events") <(received "$work/$1.events") >"$work/$1.diff"; then
        fail "the run $1 differs from the in-tree run $2:"$'\n'"$(cat "$work/$1.diff")"
    fi
}

# loaded_from NAME DIR: the run NAME loaded the plugin from DIR.
loaded_from() {
    grep -qF "\"$2/libCloudDiskPlugin.so\"" "$work/$1.log" ||
        fail "the run $1 did not load the plugin from $2: $(grep -F PluginManager "$work/$1.log")"
}

# resolves_inside DIR: every program and library in DIR finds all it needs,
# the host's libraries inside DIR (through $ORIGIN run paths: no environment).
resolves_inside() {
    local elf
    while IFS= read -r elf; do
        ldd "$elf" >"$work/ldd.txt" || fail "ldd $elf failed"
        ! grep -q 'not found' "$work/ldd.txt" || fail "$elf misses libraries: $(grep 'not found' "$work/ldd.txt")"
        local library path
        while read -r library path; do
            [[ $(realpath "$path") == "$1/lib/classroom/$library" ]] ||
                fail "$elf takes $library from $path, outside $1"
        done < <(awk '$1 ~ /^lib(extensionsystem|OruUtils|CommEngine|OruCoreEngine|OruWidgets)\.so$/ { print $1, $3 }' "$work/ldd.txt")
    done < <(find "$1" \( -name '*.so' -o -name classroom-host \) -type f)
}

# check_installed_tree DIR NAME: everything in DIR resolves inside it, and its
# host, run without --plugins, loads the plugin from DIR and receives what the
# in-tree host did, in both languages.
check_installed_tree() {
    resolves_inside "$1"
    local lang
    for lang in en zh_CN; do
        run_host "$1/bin/classroom-host" "$2-$lang" --lang "$lang"
        loaded_from "$2-$lang" "$1/lib/classroom/plugins"
        same_as_in_tree "$2-$lang" "tree-$lang"
    done
}

# files_in_deb DEB / files_installed DIR: the regular files, relative, sorted.
files_in_deb() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort; }
files_installed() { (cd "$1" && find . -type f -printf '%P\n' | sort); }

step "reference runs of the in-tree build"
run_host "$build/bin/classroom-host" tree-en --lang en
run_host "$build/bin/classroom-host" tree-zh_CN --lang zh_CN
# The comparison means something only if the page reached every kind.
for name in pptShowWindowRequested h5pptShowWindowRequested pptV8ShowWindowRequested \
    videoShowRequested audioShowRequested pdfShowRequested textShowRequested \
    thirdPartyShowRequested edurlShowRequested edbPathChanged hideCloudDisk \
    edtShowRequested imageShowRequested; do
    grep -q "\"name\":\"$name\"" "$work/tree-en.events" ||
        fail "the in-tree run received no $name"
done
for kind in showImage showEdb openUrl panel; do
    grep -q "^{\"event\":\"$kind\"" "$work/tree-en.events" || fail "the in-tree run had no $kind"
done
grep '"event":"panel"' "$work/tree-en.events" >"$work/panel-en"
grep '"event":"panel"' "$work/tree-zh_CN.events" >"$work/panel-zh"
! cmp -s "$work/panel-en" "$work/panel-zh" || fail "the in-tree run's tabs are not translated"

step "install the sdk component"
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" --component sdk >"$work/install-sdk.txt"
[[ -f $prefix/lib/cmake/ClassroomHost/ClassroomHostConfig.cmake ]] || fail "no ClassroomHost package"
[[ ! -e $prefix/lib/classroom/plugins ]] || fail "the sdk component installs plugins"

step "build the plugin alone against the installed sdk"
"$cmake" -S "$source/plugins/cloudDiskPlugin" -B "$work/plugin-build" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >"$work/plugin-configure.txt" ||
    fail "configuring the plugin alone failed: $(cat "$work/plugin-configure.txt")"
"$cmake" --build "$work/plugin-build" -j 4 >"$work/plugin-build.txt" 2>&1 ||
    fail "building the plugin alone failed: $(tail -n 40 "$work/plugin-build.txt")"
# It was built against the installed headers, not against the stand-ins' sources.
flags=$work/plugin-build/CMakeFiles/cloudDiskPluginCore.dir/flags.make
grep -qF -- "$prefix/include/classroom/OruUtils" "$flags" || fail "the plugin did not use the installed headers"
! grep -qF -- "$source/host" "$flags" || fail "the plugin used the stand-ins' sources"
"$cmake" --install "$work/plugin-build" --prefix "$prefix" >"$work/install-plugin.txt"

step "install the host component"
"$cmake" --install "$build" --prefix "$prefix" --component host >"$work/install-host.txt"
for file in bin/classroom-host lib/classroom/plugins/libCloudDiskPlugin.so \
    share/classroom/translations/classroom_zh_CN.qm; do
    [[ -f $prefix/$file ]] || fail "$file is not installed"
done

step "run the installed host"
check_installed_tree "$prefix" installed

step "move the installed tree and run it again"
moved=$work/moved/elsewhere
mkdir -p "$work/moved"
mv "$prefix" "$moved"
if grep -rlF -- "$prefix" "$moved" >"$work/absolute.txt"; then
    fail "installed files name the old prefix: $(cat "$work/absolute.txt")"
fi
check_installed_tree "$moved" moved

step "make the packages"
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.txt" 2>&1 ||
    fail "cpack failed: $(tail -n 40 "$work/cpack.txt")"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[[ -n $version ]] || fail "no package version in CPackConfig.cmake"

# Each package holds exactly what its component installs, under /usr.
check_deb() {
    local component=$1 package=$2
    shift 2
    local deb
    deb=$(find "$work/packages" -maxdepth 1 -name "${package}_${version}_*.deb")
    [[ -n $deb ]] || fail "no $package package among: $(ls "$work/packages")"
    "$cmake" --install "$build" --prefix "$work/component-$component" --component "$component" >/dev/null
    files_in_deb "$deb" >"$work/$package.files"
    diff <(files_installed "$work/component-$component" | sed 's|^|usr/|') "$work/$package.files" \
        >"$work/$package.diff" || fail "$package does not hold the $component component:"$'\n'"$(cat "$work/$package.diff")"
    local file
    for file in "$@"; do
        grep -qxF "usr/$file" "$work/$package.files" || fail "$package lacks $file"
    done
    [[ $(dpkg-deb -f "$deb" Package) == "$package" ]] || fail "$deb is not named $package"
    dpkg-deb -f "$deb" Depends >"$work/$package.depends"
    grep -q 'libqt5core5a' "$work/$package.depends" ||
        fail "$package has no computed dependency on Qt: $(cat "$work/$package.depends")"
    grep -q 'libc6' "$work/$package.depends" ||
        fail "$package has no computed dependency on libc: $(cat "$work/$package.depends")"
}
check_deb plugin classroom-clouddisk-plugin \
    lib/classroom/plugins/libCloudDiskPlugin.so share/classroom/translations/classroom_zh_CN.qm
grep -qF 'classroom-host-sdk' "$work/classroom-clouddisk-plugin.depends" || fail "the plugin package does not need the sdk"
check_deb sdk classroom-host-sdk \
    lib/classroom/libextensionsystem.so lib/classroom/libOruUtils.so lib/classroom/libCommEngine.so \
    lib/classroom/libOruCoreEngine.so lib/classroom/libOruWidgets.so \
    include/classroom/extensionsystem/pluginmanager.h include/classroom/OruUtils/iclouddiskmgr.h \
    include/classroom/CommEngine/model.h include/classroom/OruCoreEngine/coreengine.h \
    include/classroom/OruWidgets/oruwebview.h \
    lib/cmake/ClassroomHost/ClassroomHostConfig.cmake lib/cmake/ClassroomHost/ClassroomHostConfigVersion.cmake \
    lib/cmake/ClassroomHost/ClassroomHostTargets.cmake
check_deb host classroom-host bin/classroom-host
grep -qF 'classroom-host-sdk' "$work/classroom-host.depends" || fail "the host package does not need the sdk"

# The archive holds all three components in the installed layout.
archive=$(find "$work/packages" -maxdepth 1 -name "*-${version}-*.tar.gz")
[[ -n $archive ]] || fail "no .tar.gz among: $(ls "$work/packages")"
diff <(cat <(files_installed "$work/component-plugin") <(files_installed "$work/component-sdk") \
    <(files_installed "$work/component-host") | sort) \
    <(tar -tzf "$archive" | grep -v '/$' | cut -d/ -f2- | sort) >"$work/archive.diff" ||
    fail "the archive does not hold the three components:"$'\n'"$(cat "$work/archive.diff")"

step "done"
