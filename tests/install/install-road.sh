#!/usr/bin/env bash
# The integrator's road, from a finished build tree:
#  1. install the libs and sdk components into a fresh prefix; every place
#     that states the version states the same one;
#  2. configure and build the plugin on its own against that prefix only, and
#     install it there (the plugin folder and the translations); a build for
#     the other Qt is refused; a program builds with the pkg-config file;
#  3. install the host component into the same prefix, and build the example
#     host against the prefix and run it: a request of a page reaches it;
#  4. run the installed host on a page that makes one request of each kind
#     and check that every request arrives as with the in-tree build, in
#     English and in Chinese;
#  5. move the installed tree and run it again;
#  6. make the packages and check that each one holds what its component
#     installs, that their dependencies were computed, that lintian accepts
#     them, and that installing, removing and purging them in a private dpkg
#     root leaves nothing behind.
# Usage: install-road.sh BUILD_DIR SOURCE_DIR CMAKE CPACK QT_MAJOR
set -euo pipefail

build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
cmake=$3
cpack=$4
qt=$5
# The Qt 6 build's packages, folders and SDK files carry the suffix -qt6.
case "$qt" in
    5) other_qt=6 qt_core_package=libqt5core5a flavour= other_flavour=-qt6 ;;
    6) other_qt=5 qt_core_package=libqt6core6 flavour=-qt6 other_flavour= ;;
    *) echo "install-road.sh: QT_MAJOR is 5 or 6, not '$qt'" >&2; exit 2 ;;
esac
page=$source/tests/install/data/every-request.html
libdir=lib/classroom$flavour
includedir=include/classroom$flavour
translationsdir=share/classroom$flavour/translations
sdk_package=classroom-host-dev$flavour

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

# The events that carry what reached the host, sorted and without their
# times: the pages' requests arrive in the order of their calls, but the two
# pages load side by side.
received() {
    grep -E '^\{"event":"(plugin|rejected|pageUrl|panel|tab|signal|showImage|showEdb|box|openUrl|quit)"' "$1" |
        sed -E 's/,"ms":[0-9]+\}$/}/' | sort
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
            [[ $(realpath "$path") == "$1/$libdir/$library".* ]] ||
                fail "$elf takes $library from $path, outside $1"
        done < <(awk '$1 ~ /^lib(extensionsystem|OruUtils|CommEngine|OruCoreEngine|OruWidgets)\.so\.[0-9]+$/ { print $1, $3 }' "$work/ldd.txt")
    done < <(find "$1" -type f \( -name '*.so' -o -name '*.so.*' -o -path '*/bin/classroom-host' \))
}

# check_installed_tree DIR NAME: everything in DIR resolves inside it, and its
# host, run without --plugins, loads the plugin from DIR and receives what the
# in-tree host did, in both languages.
check_installed_tree() {
    resolves_inside "$1"
    local lang
    for lang in en zh_CN; do
        run_host "$1/bin/classroom-host" "$2-$lang" --lang "$lang"
        loaded_from "$2-$lang" "$1/$libdir/plugins"
        same_as_in_tree "$2-$lang" "tree-$lang"
    done
}

# files_in_deb DEB / files_installed DIR: the files and links, relative, sorted.
files_in_deb() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort; }
files_installed() { (cd "$1" && find . ! -type d -printf '%P\n' | sort); }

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

