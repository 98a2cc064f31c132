// The browser game's time under a clock the test controls: the step
// scheduler and the input queue (web/script/steps.js) driving the game
// itself (play.wasm, through game.js's animationFrame, the page's own
// frame loop), with animation frames at 30, 60, 120 and 144 Hz and one
// stream of pointer events.
//
// Every rate must run the same steps at the same times with the same
// input, and so write the same game record and table; a hidden page and a
// page held up must come back with a single step, not a burst.
//
//   node play_steps_test.mjs PLAY_WASM SCRIPT_DIR
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const [wasmPath, scriptDir] = process.argv.slice(2);
const load = (name) => import(pathToFileURL(join(scriptDir, name)).href);
const { InputQueue, StepScheduler } = await load("steps.js");
const { PlayModule, animationFrame } = await load("game.js");

const module = await WebAssembly.compile(await readFile(wasmPath));
// Widths change where a text goes, never the game.
const typeface = { width: (text, pixels) => (text.length * pixels) >> 1, height: (pixels) => pixels + 2 };
const rules = await PlayModule.instantiate(module, typeface);

const T0 = 1000.25; // the first animation frame
const SECOND = 1000;

// The player: the pointer as a function of time (surface pixels), sampled
// every 2.5 ms as a mouse reports it, with the clicks that skip the intro
// and press START, then a rag swept to and fro over the drops.
function pointerAt(t) {
  const s = (t - T0) / SECOND;
  if (s < 3) return [20 + Math.floor(s * 20), 200];
  return [Math.round(160 + 130 * Math.sin(s * 2.1)), Math.round(170 + 40 * Math.sin(s * 0.7))];
}
function player(until) {
  const events = [];
  for (let t = T0 - 50; t < until; t += 2.5) events.push({ time: t, kind: "move", at: pointerAt(t) });
  const click = (t, x, y) => {
    events.push({ time: t, kind: "move", at: [x, y] });
    events.push({ time: t, kind: "down", button: 0 });
  };
  click(T0 + 1500.1, 30, 200); // skips the intro
  click(T0 + 2700.3, 100, 165); // START (its zone: x < 170, 140 < y < 190)
  events.sort((a, b) => a.time - b.time);
  return events;
}

// Runs the game from a first start with animation frames every 1000/hz ms
// up to `seconds`; `gap(t)` gives how long the frames stop after one at t
// (0: none), `hidden` whether the page is hidden meanwhile. Returns the
// steps ({ time, input }) up to game over, the steps' times of each frame,
// the records and the table.
function play(hz, seconds, { gap = () => 0, hidden = false } = {}) {
  const records = [];
  let table = null;
  let steps = [];
  let over = 0;
  const game = rules.game({ soundReady: true, scripted: true, seed: 4242, clock: [2026, 12, 16, 9, 30, 0] }, null, {
    error: () => {},
    record: (bytes) => {
      records.push(bytes);
      over = steps.length;
    },
    tableSaved: (bytes) => (table = bytes),
    fullScreen: () => {},
  });
  game.create();
  game.displayInit(Math.floor(T0));
  const scheduler = new StepScheduler();
  const input = new InputQueue();
  const events = player(T0 + seconds * SECOND);
  let next = 0;
  const perFrame = [];
  // What each step got, seen through the queue the game reads.
  const take = input.take.bind(input);
  input.take = (time) => {
    const got = take(time);
    steps.push({ time, input: JSON.stringify(got) });
    return got;
  };
  let t = T0;
  let start = true;
  while (t < T0 + seconds * SECOND && records.length === 0) {
    for (; next < events.length && events[next].time <= t; next++) {
      const e = events[next];
      if (e.kind === "move") input.move(e.time, ...e.at);
      else input.down(e.time, e.button);
    }
    if (start) scheduler.start(t);
    start = false;
    const done = animationFrame(game, scheduler, input, t);
    perFrame.push(done.times);
    const pause = gap(t);
    if (pause > 0 && hidden) {
      // Hidden: the game pauses; shown again, the steps start afresh at
      // the next animation frame.
      game.setActive(false, Math.floor(t));
      scheduler.pause();
      game.setActive(true, Math.floor(t + pause));
      start = true;
    }
    t += pause + SECOND / hz;
  }
  game.destroy(Math.floor(t));
  game.free();
  if (over > 0) steps = steps.slice(0, over);
  return { steps, perFrame, records, table };
}

const SECONDS = 600;
const rates = [60, 120, 144, 30];
const runs = rates.map((hz) => [hz, play(hz, SECONDS)]);
const [, first] = runs[0];
assert.equal(first.records.length, 1, "a game reaches game over");
// The steps lie on the grid of the window's pacer: 16 or 17 ms apart.
for (let i = 1; i < first.steps.length; i++) {
  const d = first.steps[i].time - first.steps[i - 1].time;
  assert.ok(d === 16 || d === 17, `steps ${d} ms apart at ${first.steps[i].time}`);
}
for (const [hz, run] of runs.slice(1)) {
  assert.equal(run.steps.length, first.steps.length, `${hz} Hz runs as many steps as 60 Hz`);
  for (let i = 0; i < first.steps.length; i++) {
    assert.deepEqual(run.steps[i], first.steps[i], `${hz} Hz: step ${i + 1} has the time and input of 60 Hz's`);
  }
  assert.deepEqual(run.records, first.records, `${hz} Hz writes 60 Hz's record`);
  assert.deepEqual(run.table, first.table, `${hz} Hz leaves 60 Hz's table`);
  // Never more steps in one frame than the rate needs.
  const most = Math.max(...run.perFrame.map((times) => times.length));
  assert.ok(most <= Math.ceil(60 / hz), `${hz} Hz: ${most} steps in a frame`);
}

// A page hidden for 10 s, and one held up for 2 s without being hidden:
// the next frame runs one step, and 60 a second follow.
for (const [what, hidden, pause] of [
  ["hidden", true, 10 * SECOND],
  ["held up", false, 2 * SECOND],
]) {
  const at = T0 + 4 * SECOND;
  const run = play(60, 8 + pause / SECOND, { hidden, gap: (t) => (t >= at && t < at + 16 ? pause : 0) });
  const frame = run.perFrame.find((times) => times.some((time) => time > at + 1));
  assert.deepEqual(frame, [Math.floor(at + pause + 1000 / 60)], `${what}: the frame after it runs one step, at its time`);
  const after = run.steps.map((s) => s.time).filter((time) => time >= frame[0]);
  assert.ok(after.length > 61, `${what}: steps go on`);
  assert.equal(after[60] - after[0], 1000, `${what}: 60 steps a second after it`);
}

console.log(`play steps: ${first.steps.length} steps, one record, the same at ${rates.join(", ")} Hz; no burst after a gap`);
