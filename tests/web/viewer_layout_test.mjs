// The viewer's script reads the module's memory by a table of its own
// (web/script/bridge.js, LAYOUT): the module built from web/viewer.cpp must
// give out the very same layout, as must the game's (web/play.cpp, whose
// script is GAME_JS), and the script must refuse a module whose layout
// differs in any field.
//
//   node viewer_layout_test.mjs VIEWER_WASM BRIDGE_JS
//   node viewer_layout_test.mjs PLAY_WASM BRIDGE_JS GAME_JS
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { pathToFileURL } from "node:url";

const [wasmPath, bridgePath, gamePath] = process.argv.slice(2);
const { LAYOUT, Rules, layoutDifferences } = await import(pathToFileURL(bridgePath).href);
const Module = gamePath ? (await import(pathToFileURL(gamePath).href)).PlayModule : Rules;

const module = await WebAssembly.compile(await readFile(wasmPath));
const unmeasured = {
  width: () => assert.fail("no text is measured without a game"),
  height: () => assert.fail("no text is measured without a game"),
};
const rules = await Module.instantiate(module, unmeasured);
assert.deepEqual(rules.layout(), LAYOUT, "the module's layout is the script's");

const cases = [
  ["a field moved", (l) => (l.TextCommand.color += 4), ["TextCommand.color"]],
  ["a field the script lacks", (l) => (l.ciovec.buf = 0), ["ciovec.buf"]],
  ["a field the module lacks", (l) => delete l.Surface.pixel, ["Surface.pixel"]],
  ["a shape the module lacks", (l) => delete l.ciovec, ["ciovec.size", "ciovec.buf_len"]],
];
for (const [what, change, differs] of cases) {
  const given = rules.layout();
  change(given);
  assert.deepEqual(layoutDifferences(given), differs, what);
}
console.log(`${gamePath ? "game" : "viewer"} layout: the module's and the script's agree`);