step "install the libs and sdk components"
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" --component libs >"$work/install-libs.txt"
"$cmake" --install "$build" --prefix "$prefix" --component sdk >"$work/install-sdk.txt"
# CMake's and pkg-config's files are in the folder of the architecture.
multiarch=$(gcc -print-multiarch)
cmake_dir=lib/$multiarch/cmake/ClassroomHost$flavour
config=$prefix/$cmake_dir/ClassroomHostConfig.cmake
[[ -f $config ]] || fail "no ClassroomHost package in $cmake_dir"
[[ ! -e $prefix/$libdir/plugins ]] || fail "the sdk component installs plugins"
pc_name=classroom-host$flavour
pc_file=$prefix/lib/$multiarch/pkgconfig/$pc_name.pc
[[ -f $pc_file ]] || fail "no pkg-config file $pc_name.pc for the sdk"
pkgconfig_dir=$(dirname "$pc_file")
# Nothing of the other Qt's names: both flavours install side by side.
other_files=$(cd "$prefix" && find . -path "*classroom$other_flavour/*" -o -name "classroom-host$other_flavour.pc" \
    -o -path "*/ClassroomHost$other_flavour/*" -o -path "*/classroom-host-dev$other_flavour/*")
[[ -z $flavour || -z $other_files ]] || fail "the Qt $qt sdk installs the other Qt's paths: $other_files"
# pkg-config's users expect absolute paths: the prefix it was installed into.
grep -qx "prefix=$prefix" "$pc_file" || fail "the pkg-config file does not name its prefix: $(head -n 1 "$pc_file")"
[[ $(PKG_CONFIG_PATH=$pkgconfig_dir pkg-config --variable=plugindir "$pc_name") == "$prefix/$libdir/plugins" ]] ||
    fail "the pkg-config file's plugindir is $(PKG_CONFIG_PATH=$pkgconfig_dir pkg-config --variable=plugindir "$pc_name")"
grep -qxF "#define CLASSROOMHOST_PLUGIN_DIR \"$prefix/$libdir/plugins\"" "$prefix/$includedir/OruUtils/classroomhost_paths.h" ||
    fail "classroomhost_paths.h does not name the installed plugin folder"
