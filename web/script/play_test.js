// For tests and benchmarks, only when the page's address carries ?test.
//
// window.potamopPlayTest(script, hisc, options) runs a replay script (the
// format potamop-replay reads) through the browser's game: its own game
// beside the visitor's, with a table of its own (`hisc`: the text of
// hisc.dat one character a byte, null for none), its frames one after
// another with no animation frame waited for. It resolves to { records
// (each record file in base64), hisc (the table after the run, one
// character a byte), frames, errors (the error boxes), cues ([frame,
// item] of each sound started), shots }. options.shots lists frames whose
// picture is wanted: shots[frame] = { png (a data: address), texts (their
// boxes) }. The visitor's table and records are left alone.
//
// window.potamopPlayState() tells how the visitor's game stands: its
// screen, score, frames and table, where the picture lies in the page (CSS
// pixels), and the animation frames run (their time, the steps' times,
// main-thread time, and how long ago, at the frame's time, the pointer was
// where the frame's steps took it), the texts last drawn, when the first
// frame was drawn and the first box shown (ms since the page was opened).
import { bytesToLatin1, latin1ToBytes } from "./game.js";
import { parseScript } from "./script.js";
import { Screen } from "./screen.js";

export function testWanted() {
  return new URLSearchParams(location.search).has("test");
}

function base64(bytes) {
  return btoa(bytesToLatin1(bytes));
}

export async function runScript(module, typeface, text, hisc, options = {}) {
  const script = parseScript(text);
  const shots = new Set(options.shots || []);
  const result = { records: [], hisc: null, frames: 0, errors: [], cues: [], shots: {} };
  let table = hisc == null ? null : latin1ToBytes(hisc);
  const game = module.game({ soundReady: script.sound, scripted: true, seed: script.seed, clock: script.clock }, table, {
    error: (message) => result.errors.push(message),
    record: (bytes) => result.records.push(base64(bytes)),
    tableSaved: (bytes) => (table = bytes),
    fullScreen: () => {},
  });
  // A canvas of its own for the shots, in no page.
  const holder = document.createElement("div");
  const screen = shots.size > 0 ? new Screen(holder, typeface, () => {}) : null;
  try {
    game.create();
    let now = 0; // the timer's clock: the sum of the lags so far
    game.displayInit(now);
    let lag = script.lag;
    let next = 0;
    let stop = false;
    const events = script.events;
    const last = events.length > 0 ? events[events.length - 1].frame : 0;
    for (let frame = 1; frame <= last; frame++) {
      let canDraw = true;
      for (; next < events.length && events[next].frame === frame && !stop; next++) {
        const e = events[next];
        if (e.kind === "move" || e.kind === "down") game.deliver(e, now);
        else if (e.kind === "key") {
          game.deliver(e, now);
          stop = game.quitRequested(); // the loop ends at the quit request
        } else if (e.kind === "lag") lag = e.lag;
        else if (e.kind === "nodraw") canDraw = false;
        else if (e.kind === "end") stop = true;
      }
      if (stop) break;
      if (!game.running()) continue; // no frame fires while the display is down
      now += lag;
      game.step(now, true, canDraw);
      result.frames++;
      for (const item of game.sounds()) result.cues.push([frame, item]);
      if (shots.has(frame) && screen) {
        const texts = screen.draw(game.pixels(), game.texts());
        result.shots[frame] = { png: screen.canvas.toDataURL("image/png"), texts };
      }
    }
    game.destroy(now);
  } finally {
    game.free();
  }
  result.hisc = table == null ? null : bytesToLatin1(table);
  return result;
}

// Notes the visitor's game's animation frames.
class Probe {
  constructor() {
    this.ticks = [];
    this.texts = [];
    this.firstFrameMs = 0;
    this.boxMs = 0;
  }
  boxShown() {
    if (this.boxMs === 0) this.boxMs = performance.now();
  }
  ticked(time, steps, ms, texts, pointerAt) {
    if (this.firstFrameMs === 0) this.firstFrameMs = performance.now();
    this.ticks.push({ time, steps, ms, pointer: pointerAt === null ? null : time - pointerAt });
    if (this.ticks.length > 20000) this.ticks.splice(0, 10000);
    this.texts = texts;
  }
}

export function installTestHook(page, module, typeface) {
  page.probe = new Probe();
  window.potamopPlayTest = (script, hisc, options) => runScript(module, typeface, script, hisc, options);
  window.potamopPlayState = () => {
    const game = page.game;
    const rect = page.screen.canvas.getBoundingClientRect();
    return {
      screen: game ? game.screen() : -1,
      table: game ? bytesToLatin1(game.tableNow()) : null,
      score: game ? game.score() : 0,
      frames: game ? game.frames() : 0,
      playing: page.playing,
      ended: !page.ended.hidden,
      box: page.box.open ? page.boxText.textContent : null,
      status: page.status.textContent,
      canvas: { x: rect.left, y: rect.top, w: rect.width, h: rect.height },
      firstFrameMs: page.probe.firstFrameMs,
      boxMs: page.probe.boxMs,
      ticks: page.probe.ticks,
      texts: page.probe.texts,
    };
  };
}
