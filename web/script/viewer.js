// The game viewer of an entry's page: the game's own rules, built for
// WebAssembly (viewer.wasm), play the entry's record on a 320 x 240 canvas
// at 60 frames a second, with its texts in the game's typeface and its
// sounds. The check values of the record are compared as the frames pass,
// so a game watched to its end, or run through by "prove it here", is
// proven again in this browser.
//
// The page hands over what it knows in data- attributes of #viewer; the
// still inside it stays for a browser without script. Every module is
// imported here, so that the browser asks for them all at once.
import { Rules } from "./bridge.js";
import { Controls, showFailure } from "./controls.js";
import { Probe } from "./hooks.js";
import { Player } from "./player.js";
import { Screen, Typeface } from "./screen.js";
import { Sound } from "./sound.js";
import { wordsFor } from "./words.js";

async function start(root, words) {
  const base = root.dataset.base || "";
  // The typeface and the module lie beside this script.
  const typeface = new Typeface(new URL("viewer-font.ttf", import.meta.url).href);
  const [module, record] = await Promise.all([
    Rules.compile(new URL("viewer.wasm", import.meta.url).href),
    fetch(`${base}/games/${encodeURIComponent(root.dataset.id)}.unpacked`).then((r) => {
      if (!r.ok) throw new Error(`record: ${r.status}`);
      return r.arrayBuffer();
    }),
    typeface.load(),
  ]);
  const rules = await Rules.instantiate(module, typeface);
  const probe = Probe.wanted() ? new Probe(root) : null;
  const player = new Player(root, rules, new Uint8Array(record), root.dataset.digest || "", words, probe);
  if (!player.load()) return;
  const screen = new Screen(root, typeface);
  const controls = new Controls(root, words, player);
  player.attach(screen, new Sound(rules, root), controls);
  probe?.listen(player);
  player.seek(1);
  probe?.ready();
  player.setPlaying(true);
}

const root = document.getElementById("viewer");
if (root && root.dataset.id) {
  const words = wordsFor(root.dataset.lang);
  start(root, words).catch((e) => {
    console.warn(e);
    showFailure(root, words.failed);
  });
}