for library in extensionsystem OruUtils CommEngine OruCoreEngine OruWidgets; do
    soname=$(readelf -d "$prefix/$libdir/lib$library.so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
    [[ $soname =~ ^lib$library\.so\.[0-9]+$ ]] || fail "lib$library.so has no versioned SONAME: '$soname'"
done

step "the version is the same everywhere"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "no project version in CPackConfig.cmake: '$version'"
header=$prefix/$includedir/OruUtils/classroomhost_version.h
grep -qx "#define CLASSROOMHOST_VERSION_STR \"$version\"" "$header" || fail "the version header does not say $version"
grep -qF "set(PACKAGE_VERSION \"$version\")" "$prefix/$cmake_dir/ClassroomHostConfigVersionBasic.cmake" ||
    fail "the CMake package's version file does not say $version"
[[ $(PKG_CONFIG_PATH=$pkgconfig_dir pkg-config --modversion "$pc_name") == "$version" ]] ||
    fail "the pkg-config file does not say $version"
[[ $("$build/bin/classroom-host" --version) == "classroom-host $version" ]] ||
    fail "classroom-host --version does not say $version: $("$build/bin/classroom-host" --version)"

step "the installed sdk says its Qt and refuses the other one"
grep -qx "set(ClassroomHost_QT_VERSION_MAJOR $qt)" "$config" || fail "the sdk does not say it is built with Qt $qt"
# Asking for the other Qt, and having found it already (a stand-in target
# here, so that the other Qt need not be installed).
if "$cmake" -S "$source/plugins/cloudDiskPlugin" -B "$work/other-qt-build" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCLASSROOM_QT="$other_qt" >"$work/other-qt.txt" 2>&1; then
    fail "a plugin build for Qt $other_qt accepted the Qt $qt sdk"
fi
# CMake wraps the message's lines.
one_line() { tr -s ' \n' '  ' <"$1"; }
# The refusal is one sentence that names both Qts (no list separators).
refusal="was built with Qt $qt\.[0-9]+\.[0-9]+, but this build uses Qt $other_qt: build against an SDK built with Qt $other_qt, or use Qt $qt\."
one_line "$work/other-qt.txt" | grep -qE "$refusal" ||
    fail "the refusal is not the one sentence naming both Qts: $(cat "$work/other-qt.txt")"
! one_line "$work/other-qt.txt" | grep -q ';' || fail "the refusal has stray semicolons: $(cat "$work/other-qt.txt")"
mkdir -p "$work/other-qt-project"
cat >"$work/other-qt-project/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.16)
project(OtherQt LANGUAGES CXX)
add_library(Qt${other_qt}::Core INTERFACE IMPORTED)
find_package(ClassroomHost CONFIG REQUIRED)
EOF
if "$cmake" -S "$work/other-qt-project" -B "$work/other-qt-project/build" \
    -DCMAKE_PREFIX_PATH="$prefix" >"$work/other-qt-project.txt" 2>&1; then
    fail "a project that uses Qt $other_qt accepted the Qt $qt sdk"
fi
one_line "$work/other-qt-project.txt" | grep -qE "$refusal" ||
    fail "the refusal does not name the project's Qt: $(cat "$work/other-qt-project.txt")"

step "with the other Qt's SDK beside it, find_package takes the one of the build's Qt"
# A copy of the prefix with a stand-in for the other Qt's SDK beside this
# one: this one's CMake files, saying the other Qt. (Its targets are this
# Qt's libraries; the project below only looks at which package was found.)
beside=$work/beside
cp -r "$prefix" "$beside"
cp -r "$prefix/$cmake_dir" "$beside/lib/$multiarch/cmake/ClassroomHost$other_flavour"
sed -i "s/^set(classroom_host_qt $qt)\$/set(classroom_host_qt $other_qt)/" \
    "$beside/lib/$multiarch/cmake/ClassroomHost$other_flavour/ClassroomHostConfigVersion.cmake"
sed -i "s/^set(ClassroomHost_QT_VERSION_MAJOR $qt)\$/set(ClassroomHost_QT_VERSION_MAJOR $other_qt)/" \
    "$beside/lib/$multiarch/cmake/ClassroomHost$other_flavour/ClassroomHostConfig.cmake"
mkdir -p "$work/choice"
cat >"$work/choice/CMakeLists.txt" <<'END'
cmake_minimum_required(VERSION 3.16)
project(Choice LANGUAGES CXX)
find_package(ClassroomHost 1.6 CONFIG REQUIRED)
message(STATUS "chosen: Qt ${ClassroomHost_QT_VERSION_MAJOR} from ${ClassroomHost_DIR}")
END
# choose [-DCLASSROOM_QT=N]: sets chosen to the Qt major version of the
# package found.
choose() {
    rm -rf "$work/choice/build"
    "$cmake" -S "$work/choice" -B "$work/choice/build" -DCMAKE_PREFIX_PATH="$beside" "$@" \
        >"$work/choice.txt" 2>&1 || fail "find_package failed beside the other SDK: $(cat "$work/choice.txt")"
    chosen=$(sed -n 's/^-- chosen: Qt \([56]\) from .*/\1/p' "$work/choice.txt")
}
choose -DCLASSROOM_QT="$qt"
[[ $chosen == "$qt" ]] || fail "a Qt $qt build did not get the Qt $qt SDK: $(cat "$work/choice.txt")"
choose -DCLASSROOM_QT="$other_qt"
[[ $chosen == "$other_qt" ]] || fail "a Qt $other_qt build did not get the Qt $other_qt SDK: $(cat "$work/choice.txt")"
choose
[[ $chosen == 5 ]] || fail "a build that names no Qt did not get the Qt 5 SDK: $(cat "$work/choice.txt")"

step "build the plugin alone against the installed sdk"
"$cmake" -S "$source/plugins/cloudDiskPlugin" -B "$work/plugin-build" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release -DCLASSROOM_QT="$qt" \
    >"$work/plugin-configure.txt" ||
    fail "configuring the plugin alone failed: $(cat "$work/plugin-configure.txt")"
"$cmake" --build "$work/plugin-build" -j 4 >"$work/plugin-build.txt" 2>&1 ||
    fail "building the plugin alone failed: $(tail -n 40 "$work/plugin-build.txt")"
# It was built against the installed headers, not against the stand-ins' sources.
flags=$work/plugin-build/CMakeFiles/cloudDiskPluginCore.dir/flags.make
grep -qF -- "$prefix/$includedir/OruUtils" "$flags" || fail "the plugin did not use the installed headers"
! grep -qF -- "$source/host" "$flags" || fail "the plugin used the stand-ins' sources"
"$cmake" --install "$work/plugin-build" --prefix "$prefix" >"$work/install-plugin.txt"

step "build a program with the sdk's pkg-config file"
cat >"$work/pkgconfig-check.cpp" <<'END'
#include "classroomhost_version.h"
#include "clouddisksignals.h"
#include <cstdio>
int main()
{
    static_assert(CLASSROOMHOST_VERSION >= CLASSROOMHOST_VERSION_CHECK(1, 0, 0), "version");
    std::printf("%s %d %s\n", CLASSROOMHOST_VERSION_STR, CloudDiskSignals::kCount,
                qPrintable(CloudDiskSignals::closePolicyName(CloudDiskSignals::ClosePolicy::HoldAltToStay)));
    return 0;
}
END
# Qt 5 wants position-independent code, which its pkg-config files leave to the build.
# shellcheck disable=SC2046
g++ -fPIC -o "$work/pkgconfig-check" "$work/pkgconfig-check.cpp" \
    $(PKG_CONFIG_PATH=$pkgconfig_dir pkg-config --cflags --libs "$pc_name") >"$work/pkgconfig-check.txt" 2>&1 ||
    fail "a program does not build with the pkg-config file: $(cat "$work/pkgconfig-check.txt")"
[[ $("$work/pkgconfig-check") == "$version 13 HoldAltToStay" ]] ||
    fail "the pkg-config program printed: $("$work/pkgconfig-check")"

step "install the host component"
"$cmake" --install "$build" --prefix "$prefix" --component host >"$work/install-host.txt"
for file in bin/classroom-host $libdir/classroom-log-keeper \
    $libdir/plugins/libCloudDiskPlugin.so $translationsdir/classroom_zh_CN.qm; do
    [[ -f $prefix/$file ]] || fail "$file is not installed"
done

step "build the example host against the installed sdk, with CMake and with pkg-config, and run it"
example_source=$prefix/share/doc/$sdk_package/examples/minimal-host
[[ -f $example_source/CMakeLists.txt ]] || fail "the sdk does not install the example host"
# The example asks for every component and links the umbrella target.
grep -qE 'COMPONENTS ExtensionSystem Utils CommEngine CoreEngine Widgets' "$example_source/CMakeLists.txt" &&
    grep -qF 'ClassroomHost::ClassroomHost' "$example_source/CMakeLists.txt" ||
    fail "the example does not use the components and the umbrella target"
"$cmake" -S "$example_source" -B "$work/example-build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=Release >"$work/example-configure.txt" 2>&1 ||
    fail "configuring the example host failed: $(cat "$work/example-configure.txt")"
"$cmake" --build "$work/example-build" -j 4 >"$work/example-build.txt" 2>&1 ||
    fail "building the example host failed: $(tail -n 40 "$work/example-build.txt")"
grep -qF -- "CLASSROOMHOST_PLUGIN_DIR=\\\"$prefix/$libdir/plugins\\\"" \
    "$work/example-build/CMakeFiles/minimal-host.dir/flags.make" ||
    fail "the example host does not take the absolute plugin folder: $(grep -F PLUGIN_DIR "$work/example-build/CMakeFiles/minimal-host.dir/flags.make")"
# The documented line, as it stands; the folders come from classroomhost_paths.h.
# shellcheck disable=SC2046
(cd "$example_source" && g++ -fPIC -o "$work/minimal-host-pc" main.cpp \
    $(PKG_CONFIG_PATH=$pkgconfig_dir pkg-config --cflags --libs "$pc_name")) >"$work/example-pc.txt" 2>&1 ||
    fail "the pkg-config line does not build the example: $(cat "$work/example-pc.txt")"
# A component that does not exist fails the find.
mkdir -p "$work/no-component"
cat >"$work/no-component/CMakeLists.txt" <<'END'
cmake_minimum_required(VERSION 3.16)
project(NoComponent LANGUAGES CXX)
find_package(ClassroomHost 1.6 CONFIG REQUIRED COMPONENTS Utils Whiteboard)
END
if "$cmake" -S "$work/no-component" -B "$work/no-component/build" -DCMAKE_PREFIX_PATH="$prefix" \
    >"$work/no-component.txt" 2>&1; then
    fail "find_package accepted the component Whiteboard"
fi
one_line "$work/no-component.txt" | grep -qF 'has no component Whiteboard; its components are' ||
    fail "find_package does not name the missing component: $(cat "$work/no-component.txt")"
# run_example PROGRAM NAME: one unattended run on the example's own page,
# with settings of its own; leaves NAME.out and NAME.err.
run_example() {
    local status=0
    (cd "$work" && XDG_CONFIG_HOME="$work/$2-config" timeout 120 "$1" --unattended \
        >"$work/$2.out" 2>"$work/$2.err") || status=$?
    [[ $status -eq 0 ]] || fail "the example host ($2) exited with $status: $(cat "$work/$2.out" "$work/$2.err")"
    grep -qx "minimal-host $version shows the cloud disk" "$work/$2.out" ||
        fail "the example host ($2) did not start: $(cat "$work/$2.out")"
    # The page's three files: a request of the manager, an image and an EDB
    # file through the classroom model, their addresses behind the page's folder.
    grep -qE '^pdfShowRequested d1 Sheet\.pdf docs/sheet\.pdf$' "$work/$2.out" &&
        grep -qE '^imageShown file:///.*/images/board\.png$' "$work/$2.out" &&
        grep -qE '^edbShown e1 file:///.*/lessons/lesson\.edb Lesson\.edb$' "$work/$2.out" ||
        fail "the example page's files did not reach the example host ($2): $(cat "$work/$2.out" "$work/$2.err")"
    grep -qF "\"$prefix/$libdir/plugins/libCloudDiskPlugin.so\"" "$work/$2.err" ||
        fail "the example host ($2) did not load the installed plugin: $(grep -F extensionsystem "$work/$2.err")"
    ! grep -q 'AA_ShareOpenGLContexts' "$work/$2.err" || fail "the example host ($2) does not share OpenGL contexts"
}
run_example "$work/example-build/minimal-host" example
! grep -q 'interface language' "$work/example.out" || fail "the example host chose a language of its own"
run_example "$work/minimal-host-pc" example-pc
# The language of its settings file (the settings' group General is written
# %General in an INI file), from the installed translations.
mkdir -p "$work/example-zh-config/minimal-host"
printf '[%%General]\nUiLanguage=zh_CN\n' >"$work/example-zh-config/minimal-host/minimal-host.ini"
run_example "$work/example-build/minimal-host" example-zh
grep -qx 'minimal-host: interface language zh_CN' "$work/example-zh.out" ||
    fail "the example host did not load the translation of its settings' language: $(cat "$work/example-zh.out")"

step "run the installed host"
check_installed_tree "$prefix" installed

step "move the installed tree and run it again"
moved=$work/moved/elsewhere
mkdir -p "$work/moved"
mv "$prefix" "$moved"
# Only the pkg-config file and classroomhost_paths.h name their prefix, as
# pkg-config's users expect; CMake's package follows the move.
if grep -rlF -- "$prefix" "$moved" | grep -vxF -e "$moved/lib/$multiarch/pkgconfig/$pc_name.pc" \
    -e "$moved/$includedir/OruUtils/classroomhost_paths.h" >"$work/absolute.txt"; then
    fail "installed files name the old prefix: $(cat "$work/absolute.txt")"
fi
check_installed_tree "$moved" moved

step "make the packages"
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.txt" 2>&1 ||
    fail "cpack failed: $(tail -n 40 "$work/cpack.txt")"
debian_version=$version-$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_RELEASE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")

# Each package holds exactly what its component installs, under /usr, with
# its copyright file and changelog, and no maintainer scripts.
# check_deb COMPONENT PACKAGE BINARIES(yes/no) FILES...
check_deb() {
    local component=$1 package=$2 binaries=$3
    shift 3
    local deb
    deb=$(find "$work/packages" -maxdepth 1 -name "${package}_${debian_version}_*.deb")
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
    [[ $(dpkg-deb -f "$deb" Version) == "$debian_version" ]] || fail "$package is not version $debian_version"
    for file in copyright changelog.Debian.gz; do
        grep -qxF "usr/share/doc/$package/$file" "$work/$package.files" || fail "$package has no $file"
    done
    dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/doc/$package/copyright" >"$work/$package.copyright"
    grep -qx 'License: Expat' "$work/$package.copyright" && grep -q 'MIT licence' "$work/$package.copyright" ||
        fail "$package's copyright file does not name the MIT (Expat) licence"
    dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/doc/$package/changelog.Debian.gz" | gzip -dc >"$work/$package.changelog"
    head -n 1 "$work/$package.changelog" | grep -qF "($debian_version)" ||
        fail "$package's changelog does not begin with $debian_version"
    if dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -vxE '\./|\./(control|md5sums)' >"$work/$package.scripts"; then
        fail "$package has maintainer scripts: $(cat "$work/$package.scripts")"
    fi
    dpkg-deb -f "$deb" Description >"$work/$package.description"
    dpkg-deb -f "$deb" Depends >"$work/$package.depends"
    if [[ $binaries == yes ]]; then
        grep -q "$qt_core_package" "$work/$package.depends" ||
            fail "$package has no computed dependency on Qt: $(cat "$work/$package.depends")"
        grep -q 'libc6' "$work/$package.depends" ||
            fail "$package has no computed dependency on libc: $(cat "$work/$package.depends")"
    fi
    ! grep -qF 'classroom-host-dev' "$work/$package.depends" || fail "$package needs the sdk to run"
}
check_deb plugin classroom-clouddisk-plugin$flavour yes \
    $libdir/plugins/libCloudDiskPlugin.so $translationsdir/classroom_zh_CN.qm
check_deb libs classroom-host-libs$flavour yes \
    $libdir/libextensionsystem.so.1 $libdir/libOruUtils.so.1 $libdir/libCommEngine.so.1 \
    $libdir/libOruCoreEngine.so.1 $libdir/libOruWidgets.so.1
check_deb sdk "$sdk_package" no \
    $libdir/libextensionsystem.so $libdir/libOruUtils.so $libdir/libCommEngine.so \
    $libdir/libOruCoreEngine.so $libdir/libOruWidgets.so \
    $includedir/extensionsystem/pluginmanager.h $includedir/OruUtils/iclouddiskmgr.h \
    $includedir/OruUtils/clouddisksignals.h $includedir/OruUtils/clouddiskevents.h \
    $includedir/OruUtils/classroomhost_version.h \
    $includedir/OruUtils/classroomhost_paths.h \
    $includedir/CommEngine/model.h $includedir/OruCoreEngine/coreengine.h \
    $includedir/OruWidgets/oruwebview.h \
    $cmake_dir/ClassroomHostConfig.cmake $cmake_dir/ClassroomHostConfigVersion.cmake \
    $cmake_dir/ClassroomHostTargets.cmake "lib/$multiarch/pkgconfig/$pc_name.pc" \
    share/doc/$sdk_package/examples/minimal-host/CMakeLists.txt \
    share/doc/$sdk_package/examples/minimal-host/examplepage.h
check_deb host classroom-host$flavour yes bin/classroom-host $libdir/classroom-log-keeper \
    share/man/man1/classroom-host.1.gz
for package in classroom-clouddisk-plugin$flavour "$sdk_package" classroom-host$flavour; do
    grep -qF "classroom-host-libs$flavour (= $debian_version)" "$work/$package.depends" ||
        fail "$package does not need the host's libraries: $(cat "$work/$package.depends")"
done
# The packaged pkg-config file is for /usr.
dpkg-deb --fsys-tarfile "$(find "$work/packages" -maxdepth 1 -name "${sdk_package}_*.deb")" |
    tar -xO "./usr/lib/$multiarch/pkgconfig/$pc_name.pc" | grep -qx 'prefix=/usr' ||
    fail "the packaged pkg-config file is not for /usr"
# The two host packages install the same program: each conflicts with and
# replaces the other; no other package shares a path with the other Qt's.
host_deb=$(find "$work/packages" -maxdepth 1 -name "classroom-host${flavour}_*.deb")
for field in Conflicts Replaces; do
    [[ $(dpkg-deb -f "$host_deb" "$field") == "classroom-host$other_flavour" ]] ||
        fail "classroom-host$flavour does not declare $field: classroom-host$other_flavour"
done
# A description of its own for each.
[[ $(cat "$work"/*.description | grep -v '^ ' | sort -u | wc -l) -eq 4 ]] ||
    fail "the packages share a description: $(cat "$work"/*.description)"
# The manual page is made from the host's --help.
dpkg-deb --fsys-tarfile "$(find "$work/packages" -maxdepth 1 -name "classroom-host${flavour}_*.deb")" |
    tar -xO ./usr/share/man/man1/classroom-host.1.gz | gzip -dc >"$work/classroom-host.1"
grep -qF 'exit\-on\-title' "$work/classroom-host.1" || fail "the manual page lacks the host's options"
# With the sections of its own beside them.
for section in 'EXIT STATUS' 'EVENT LOG' ENVIRONMENT FILES EXAMPLES; do
    grep -qE "^\.SH \"?$section\"?\$" "$work/classroom-host.1" ||
        fail "the manual page has no $section section"
done
# Stripped, with the debug symbols in a package of their own.
for package in classroom-clouddisk-plugin$flavour classroom-host-libs$flavour classroom-host$flavour; do
    ddeb=$(find "$work/packages" -maxdepth 1 -name "${package}-dbgsym_${debian_version}_*.ddeb")
    [[ -n $ddeb ]] || fail "no debug symbols for $package among: $(ls "$work/packages")"
    dpkg-deb -c "$ddeb" >"$work/$package-dbgsym.files"
    grep -q '/usr/lib/debug/\.build-id/.*\.debug$' "$work/$package-dbgsym.files" || fail "$ddeb holds no debug symbols"
done

step "lintian"
# Every tag it reports is explained in packaging/lintian/lintian-tags; none is an error
# or a hardening tag (what it cannot see is overridden in the package, with
# the reason, from packaging/lintian/).
lintian_tags=$source/packaging/lintian/lintian-tags
# lintian leaves scratch files of its own in TMPDIR; they go with the work folder.
mkdir -p "$work/lintian-tmp"
TMPDIR=$work/lintian-tmp lintian -I --pedantic "$work"/packages/*.deb "$work"/packages/*.ddeb >"$work/lintian.txt" 2>&1 || true
# Built with Debian's hardening flags.
! grep -q ' hardening-' "$work/lintian.txt" || fail "lintian reports hardening tags:"$'\n'"$(grep ' hardening-' "$work/lintian.txt")"
! grep -q '^E: ' "$work/lintian.txt" || fail "lintian reports errors:"$'\n'"$(grep '^E: ' "$work/lintian.txt")"
while read -r _ _ tag _; do
    grep -q "^$tag " "$lintian_tags" ||
        fail "lintian reports $tag, which $lintian_tags does not explain:"$'\n'"$(cat "$work/lintian.txt")"
done < <(grep -E '^[A-Z]: ' "$work/lintian.txt")

step "install, remove and purge the packages in a private dpkg root"
root=$work/dpkg-root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
tree_of_root() { (cd "$root" && find . | grep -vE '^\./var/lib/dpkg(/.*)?$' | sort); }
tree_of_root >"$work/root-before.txt"
# The packages' system dependencies are on the machine, not in the private root.
private_dpkg() { dpkg --root="$root" --force-not-root --force-depends --log=/dev/null "$@"; }
packages=(classroom-host-libs$flavour classroom-clouddisk-plugin$flavour "$sdk_package" classroom-host$flavour)
private_dpkg -i "$work"/packages/*.deb >"$work/dpkg-install.txt" 2>&1 ||
    fail "dpkg -i failed: $(cat "$work/dpkg-install.txt")"
[[ -x $root/usr/bin/classroom-host && -f $root/usr/$libdir/libOruUtils.so.1 ]] || fail "dpkg -i installed nothing"
private_dpkg -r "${packages[@]}" >"$work/dpkg-remove.txt" 2>&1 || fail "dpkg -r failed: $(cat "$work/dpkg-remove.txt")"
# Nothing is left for a purge: no package stays in state rc.
for package in "${packages[@]}"; do
    status=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
    [[ -z $status || $status == "un " || $status == "pn " ]] || fail "after dpkg -r, $package is in state '$status'"
done
diff "$work/root-before.txt" <(tree_of_root) >"$work/root-remove.diff" ||
    fail "dpkg -r left files behind:"$'\n'"$(cat "$work/root-remove.diff")"
private_dpkg -P "${packages[@]}" >"$work/dpkg-purge.txt" 2>&1 || fail "dpkg -P failed: $(cat "$work/dpkg-purge.txt")"
# dpkg's own record of its database format is all that stays in its info folder.
ls "$root/var/lib/dpkg/info" | grep -vx format >"$work/dpkg-info.txt" || true
[[ ! -s $work/dpkg-info.txt ]] || fail "dpkg -P left package records: $(cat "$work/dpkg-info.txt")"
diff "$work/root-before.txt" <(tree_of_root) >"$work/root-purge.diff" ||
    fail "dpkg -P left files behind:"$'\n'"$(cat "$work/root-purge.diff")"

# The archive holds all three components in the installed layout.
archive=$(find "$work/packages" -maxdepth 1 -name "*-${version}-*.tar.gz")
[[ -n $archive ]] || fail "no .tar.gz among: $(ls "$work/packages")"
diff <(cat <(files_installed "$work/component-plugin") <(files_installed "$work/component-libs") \
    <(files_installed "$work/component-sdk") <(files_installed "$work/component-host") | sort) \
    <(tar -tzf "$archive" | grep -v '/$' | cut -d/ -f2- | sort) >"$work/archive.diff" ||
    fail "the archive does not hold the four components:"$'\n'"$(cat "$work/archive.diff")"
# Its binaries are stripped, and its pkg-config file is for /usr.
mkdir -p "$work/archive"
tar -xzf "$archive" -C "$work/archive"
while IFS= read -r elf; do
    file "$elf" | grep -q ', stripped' || fail "the archive's $(basename "$elf") is not stripped: $(file "$elf")"
done < <(find "$work/archive" -type f \( -name '*.so*' -o -path '*/bin/classroom-host' -o -name classroom-log-keeper \))
grep -qx 'prefix=/usr' "$(find "$work/archive" -name "$pc_name.pc")" || fail "the archive's pkg-config file is not for /usr"

step "the Debian source package makes the same packages"
"$source/debian/check-against-cpack" "$source" "$build" "$qt" "$work/packages" >"$work/debian-check.txt" 2>&1 ||
    fail "debian/ and CPack disagree:"$'\n'"$(cat "$work/debian-check.txt")"

step "done"
