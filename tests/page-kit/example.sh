#!/usr/bin/env bash
# page-kit/example/ as its author builds it: a copy with the kit installed
# from page-kit/ (npm, offline), type-checked and compiled by a TypeScript.
#   example.sh SOURCE_DIR debian   with Debian's tsc (node-typescript)
#   example.sh SOURCE_DIR npm      with the TypeScript that `npm install
#                                  typescript` gives today and with 5.x, from
#                                  the npm registry; exits 77 (skipped) with a
#                                  message when the registry is not reachable
# Either way the kit's README shows the example's tsconfig.json.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
mode=$2
kit=$source_dir/page-kit

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export npm_config_cache="$work/npm-cache" npm_config_audit=false npm_config_fund=false \
    npm_config_update_notifier=false
fail() {
    echo "page-kit example: $*" >&2
    exit 1
}

# The README's tsconfig.json is the example's.
node -e '
const fs = require("fs");
const readme = fs.readFileSync(process.argv[1], "utf8");
const block = /```json\n(\s*\{[\s\S]*?"compilerOptions"[\s\S]*?)\n\s*```/.exec(readme);
if (!block) { console.error("no tsconfig.json block in the README"); process.exit(1); }
const shown = JSON.parse(block[1]);
const example = JSON.parse(fs.readFileSync(process.argv[2], "utf8"));
if (JSON.stringify(shown) !== JSON.stringify(example)) {
    console.error("README:  " + JSON.stringify(shown) + "\nexample: " + JSON.stringify(example));
    process.exit(1);
}' "$kit/README.md" "$kit/example/tsconfig.json" || fail "the README's tsconfig.json is not the example's"

project=$work/example
cp -r "$kit/example" "$project"
rm -rf "$project/node_modules" "$project/dist"
# The kit from this tree, as the example's file:.. names it.
node -e '
const fs = require("fs");
const file = process.argv[1];
const pkg = JSON.parse(fs.readFileSync(file, "utf8"));
pkg.devDependencies["classroom-clouddisk-page-kit"] = "file:" + process.argv[2];
fs.writeFileSync(file, JSON.stringify(pkg, null, 2));' "$project/package.json" "$kit"
(cd "$project" && npm install --silent --offline --ignore-scripts) || fail "npm install of the kit failed"

# compile TSC NAME: the example compiles with TSC into an ES module that
# fetches nothing of the kit.
compile() {
    rm -rf "$project/dist"
    echo "== $2: $("$1" --version)"
    (cd "$project" && "$1" -p .) || fail "the example does not compile with $2 ($("$1" --version))"
    [[ -f $project/dist/page.js ]] || fail "$2 wrote no dist/page.js"
    grep -qx 'export {};' "$project/dist/page.js" || fail "$2 did not write an ES module"
    ! grep -q 'classroom-clouddisk-page-kit' "$project/dist/page.js" || fail "$2's dist/page.js imports the kit"
}

case "$mode" in
    debian)
        compile tsc "Debian's tsc"
        ;;
    npm)
        if ! timeout 60 npm view typescript version --fetch-timeout=20000 --fetch-retries=0 >"$work/latest.txt" 2>"$work/view.txt"; then
            echo "page-kit example: SKIPPED: the npm registry is not reachable ($(grep -m 1 -v 'A complete log' "$work/view.txt" || true)); the example was not compiled with npm's TypeScript"
            exit 77
        fi
        for version in latest 5; do
            mkdir -p "$work/ts-$version"
            (cd "$work/ts-$version" && timeout 300 npm install --silent --no-save --ignore-scripts "typescript@$version") ||
                fail "npm install typescript@$version failed"
            compile "$work/ts-$version/node_modules/.bin/tsc" "npm's typescript@$version"
        done
        ;;
    *) fail "the mode is debian or npm, not '$mode'" ;;
esac
echo "page-kit example: type-checks and compiles"
