#!/usr/bin/env bash
# The page kit as a page author gets it: npm pack in page-kit/, the tarball
# installed into a fresh project with a plain tsconfig.json, and a typed page
# compiled against it with --strict, all without the network. The package's
# version must be the project's.
#
# Usage: npm-package.sh SOURCE_DIR PROJECT_VERSION
set -euo pipefail

source_dir=$1
project_version=$2
kit="$source_dir/page-kit"
fixture="$(cd "$(dirname "$0")" && pwd)/data/typed-page"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A cache of its own, and never the registry: the kit has no dependencies.
export npm_config_cache="$work/npm-cache" npm_config_offline=true npm_config_audit=false \
    npm_config_fund=false npm_config_update_notifier=false

fail() {
    echo "npm-package: $*" >&2
    exit 1
}

kit_version=$(node -p "require(process.argv[1]).version" "$kit/package.json")
[[ "$kit_version" == "$project_version" ]] ||
    fail "page-kit/package.json has version $kit_version, the project $project_version"

# The package carries the project's licence text, word for word.
cmp -s "$kit/LICENSE" "$source_dir/LICENSE" || fail "page-kit/LICENSE is not the project's LICENSE"

echo "== npm pack"
tarball_name=$(cd "$kit" && npm pack --silent --pack-destination "$work" | tail -n 1)
tarball="$work/$tarball_name"
[[ "$tarball_name" == "classroom-clouddisk-page-kit-$project_version.tgz" && -f "$tarball" ]] ||
    fail "npm pack made '$tarball_name'"
contents=$(tar -tzf "$tarball" | sort | tr '\n' ' ')
expected="package/LICENSE package/README.md package/bridge-recorder.js package/clouddisk-bridge.d.ts package/package.json "
[[ "$contents" == "$expected" ]] || fail "the tarball holds: $contents; expected: $expected"

echo "== npm install into a scratch project"
project="$work/page"
mkdir -p "$project"
cp "$fixture"/page.ts "$fixture"/misuse.ts "$fixture"/tsconfig.json "$project"/
echo '{ "name": "scratch-page", "version": "1.0.0", "private": true, "type": "module" }' >"$project/package.json"
(cd "$project" && npm install --silent --ignore-scripts "$tarball")
[[ -f "$project/node_modules/classroom-clouddisk-page-kit/clouddisk-bridge.d.ts" ]] ||
    fail "the package did not install"
# The recorder is an entry point of its own.
recorder=$(cd "$project" && node -p "require.resolve('classroom-clouddisk-page-kit/recorder')")
cmp -s "$recorder" "$kit/bridge-recorder.js" || fail "the recorder entry point is $recorder"

echo "== tsc --strict with a plain tsconfig.json"
(cd "$project" && tsc -p . --strict) || fail "the typed page does not compile"
[[ -f "$project/dist/page.js" ]] || fail "tsc wrote no dist/page.js"
# Type-only imports leave nothing for the browser to fetch.
if grep -q "classroom-clouddisk-page-kit" "$project/dist/page.js"; then
    fail "dist/page.js still imports the kit"
fi
echo "npm-package: the packed kit types a page with import type, the globals, .then and a callback"
